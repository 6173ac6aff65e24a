/*
 * Runs a modal search over rental items whose one action button behaves according to Mode. Each
 * time the dialog is opened, showEvent builds the search from the caller's flags and hands it to
 * the filter panel, which drives the Item query; the grid and navigator follow that query through
 * one data source. Button1Click then works on the query's current row, either returning it to the
 * caller or opening it in the editor.
 */
#include "records/ItemForm.h"

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/FormInv.h"
#include "records/threefiltersearch.h"
#include "records/catalogue.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "ui_ItemForm.h"

namespace {

const QString kCaption = QStringLiteral("item");

// The fields of the three lists, by position.
const QStringList kFields{QStringLiteral("REF"),    QStringLiteral("TITLE"), QStringLiteral("RATING"),
                          QStringLiteral("ACTORS"), QStringLiteral("GENRE"), QStringLiteral("LOCATION")};

} // namespace

// Item is declared ahead of m_store in the class, so it is built first and takes its connection
// from the store parameter. DataSource1 is declared after Item and can therefore be given it.
TFItems::TFItems(StoreContext &store, QWidget *parent)
    : QDialog(parent), Item(new storedb::Query(this, store.DataConn)), m_store(store), ui(new Ui::TFItems),
      DataSource1(new storedb::DataSource(this, Item))
{
    ui->setupUi(this);
    Item->setObjectName(QStringLiteral("Item"));
    ui->DBGrid1->setDataSource(DataSource1);
    ui->DBGrid1->addColumn(QStringLiteral("REF"), QStringLiteral("Item #"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("TITLE"), QString(), 230);
    ui->DBGrid1->addColumn(QStringLiteral("RATING"), QString(), 50);
    ui->DBGrid1->addColumn(QStringLiteral("ACTORS"), QString(), 220);
    ui->DBGrid1->addColumn(QStringLiteral("GENRE"), QString(), 110);
    ui->DBGrid1->addColumn(QStringLiteral("AVAIL"), QStringLiteral("Availability"), 110);
    ui->DBGrid1->addColumn(QStringLiteral("LOCATION"), QStringLiteral("Location"), 110);
    ui->DBNavigator1->setDataSource(DataSource1);
    m_filters = new records::FilterPanel(this, Item, ui->Button1, ui->Button2);
    connect(ui->Button1, &QPushButton::clicked, this, &TFItems::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TFItems::~TFItems() = default;

QPushButton *TFItems::OkButton() const { return ui->Button1; }

void TFItems::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Running on would restart the search and move the focus while the user is working.
    if (event->spontaneous())
        return;
    // Every state code is below 1000.
    StateFilter = ForSaleOnly ? QStringLiteral("State=1") : QStringLiteral("State<1000");
    m_filters->setSearch(records::ThreeFilterSearch(
        QStringLiteral("ref,location,title,rating,filmid,actors,genre,avail"), QStringLiteral("inventory"), kFields,
        StateFilter));
    // Positions in kFields: 1 is TITLE, 0 is REF and 3 is ACTORS, so reordering that list changes
    // which fields the filters start on.
    m_filters->setFields(1, 0, 3);
    m_filters->run();
    ui->Edit1->setFocus();
}

void TFItems::Button1Click()
{
    // A query that was never opened counts as empty too, so no field is read without a row.
    // Details mode then passes id 0 to the editor.
    const bool empty = !Item->Active() || Item->IsEmpty();
    if (Mode != 1) {
        SelectedFilmID = empty ? 0 : int(Item->FieldByName(QStringLiteral("FILMID"))->asInteger());
        // The list is not read again: changes show at the next search.
        records::openRentalItem(m_store, this, SelectedFilmID);
        return;
    }
    auto warn = [](const char *text) {
        ui::messageBox(shell::tx(QString::fromLatin1(text)), kCaption, ui::Icon::Warning, ui::Buttons::Ok);
    };
    if (empty) {
        warn("No item Selected");
        return;
    }
    if (CheckAvailable) {
        const QString avail = Item->FieldByName(QStringLiteral("AVAIL"))->asString();
        if (avail != QLatin1String("Available") && avail != QLatin1String("For Sale")) {
            warn("Rental item is not available");
            return;
        }
    }
    // In select mode the results are written only here, after every check, so a refused OK or a
    // cancel leaves them as they were.
    SelectedRef = Item->FieldByName(QStringLiteral("REF"))->asString();
    SelectedFilmID = int(Item->FieldByName(QStringLiteral("FILMID"))->asInteger());
    done(ui::mrOk);
}

namespace records {

// The main window's "Rental Item Search": the search in details mode.
void Panel13Click(StoreContext &store, QWidget *parent)
{
    // With Mode 2 the button never closes the dialog, so several items can be opened in turn until
    // the user cancels.
    TFItems search(store, parent);
    search.OkButton()->setText(shell::tx(QStringLiteral("&Details...")));
    search.ForSaleOnly = false;
    search.Mode = 2;
    ui::showModal(&search);
}

} // namespace records
