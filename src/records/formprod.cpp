#include "records/formprod.h"

#include <QIntValidator>

#include "platform/dbcontrols.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "shell/MainForm.h"
#include "core/helpers.h"
#include "storedb/dataset.h"
#include "ui_formprod.h"

using storedb::DataSetState;

namespace {

storedb::Table *prods() { return Main->Products; }
storedb::Field *prodField(const char *column) { return prods()->FieldByName(QString::fromLatin1(column)); }

bool pending()
{
    return prods()->State() == DataSetState::Edit || prods()->State() == DataSetState::Insert;
}

void box(const char *text, ui::Icon icon)
{
    ui::messageBox(Main->TranslateText(QString::fromLatin1(text)), kMessageCaption, icon, ui::Buttons::Ok);
}

bool askYes(const char *text)
{
    return ui::messageBox(Main->TranslateText(QString::fromLatin1(text)), kMessageCaption, ui::Icon::Question,
                          ui::Buttons::YesNo)
        == ui::mrYes;
}

} // namespace

TProdForm::TProdForm(QWidget *parent) : QDialog(parent), ui(new Ui::TProdForm)
{
    ui->setupUi(this);
    for (auto *e : findChildren<ui::DBEdit *>())
        e->setDataSource(Main->ProdSource);
    for (auto *c : findChildren<ui::DBCheckBox *>())
        c->setDataSource(Main->ProdSource);
    ui->DBComboBox1->setDataSource(Main->ProdSource);
    ui->DBMemo1->setDataSource(Main->ProdSource);
    // The stock levels are 16-bit columns: a level they cannot hold is
    // refused at the box.
    for (QLineEdit *e : {static_cast<QLineEdit *>(ui->DBEdit7), static_cast<QLineEdit *>(ui->DBEdit8),
                         static_cast<QLineEdit *>(ui->DBEdit9)})
        e->setValidator(new QIntValidator(-32768, 32767, e));
    connect(ui->Button1, &QPushButton::clicked, this, &TProdForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    connect(ui->DBEdit3, &QLineEdit::editingFinished, this, &TProdForm::DBEdit3Exit);
    connect(ui->DBEdit4, &QLineEdit::editingFinished, this, &TProdForm::DBEdit4Exit);
    connect(ui->DBEdit6, &QLineEdit::editingFinished, this, &TProdForm::DBEdit6Exit);
    connect(ui->DBEdit22, &QLineEdit::editingFinished, this, &TProdForm::DBEdit22Exit);
    connect(ui->DBEdit23, &QLineEdit::editingFinished, this, &TProdForm::DBEdit23Exit);
}

TProdForm::~TProdForm() = default;

void TProdForm::FillCategories()
{
    ui::guarded([this] {
        auto cur = Main->DataConn->openCursor(
            QStringLiteral("select distinct category from products order by category asc"));
        const QSignalBlocker block(ui->DBComboBox1);
        ui->DBComboBox1->clear();
        QVariantList row;
        while (cur->fetch(row))
            ui->DBComboBox1->addItem(row.at(0).toString());
        ui->DBComboBox1->setCurrentText(prods()->Active() ? prodField("CATEGORY")->asString() : QString());
    });
}

void TProdForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ui::guarded([this] {
        ui->DBCheckBox1->setText(Main->ClosDays->FieldByName(QStringLiteral("TAX1"))->asString());
        ui->DBCheckBox2->setText(Main->ClosDays->FieldByName(QStringLiteral("TAX2"))->asString());
    });
    ui->DBCheckBox2->setVisible(Main->TaxRate2 != 0);
    ui->DBEdit1->setFocus();
}

void TProdForm::Button1Click()
{
    ui::guarded([this] {
        emit prods()->updateRecord();
        const QString ref = ui->DBEdit1->text().trimmed();
        const QString name = ui->DBEdit2->text().trimmed();
        ui->DBEdit1->setText(ref);
        ui->DBEdit2->setText(name);
        if (pending()) {
            prodField("ID")->setAsString(ref);
            prodField("NAME")->setAsString(name);
        }
        if (ref.isEmpty()) {
            box("The reference field is blank", ui::Icon::None);
            return;
        }
        if (name.isEmpty()) {
            box("The name field is blank", ui::Icon::None);
            return;
        }
        if (ui->DBEdit7->text().trimmed().isEmpty()) {
            box("Current Stock level field cannot be blank", ui::Icon::Warning);
            return;
        }
        // Numbers are unique without regard to letter case, as the counter
        // looks them up.
        if (prods()->State() == DataSetState::Insert) {
            if (Main->DataConn->scalar(QStringLiteral("select count(*) from products where lower(id) = ?"),
                                       {ref.toLower()})
                    .toInt()
                > 0) {
                box("The Reference field already exists!", ui::Icon::None);
                return;
            }
        } else if (prods()->State() == DataSetState::Edit) {
            if (Main->DataConn
                    ->scalar(QStringLiteral("select count(*) from products where lower(id) = ? and prodid <> ?"),
                             {ref.toLower(), prodField("PRODID")->asInteger()})
                    .toInt()
                > 0) {
                box("The reference field already exists!", ui::Icon::None);
                return;
            }
        }
        done(ui::mrOk);
    });
}

// ---------------------------------------------------------------- cost and discount rules

void TProdForm::DBEdit6Exit()
{
    ui::guarded([] {
        emit prods()->updateRecord();
        prodField("OUNITCOST")->setAsMoney(prodField("UNITCOST")->asMoney() * prodField("OUNITCOUNT")->asInteger());
    });
}

void TProdForm::DBEdit4Exit()
{
    ui::guarded([] {
        emit prods()->updateRecord();
        const qint64 count = prodField("OUNITCOUNT")->asInteger();
        if (count != 0)
            prodField("UNITCOST")->setAsMoney(prodField("OUNITCOST")->asMoney() / count);
    });
}

void TProdForm::DBEdit3Exit()
{
    ui::guarded([] {
        emit prods()->updateRecord();
        const Money percent = prodField("DISCOUNTP")->asMoney();
        if (percent != Money())
            prodField("DISCOUNTA")->setAsMoney(prodField("PRICE")->asMoney() * percent / 100);
    });
}

void TProdForm::DBEdit22Exit()
{
    const QString text = ui->DBEdit22->text().trimmed();
    Money percent;
    bool ok = true;
    try {
        percent = Money::fromDouble(text.isEmpty() ? 0.0 : ParseAmount(text));
    } catch (const ConvertError &) {
        ok = false;
    }
    if (!ok || percent < Money() || percent > Money::fromDouble(100)) {
        box("Invalid discount percent entered!", ui::Icon::Warning);
        ui->DBEdit22->setFocus();
        return;
    }
    if (percent == Money())
        return;
    ui::guarded([percent] {
        emit prods()->updateRecord();
        prodField("DISCOUNTA")->setAsMoney(prodField("PRICE")->asMoney() * percent / 100);
    });
}

void TProdForm::DBEdit23Exit()
{
    ui::guarded([this] {
        emit prods()->updateRecord();
        const Money amount = prodField("DISCOUNTA")->asMoney();
        if (amount == Money())
            return;
        if (amount < Money()) {
            box("The discount amount cannot be negative.", ui::Icon::Warning);
            ui->DBEdit23->setFocus();
            return;
        }
        const Money price = prodField("PRICE")->asMoney();
        const float percent = price == Money() ? 101.0f : float(amount.toDouble() * 100 / price.toDouble());
        if (percent > 100) {
            box("Discount amount cannot be more than the selling price.", ui::Icon::Warning);
            ui->DBEdit23->setFocus();
            return;
        }
        prodField("DISCOUNTP")->setAsFloat(percent);
    });
}

// ---------------------------------------------------------------- commands

namespace records {

void editProduct(int prodId)
{
    TProdForm editor(Main);
    editor.FillCategories();
    if (!prods()->Locate(QStringLiteral("PRODID"), prodId))
        return;
    if (!ui::guarded([] { prods()->Edit(); }))
        return;
    editor.FillCategories();
    if (ui::showModal(&editor) == ui::mrOk && pending()) {
        if (ui::guarded([] { prods()->Post(); }))
            return;
    }
    ui::guarded([] { prods()->Cancel(); });
}

void deleteProduct(int prodId)
{
    if (!prods()->Locate(QStringLiteral("PRODID"), prodId))
        return;
    if (askYes("Are you sure you want to delete the selected product?"))
        ui::guarded([] { prods()->Delete(); });
}

} // namespace records

void TMain::NewProduct1Click()
{
    if (!Allowed(GuardedAction::EditProducts))
        return;
    for (;;) {
        const bool ready = ui::guarded([this] {
            Query1->Close();
            Query1->setSQL(QStringLiteral("SELECT Gen_ID(GEN_PRODUCTS_ID,0) as id FROM RDB$DATABASE"));
            Query1->Open();
            const qint64 key = Query1->FieldByName(QStringLiteral("ID"))->asInteger();
            Query1->Close();
            Products->Insert();
            for (const char *column : {"PRICE", "STOCKLEVEL", "REORDERLEVEL", "ORDERLEVEL"})
                Products->FieldByName(QString::fromLatin1(column))->setAsInteger(0);
            Products->FieldByName(QStringLiteral("ID"))->setAsString(ZeroPad8(QString::number(key + 1)));
        });
        if (!ready)
            break;
        TProdForm editor(this);
        editor.FillCategories();
        if (ui::showModal(&editor) != ui::mrOk || !pending())
            break;
        const bool posted = ui::guarded([this] {
            Products->FieldByName(QStringLiteral("PRODID"))
                ->setAsInteger(DataConn->scalar(QStringLiteral("SELECT Gen_ID(GEN_PRODUCTS_ID,1) as id FROM RDB$DATABASE"))
                                   .toLongLong());
            Products->Post();
        });
        if (!posted)
            break;
        if (!askYes("Add another product?"))
            return;
    }
    ui::guarded([this] { Products->Cancel(); });
}

void TMain::ProductsAfterInsert(storedb::DataSet &set)
{
    set.FieldByName(QStringLiteral("TAX1"))->setAsInteger(1);
    set.FieldByName(QStringLiteral("TAX2"))->setAsInteger(1);
    set.FieldByName(QStringLiteral("DISCOUNTA"))->setAsFloat(0);
    set.FieldByName(QStringLiteral("DISCOUNTP"))->setAsFloat(0);
}
