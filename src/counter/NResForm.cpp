/*
 * Collects a member, an item, a required date and a period, and hands them back as one reservation
 * once the checks pass. Typed numbers and search picks both end in ShowMember or ShowItem, which
 * set CustID or FilmID and fill the name boxes. Typing in a number box undoes that and raises a
 * flag, and OK resolves flagged numbers before it checks anything else. The calendar ties the
 * period box to the date. SpeedButton4Click runs the dialog, stores the result and refreshes the
 * open reservations table.
 */
#include "counter/NResForm.h"

#include <QKeyEvent>

#include "core/datetext.h"
#include "core/texts.h"
#include "counter/countersql.h"
#include "counter/rentaldata.h"
#include "counter/reservationlookups.h"
#include "core/daycount.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "shell/showpass.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"
#include "ui_NResForm.h"

namespace {

using shell::tx;

// Returns the button pressed, so a Yes/No caller compares the result with ui::mrYes.
int say(const QString &text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok)
{
    return ui::messageBox(tx(text), kMessageCaption, icon, buttons);
}

bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The cast is valid because the type test above has let key presses alone through.
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both must be
    // tested.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TNResForm::TNResForm(StoreContext &store, QWidget *parent) : QDialog(parent), ui(new Ui::TNResForm), m_store(store)
{
    ui->setupUi(this);
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->ComboBox1->setCurrentIndex(0);
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->Edit1->setFocus();
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of these three instead of OK.
    for (QPushButton *b : {ui->Button1, ui->Button2, ui->Button4})
        b->setAutoDefault(false);
    // A search that the store context does not supply greys out its button; the click handlers
    // test for it again before calling it.
    ui->Button1->setEnabled(bool(m_store.Records.searchMemberByName));
    ui->Button2->setEnabled(bool(m_store.Records.searchAnyRentalItem));
    ui->Edit1->installEventFilter(this);
    ui->Edit2->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TNResForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TNResForm::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TNResForm::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    // Connected after the date was set above, so opening the dialog does not run the calendar rule
    // on today's date.
    connect(ui->DateTimePicker1, &QDateEdit::dateChanged, this, &TNResForm::DateTimePicker1Change);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so the
    // corrections made in code do not come back into ComboBox1Change.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TNResForm::ComboBox1Change);
    // A number changed drops what the old one named, so that a number the
    // dialog refuses never leaves the earlier member or item chosen.
    connect(ui->Edit1, &QLineEdit::textEdited, this, [this] {
        // textEdited is emitted for typing but not for setText, so the numbers that SetMember and
        // the search buttons write into the box do not clear the choice.
        m_memberTyped = true;
        CustID = 0;
        ui->DBEdit2->clear();
        ui->DBEdit3->clear();
    });
    connect(ui->Edit2, &QLineEdit::textEdited, this, [this] {
        m_itemTyped = true;
        FilmID = 0;
        ui->DBEdit5->clear();
    });
}

TNResForm::~TNResForm() = default;

QLineEdit *TNResForm::Edit1() const { return ui->Edit1; }
QLineEdit *TNResForm::Edit2() const { return ui->Edit2; }
QDateEdit *TNResForm::DateTimePicker1() const { return ui->DateTimePicker1; }
QComboBox *TNResForm::ComboBox1() const { return ui->ComboBox1; }

void TNResForm::SetRequiredDate(const QDate &date)
{
    // Set by the caller, not chosen by the clerk: the period stays as it is.
    const QSignalBlocker block(ui->DateTimePicker1);
    ui->DateTimePicker1->setDate(date);
}

// The text is shown as given and not looked up; subsid alone decides which member is chosen, so
// the two must belong together.
void TNResForm::SetMember(qint32 subsid, const QString &idText)
{
    ui->Edit1->setText(idText);
    ShowMember(subsid);
}

bool TNResForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the two number boxes looks the number up and does not press
    // OK.
    if (isEnter(event) && (watched == ui->Edit1 || watched == ui->Edit2)) {
        if (watched == ui->Edit1)
            Edit1Enter();
        else
            Edit2Enter();
        // A refusal has already shown its message, so the result of the look-up is not needed
        // here.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Makes subsid the chosen member and lowers the typed flag, so that OK does not look the number up
// again. The assignments follow the fetch: if the query throws, the earlier choice and the flag
// stay as they were.
void TNResForm::ShowMember(qint32 subsid)
{
    ui::runOrShowError([&] {
        auto cur = m_store.DataConn->openCursor(counter::sql::MemberNames, {subsid});
        QVariantList row;
        const bool found = cur->fetch(row);
        CustID = subsid;
        m_memberTyped = false;
        // With no row both boxes are emptied, and OK refuses while DBEdit2 is empty.
        ui->DBEdit2->setText(found ? row.value(0).toString() : QString());
        ui->DBEdit3->setText(found ? row.value(1).toString() : QString());
    });
}

// The counterpart of ShowMember for the item. The title is read before FilmID changes, so a
// failing query leaves the choice alone.
void TNResForm::ShowItem(qint32 filmid)
{
    ui::runOrShowError([&] {
        const QVariant title = m_store.DataConn->scalar(counter::sql::ItemTitle, {filmid});
        FilmID = filmid;
        m_itemTyped = false;
        ui->DBEdit5->setText(title.toString());
    });
}

// Resolves the typed number to the member's key and passes it to ShowMember. The text is trimmed
// and lowercased first, so " A12 " is searched as "a12". An empty box counts as accepted here; OK
// catches it later through the empty name box.
bool TNResForm::Edit1Enter()
{
    const QString t = ui->Edit1->text().trimmed().toLower();
    if (t.isEmpty())
        return true;
    // Starts false, so that a query that throws counts as a refusal and stops OK.
    bool found = false;
    ui::runOrShowError([&] {
        const QVariant subsid = m_store.DataConn->scalar(counter::sql::MemberById, {t});
        if (subsid.isNull()) {
            say(QStringLiteral("The Customer # you have entered does not exist!"), ui::Icon::Warning);
            return;
        }
        ShowMember(qint32(subsid.toLongLong()));
        found = true;
    });
    return found;
}

// Works as Edit1Enter does, with the item reference in place of the member number.
bool TNResForm::Edit2Enter()
{
    const QString t = ui->Edit2->text().trimmed().toLower();
    if (t.isEmpty())
        return true;
    bool found = false;
    ui::runOrShowError([&] {
        const QVariant filmid = m_store.DataConn->scalar(counter::sql::ItemIdByRef, {t});
        if (filmid.isNull()) {
            say(QStringLiteral("The item # you have entered does not exist!"), ui::Icon::Warning);
            return;
        }
        ShowItem(qint32(filmid.toLongLong()));
        found = true;
    });
    return found;
}

void TNResForm::Button1Click()
{
    const auto &search = m_store.Records.searchMemberByName;
    if (!search)
        return;
    // A null means there is no member to find, and the search is not opened. SpeedButton4Click
    // uses the same query for its own message.
    if (m_store.DataConn->scalar(counter::sql::AnyMember).isNull())
        return;
    const std::optional<shell::MemberChoice> chosen = search(m_store, this);
    if (!chosen)
        return;
    // The number is written first, without raising the typed flag; ShowMember then sets the key
    // and the names.
    ui->Edit1->setText(chosen->id);
    ShowMember(chosen->subsid);
}

void TNResForm::Button2Click()
{
    const auto &search = m_store.Records.searchAnyRentalItem;
    if (!search)
        return;
    if (m_store.DataConn->scalar(counter::sql::AnyItem).isNull())
        return;
    const std::optional<shell::ItemChoice> chosen = search(m_store, this);
    if (!chosen)
        return;
    // The state is tested before the dialog is touched, so answering No keeps the item chosen
    // earlier. A null state converts to 0 and passes without the question.
    const QVariant state = m_store.DataConn->scalar(counter::sql::ItemState, {chosen->filmid});
    if (state.toLongLong() != 0
        && say(QStringLiteral("This rental item is not active. Do you want to continue?"), ui::Icon::Question,
               ui::Buttons::YesNo)
            != ui::mrYes)
        return;
    ui->Edit2->setText(chosen->ref);
    ShowItem(chosen->filmid);
}

// Runs on each date change and overrides a period picked before: a weekend day selects the weekend
// entry, another day goes back to index 0.
void TNResForm::DateTimePicker1Change()
{
    const counter::StoreCalendar calendar = counter::readCalendar(*m_store.ClosDays);
    ui->ComboBox1->setCurrentIndex(counter::reservationWeekendDay(calendar, ui->DateTimePicker1->date())
                                       ? counter::kWeekendIndex
                                       : 0);
}

// Polices the weekend entry alone. When the weekend starts on "Fri" or "Sat" and the required date
// is not a weekend day, the box falls back to index 0; with another start the choice stands.
void TNResForm::ComboBox1Change(int index)
{
    if (index != counter::kWeekendIndex)
        return;
    const counter::StoreCalendar calendar = counter::readCalendar(*m_store.ClosDays);
    const QString start = calendar.weekendStart;
    if ((start == QLatin1String("Fri") || start == QLatin1String("Sat"))
        && !counter::reservationWeekendDay(calendar, ui->DateTimePicker1->date()))
        ui->ComboBox1->setCurrentIndex(0);
}

// Validates in a fixed order: pending numbers, closed day, missing names, this customer's own
// reservation, other reservations, then rentals. The first failure shows its message and leaves
// the dialog open. A refused member number also keeps the item from being looked up.
void TNResForm::Button3Click()
{
    // A number typed and not yet looked up counts as typed.
    if ((m_memberTyped && !Edit1Enter()) || (m_itemTyped && !Edit2Enter()))
        return;
    ui::runOrShowError([&] {
        storedb::Connection &conn = *m_store.DataConn;
        const counter::StoreCalendar calendar = counter::readCalendar(*m_store.ClosDays);
        const QDate required = ui->DateTimePicker1->date();
        if (calendar.isClosed(required)) {
            say(QStringLiteral("Store is closed on this date! Check program options."), ui::Icon::None);
            return;
        }
        // The name boxes stand for the choices: typing clears them and a look-up fills them. This
        // catches a number box left empty, which Edit1Enter and Edit2Enter let pass.
        if (ui->DBEdit2->text().isEmpty() || ui->DBEdit5->text().isEmpty()) {
            say(QStringLiteral("One or more fields not set"), ui::Icon::None);
            return;
        }
        const QDate due = counter::reservationDueDay(calendar, required, ui->ComboBox1->currentIndex());
        // The searches get copies, so FilmID and due keep their values for the later checks and
        // for the result.
        int id = FilmID;
        double to = toDayCount(due);
        // Asked before the general search, so that a clash with the customer's own reservation
        // gets the message that names a date.
        if (counter::FindCustomerReservation(conn, id, CustID, toDayCount(required), to)) {
            say(tx(QStringLiteral("This customer has reserved this item for")) + QLatin1Char(' ')
                    + shortDateText(dateOfDayCount(to)) + QLatin1Char('.'),
                ui::Icon::Warning);
            return;
        }
        // Set afresh, so that nothing the first search left in id or to reaches the second.
        id = FilmID;
        to = toDayCount(due);
        if (counter::FindReservation(conn, id, toDayCount(required), to)) {
            say(QStringLiteral("This item has been reserved for this period!"), ui::Icon::Warning);
            return;
        }
        if (!counter::IsItemAvailable(conn, FilmID, toDayCount(required))) {
            say(QStringLiteral("Item has been rented for this period!"), ui::Icon::Warning);
            return;
        }
        // Filled after the last check, so it is meaningful to the caller once the dialog has
        // returned mrOk.
        Reservation = {CustID, FilmID, required, due};
        done(ui::mrOk);
    });
}

namespace counter {

// Refuses at once when there is no member or no item, since the dialog could then never be
// completed.
void SpeedButton4Click(StoreContext &store, QWidget *parent)
{
    storedb::Connection &conn = *store.DataConn;
    if (conn.scalar(sql::AnyMember).isNull()) {
        say(QStringLiteral("No customer available!"), ui::Icon::Warning);
        return;
    }
    if (conn.scalar(sql::AnyItem).isNull()) {
        say(QStringLiteral("No rental item available!"), ui::Icon::Warning);
        return;
    }
    TNResForm dialog(store, parent);
    dialog.SetRequiredDate(QDate::currentDate());
    if (ui::showModal(&dialog) != ui::mrOk)
        return;
    insertReservation(conn, dialog.Reservation);
    // The refresh must follow the insert to pick up the new row, and is skipped when no
    // reservations table is open.
    if (store.Reservations && store.Reservations->Active())
        store.Reservations->Refresh();
    say(QStringLiteral("Reservation complete!"), ui::Icon::Information);
}

} // namespace counter
