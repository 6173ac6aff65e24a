#include "records/FormSubs.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/videocap.h"
#include "platform/widest.h"
#include "records/FAcc.h"
#include "records/FHist.h"
#include "records/FamForm.h"
#include "records/FormCRent.h"
#include "records/FormCapture.h"
#include "records/records.h"
#include "core/amounttext.h"
#include "core/fieldcipher.h"
#include "shell/codepagecheck.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "ui_FormSubs.h"

using storedb::DataSetState;

namespace {

bool editing(storedb::DataSet *ds)
{
    return ds->State() == DataSetState::Insert || ds->State() == DataSetState::Edit;
}

// Rental lines of the customer still out; the customer's SUBSID is the
// parameter.
const QString kRentalsOut = QStringLiteral("select count(*) from filmlog, trans where filmlog.returned = 0"
                                           " and filmlog.transid = trans.transid and trans.subsid = ?");

} // namespace

QString memberPhotoPath(const QString &folder, const QString &customerNumber)
{
    QString name = TrimText(customerNumber);
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    return QDir(folder).filePath(QStringLiteral("cust") + name + QStringLiteral(".bmp"));
}

TSubsForm::TSubsForm(StoreContext &store, int subsid, QWidget *parent, QList<accdat> pending)
    : QDialog(parent), m_store(store), m_subsid(subsid), m_pending(std::move(pending)), ui(new Ui::TSubsForm)
{
    ui->setupUi(this);
    records::tabOutOfMemos(this);
    // The e-mail box shows a whole 40-character address; the window keeps
    // its size unless its layout needs more for that.
    ui::fitWidest(ui->DBEdit6, ui::kWidestEmail);
    records::fixDialog(this, std::max(754, minimumSizeHint().width()), 508);
    {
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
                e->setDataSource(m_store.SubscribersSource);
                e->setDataField(QString::fromLatin1(b.column));
            } else if (auto *m = qobject_cast<ui::DBMemo *>(b.control)) {
                m->setDataSource(m_store.SubscribersSource);
                m->setDataField(QString::fromLatin1(b.column));
            }
        }
        // A card number is refused at the box rather than cut short once
        // enciphered.
        ui->Edit1->setMaxLength(
            longestEncipherable(m_store.Subscribers->FieldByName(QStringLiteral("CREDIT CARD"))->size()));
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

void TSubsForm::ShowBalance()
{
    // A new customer has no stored row yet: its balance is 0.
    const QVariant balance =
        m_store.DataConn->scalar(QStringLiteral("select accbal from subscribers where subsid = ?"), {m_subsid});
    ui->Label22->setText(storedb::moneyValue(balance).format());
}

void TSubsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_planShown = ui->ComboBox1->currentIndex();
    FormShow();
}

void TSubsForm::FormShow()
{
    ui::runOrShowError([this] {
        auto count = [this](const QString &sql) {
            return QString::number(m_store.DataConn->scalar(sql, {m_subsid}).toLongLong());
        };
        ui->Label23->setText(count(kRentalsOut));
        ui->Label25->setText(count(kRentalsOut + QStringLiteral(" and filmlog.duedate <= current_timestamp")));
        ShowBalance();
    });
}

void TSubsForm::Button1Click()
{
    // A box whose text its field refuses keeps the editor open on that box;
    // the card number, kept apart from the row, is held to the code page
    // as the row's boxes are.
    if (!records::checkEditorBoxes(this) || !checkStoreCodePage({ui->Edit1}))
        return;
    const QString number = TrimText(ui->DBEdit1->text());
    if (number != ui->DBEdit1->text()) {
        ui->DBEdit1->setText(number);
        storedb::Table *subscribers = m_store.Subscribers;
        if (editing(subscribers))
            ui::runOrShowError([&] { subscribers->FieldByName(QStringLiteral("ID"))->setAsString(number); });
    }
    if (!NumberFree(number))
        return;
    done(ui::mrOk);
}

bool TSubsForm::NumberFree(const QString &number)
{
    if (number.isEmpty()) {
        records::message(QStringLiteral("The Cust ID field is blank"), ui::Icon::None);
        return false;
    }
    // Customer numbers are unique without regard to case; an edited
    // customer's own row does not count.
    bool taken = false;
    const bool ok = ui::runOrShowError([&] {
        storedb::Table *subscribers = m_store.Subscribers;
        const bool inserting = subscribers->State() == DataSetState::Insert;
        if (!inserting && subscribers->State() != DataSetState::Edit)
            return;
        const QVariant count =
            inserting ? m_store.DataConn->scalar(QStringLiteral("select count(*) from subscribers where lower(id) = ?"),
                                                 {number.toLower()})
                      : m_store.DataConn->scalar(QStringLiteral("select count(*) from subscribers where lower(id) = ?"
                                                                " and subsid <> ?"),
                                                 {number.toLower(), m_subsid});
        taken = count.toLongLong() > 0;
    });
    if (!ok)
        return false;
    if (taken) {
        records::message(QStringLiteral("The Cust ID field already exists!"), ui::Icon::None);
        return false;
    }
    return true;
}

void TSubsForm::ComboBox1Change(int index)
{
    // Moving a regular customer to the unlimited plan may restart the plan
    // from the next rental; the stored plan changes only with OK.
    const bool switched = index == 1 && m_planShown != 1;
    m_planShown = index;
    storedb::Table *subscribers = m_store.Subscribers;
    if (!switched || subscribers->State() != DataSetState::Edit
        || subscribers->FieldByName(QStringLiteral("RPLAN"))->asInteger() != 0)
        return;
    if (records::message(QStringLiteral("Do you want to clear next membership fee date?"), ui::Icon::Question,
                         ui::Buttons::YesNo)
        == ui::mrYes)
        ui::runOrShowError([subscribers] { subscribers->FieldByName(QStringLiteral("EXPIRY DATE"))->clear(); });
}

void TSubsForm::Button5Click()
{
    const QString path = ChoosePicture ? ChoosePicture() : QString();
    if (path.isEmpty())
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!ui::runOrShowError([&] { m_store.Subscribers->FieldByName(QStringLiteral("PICFILE"))->setAsString(full); }))
        return;
    if (!LoadPicture(full))
        ui::showError(QStringLiteral("The picture %1 cannot be read.").arg(full));
}

void TSubsForm::Button8Click()
{
    // The photo is named by the customer number: a number blank or held by
    // another customer would write over that customer's photo.
    if (!NumberFree(TrimText(ui->DBEdit1->text())))
        return;
    const QString path = memberPhotoPath(m_store.MemberPhotoFolder, ui->DBEdit1->text());
    TFormCapture capture(m_store, this);
    capture.VideoCap1()->SingleImageFile = path;
    if (ui::showModal(&capture) != ui::mrOk)
        return;
    if (!ui::runOrShowError([&] { m_store.Subscribers->FieldByName(QStringLiteral("PICFILE"))->setAsString(path); }))
        return;
    if (!LoadPicture(path))
        ui::showError(QStringLiteral("The picture %1 cannot be read.").arg(path));
}

void TSubsForm::Button3Click()
{
    TFHist history(m_store, this);
    if (!ui::runOrShowError([&] {
            history.Query1->ParamByName(QStringLiteral("id")).setAsInteger(m_subsid);
            history.Query1->Open();
        }))
        return;
    ui::showModal(&history);
}

void TSubsForm::Button7Click()
{
    auto *rentals = new TFormCRent(m_store, this);
    if (ui::runOrShowError([&] {
            rentals->Query2->Params(0).setAsInteger(m_subsid);
            rentals->Query2->Open();
        }))
        ui::showModal(rentals);
}

void TSubsForm::Button4Click()
{
    TFamForm family(m_store, m_subsid, this);
    if (!ui::runOrShowError([&] {
            family.Table1->Open();
            if (family.Table1->IsEmpty()) {
                family.Table1->Insert();
                family.Table1->FieldByName(QStringLiteral("DOB"))->setAsDate(QDate::currentDate());
            }
        }))
        return;
    if (ui::showModal(&family) != ui::mrOk)
        ui::runOrShowError([&] { family.Table1->Cancel(); });
    family.Table1->Close();
}

void TSubsForm::Button6Click()
{
    if (!m_store.Allowed(GuardedAction::Accounts))
        return;
    if (!ui::runOrShowError([this] {
            m_store.Accounts->Refresh();
            m_store.Accounts->setFilter(QStringLiteral("SubsID=") + QString::number(m_subsid));
            m_store.Accounts->setFiltered(true);
        }))
        return;
    TFAcc account(m_store, m_subsid, m_pending, this);
    ui::showModal(&account);
    ui::runOrShowError([this] { ShowBalance(); });
}

// ---------------------------------------------------------------- commands

namespace {

// Shows the customer's photograph: the stored path, or a file of the same
// name in the member-photo folder when the stored folder is gone.
void loadStoredPicture(TSubsForm &editor, const QString &memberPhotoFolder, const QString &stored)
{
    if (stored.isEmpty())
        return;
    if (QFileInfo::exists(stored) && editor.LoadPicture(stored))
        return;
    const QString name = stored.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    const QString moved = QDir(memberPhotoFolder).filePath(name);
    if (!name.isEmpty() && QFileInfo::exists(moved))
        editor.LoadPicture(moved);
}

// What the editor holds outside the row's own columns, read from it once it
// has closed.
struct CardAndPlan {
    QString card;
    int plan = 0;
};

CardAndPlan cardAndPlan(const TSubsForm &editor)
{
    return {editor.Edit1()->text(), editor.ComboBox1()->currentIndex()};
}

void writeCardAndPlan(storedb::Table *subscribers, const CardAndPlan &values)
{
    subscribers->FieldByName(QStringLiteral("CREDIT CARD"))->setAsString(EncryptText(values.card));
    subscribers->FieldByName(QStringLiteral("RPLAN"))->setAsInteger(values.plan);
}

// The customer an Edit or Delete works on: the member selection, and
// Subscribers moved to that customer. -1 when cancelled, or, after saying
// so, when the customer is gone meanwhile, so that nothing works on another
// row.
int pickCustomer(StoreContext &store, QWidget *parent)
{
    const int member = records::SelectMember(store, parent);
    if (member < 0)
        return -1;
    bool found = false;
    if (!ui::runOrShowError([&] { found = store.Subscribers->Locate(QStringLiteral("SubsID"), member); }))
        return -1;
    if (found)
        return member;
    records::message(records::noSuchCustomerText(), ui::Icon::Warning);
    return -1;
}

// The customer editor on the Subscribers row of that SUBSID, which the
// caller has made current: put into edit here, the family button, the
// photograph, the card and the plan shown; OK writes the card and the plan
// back and posts, anything else cancels the edit. Without `withCard` (the
// rental counter, open to any worker who rents) the card box stays empty
// and the stored card is neither deciphered nor written.
void editLocatedCustomer(StoreContext &store, QWidget *owner, int subsid, const QList<accdat> &pending,
                         bool withCard)
{
    storedb::Table *subscribers = store.Subscribers;
    ui::runOrShowError([&] {
        subscribers->Edit();
        try {
            TSubsForm editor(store, subsid, owner, pending);
            editor.Button4()->setEnabled(true);
            loadStoredPicture(editor, store.MemberPhotoFolder,
                              subscribers->FieldByName(QStringLiteral("PICFILE"))->asString());
            if (withCard)
                editor.Edit1()->setText(
                    DecryptText(subscribers->FieldByName(QStringLiteral("CREDIT CARD"))->asString()));
            const qint64 plan = subscribers->FieldByName(QStringLiteral("RPLAN"))->asInteger();
            editor.ComboBox1()->setCurrentIndex(plan == 1 ? 1 : 0);
            if (ui::showModal(&editor) == ui::mrOk && editing(subscribers)) {
                const CardAndPlan values = cardAndPlan(editor);
                if (withCard)
                    writeCardAndPlan(subscribers, values);
                else
                    subscribers->FieldByName(QStringLiteral("RPLAN"))->setAsInteger(values.plan);
                subscribers->Post();
            } else {
                subscribers->Cancel();
            }
        } catch (...) {
            if (editing(subscribers))
                subscribers->Cancel();
            throw;
        }
    });
}

const QString kPeekSubscriberKey = QStringLiteral("SELECT Gen_ID(GEN_SUBSCRIBERS_ID,0) as id FROM RDB$DATABASE");
const QString kDrawSubscriberKey = QStringLiteral("SELECT Gen_ID(GEN_SUBSCRIBERS_ID,1) as id FROM RDB$DATABASE");

} // namespace

namespace records {

void SubscribersBeforePost(storedb::DataSet &ds)
{
    storedb::Field *id = ds.FieldByName(QStringLiteral("ID"));
    const QString trimmed = TrimText(id->asString());
    if (trimmed != id->asString())
        id->setAsString(trimmed);
}

void Newcustomer1Click(StoreContext &store, QWidget *parent)
{
    storedb::Table *subscribers = store.Subscribers;
    storedb::Connection &conn = *store.DataConn;
    // Nothing drops a row left pending by a failure: the shared table must
    // not keep one that a later move would post on its own.
    auto dropPending = [subscribers] {
        if (editing(subscribers))
            subscribers->Cancel();
    };
    bool another = true;
    const bool ok = ui::runOrShowError([&] {
        while (another) {
            another = false;
            // The editor's answers wait in the row's insert buffer while it is
            // shown; nothing is written, and no transaction is open, until it
            // has closed with OK.
            bool accepted = false;
            CardAndPlan values;
            try {
                const qint64 n = conn.scalar(kPeekSubscriberKey).toLongLong();
                subscribers->Insert();
                subscribers->FieldByName(QStringLiteral("ID"))->setAsString(ZeroPad8(QString::number(n + 1)));
                subscribers->FieldByName(QStringLiteral("ACCBAL"))->setAsMoney(Money()); // a new member owes nothing
                TSubsForm editor(store, 0, parent);
                editor.Button3()->setEnabled(false);
                editor.Button6()->setEnabled(false);
                editor.Button7()->setEnabled(false);
                editor.ComboBox1()->setCurrentIndex(0);
                accepted = ui::showModal(&editor) == ui::mrOk && editing(subscribers);
                values = cardAndPlan(editor);
            } catch (...) {
                dropPending();
                throw;
            }
            if (!accepted) {
                dropPending();
                return;
            }
            // The row, its key and its POINTS row are stored together or not
            // at all.
            try {
                storedb::TransactionGuard transaction(conn);
                const qint64 key = conn.scalar(kDrawSubscriberKey).toLongLong();
                subscribers->FieldByName(QStringLiteral("SUBSID"))->setAsInteger(key);
                writeCardAndPlan(subscribers, values);
                subscribers->Post();
                conn.execute(QStringLiteral("INSERT INTO POINTS (PTS, SUBSID) VALUES (0, ?)"), {key});
                transaction.commit();
            } catch (...) {
                // Rolled back: a row the data set posted in it is gone again.
                dropPending();
                ui::runOrShowError([subscribers] { subscribers->Refresh(); });
                throw;
            }
            another = records::message(QStringLiteral("Add another customer?"), ui::Icon::Question,
                                       ui::Buttons::YesNo)
                == ui::mrYes;
        }
    });
    if (ok)
        store.NotifyStoreChanged();
}

void EditCustomer1Click(StoreContext &store, QWidget *parent)
{
    const int member = pickCustomer(store, parent);
    if (member < 0)
        return;
    editLocatedCustomer(store, parent, member, {}, true);
}

bool editMember(StoreContext &store, QWidget *parent, int subsid, const QList<accdat> &pending)
{
    bool found = false;
    if (!ui::runOrShowError([&] { found = store.Subscribers->Locate(QStringLiteral("SubsID"), subsid); }))
        return false;
    if (!found) {
        message(noSuchCustomerText(), ui::Icon::Warning);
        return false;
    }
    editLocatedCustomer(store, parent, subsid, pending, false);
    return true;
}

void Delete1Click(StoreContext &store, QWidget *parent)
{
    const int member = pickCustomer(store, parent);
    if (member < 0)
        return;
    storedb::Connection &conn = *store.DataConn;
    // Why the member cannot go, or nothing.
    auto refusal = [&]() -> QString {
        if (conn.scalar(kRentalsOut, {member}).toLongLong() > 0)
            return QStringLiteral("There is a rental item in the customer's possession; customer cannot be deleted!");
        const Money balance =
            storedb::moneyValue(conn.scalar(QStringLiteral("select accbal from subscribers where subsid = ?"), {member}));
        if (balance < Money())
            return QStringLiteral("Customer cannot be deleted; there are outstanding charges on customer's account!");
        return QString();
    };
    ui::runOrShowError([&] {
        if (const QString why = refusal(); !why.isEmpty()) {
            message(why, ui::Icon::Warning);
            return;
        }
        if (message(QStringLiteral("Are you sure you want to delete the selected Customer?"), ui::Icon::Question,
                    ui::Buttons::YesNo)
            == ui::mrYes) {
            // Checked again in the transaction that deletes: a rental or a
            // charge stored at another counter while the question was up
            // keeps the member.
            QString why;
            try {
                storedb::TransactionGuard transaction(conn);
                why = refusal();
                if (why.isEmpty()) {
                    conn.execute(QStringLiteral("DELETE FROM POINTS WHERE SUBSID = ?"), {member});
                    conn.execute(QStringLiteral("DELETE FROM SUBSCRIBERS WHERE SUBSID = ?"), {member});
                    transaction.commit();
                }
            } catch (...) {
                ui::runOrShowError([&store] { store.Subscribers->Refresh(); });
                throw;
            }
            if (!why.isEmpty()) {
                message(why, ui::Icon::Warning);
                return;
            }
            store.Subscribers->Refresh();
        }
        store.NotifyStoreChanged();
    });
}

} // namespace records
