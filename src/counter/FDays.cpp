/*
 * Offers a rental period in two views of one window: a list in the short view, a days box and a
 * date box in the extended one. Button2Click swaps the views; the change handlers pass values
 * between the days box and its arrows and note in DaysTyped whether the count or the date was
 * changed last. choice() copies out the state of both views, and Extended tells the caller which
 * one was showing.
 */
#include "counter/FDays.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "core/daycount.h"
#include "platform/dialogs.h"
#include "platform/widest.h"
#include "shell/storecontext.h"
#include "shell/showpass.h"
#include "ui_FDays.h"

namespace {
constexpr int kShortHeight = 140;
constexpr int kExtendedHeight = 226;
} // namespace

TFDays::TFDays(const StoreContext &store, QWidget *parent) : QDialog(parent), ui(new Ui::TFDays)
{
    ui->setupUi(this);
    // The up-down beside the days box is its arrows only: the count shows in
    // the box, so the arrows' own narrow field shows no text to cut.
    if (auto *arrowsText = ui->UpDown1->findChild<QLineEdit *>())
        arrowsText->hide();
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->Edit1->setAlignment(Qt::AlignRight);
    // The pattern lets the clerk type digits only, so no sign or decimal point gets in. It also
    // accepts an empty box, which Edit1Change then fills.
    ui->Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ui->Edit1));
    {
        const QSignalBlocker b1(ui->Edit1), b2(ui->UpDown1), b3(ui->DateTimePicker1);
        ui->DateTimePicker1->setDate(QDate::currentDate());
        ui->Edit1->setText(QStringLiteral("1"));
        ui->UpDown1->setValue(1);
    }
    // The extended panel shows its labels whole and every due date whole
    // (the longest weekday and month names together): the labels take
    // their texts' width, the boxes follow them, and the panel and the
    // window grow to hold them.
    {
        const int labelWidth = std::max({ui->Label2->width(), ui->Label2->sizeHint().width(),
                                         ui->Label3->sizeHint().width()});
        for (QLabel *label : {ui->Label2, ui->Label3})
            label->resize(labelWidth, label->height());
        // With Label2 at x 10 and a label width of 90 the boxes must start at 108: a date box at
        // 90 moves right by 18, one at 120 stays. All three boxes move by the same shift, which
        // keeps their spacing.
        const int boxes = ui->Label2->x() + labelWidth + 8;
        const int shift = std::max(0, boxes - ui->DateTimePicker1->x());
        for (QWidget *w : {static_cast<QWidget *>(ui->Edit1), static_cast<QWidget *>(ui->UpDown1),
                           static_cast<QWidget *>(ui->DateTimePicker1)})
            w->move(w->x() + shift, w->y());
        ui->DateTimePicker1->resize(std::max(ui->DateTimePicker1->width(), ui::widestDateEditWidth(ui->DateTimePicker1)),
                                    ui->DateTimePicker1->height());
        const int panelWidth = std::max(ui->GroupBox1->width(), ui->DateTimePicker1->geometry().right() + 12);
        const int grow = panelWidth - ui->GroupBox1->width();
        ui->GroupBox1->resize(panelWidth, ui->GroupBox1->height());
        resize(width() + grow, height());
        for (QWidget *w : {static_cast<QWidget *>(ui->Button1), static_cast<QWidget *>(ui->Button2)})
            w->move(w->x() + grow, w->y());
        for (QWidget *w : {static_cast<QWidget *>(ui->ComboBox1), static_cast<QWidget *>(ui->CheckBox1)})
            w->resize(w->width() + grow, w->height());
    }
    // No entry is selected at first, so choice() reports index -1 when OK is pressed without a
    // pick from the list.
    ui->ComboBox1->setCurrentIndex(-1);
    Extended = false;
    DaysTyped = false;
    ui->GroupBox1->hide();
    setFixedSize(width(), kShortHeight);
    const bool xtended = store.RightXtended;
    ui->GroupBox1->setEnabled(xtended);
    ui->Button2->setEnabled(xtended);
    // Connected last, after the boxes have their starting values and DaysTyped is false, so that
    // filling them does not count as an entry by the clerk.
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    connect(ui->Button2, &QPushButton::clicked, this, &TFDays::Button2Click);
    connect(ui->UpDown1, &QSpinBox::valueChanged, this, &TFDays::UpDown1ChangingEx);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TFDays::Edit1Change);
    connect(ui->DateTimePicker1, &QDateEdit::dateChanged, this, &TFDays::DateTimePicker1Change);
}

TFDays::~TFDays() = default;

QComboBox *TFDays::ComboBox1() const { return ui->ComboBox1; }
QCheckBox *TFDays::CheckBox1() const { return ui->CheckBox1; }
QLineEdit *TFDays::Edit1() const { return ui->Edit1; }
QDateEdit *TFDays::DateTimePicker1() const { return ui->DateTimePicker1; }

counter::DaysDialogChoice TFDays::choice() const
{
    counter::DaysDialogChoice c;
    c.selectedIndex = ui->ComboBox1->currentIndex();
    c.extended = Extended;
    c.daysTyped = DaysTyped;
    c.daysText = ui->Edit1->text();
    c.pickedDate = toDayCount(ui->DateTimePicker1->date());
    return c;
}

void TFDays::Button2Click()
{
    Extended = !Extended;
    // isVisibleTo(this) tells whether a widget would show once the dialog does, so the swap also
    // works before the dialog is on screen, where isVisible() would be false for all of them. Each
    // widget is flipped from its own state, so panel and list must start out opposite: the
    // constructor hides the panel.
    ui->GroupBox1->setVisible(!ui->GroupBox1->isVisibleTo(this));
    ui->ComboBox1->setVisible(!ui->ComboBox1->isVisibleTo(this));
    // The check box belongs to the short view, and only where the caller
    // offers it: a caller that hid it keeps it hidden in both views.
    if (Extended)
        m_offersDefault = !ui->CheckBox1->isHidden();
    ui->CheckBox1->setVisible(!Extended && m_offersDefault);
    ui->Label1->setVisible(!ui->Label1->isVisibleTo(this));
    const QString caption = Extended ? QStringLiteral("&Back") : QStringLiteral("&Extended");
    ui->Button2->setText(shell::tx(caption));
    const int height = Extended ? kExtendedHeight : kShortHeight;
    setFixedSize(width(), height);
    // The buttons keep 40 pixels from the bottom edge: y 100 in the short view, 186 in the
    // extended one.
    ui->Button1->move(ui->Button1->x(), height - 40);
    ui->Button2->move(ui->Button2->x(), height - 40);
}

void TFDays::UpDown1ChangingEx(int position)
{
    DaysTyped = true;
    // Without the block the new text would run Edit1Change, which would write the number straight
    // back to the arrows.
    const QSignalBlocker block(ui->Edit1);
    ui->Edit1->setText(QString::number(position));
}

void TFDays::Edit1Change(const QString &text)
{
    DaysTyped = true;
    // An emptied box becomes "1" at once, so the text that choice() hands over is not blank. The
    // spin box below limits the number to its own range without changing the text in Edit1.
    if (text.trimmed().isEmpty()) {
        const QSignalBlocker block(ui->Edit1);
        ui->Edit1->setText(QStringLiteral("1"));
    }
    const QSignalBlocker block(ui->UpDown1);
    ui->UpDown1->setValue(ui->Edit1->text().trimmed().toInt());
}

void TFDays::DateTimePicker1Change(const QDate &date)
{
    // From here the date counts, not the number of days. A day before today is set back to today,
    // with signals blocked so that this handler does not run again for its own correction.
    DaysTyped = false;
    if (date < QDate::currentDate()) {
        const QSignalBlocker block(ui->DateTimePicker1);
        ui->DateTimePicker1->setDate(QDate::currentDate());
    }
}

void TFDays::keyPressEvent(QKeyEvent *event)
{
    // There is no cancel button: Escape does nothing, only the close box
    // leaves without OK.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
