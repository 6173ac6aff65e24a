/*
 * Offers the months in a combo box, which itself holds the choice, so Month() can still be read
 * after the dialog has closed.
 */
#include "reports/Birthform.h"

#include <QDate>
#include <QPushButton>

#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "ui_Birthform.h"

TFBirthMonth::TFBirthMonth(QWidget *parent) : QDialog(parent), ui(new Ui::TFBirthMonth)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    ui->ComboBox1->setCurrentIndex(QDate::currentDate().month() - 1);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
}

TFBirthMonth::~TFBirthMonth() = default;

// The list counts from 0: index 11, December, gives 12.
int TFBirthMonth::Month() const { return ui->ComboBox1->currentIndex() + 1; }
