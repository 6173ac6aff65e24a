/*
 * Runs the editor of rental items and the commands that open, add and delete them. The commands
 * put a row of the store's Inventory table current, set it to Edit or Insert and show the dialog;
 * its boxes are bound to that same row, so editor and commands share the table's state. Save is
 * the way a pending row gets posted, and a dialog closed without OK has its pending row cancelled
 * by the command that opened it. Titles of one disc are separate rows with the same REF. Steps
 * that move to another row first require that nothing is pending, and deletes go by SQL past the
 * table, which is refreshed afterwards.
 */
#include "records/FormInv.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QUrlQuery>

#include "platform/dbcontrols.h"
#include "records/records.h"
#include "core/texts.h"
#include "platform/dialogs.h"
#include "records/catalogue.h"
#include "records/itemhistory.h"
#include "shell/storecontext.h"
#include "core/amounttext.h"
#include "core/helpers.h"
#include "storedb/dataset.h"
#include "storedb/fbclient.h"
#include "ui_FormInv.h"

using storedb::DataSetState;

namespace {

// The film site when the settings name none.

// The columns a new title of a disc copies from the title it is added to.
const char *const kDiscColumns[] = {"CATID", "LASTRENTED", "REF", "COSTPRICE", "SELLPRICE", "PURCHASEDATE",
                                    "DAT1", "DAT2", "DAT3", "LOCATION", "FORMAT", "GROUP", "AVAIL"};
// The columns "Save and add copy" copies.
const char *const kCopyColumns[] = {"CATID", "TITLE", "GENRE", "RATING", "LASTRENTED", "REF", "DIRECTOR",
                                    "RELYEAR", "COSTPRICE", "SELLPRICE", "PURCHASEDATE", "DAT1", "DAT2", "DAT3",
                                    "COMMENT", "SYNOPSIS", "STUDIO", "AWARDS", "RUNTIMES", "SCREENFORMAT", "NOTES",
                                    "LANGUAGE", "IMAGE", "LOCATION", "ACTORS", "FORMAT", "GROUP"};

// The table is one shared object with one current row: whatever moves it, moves it for the
// editor's boxes and the commands alike.
storedb::Table *inv(StoreContext &store) { return store.Inventory; }
storedb::Field *invField(StoreContext &store, const char *column)
{
    return inv(store)->FieldByName(QString::fromLatin1(column));
}

const char *const kBadPercent = "Invalid amount entered in the discountp field";

void plain(const char *text) { ui::showMessage(shell::tx(QString::fromLatin1(text))); }

void boxOk(const char *text)
{
    ui::messageBox(shell::tx(QString::fromLatin1(text)), kMessageCaption, ui::Icon::None, ui::Buttons::Ok);
}

void warning(const QString &text)
{
    ui::messageBox(shell::tx(text), kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok);
}

void warning(const char *text) { warning(QString::fromLatin1(text)); }

bool question(const char *text)
{
    return ui::messageBox(shell::tx(QString::fromLatin1(text)), kMessageCaption, ui::Icon::Question,
                          ui::Buttons::YesNo)
        == ui::mrYes;
}

// What a delete of items found: deleted, refused because an item is out,
// or nothing left to delete.
enum class ItemDelete { Deleted, Out, Gone };

// The check that an item is out and the delete in one transaction: a disc
// taken at another counter since shows in the check, or its change of the
// row makes the delete a conflict.
ItemDelete deleteUnlessOut(storedb::Connection &conn, const QString &outSql, const QVariant &outParam,
                           const QString &deleteSql, const QVariant &deleteParam)
{
    // Both early returns leave without commit(), so only the path that really deleted rows reaches
    // it. The caller gives the condition for "out" as a count: 0 lets the delete run, 1 or more
    // refuses it.
    storedb::TransactionGuard transaction(conn);
    if (conn.scalar(outSql, {outParam}).toInt() > 0)
        return ItemDelete::Out;
    // execute gives the number of rows removed. 0 means that the rows went before this delete,
    // which the caller reports differently from a success.
    if (conn.execute(deleteSql, {deleteParam}) == 0)
        return ItemDelete::Gone;
    transaction.commit();
    return ItemDelete::Deleted;
}

// The values of those columns of the current row.
QList<QVariant> rowValues(StoreContext &store, const char *const *columns, size_t count)
{
    QList<QVariant> values;
    for (size_t i = 0; i < count; ++i)
        values << invField(store, columns[i])->value();
    return values;
}

// The values must come from rowValues with the same column list, since they are matched by
// position: values.at(0) goes to columns[0], and so on.
void writeValues(StoreContext &store, const char *const *columns, size_t count, const QList<QVariant> &values)
{
    for (size_t i = 0; i < count; ++i)
        invField(store, columns[i])->setValue(values.at(int(i)));
}

// Puts the row with that FILMID current; false when it is not there.
bool locateItem(StoreContext &store, int filmId) { return inv(store)->Locate(QStringLiteral("FILMID"), filmId); }

// Starts a new row that takes the given columns from the current, saved one. The caller must have
// posted the row first, as it is looked up again by its FILMID. On false a message has been shown
// and no new row was begun.
bool insertFromSaved(StoreContext &store, const char *const *columns, size_t count)
{
    // The saved row is read again from the store, so what is copied is what
    // was saved, not what a box still shows.
    const qint64 filmId = invField(store, "FILMID")->asInteger();
    inv(store)->Refresh();
    if (!locateItem(store, int(filmId))) {
        plain("Error");
        return false;
    }
    // The values are taken before Insert, because from then on the current row is the new one and
    // the old values can no longer be read through the fields.
    const QList<QVariant> values = rowValues(store, columns, count);
    inv(store)->Insert();
    writeValues(store, columns, count, values);
    // STATE is not in either column list; a new row starts at 0, the first entry of the state box.
    // FILMID is not copied either: Save draws a new one.
    invField(store, "STATE")->setAsInteger(0);
    return true;
}

// The file the picture path names, or one of its name in the rental-photo
// folder when the path is gone; "" when neither exists.
QString pictureFile(const QString &rentalPhotoFolder, const QString &path)
{
    if (path.isEmpty())
        return QString();
    if (QFileInfo(path).isFile())
        return path;
    // The last of the three separators ends the folder part: in "C:\pics\a.jpg" they stand at 1, 2
    // and 7, so cut is 7 and the name "a.jpg". With no separator cut is -1 and the whole text is
    // the name. Backslash and colon are searched explicitly, so a Windows path is split the same
    // way on every platform.
    const qsizetype cut = std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                                    path.lastIndexOf(QLatin1Char(':'))});
    const QString name = path.mid(cut + 1);
    const QString inFolder = QDir(rentalPhotoFolder).filePath(name);
    // A path that ends in a separator leaves an empty name, which would point at the folder
    // itself.
    if (!name.isEmpty() && QFileInfo(inFolder).isFile())
        return inFolder;
    return QString();
}

} // namespace

TInvForm::TInvForm(StoreContext &store, QWidget *parent)
    : QDialog(parent), m_store(store), ui(new Ui::TInvForm), Query1(new storedb::Query(this, store.DataConn))
{
    ui->setupUi(this);
    // The file picker and the opening of web pages are held in members, so that they can be
    // replaced without changing the click handlers that call them.
    ChoosePicture = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("Picture files (*.jpg *.bmp)"));
    };
    OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    records::tabOutOfMemos(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The boxes are found by type, so a new bound box placed on the form is joined to the
    // inventory row without a line here. The two combo boxes ComboBox1 and ComboBox2 are not
    // bound; their values are carried by hand in FormShow, ComboBox1Change and Save.
    for (auto *e : findChildren<ui::DBEdit *>())
        e->setDataSource(store.InvSource);
    for (auto *c : findChildren<ui::DBComboBox *>())
        c->setDataSource(store.InvSource);
    for (auto *m : findChildren<ui::DBMemo *>())
        m->setDataSource(store.InvSource);
    for (auto *c : findChildren<ui::DBCheckBox *>())
        c->setDataSource(store.InvSource);
    ui->DBText1->setDataSource(store.InvSource);
    ui->DBLookupComboBox1->setDataSource(store.InvSource);
    ui->DBLookupComboBox1->setKeyField(QStringLiteral("CATID"));
    ui->DBLookupComboBox1->setListField(QStringLiteral("NAME"));
    ui->DBLookupComboBox1->setListSource(store.CatSource);
    // Label30 appears again in ShowTitleCount. ListBox2 stays hidden but is in use: it holds the
    // FILMID of each title in ListBox1 at the same index.
    ui->DBEdit4->hide();
    ui->Label6->hide();
    ui->Label30->hide();
    ui->ListBox2->hide();
    // LoadPicture scales the picture itself and keeps its proportions; scaled contents would
    // stretch it to the shape of the label.
    ui->Image1->setScaledContents(false);

    connect(ui->Button1, &QPushButton::clicked, this, &TInvForm::Button1Click);
    connect(ui->Button10, &QPushButton::clicked, this, &TInvForm::Button10Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TInvForm::Button3Click);
    // Only closes the dialog. The pending row is cancelled by the command that opened the editor,
    // when it sees a result other than mrOk.
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    // activated comes only from a choice by the user, so setting the index from code in
    // SelectState, SelectFormat or FormShow does not write to the row.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TInvForm::ComboBox1Change);
    connect(ui->ComboBox2, &QComboBox::activated, this, &TInvForm::ComboBox1Change);
    connect(ui->Button4, &QPushButton::clicked, this, &TInvForm::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TInvForm::Button5Click);
    connect(ui->DBEdit22, &QLineEdit::editingFinished, this, &TInvForm::DBEdit22Enter);
    connect(ui->DBEdit23, &QLineEdit::editingFinished, this, &TInvForm::DBEdit23Exit);
    connect(ui->Button9, &QPushButton::clicked, this, &TInvForm::Button9Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TInvForm::Button7Click);
    connect(ui->Button8, &QPushButton::clicked, this, &TInvForm::Button8Click);
    connect(ui->Button11, &QPushButton::clicked, this, &TInvForm::Button11Click);
    connect(ui->Button12, &QPushButton::clicked, this, &TInvForm::Button12Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TInvForm::Button6Click);
}

TInvForm::~TInvForm() = default;

// Besides blocking the box, this switches off the check for a duplicate reference in Save, which
// runs only while DBEdit2 is enabled. Titles of one disc share their REF and would otherwise be
// refused.
void TInvForm::LockRef()
{
    ui->DBEdit2->setEnabled(false);
    ui->DBEdit2->setStyleSheet(QStringLiteral("background: yellow;"));
}

// Goes together with LockRef: a copy needs a reference of its own, which cannot be typed while the
// reference box is locked.
void TInvForm::HideSaveAndCopy() { ui->Button3->hide(); }
// For an item not yet saved; a successful Save enables the button again.
void TInvForm::DisableHistory() { ui->Button5->setEnabled(false); }

// Fills both lists in step, FILMID in ListBox2 and title in ListBox1. Each later change must keep
// them at equal length and order, because a title's key is found by its row number.
void TInvForm::SetTitles(const QList<QPair<int, QString>> &titles)
{
    ui->ListBox1->clear();
    ui->ListBox2->clear();
    for (const auto &t : titles) {
        ui->ListBox2->addItem(QString::number(t.first));
        ui->ListBox1->addItem(t.second);
    }
}

void TInvForm::SelectState(int state) { ui->ComboBox1->setCurrentIndex(state); }
void TInvForm::SelectFormat(int format) { ui->ComboBox2->setCurrentIndex(format); }

void TInvForm::ShowTitleCount(int count)
{
    ui->Label30->setText(count == 1 ? shell::tx(QStringLiteral("There is only 1 item with this title."))
                                    : shell::tx(QStringLiteral("There are ")) + QString::number(count)
                             + shell::tx(QStringLiteral(" items with this title.")));
    ui->Label30->show();
}

// True while the current row has changes that are neither posted nor cancelled. The title buttons
// refuse to work then, since they would leave this row for another one.
bool TInvForm::Pending() const
{
    return inv(m_store)->State() == DataSetState::Edit || inv(m_store)->State() == DataSetState::Insert;
}

void TInvForm::warnNotSaved() { warning("Current record not saved. Save before proceeding"); }

void TInvForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow then would send the user back to the first page and move the
    // focus.
    if (!event->spontaneous())
        FormShow();
}

void TInvForm::FormShow()
{
    ui::runOrShowError([this] {
        const storedb::Field *state = invField(m_store, "STATE");
        // An item with no STATE shows the first entry. This runs after SelectState of the opening
        // command, so the field decides what is shown in the end.
        ui->ComboBox1->setCurrentIndex(state->isNull() ? 0 : int(state->asInteger()));
        // An item that has only a comment gets it as its synopsis too. It is written to the field,
        // not just shown, so it needs a row in Edit or Insert and is stored with the next Save.
        if (invField(m_store, "SYNOPSIS")->asString().isEmpty() && !invField(m_store, "COMMENT")->asString().isEmpty() && Pending())
            invField(m_store, "SYNOPSIS")->setAsString(invField(m_store, "COMMENT")->asString());
        LoadPicture(invField(m_store, "IMAGE")->asString());
        ui->DBCheckBox1->setText(m_store.ClosDays->FieldByName(QStringLiteral("TAX1"))->asString());
        ui->DBCheckBox2->setText(m_store.ClosDays->FieldByName(QStringLiteral("TAX2"))->asString());
    });
    // With a second tax rate of 0 there is nothing to tick, so the box is hidden; the TAX2 value
    // of the row is left as it is.
    ui->DBCheckBox2->setVisible(m_store.TaxRate2 != 0);
    // A title typed at once goes into the title box.
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->DBEdit1->setFocus();
}

bool TInvForm::LoadPicture(const QString &path)
{
    const QString file = pictureFile(m_store.RentalPhotoFolder, path);
    if (file.isEmpty())
        return false;
    // The kind of picture follows the file's extension.
    const QString suffix = QFileInfo(file).suffix().toLower();
    // Any extension other than bmp, jpg and jpeg gives an empty format name, which leaves it to Qt
    // to find out the kind of picture.
    QImageReader reader(file, suffix == QLatin1String("bmp") ? "BMP"
                              : (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) ? "JPEG"
                                                                                                     : QByteArray());
    const QImage image = reader.read();
    if (image.isNull()) {
        // A file that is no picture shows an empty box.
        ui->Image1->clear();
        return true;
    }
    // The picture is fitted into the largest size the label may take, up or down. With a limit of
    // 200 by 300, a picture of 400 by 300 becomes 200 by 150.
    ui->Image1->setPixmap(QPixmap::fromImage(
        image.scaled(ui->Image1->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

// ---------------------------------------------------------------- save

bool TInvForm::checkAmounts()
{
    bool ok = true;
    // The lambda runs before the right side of && reads ok, so the result is false both when a
    // check failed and when reading a field raised an error.
    ok = ui::runOrShowError([&] {
        // Prices, costs and discounts are never below nothing.
        for (ui::DBEdit *box : {ui->DBEdit18, ui->DBEdit19, ui->DBEdit23}) {
            storedb::Field *f = box->field();
            // Once ok is false the remaining boxes are passed over, so the user gets one message
            // and the focus stays on the first wrong box. A box without a field is skipped.
            if (ok && f && f->asMoney() < Money()) {
                warning(negativeAmountText(ui::boxCaption(box)));
                box->setFocus();
                ok = false;
            }
        }
        const Money percent = invField(m_store, "DISCOUNTP")->asMoney();
        // Both ends are allowed: 0 and 100 pass, 101 and -1 are refused.
        if (ok && (percent < Money() || percent > Money::fromInt(100))) {
            warning(kBadPercent);
            ui->DBEdit22->setFocus();
            ok = false;
        }
    }) && ok;
    return ok;
}

// Checks the current row and posts it; true only when it was stored. Every refusal shows its
// message and returns from the lambda with saved still false, so the row stays pending and the
// user can correct it. Callers must not leave the row on false.
bool TInvForm::Save()
{
    // Every box's own check again: a value refused when its box was left
    // must not be stored by Save.
    if (!records::checkEditorBoxes(this) || !checkAmounts())
        return false;
    // Read before Post, which ends the Insert state; the title lists further down still need to
    // know which case it was.
    const bool inserting = inv(m_store)->State() == DataSetState::Insert;
    bool saved = false;
    ui::runOrShowError([&] {
        // What is typed counts, whether or not its box was left.
        emit inv(m_store)->updateRecord();
        // The trimmed text goes back to both box and field, so that what is shown, stored and
        // compared is the same: " 12 " is saved as "12" and clashes with an existing "12".
        const QString ref = ui->DBEdit2->text().trimmed();
        ui->DBEdit2->setText(ref);
        invField(m_store, "REF")->setAsString(ref);
        if (ref.isEmpty()) {
            boxOk("The reference field is blank");
            return;
        }
        if (ui->DBEdit1->text().trimmed().isEmpty()) {
            boxOk("The title field is blank");
            return;
        }
        if (ui->DBLookupComboBox1->currentIndex() < 0 || ui->DBLookupComboBox1->currentText().isEmpty()) {
            boxOk("The rental category field is blank");
            return;
        }
        // Index 1 of the state box means the item is for sale, and a sale needs a price above
        // zero: 0 is refused, as is an empty price.
        if (ui->ComboBox1->currentIndex() == 1 && invField(m_store, "SELLPRICE")->asMoney() <= Money()) {
            boxOk("This rental item has been marked for sale the selling price must be valid");
            return;
        }
        const QString title = invField(m_store, "TITLE")->asString().toLower();
        const qint64 filmId = invField(m_store, "FILMID")->asInteger();
        // Compares without regard to case against the titles in the panel. An edited row is itself
        // in the list and must be skipped by its FILMID, or saving it under an unchanged title
        // would be refused; a new row is not listed yet.
        auto titleOnDisc = [&](bool skipOwn) {
            for (int i = 0; i < ui->ListBox1->count(); ++i)
                if (ui->ListBox1->item(i)->text().toLower() == title
                    && !(skipOwn && ui->ListBox2->item(i)->text().toLongLong() == filmId))
                    return true;
            return false;
        };
        if (inserting) {
            // With the box locked by LockRef the new row is a further title of an existing disc,
            // and its REF is meant to exist already.
            if (ui->DBEdit2->isEnabled()
                && m_store.DataConn->scalar(QStringLiteral("select count(*) from inventory where lower(ref) = ?"),
                                          {ref.toLower()})
                           .toInt()
                    > 0) {
                // Either answer ends the save: a title joins a disc only
                // through the panel's Insert.
                question("The reference field already exists! Is this part of a DVD with more than one title?");
                return;
            }
            if (titleOnDisc(false)) {
                boxOk("This title already exists on DVD!");
                return;
            }
        } else {
            // The same check for an existing row, leaving out the row itself by its FILMID.
            if (ui->DBEdit2->isEnabled()
                && m_store.DataConn->scalar(
                       QStringLiteral("select count(*) from inventory where lower(ref) = ? and filmid <> ?"),
                       {ref.toLower(), filmId})
                           .toInt()
                    > 0) {
                boxOk("The reference field already exists!");
                return;
            }
            if (titleOnDisc(true)) {
                boxOk("This title already exists on DVD!");
                return;
            }
        }
        if (ui->ComboBox1->currentIndex() >= 0)
            invField(m_store, "STATE")->setAsInteger(ui->ComboBox1->currentIndex());
        // The key is drawn only after all checks have passed, so a refused save uses up no number.
        // Gen_ID with step 1 advances the generator and returns the new value, so two counters
        // never get the same one.
        if (inserting)
            invField(m_store, "FILMID")->setAsInteger(
                m_store.DataConn->scalar(QStringLiteral("SELECT Gen_ID(GEN_INVENTORY_ID,1) as id FROM RDB$DATABASE"))
                    .toLongLong());
        // The format box is not bound, and its choice reaches the row only here.
        invField(m_store, "FORMAT")->setAsInteger(ui->ComboBox2->currentIndex());
        inv(m_store)->Post();
        // The panel follows what was stored: a new title is appended to both lists, a changed one
        // is renamed at its FILMID. titleOnDisc relies on this at the next save.
        const QString id = QString::number(invField(m_store, "FILMID")->asInteger());
        if (inserting) {
            ui->ListBox1->addItem(invField(m_store, "TITLE")->asString());
            ui->ListBox2->addItem(id);
        } else {
            for (int i = 0; i < ui->ListBox2->count(); ++i)
                if (ui->ListBox2->item(i)->text() == id)
                    ui->ListBox1->item(i)->setText(invField(m_store, "TITLE")->asString());
        }
        ui->Button5->setEnabled(true);
        saved = true;
    });
    return saved;
}

void TInvForm::Button1Click()
{
    if (Pending())
        Save();
}

void TInvForm::Button10Click()
{
    // Closes when there is nothing to save or the save succeeded; a refused save keeps the dialog
    // open with its row pending.
    if (!Pending() || Save())
        done(ui::mrOk);
}

void TInvForm::Button3Click()
{
    // The row is saved with the checks of Save before it is copied.
    if (Pending() && !Save())
        return;
    ui::runOrShowError([this] {
        if (!insertFromSaved(m_store, kCopyColumns, std::size(kCopyColumns)))
            return;
        // A copy is a disc on the shelf, whatever the saved one was doing.
        invField(m_store, "AVAIL")->setAsString(QStringLiteral("Available"));
        // The copy still carries the REF of the saved item, which Save refuses as a duplicate. The
        // focus goes there because a new reference must be typed.
        ui->DBEdit2->setFocus();
        plain("Last record saved and new one added!");
        // The copy is a disc of its own with no stored title yet. If the old titles stayed listed,
        // Save would find the copied title among them and refuse it.
        ui->ListBox1->clear();
        ui->ListBox2->clear();
    });
}

void TInvForm::ComboBox1Change()
{
    ui::runOrShowError([this] { invField(m_store, "STATE")->setAsInteger(ui->ComboBox1->currentIndex()); });
}

void TInvForm::Button4Click()
{
    // The category is taken only from a list closed with OK.
    if (records::ShowRentalCategories(m_store, this) != ui::mrOk || m_store.MediaCategory->IsEmpty())
        return;
    ui::runOrShowError([this] {
        invField(m_store, "CATID")->setAsInteger(m_store.MediaCategory->FieldByName(QStringLiteral("CATID"))->asInteger());
    });
}

void TInvForm::Button5Click()
{
    // An item that was never saved can have no history to show.
    if (inv(m_store)->State() == DataSetState::Insert)
        return;
    TFItemHistory history(m_store, this);
    ui::runOrShowError([&] {
        history.Query1->ParamByName(QStringLiteral("ref")).setAsString(invField(m_store, "REF")->asString());
        history.Query1->Open();
    });
    ui::showModal(&history);
}

// A percentage and a fixed amount exclude each other, and the one entered last wins. With
// DISCOUNTA at 5, typing 10 here sets DISCOUNTA to 0; typing 0 or emptying the box leaves the 5 in
// place. DBEdit23Exit does the same the other way round.
void TInvForm::DBEdit22Enter()
{
    const QString text = ui->DBEdit22->text().trimmed();
    double percent = 0;
    try {
        percent = text.isEmpty() ? 0.0 : ParseAmount(text);
    } catch (const ConvertError &e) {
        ui::showError(e.message());
        return;
    }
    if (percent < 0 || percent > 100) {
        warning(kBadPercent);
        ui->DBEdit22->setFocus();
        return;
    }
    if (percent == 0)
        return;
    ui::runOrShowError([this] { invField(m_store, "DISCOUNTA")->setAsFloat(0); });
}

void TInvForm::DBEdit23Exit()
{
    // An empty amount leaves the percentage alone, as does a zero further down.
    const QString text = ui->DBEdit23->text().trimmed();
    if (text.isEmpty())
        return;
    Money amount;
    try {
        amount = ParseMoney(text);
    } catch (const AmountTooLarge &) {
        // The box itself refuses it, naming itself, as it is left.
        ui->DBEdit23->setFocus();
        return;
    } catch (const ConvertError &e) {
        ui::showError(e.message());
        return;
    }
    if (amount < Money()) {
        ui::messageBox(shell::tx(QStringLiteral("Invalid amount entered in the discountA field")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok);
        ui->DBEdit23->setFocus();
        return;
    }
    if (amount.isZero())
        return;
    ui::runOrShowError([this] { invField(m_store, "DISCOUNTP")->setAsFloat(0); });
}

// ---------------------------------------------------------------- titles of the disc

void TInvForm::Button9Click()
{
    // The panel is empty until the first title is saved, and a title can only be added to a disc
    // that is stored.
    if (ui->ListBox1->count() == 0) {
        plain("Add at Least one item");
        return;
    }
    if (Pending()) {
        warnNotSaved();
        return;
    }
    // The new title takes over the REF of the disc, so the box is locked before the user can
    // change it, and Save then accepts the existing reference.
    LockRef();
    ui::runOrShowError([this] { insertFromSaved(m_store, kDiscColumns, std::size(kDiscColumns)); });
    HideSaveAndCopy();
}

void TInvForm::Button7Click()
{
    if (ui->ListBox1->count() == 0) {
        plain("Add at Least one item");
        return;
    }
    const int row = ui->ListBox1->currentRow();
    if (row < 0) {
        plain("No item selected");
        return;
    }
    // The chosen title is already the current one. This is tested before Pending, so clicking it
    // while editing brings no warning.
    if (ui->ListBox1->item(row)->text().toLower() == invField(m_store, "TITLE")->asString().toLower())
        return;
    if (Pending()) {
        warnNotSaved();
        return;
    }
    // The panel keeps each title's FILMID beside it: the title is found by
    // its key, not by its text.
    if (!locateItem(m_store, ui->ListBox2->item(row)->text().toInt())) {
        plain("Error");
        return;
    }
    ui::runOrShowError([this] {
        // Edit applies to the current row, so it has to come after the title was located. From
        // here on the row is pending, as it is after openRentalItem.
        inv(m_store)->Edit();
        if (invField(m_store, "SYNOPSIS")->asString().isEmpty() && !invField(m_store, "COMMENT")->asString().isEmpty())
            invField(m_store, "SYNOPSIS")->setAsString(invField(m_store, "COMMENT")->asString());
        LoadPicture(invField(m_store, "IMAGE")->asString());
    });
}

void TInvForm::Button8Click()
{
    if (ui->ListBox1->count() == 0) {
        plain("Add at Least one item");
        return;
    }
    const int row = ui->ListBox1->currentRow();
    if (row < 0) {
        plain("No item selected");
        return;
    }
    // Besides keeping a disc from losing its last title, this makes sure that ListBox2 still has
    // an item 0 to go to after the delete.
    if (ui->ListBox1->count() == 1) {
        plain("Only one title left. Item must have at least 1 title");
        return;
    }
    if (Pending()) {
        warnNotSaved();
        return;
    }
    ui::runOrShowError([this, row] {
        // The check goes by REF over all titles of the disc, because they leave the shop together;
        // the delete goes by FILMID. With three titles, one marked as out is enough to refuse.
        const QString ref = invField(m_store, "REF")->asString().toLower();
        storedb::Connection &conn = *m_store.DataConn;
        // Only the chosen title's row goes, by its key.
        const ItemDelete outcome = deleteUnlessOut(
            conn,
            QStringLiteral("select count(*) from inventory where lower(ref) = ? and avail <> 'Available' and avail <> ''"),
            ref, QStringLiteral("delete from inventory where filmid = ?"), ui->ListBox2->item(row)->text().toLongLong());
        if (outcome == ItemDelete::Out) {
            warning("Current item has been rented out. Title cannot be deleted!");
            return;
        }
        if (outcome == ItemDelete::Gone) {
            plain("Record not found");
            return;
        }
        // takeItem hands the item over to the caller, so it must be deleted here. Both lists lose
        // the same row, which keeps titles and keys paired.
        delete ui->ListBox2->takeItem(row);
        delete ui->ListBox1->takeItem(row);
        // The row was deleted by SQL, so the table must read again before it is moved to the first
        // remaining title.
        inv(m_store)->Refresh();
        if (!locateItem(m_store, ui->ListBox2->item(0)->text().toInt()))
            plain("Error");
        plain("Title deleted from DVD!");
    });
}

// ---------------------------------------------------------------- picture and look-up

void TInvForm::Button11Click()
{
    const QString path = ChoosePicture(this);
    if (path.isEmpty())
        return;
    // The full path is stored, so that the picture is found again whatever the working folder is
    // later.
    const QString full = QFileInfo(path).absoluteFilePath();
    // The picture is shown only after the row has accepted its path, so the box does not show one
    // that would not be saved.
    if (ui::runOrShowError([&] { invField(m_store, "IMAGE")->setAsString(full); }))
        LoadPicture(full);
}

void TInvForm::Button12Click()
{
    if (!question("Are you sure you want to clear the image?"))
        return;
    if (invField(m_store, "IMAGE")->asString().isEmpty())
        return;
    // The path is a field of the row and may change only in Edit or Insert. Just the path and the
    // display are cleared; the picture file stays on disk.
    if (!Pending()) {
        warning("Not in edit mode!");
        return;
    }
    ui::runOrShowError([this] {
        invField(m_store, "IMAGE")->setAsString(QString());
        ui->Image1->clear();
    });
}

// Builds the search address from the site and the title; a blank title gives an empty QUrl. Any
// path in the site setting is replaced. "Tom & Jerry" becomes q=Tom%20%26%20Jerry, so the
// ampersand stays part of the title.
QUrl TInvForm::FilmLookupUrl(const QString &site, const QString &title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return QUrl();
    QUrl url(site);
    url.setPath(QStringLiteral("/find"));
    // Every character of the title is encoded: an ampersand or a hash in a
    // title cannot add keys or cut the query short.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), QString::fromUtf8(QUrl::toPercentEncoding(t)));
    query.addQueryItem(QStringLiteral("mx"), QStringLiteral("10"));
    query.addQueryItem(QStringLiteral("s"), QStringLiteral("tt"));
    url.setQuery(query);
    return url;
}

void TInvForm::Button6Click()
{
    if (ui->DBEdit1->text().trimmed().isEmpty()) {
        plain("The title field is empty!");
        return;
    }
    const QString site = QSettings(m_store.SettingsPath, QSettings::IniFormat)
                             .value(QStringLiteral("general/FilmSite"), kDefaultFilmSite)
                             .toString();
    const QUrl url = FilmLookupUrl(site, ui->DBEdit1->text());
    // Only a web page is ever opened.
    const QString scheme = url.scheme().toLower();
    // OpenUrl stands last, so it runs only when the address has passed the tests before it. A
    // setting without http or https ends in the message and opens nothing.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !OpenUrl(url))
        plain("Error downloading movie details");
}

// ---------------------------------------------------------------- commands

namespace records {

void openRentalItem(StoreContext &store, QWidget *owner, int filmId)
{
    if (!locateItem(store, filmId)) {
        plain("Error");
        return;
    }
    QList<QPair<int, QString>> titles;
    int count = 0;
    // The titles are the rows with the same REF, that is this disc; the count takes all rows with
    // the same title, whatever their disc. If either query fails the editor is not opened.
    if (!ui::runOrShowError([&] {
            auto cur = store.DataConn->openCursor(
                QStringLiteral("select filmid, title from inventory where lower(ref) = ? order by filmid"),
                {invField(store, "REF")->asString().toLower()});
            QVariantList row;
            while (cur->fetch(row))
                titles << qMakePair(row.at(0).toInt(), row.at(1).toString());
            count = store.DataConn
                        ->scalar(QStringLiteral("select count(*) from inventory where title = ?"),
                                 {invField(store, "TITLE")->value()})
                        .toInt();
        }))
        return;
    TInvForm editor(store, owner);
    // The reference is locked here because changing it on one row would take that title away from
    // its disc.
    if (titles.size() > 1) {
        ui::messageBox(shell::tx(QStringLiteral("Item is part of a dvd with more than 1 title.")), kMessageCaption,
                       ui::Icon::Question, ui::Buttons::Ok);
        editor.LockRef();
        editor.HideSaveAndCopy();
    }
    editor.SetTitles(titles);
    // The row must be in Edit before the dialog is shown: FormShow fills an empty synopsis only in
    // a pending row.
    if (!ui::runOrShowError([&store] { inv(store)->Edit(); }))
        return;
    editor.ShowTitleCount(count);
    const storedb::Field *format = invField(store, "FORMAT");
    editor.SelectState(int(invField(store, "STATE")->asInteger()));
    // An item without a format shows no choice, not the first entry of the box.
    editor.SelectFormat(format->isNull() ? -1 : int(format->asInteger()));
    // Drops only what is still pending. Changes already posted with the Save button stay, even
    // when the dialog is then closed by Cancel.
    if (ui::showModal(&editor) != ui::mrOk)
        ui::runOrShowError([&store] { inv(store)->Cancel(); });
}

void deleteRentalItem(StoreContext &store, int filmId)
{
    if (!locateItem(store, filmId)) {
        plain("Record not found");
        return;
    }
    ui::runOrShowError([&store] {
        const QString ref = invField(store, "REF")->asString().toLower();
        // Only a notice: the user can still refuse at the question below. The delete goes by REF
        // and takes every title of the disc.
        if (discRowCount(*store.DataConn, invField(store, "REF")->asString()) > 1)
            ui::messageBox(shell::tx(QStringLiteral(
                               "Item is part of a dvd with more than 1 title. If you delete it all items on dvd would be "
                               "deleted as well. To remove a single title from a multi-title DVD use the rental item "
                               "dialog box. ")),
                           kMessageCaption, ui::Icon::Question, ui::Buttons::Ok);
        storedb::Connection &conn = *store.DataConn;
        auto rentedOut = [&] { return conn.scalar(records::kRentedOutOfRefSql, {ref}).toInt() > 0; };
        const char *const rentedText = "Item has been rented out to a customer! Item cannot be deleted!";
        // Asked first so that the user need not confirm a delete that is bound to be refused. The
        // answer may take a while, so this result is not enough for the delete itself.
        if (rentedOut()) {
            warning(rentedText);
            return;
        }
        if (question("Are you sure you want to delete the selected rental item?")) {
            // Checked again in the transaction that deletes.
            const ItemDelete outcome = deleteUnlessOut(conn, records::kRentedOutOfRefSql, ref,
                                                       QStringLiteral("delete from inventory where lower(ref) = ?"), ref);
            if (outcome == ItemDelete::Out)
                warning(rentedText);
            else
                plain(outcome == ItemDelete::Gone ? "Record not found" : "Item deleted successfully!");
        }
        // Also reached after a refusal in the transaction, since that shows that the rows were
        // changed elsewhere.
        inv(store)->Refresh();
        store.NotifyStoreChanged();
    });
}

void massDeleteTitle(StoreContext &store, int filmId)
{
    if (!question("Are you sure you want to delete all items with this title?"))
        return;
    if (!locateItem(store, filmId))
        return;
    ui::runOrShowError([&store] {
        const QVariant title = invField(store, "TITLE")->value();
        // One item that is out stops the whole delete. The title is compared as stored, without
        // lower(), the same condition that openRentalItem uses for the number it shows.
        const ItemDelete outcome = deleteUnlessOut(
            *store.DataConn,
            QStringLiteral("select count(*) from inventory where title = ? and avail <> 'Available' and avail <> ''"),
            title, QStringLiteral("delete from inventory where title = ?"), title);
        if (outcome == ItemDelete::Out) {
            warning("One or more items with this title have been assigned to a customer. Mass delete failed!");
            return;
        }
        // An item without a title, or its title's items deleted elsewhere
        // meanwhile: nothing was deleted.
        plain(outcome == ItemDelete::Deleted ? "Item(s) deleted successfully!" : "Record not found");
        inv(store)->Refresh();
        store.NotifyStoreChanged();
    });
}

// ---------------------------------------------------------------- main form

void Newitem1Click(StoreContext &store, QWidget *parent)
{
    storedb::Table *inventory = store.Inventory;
    for (;;) {
        bool ready = ui::runOrShowError([&] {
            // Step 0 reads the generator without advancing it. The next number only serves as a
            // proposed reference: at 41 the box offers one made from 42. The FILMID itself is
            // drawn in Save.
            const qint64 key =
                store.DataConn->scalar(QStringLiteral("SELECT Gen_ID(GEN_INVENTORY_ID,0) as id FROM RDB$DATABASE"))
                    .toLongLong();
            inventory->Insert();
            inventory->FieldByName(QStringLiteral("REF"))->setAsString(ZeroPad8(QString::number(key + 1)));
            inventory->FieldByName(QStringLiteral("AVAIL"))->setAsString(QStringLiteral("Available"));
            // The group the box shows first is the one stored.
            inventory->FieldByName(QStringLiteral("GROUP"))->setAsString(QStringLiteral("New Release"));
        });
        // The error may have come after Insert, so the half-filled row is cancelled before
        // leaving.
        if (!ready) {
            ui::runOrShowError([inventory] { inventory->Cancel(); });
            break;
        }
        // Each round gets a new editor, with an empty title panel and an open reference box, even
        // if the last one ended on a disc with several titles.
        TInvForm editor(store, parent);
        editor.DisableHistory();
        editor.SelectState(0);
        editor.SelectFormat(0);
        if (ui::showModal(&editor) != ui::mrOk) {
            ui::runOrShowError([inventory] { inventory->Cancel(); });
            break;
        }
        if (ui::messageBox(shell::tx(QStringLiteral("Add another rental item?")), kMessageCaption,
                           ui::Icon::Question, ui::Buttons::YesNo)
            != ui::mrYes)
            break;
    }
    // Done once for all rounds and also after a cancel, because items may have been saved before
    // it.
    ui::runOrShowError([&store] { store.NotifyStoreChanged(); });
}

// Default values for a fresh row: both taxes apply and there is no discount. Only these four
// columns are set here; the rest comes from whoever began the insert.
void InventoryAfterInsert(storedb::DataSet &set)
{
    set.FieldByName(QStringLiteral("TAX1"))->setAsInteger(1);
    set.FieldByName(QStringLiteral("TAX2"))->setAsInteger(1);
    set.FieldByName(QStringLiteral("DISCOUNTA"))->setAsFloat(0);
    set.FieldByName(QStringLiteral("DISCOUNTP"))->setAsFloat(0);
}

// The rental price shown for a row is worked out from its category each time, so a changed
// category price shows without touching the items.
void InventoryCalcFields(StoreContext &store, storedb::DataSet &set)
{
    set.FieldByName(QStringLiteral("RRent"))
        ->setValue(defaultRentalPrice(*store.MediaCategory, set.FieldByName(QStringLiteral("CATID"))->value()));
}

} // namespace records
