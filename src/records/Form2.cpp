/*
 * Finds a customer by up to three filters and hands the chosen ID and SUBSID back to the caller.
 * The filter panel builds the search statement and runs it on Subscribers, whose rows the grid
 * shows. The first show sets the starting filters and runs the search once. Button1Click then
 * copies the current row into the public members before it closes the dialog with OK, so the
 * caller reads them after the dialog ends.
 */
#include "records/Form2.h"

#include <algorithm>

#include <QHeaderView>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/widest.h"
#include "records/records.h"
#include "records/threefiltersearch.h"
#include "shell/storecontext.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "ui_Form2.h"

namespace {

// The columns the filters may search, in the order of the drop-down lists.
const QStringList kFilterColumns{QStringLiteral("FIRSTNAME"), QStringLiteral("LASTNAME"), QStringLiteral("TEL"),
                                 QStringLiteral("EMAIL"), QStringLiteral("ID")};

} // namespace

TForm2::TForm2(StoreContext &store, QWidget *parent)
    : QDialog(parent), Subscribers(new storedb::Query(this, store.DataConn)), ui(new Ui::TForm2),
      DataSource1(new storedb::DataSource(this, Subscribers))
{
    ui->setupUi(this);
    Subscribers->setObjectName(QStringLiteral("Subscribers"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    SelectedID.clear();
    records::fixDialog(this, 829, 480);
    ui->DBGrid1->setDataSource(DataSource1);
    ui->DBGrid1->addColumn(QStringLiteral("ID"), QStringLiteral("ID"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("FIRSTNAME"), QStringLiteral("FirstName"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("INITIAL"), QStringLiteral("Initial"));
    ui->DBGrid1->addColumn(QStringLiteral("LASTNAME"), QStringLiteral("LastName"), 100);
    ui->DBGrid1->addColumn(QStringLiteral("TEL"), QStringLiteral("Tel"), 70);
    // The address shows whole at 40 characters.
    const QFontMetrics fm(ui->DBGrid1->font());
    // At least 200 pixels: if the sample address takes 280 and a digit 7, the column becomes 280 +
    // 14 = 294.
    ui->DBGrid1->addColumn(QStringLiteral("EMAIL"), QStringLiteral("Email"),
                           std::max(200, fm.horizontalAdvance(ui::kWidestEmail) + 2 * fm.horizontalAdvance(QLatin1Char('0'))));
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBNavigator1->setDataSource(DataSource1);
    m_filters = new records::FilterPanel(this, Subscribers, ui->Button1, ui->Button2);
    // SUBSID has no grid column but must stay in this list, because Button1Click reads it from the
    // current row.
    m_filters->setSearch(records::ThreeFilterSearch(QStringLiteral("id,firstname,lastname,initial,subsid,tel,email"),
                                                    QStringLiteral("subscribers"), kFilterColumns));
    ui->Edit1->setFocus();
    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event; the flag keeps a later one from resetting the
    // filters the worker has set.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm2::FormShow()
{
    // First name, last name and phone; every customer, by first name.
    m_filters->setFields(0, 1, 2);
    // Must follow setFields, so that the first search uses these columns.
    m_filters->run();
}

QString TForm2::FilterSql(QStringList *texts) const
{
    const records::ThreeFilterSearch::Statement s = m_filters->statement();
    // The list is emptied first and then takes the parameters in statement order; texts must point
    // to a list.
    texts->clear();
    for (const QVariant &p : s.params)
        texts->append(p.toString());
    return s.sql;
}

void TForm2::Button1Click()
{
    // Set last inside the lambda, whose return leaves only the lambda. An empty list or a failed
    // read therefore keeps it false, and the dialog stays open.
    bool chosen = false;
    ui::runOrShowError([&] {
        if (!Subscribers->Active() || Subscribers->IsEmpty())
            return;
        SelectedID = Subscribers->FieldByName(QStringLiteral("ID"))->asString();
        SelectedSubsID = int(Subscribers->FieldByName(QStringLiteral("SUBSID"))->asInteger());
        chosen = true;
    });
    if (chosen) {
        done(ui::mrOk);
        return;
    }
    ui::messageBox(shell::tx(QStringLiteral("No Subscriber Selected")), QStringLiteral("Subscriber"),
                   ui::Icon::Warning, ui::Buttons::Ok);
}
