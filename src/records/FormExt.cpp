#include "records/FormExt.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "ui_FormExt.h"

TFormExt::TFormExt(StoreContext &store, QWidget *parent) : QDialog(parent), m_store(store), ui(new Ui::TFormExt)
{
    ui->setupUi(this);
    records::tabOutOfMemos(this);
    for (ui::DBEdit *e : findChildren<ui::DBEdit *>())
        e->setDataSource(m_store.CatSource);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormExt::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

void TFormExt::done(int result)
{
    // What is typed counts, whether or not its box was left (OK by Enter
    // leaves the focus where it is); a text the box refuses keeps the
    // dialog open on it. Cancel only closes: the prices stay in the
    // category being entered, saved or dropped with it.
    if (result == ui::mrOk && !ui::commitEdits(this))
        return;
    QDialog::done(result);
}

TFormExt::~TFormExt() = default;

void TFormExt::Button1Click()
{
    storedb::Table *t = m_store.MediaCategory;
    ui::runOrShowError([t] {
        // What is typed in the 8 days box counts, whether or not it was left.
        emit t->updateRecord();
        const QVariant day8 = t->FieldByName(QStringLiteral("DAY8"))->value();
        for (int d = 9; d <= 30; ++d)
            t->FieldByName(QStringLiteral("DAY%1").arg(d))->setValue(day8);
    });
}
