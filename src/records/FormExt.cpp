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
    for (int d = 8; d <= 30; ++d)
        m_opened << m_store.MediaCategory->FieldByName(QStringLiteral("DAY%1").arg(d))->value();
}

void TFormExt::done(int result)
{
    if (result == ui::mrOk) {
        // What is typed counts, whether or not its box was left; a text
        // the box refuses keeps the dialog open on it.
        if (!ui::commitEdits(this))
            return;
    } else {
        // A box being typed in writes its text as it loses the focus: that
        // happens first, so that it too is put back.
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        storedb::Table *t = m_store.MediaCategory;
        ui::runOrShowError([&] {
            for (int d = 8; d <= 30; ++d)
                t->FieldByName(QStringLiteral("DAY%1").arg(d))->setValue(m_opened.at(d - 8));
        });
    }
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
