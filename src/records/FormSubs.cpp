#include "records/FormSubs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/videocap.h"
#include "records/FAcc.h"
#include "records/FHist.h"
#include "records/FamForm.h"
#include "records/FormCRent.h"
#include "records/FormCapture.h"
#include "records/records.h"
#include "shell/MainForm.h"
#include "core/amounttext.h"
#include "storedb/dataset.h"
#include "core/fieldcipher.h"
#include "ui_FormSubs.h"

using storedb::DataSetState;

namespace {

bool editing(storedb::DataSet *ds)
{
    return ds->State() == DataSetState::Insert || ds->State() == DataSetState::Edit;
}

// Rental lines of the customer still out; the customer's SUBSID follows.
const QString kRentalsOut = QStringLiteral("select count(*) from filmlog, trans where filmlog.returned = 0"
                                           " and filmlog.transid = trans.transid and trans.subsid = ");

// The longest card number whose enciphered form (Base64 of as many bytes as
// the number has characters) fits a column of that width.
int longestPlainText(int columnWidth) { return (columnWidth / 4) * 3; }

} // namespace

QString memberPhotoPath(const QString &folder, const QString &customerNumber)
{
    QString name = TrimText(customerNumber);
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    return QDir(folder).filePath(QStringLiteral("cust") + name + QStringLiteral(".bmp"));
}

TSubsForm::TSubsForm(QWidget *parent) : QDialog(parent), ui(new Ui::TSubsForm)
{
    ui->setupUi(this);
    records::fixDialog(this, 754, 508);
    if (Main) {
        const struct {
            QWidget *control;
            const char *column;
        } bindings[] = {
            {ui->DBEdit1, "ID"},       {ui->DBEdit2, "FIRSTNAME"},   {ui->DBEdit3, "INITIAL"},
            {ui->DBEdit4, "LASTNAME"}, {ui->DBEdit5, "SSN"},         {ui->DBEdit6, "EMAIL"},
            {ui->DBEdit7, "JOINDATE"}, {ui->DBMemo1, "ADDRESS"},     {ui->DBMemo2, "COMMENT"},
            {ui->DBEdit8, "TEL"},      {ui->DBEdit9, "PASSWORD"},    {ui->DBEdit10, "CCEXPIRY"},
            {ui->DBEdit11, "EXPIRY DATE"}, {ui->DBEdit12, "DOB"},    {ui->DBEdit13, "DAT1"},
            {ui->DBEdit14, "DAT2"},    {ui->DBEdit15, "DAT3"},       {ui->DBEdit16, "DAT4"},
            {ui->DBEdit17, "SERVICETYPE"},
        };
        for (const auto &b : bindings) {
            if (auto *e = qobject_cast<ui::DBEdit *>(b.control)) {
                e->setDataSource(Main->SubscribersSource);
                e->setDataField(QString::fromLatin1(b.column));
            } else if (auto *m = qobject_cast<ui::DBMemo *>(b.control)) {
                m->setDataSource(Main->SubscribersSource);
                m->setDataField(QString::fromLatin1(b.column));
            }
        }
        // A card number is refused at the box rather than cut short once
        // enciphered.
        ui->Edit1->setMaxLength(
            longestPlainText(Main->Subscribers->FieldByName(QStringLiteral("CREDIT CARD"))->size()));
    }
    ui->DBEdit17->hide();
    ui->DBEdit1->setFocus();
    ChoosePicture = [this] {
        QFileDialog dialog(this);
        dialog.setNameFilter(QStringLiteral("Picture files (*.jpg *.bmp)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly);
        return ui::showModal(&dialog) == ui::mrOk && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    };
    connect(ui->Button1, &QPushButton::clicked, this, &TSubsForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    connect(ui->Button3, &QPushButton::clicked, this, &TSubsForm::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TSubsForm::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TSubsForm::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TSubsForm::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TSubsForm::Button7Click);
    connect(ui->Button8, &QPushButton::clicked, this, &TSubsForm::Button8Click);
    connect(ui->ComboBox1, &QComboBox::activated, this, &TSubsForm::ComboBox1Change);
}

TSubsForm::~TSubsForm() = default;

QLineEdit *TSubsForm::Edit1() const { return ui->Edit1; }
QComboBox *TSubsForm::ComboBox1() const { return ui->ComboBox1; }
QLabel *TSubsForm::Image1() const { return ui->Image1; }
QPushButton *TSubsForm::Button3() const { return ui->Button3; }
QPushButton *TSubsForm::Button4() const { return ui->Button4; }
QPushButton *TSubsForm::Button6() const { return ui->Button6; }
QPushButton *TSubsForm::Button7() const { return ui->Button7; }

bool TSubsForm::LoadPicture(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        ui->Image1->clear();
        return false;
    }
    ui->Image1->setPixmap(QPixmap::fromImage(
        image.scaled(ui->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

qint64 TSubsForm::CurrentSubsID() const
{
    return Main->Subscribers->FieldByName(QStringLiteral("SUBSID"))->asInteger();
}

void TSubsForm::ShowBalance()
{
    ui->Label22->setText(Main->Subscribers->FieldByName(QStringLiteral("ACCBAL"))->asMoney().format());
}

void TSubsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_planShown = ui->ComboBox1->currentIndex();
    FormShow();
}

void TSubsForm::FormShow()
{
    ui::guarded([this] {
        const QString member = QString::number(CurrentSubsID());
        auto count = [](const QString &sql) {
            Main->Query1->Close();
            Main->Query1->setSQL(sql);
            Main->Query1->Open();
            const QString n = Main->Query1->Fields().at(0)->asString();
            Main->Query1->Close();
            return n;
        };
        const QString out = kRentalsOut + member;
        ui->Label23->setText(count(out));
        ui->Label25->setText(count(out + QStringLiteral(" and filmlog.duedate <= current_timestamp")));
        ShowBalance();
    });
}

void TSubsForm::Button1Click()
{
    const QString number = TrimText(ui->DBEdit1->text());
    if (number != ui->DBEdit1->text()) {
        ui->DBEdit1->setText(number);
        storedb::Table *subscribers = Main->Subscribers;
        if (editing(subscribers))
            ui::guarded([&] { subscribers->FieldByName(QStringLiteral("ID"))->setAsString(number); });
    }
    if (number.isEmpty()) {
        records::message(QStringLiteral("The Cust ID field is blank"), ui::Icon::None);
        return;
    }
    // Customer numbers are unique without regard to case; an edited
    // customer's own row does not count.
    bool taken = false;
    const bool ok = ui::guarded([&] {
        storedb::Table *subscribers = Main->Subscribers;
        const bool inserting = subscribers->State() == DataSetState::Insert;
        if (!inserting && subscribers->State() != DataSetState::Edit)
            return;
        Main->Query1->Close();
        Main->Query1->setSQL(inserting ? QStringLiteral("select count(*) from subscribers where lower(id) = :id")
                                       : QStringLiteral("select count(*) from subscribers where lower(id) = :id"
                                                        " and subsid <> :subsid"));
        Main->Query1->ParamByName(QStringLiteral("id")).setAsString(number.toLower());
        if (!inserting)
            Main->Query1->ParamByName(QStringLiteral("subsid")).setAsInteger(CurrentSubsID());
        Main->Query1->Open();
        taken = Main->Query1->Fields().at(0)->asInteger() > 0;
        Main->Query1->Close();
    });
    if (!ok)
        return;
    if (taken) {
        records::message(QStringLiteral("The Cust ID field already exists!"), ui::Icon::None);
        return;
    }
    done(ui::mrOk);
}

void TSubsForm::ComboBox1Change(int index)
{
    // Moving a regular customer to the unlimited plan may restart the plan
    // from the next rental; the stored plan changes only with OK.
    const bool switched = index == 1 && m_planShown != 1;
    m_planShown = index;
    storedb::Table *subscribers = Main->Subscribers;
    if (!switched || subscribers->State() != DataSetState::Edit
        || subscribers->FieldByName(QStringLiteral("RPLAN"))->asInteger() != 0)
        return;
    if (records::message(QStringLiteral("Do you want to clear next membership fee date?"), ui::Icon::Question,
                         ui::Buttons::YesNo)
        == ui::mrYes)
        ui::guarded([subscribers] { subscribers->FieldByName(QStringLiteral("EXPIRY DATE"))->clear(); });
}

void TSubsForm::Button5Click()
{
    const QString path = ChoosePicture ? ChoosePicture() : QString();
    if (path.isEmpty())
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!ui::guarded([&] { Main->Subscribers->FieldByName(QStringLiteral("PICFILE"))->setAsString(full); }))
        return;
    if (!LoadPicture(full))
        ui::showError(QStringLiteral("The picture %1 cannot be read.").arg(full));
}

void TSubsForm::Button8Click()
{
    if (!FormCapture)
        return;
    const QString path = memberPhotoPath(Main->MemberPhotoFolder, ui->DBEdit1->text());
    FormCapture->VideoCap1()->SingleImageFile = path;
    if (ui::showModal(FormCapture) != ui::mrOk)
        return;
    if (!ui::guarded([&] { Main->Subscribers->FieldByName(QStringLiteral("PICFILE"))->setAsString(path); }))
        return;
    if (!LoadPicture(path))
        ui::showError(QStringLiteral("The picture %1 cannot be read.").arg(path));
}

void TSubsForm::Button3Click()
{
    TFHist history(this);
    if (!ui::guarded([&] {
            history.Query1->ParamByName(QStringLiteral("id")).setAsInteger(CurrentSubsID());
            history.Query1->Open();
        }))
        return;
    ui::showModal(&history);
}

void TSubsForm::Button7Click()
{
    auto *rentals = new TFormCRent(this);
    if (ui::guarded([&] {
            rentals->Query2->Params(0).setAsInteger(CurrentSubsID());
            rentals->Query2->Open();
        }))
        ui::showModal(rentals);
}

void TSubsForm::Button4Click()
{
    TFamForm family(this);
    if (!ui::guarded([&] {
            family.Table1->Open();
            if (family.Table1->IsEmpty()) {
                family.Table1->Insert();
                family.Table1->FieldByName(QStringLiteral("DOB"))->setAsDate(QDate::currentDate());
            }
        }))
        return;
    if (ui::showModal(&family) != ui::mrOk)
        ui::guarded([&] { family.Table1->Cancel(); });
    family.Table1->Close();
}

void TSubsForm::Button6Click()
{
    if (!Main->Allowed(GuardedAction::Accounts))
        return;
    if (!ui::guarded([] {
            Main->Accounts->Refresh();
            Main->Accounts->setFilter(QStringLiteral("SubsID=")
                                      + QString::number(Main->Subscribers->FieldByName(QStringLiteral("SUBSID"))->asInteger()));
            Main->Accounts->setFiltered(true);
        }))
        return;
    TFAcc account(this);
    ui::showModal(&account);
    ui::guarded([this] { ShowBalance(); });
}

// ---------------------------------------------------------------- commands

namespace {

// Shows the customer's photograph: the stored path, or a file of the same
// name in the member-photo folder when the stored folder is gone.
void loadStoredPicture(TSubsForm &editor, const QString &stored)
{
    if (stored.isEmpty())
        return;
    if (QFileInfo::exists(stored) && editor.LoadPicture(stored))
        return;
    const QString name = stored.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    const QString moved = QDir(Main->MemberPhotoFolder).filePath(name);
    if (!name.isEmpty() && QFileInfo::exists(moved))
        editor.LoadPicture(moved);
}

// Writes what the editor holds outside the row's own columns.
void writeCardAndPlan(TSubsForm &editor)
{
    Main->Subscribers->FieldByName(QStringLiteral("CREDIT CARD"))->setAsString(EncryptText(editor.Edit1()->text()));
    Main->Subscribers->FieldByName(QStringLiteral("RPLAN"))->setAsInteger(editor.ComboBox1()->currentIndex());
}

// The customer an Edit or Delete works on: the rights check, the member
// selection, and Subscribers moved to that customer. -1 when refused or
// cancelled, or, after saying so, when the customer is gone meanwhile, so
// that nothing works on another row.
int pickCustomer()
{
    if (!Main->Allowed(GuardedAction::EditCustomers))
        return -1;
    const int member = Main->SelectMember();
    if (member < 0)
        return -1;
    bool found = false;
    if (!ui::guarded([&] { found = Main->Subscribers->Locate(QStringLiteral("SubsID"), member); }))
        return -1;
    if (found)
        return member;
    records::message(records::noSuchCustomerText(), ui::Icon::Warning);
    return -1;
}

qint64 generatorValue(const QString &sql)
{
    Main->Query1->Close();
    Main->Query1->setSQL(sql);
    Main->Query1->Open();
    const qint64 n = Main->Query1->FieldByName(QStringLiteral("id"))->asInteger();
    Main->Query1->Close();
    return n;
}

} // namespace

void TMain::SubscribersBeforePost(storedb::DataSet &ds)
{
    storedb::Field *id = ds.FieldByName(QStringLiteral("ID"));
    const QString trimmed = TrimText(id->asString());
    if (trimmed != id->asString())
        id->setAsString(trimmed);
}

void TMain::Newcustomer1Click()
{
    if (!Allowed(GuardedAction::EditCustomers))
        return;
    bool another = true;
    const bool ok = ui::guarded([&] {
        while (another) {
            another = false;
            DataConn->startTransaction();
            try {
                const qint64 n = generatorValue(QStringLiteral("SELECT Gen_ID(GEN_SUBSCRIBERS_ID,0) as id FROM RDB$DATABASE"));
                Subscribers->Insert();
                Subscribers->FieldByName(QStringLiteral("ID"))->setAsString(ZeroPad8(QString::number(n + 1)));
                auto editor = std::make_unique<TSubsForm>(this);
                editor->Button3()->setEnabled(false);
                editor->Button6()->setEnabled(false);
                editor->Button7()->setEnabled(false);
                editor->ComboBox1()->setCurrentIndex(0);
                if (ui::showModal(editor.get()) == ui::mrOk && editing(Subscribers)) {
                    const qint64 key = generatorValue(QStringLiteral("SELECT Gen_ID(GEN_SUBSCRIBERS_ID,1) as id FROM RDB$DATABASE"));
                    Subscribers->FieldByName(QStringLiteral("SUBSID"))->setAsInteger(key);
                    writeCardAndPlan(*editor);
                    Subscribers->Post();
                    DataConn->execute(QStringLiteral("INSERT INTO POINTS (PTS, SUBSID) VALUES (0, ?)"), {key});
                    editor.reset();
                    DataConn->commit();
                    another = records::message(QStringLiteral("Add another customer?"), ui::Icon::Question,
                                               ui::Buttons::YesNo)
                        == ui::mrYes;
                } else {
                    Subscribers->Cancel();
                    editor.reset();
                    DataConn->rollback();
                }
            } catch (...) {
                // Nothing of the customer stays: the shared table must not
                // keep a pending row that a later move would post outside
                // any transaction.
                if (DataConn->inTransaction())
                    DataConn->rollback();
                if (editing(Subscribers))
                    Subscribers->Cancel();
                Subscribers->Refresh();
                throw;
            }
        }
    });
    if (ok)
        RefreshSummary();
}

void TMain::EditCustomer1Click()
{
    const int member = pickCustomer();
    if (member < 0)
        return;
    records::editCurrentCustomer(this);
}

namespace records {

// The customer editor on the current Subscribers row, put into edit here:
// the family button, the photograph, the card and the plan shown; OK writes
// the card and the plan back and posts, anything else cancels the edit.
void editCurrentCustomer(QWidget *owner)
{
    ui::guarded([&] {
        Main->Subscribers->Edit();
        try {
            TSubsForm editor(owner);
            editor.Button4()->setEnabled(true);
            loadStoredPicture(editor, Main->Subscribers->FieldByName(QStringLiteral("PICFILE"))->asString());
            editor.Edit1()->setText(DecryptText(Main->Subscribers->FieldByName(QStringLiteral("CREDIT CARD"))->asString()));
            const qint64 plan = Main->Subscribers->FieldByName(QStringLiteral("RPLAN"))->asInteger();
            editor.ComboBox1()->setCurrentIndex(plan == 1 ? 1 : 0);
            if (ui::showModal(&editor) == ui::mrOk && editing(Main->Subscribers)) {
                writeCardAndPlan(editor);
                Main->Subscribers->Post();
            } else {
                Main->Subscribers->Cancel();
            }
        } catch (...) {
            if (editing(Main->Subscribers))
                Main->Subscribers->Cancel();
            throw;
        }
    });
}

} // namespace records

void TMain::Delete1Click()
{
    const int member = pickCustomer();
    if (member < 0)
        return;
    ui::guarded([&] {
        const QVariant out = DataConn->scalar(kRentalsOut + QStringLiteral("?"), {member});
        if (out.toLongLong() > 0) {
            records::message(QStringLiteral("There is a rental item in the customer's possession; customer cannot be"
                                            " deleted!"),
                             ui::Icon::Warning);
            return;
        }
        if (Subscribers->FieldByName(QStringLiteral("ACCBAL"))->asMoney() < Money()) {
            records::message(QStringLiteral("Customer cannot be deleted; there are outstanding charges on customer's"
                                            " account!"),
                             ui::Icon::Warning);
            return;
        }
        if (records::message(QStringLiteral("Are you sure you want to delete the selected Customer?"),
                             ui::Icon::Question, ui::Buttons::YesNo)
            == ui::mrYes) {
            try {
                storedb::TransactionGuard transaction(*DataConn);
                DataConn->execute(QStringLiteral("DELETE FROM POINTS WHERE SUBSID = ?"), {member});
                Subscribers->Delete();
                transaction.commit();
            } catch (...) {
                Subscribers->Refresh(); // the row is back after the rollback
                throw;
            }
        }
        RefreshSummary();
    });
}
