/*
 * Edits the family members of one customer through a filtered table that the grid, the name box
 * and the date picker share. The buttons start, store and delete rows on that table, and they
 * check the boxes before a row is started or stored. Posting passes through Table1BeforePost,
 * which refuses unsuitable names and gives new rows their keys. The constructor leaves the table
 * closed, so it must be opened before the buttons can work on it.
 */
#include "records/FamForm.h"

#include <QDate>
#include <QHeaderView>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "core/textformat.h"
#include "records/records.h"
#include "shell/codepagecheck.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "ui_FamForm.h"

TFamForm::TFamForm(StoreContext &store, int subsid, QWidget *parent)
    : QDialog(parent), Table1(new storedb::Table(this, store.DataConn)), m_store(store), m_subsid(subsid),
      ui(new Ui::TFamForm),
      DataSource1(new storedb::DataSource(this, Table1))
{
    ui->setupUi(this);
    Table1->setObjectName(QStringLiteral("Table1"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    Table1->setTableName(QStringLiteral("FAMILY"));
    // For customer 42 the filter reads SUBSID = 42. It only limits what is listed;
    // Table1BeforePost writes the same number into new rows, without which they would not match
    // it.
    Table1->setFilter(QStringLiteral("SUBSID = ") + QString::number(m_subsid));
    Table1->setFiltered(true);
    Table1->BeforePost = [this](storedb::DataSet &ds) { Table1BeforePost(ds); };
    records::fixDialog(this, 537, 243);
    ui->DBGrid1->setDataSource(DataSource1);
    ui->DBGrid1->addColumn(QStringLiteral("NAME"), QStringLiteral("Name"), 200);
    ui->DBGrid1->addColumn(QStringLiteral("DOB"), QStringLiteral("Date of Birth"), 100);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBEdit1->setDataSource(DataSource1);
    ui->DBEdit1->setDataField(QStringLiteral("NAME"));
    ui->DBDateTimePicker1->setDataSource(DataSource1);
    ui->DBDateTimePicker1->setDataField(QStringLiteral("DOB"));
    ui->DBEdit1->setFocus();
    connect(ui->Button1, &QPushButton::clicked, this, &TFamForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFamForm::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFamForm::Button3Click);
    // Closes the dialog only: rows already posted stay stored.
    connect(ui->Button4, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
}

TFamForm::~TFamForm() = default;

void TFamForm::Button1Click()
{
    // A row being typed is stored before the new one starts.
    if (!records::checkEditorBoxes(this))
        return;
    ui::runOrShowError([this] {
        Table1->Insert();
        // Today is just a starting value for the date picker, to be changed to the real date of
        // birth.
        Table1->FieldByName(QStringLiteral("DOB"))->setAsDate(QDate::currentDate());
    });
}

void TFamForm::Button3Click()
{
    if (!records::checkEditorBoxes(this))
        return;
    ui::runOrShowError([this] {
        // Post belongs to a row being inserted or edited; in another state the button does
        // nothing.
        if (Table1->State() == storedb::DataSetState::Insert || Table1->State() == storedb::DataSetState::Edit)
            Table1->Post();
    });
}

void TFamForm::Button2Click()
{
    // Without a current row there is nothing to delete, so the question is not asked.
    if (!Table1->Active() || Table1->IsEmpty())
        return;
    if (records::message(QStringLiteral("Are you sure you want to delete the selected record?"), ui::Icon::Warning,
                         ui::Buttons::YesNo)
        != ui::mrYes)
        return;
    ui::runOrShowError([this] { Table1->Delete(); });
}

void TFamForm::Table1BeforePost(storedb::DataSet &ds)
{
    // However the row is posted (moving to another row in the grid too),
    // a name the store cannot keep is not stored as "?".
    if (!fitsWin1252(ui->DBEdit1->text()))
        throw storedb::DataSetError(codePageRefusal(ui::boxCaption(ui->DBEdit1)));
    // A new member takes the next key and the customer's SUBSID; an edited
    // one keeps its own, so that transactions that recorded it still find it.
    if (ds.State() != storedb::DataSetState::Insert)
        return;
    // Reached only after the name has passed, so a refused name uses up no key. RDB$DATABASE has
    // one row, so the generator steps once: from 57 it gives 58. Generators stand outside
    // transactions, so a post that fails later leaves a gap in the keys.
    const qint64 id =
        m_store.DataConn->scalar(QStringLiteral("SELECT Gen_ID(GEN_FAMILY_ID,1) as id FROM RDB$DATABASE")).toLongLong();
    ds.FieldByName(QStringLiteral("FAMID"))->setAsInteger(id);
    ds.FieldByName(QStringLiteral("SUBSID"))->setAsInteger(m_subsid);
}
