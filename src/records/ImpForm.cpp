#include "records/ImpForm.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>

#include "core/texts.h"
#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "records/FormCat.h"
#include "records/records.h"
#include "shell/storecontext.h"
#include "shell/gprogform.h"
#include "shell/showpass.h"
#include "storedb/fbclient.h"
#include "storedb/table.h"
#include "ui_ImpForm.h"

namespace {
enum Page { InstructionsPage, FilePage, DetailsPage, TablePage };
const char *const kNoFile = "No file has been selected";
}

TImpForm::TImpForm(StoreContext &store, QWidget *parent) : QWizard(parent), m_store(store), ui(new Ui::TImpForm)
{
    ui->setupUi(this);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setOption(QWizard::HaveHelpButton, false);
    setButtonText(QWizard::BackButton, QStringLiteral("Back"));
    setButtonText(QWizard::NextButton, QStringLiteral("Next"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Finish"));
    setButtonText(QWizard::CancelButton, QStringLiteral("&Cancel"));
    ui::setShowPassKind(this, int(ShowPassKinds::Full));
    ProgressForm = new TGProgForm(this);
    ui->Edit4->setText(QLocale::system().dateFormat(QLocale::ShortFormat));
    ui->Panel1->hide();
    ui->ValueListEditor1->setColumnCount(2);
    ui->ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("File Fields"), QStringLiteral("Table Fields")});
    ui->ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TImpForm::BitBtn4Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TImpForm::Button1Click);
    for (QRadioButton *b : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3})
        connect(b, &QRadioButton::toggled, this, [this] { RadioButtonClick(); });
}

TImpForm::~TImpForm() = default;

void TImpForm::RadioButtonClick() { ui->Panel1->setVisible(ui->RadioButton2->isChecked()); }

csvimport::Target TImpForm::target() const
{
    if (ui->RadioButton2->isChecked())
        return csvimport::Target::RentalItems;
    if (ui->RadioButton3->isChecked())
        return csvimport::Target::Products;
    return csvimport::Target::Customers;
}

void TImpForm::setFileName(const QString &path) { ui->Edit1->setText(path); }

void TImpForm::BitBtn4Click()
{
    QFileDialog dialog(this, QStringLiteral("Import Data"));
    dialog.setNameFilters({QStringLiteral("csv file (*.csv)"), QStringLiteral("all files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ui::showModal(&dialog) == ui::mrOk && !dialog.selectedFiles().isEmpty())
        setFileName(dialog.selectedFiles().first());
}

void TImpForm::Button1Click()
{
    auto *list = new TCatForm(m_store, this);
    storedb::Table *categories = m_store.MediaCategory;
    if (ui::showModal(list) == ui::mrOk && !categories->IsEmpty()) {
        CategoryID = int(categories->FieldByName(QStringLiteral("CATID"))->asInteger());
        ui->Edit5->setText(categories->FieldByName(QStringLiteral("NAME"))->asString());
    }
    delete list;
}

bool TImpForm::validateCurrentPage() { return Wizard2BeforeNext(currentId()); }

bool TImpForm::Wizard2BeforeNext(int page)
{
    switch (page) {
    case FilePage:
        if (ui->Edit1->text().isEmpty()) {
            records::message(QString::fromLatin1(kNoFile), ui::Icon::Warning);
            return false;
        }
        return true;
    case DetailsPage:
        break;
    default:
        return true;
    }
    bool ok = false;
    const int n = ui->Edit3->text().trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 33) {
        ui::showMessage(shell::tx(QStringLiteral("Invalid number of fields entered")));
        return false;
    }
    if (ui->RadioButton2->isChecked() && CategoryID < 0) {
        ui::showMessage(shell::tx(QStringLiteral("No rental category selected!")));
        return false;
    }
    if (ui->Edit4->text().trimmed().isEmpty()) {
        ui::showMessage(shell::tx(QStringLiteral("Short Date Format is missing")));
        return false;
    }
    if (ui->Edit2->text().isEmpty()) {
        ui::showMessage(shell::tx(QStringLiteral("Separator (Delimiter) is missing")));
        return false;
    }
    FieldCount = n;

    ProgressForm->ProgressBar1->hide();
    ProgressForm->Label1->show();
    ProgressForm->show();
    ProgressForm->repaint();
    int rows = 0;
    try {
        rows = csvimport::preview(*m_store.DataConn, settings());
    } catch (const std::exception &) {
        ProgressForm->close();
        records::message(QStringLiteral("Error importing database!"), ui::Icon::Warning);
        return false;
    }
    // The grid shows IMPTEMP as it now stands.
    auto *grid = ui->DBGrid1;
    grid->clear();
    grid->setColumnCount(40);
    QStringList headers;
    for (int k = 1; k <= 40; ++k)
        headers << QString::number(k);
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(0);
    auto cursor = m_store.DataConn->openCursor(QStringLiteral("SELECT * FROM IMPTEMP"));
    QVariantList row;
    for (int r = 0; r < 200 && cursor->fetch(row); ++r) {
        grid->insertRow(r);
        for (int c = 0; c < row.size() && c < 40; ++c)
            grid->setItem(r, c, new QTableWidgetItem(row.at(c).toString()));
    }
    cursor.reset();
    ProgressForm->close();
    ProgressForm->ProgressBar1->setMaximum(std::max(rows, 1));

    const csvimport::Target t = target();
    const csvimport::TargetInfo &info = csvimport::targetInfo(t);
    KeyField = QString::fromLatin1(info.key).toLower();
    NumberField = QString::fromLatin1(info.number).toLower();
    if (mappingRows() != n || LastTarget != int(t))
        rebuildMapping(n, t);
    LastTarget = int(t);
    return true;
}

void TImpForm::rebuildMapping(int rows, csvimport::Target t)
{
    auto *list = ui->ValueListEditor1;
    list->setRowCount(0);
    list->setRowCount(rows);
    for (int k = 0; k < rows; ++k) {
        auto *name = new QTableWidgetItem(QStringLiteral("Field %1").arg(k + 1));
        name->setFlags(Qt::ItemIsEnabled);
        list->setItem(k, 0, name);
        auto *pick = new QComboBox(list);
        pick->setEditable(true);
        pick->addItem(QString());
        pick->addItems(csvimport::targetInfo(t).fields);
        pick->setCurrentIndex(0);
        list->setCellWidget(k, 1, pick);
    }
}

int TImpForm::mappingRows() const { return ui->ValueListEditor1->rowCount(); }

void TImpForm::setMapping(int k, const QString &field)
{
    if (auto *pick = qobject_cast<QComboBox *>(ui->ValueListEditor1->cellWidget(k - 1, 1)))
        pick->setCurrentText(field);
}

QString TImpForm::mapping(int k) const
{
    auto *pick = qobject_cast<QComboBox *>(ui->ValueListEditor1->cellWidget(k - 1, 1));
    return pick ? pick->currentText() : QString();
}

csvimport::Settings TImpForm::settings() const
{
    csvimport::Settings s;
    s.fileName = ui->Edit1->text();
    if (!ui->Edit2->text().isEmpty())
        s.separator = ui->Edit2->text().at(0);
    s.fieldCount = FieldCount;
    s.skipFirstLine = ui->CheckBox1->isChecked();
    s.shortDateFormat = ui->Edit4->text().trimmed();
    s.target = target();
    s.categoryId = CategoryID;
    s.autoNumber = ui->CheckBox2->isChecked();
    for (int k = 1; k <= mappingRows(); ++k)
        s.mapping << mapping(k).trimmed();
    return s;
}

void TImpForm::accept()
{
    if (Wizard2FinishClick())
        QWizard::accept();
}

bool TImpForm::Wizard2FinishClick()
{
    // A separator of blanks only keeps the one already in force.
    const QString trimmed = ui->Edit2->text().trimmed();
    if (!trimmed.isEmpty())
        ui->Edit2->setText(trimmed);
    const csvimport::Settings s = settings();
    const QString refused = csvimport::checkMapping(s);
    if (!refused.isEmpty()) {
        records::message(shell::tx(refused), ui::Icon::Warning);
        return false;
    }
    storedb::Connection &conn = *m_store.DataConn;
    ProgressForm->Label1->hide();
    ProgressForm->ProgressBar1->setValue(0);
    ProgressForm->ProgressBar1->show();
    ProgressForm->show();
    try {
        storedb::TransactionGuard transaction(conn);
        conn.execute(QStringLiteral("DELETE FROM IMPTEMP"));
        int lines = 0;
        csvimport::importFile(conn, s, [this, &lines] {
            ProgressForm->ProgressBar1->setValue(++lines);
            if (lines % 64 == 0)
                ProgressForm->repaint();
        });
        conn.execute(QStringLiteral("DELETE FROM IMPTEMP"));
        transaction.commit();
    } catch (const std::exception &e) {
        ProgressForm->close();
        QString detail = QString::fromLocal8Bit(e.what());
        if (auto *fb = dynamic_cast<const storedb::FbError *>(&e))
            detail = fb->message();
        ui::messageBox(shell::tx(QStringLiteral("Error importing database!")), kMessageCaption,
                       ui::Icon::Warning, ui::Buttons::Ok, detail);
        return false;
    }
    // The imported rows are committed whatever happens to the POINTS rows.
    ui::guarded([&conn] { csvimport::addMissingPoints(conn); });
    switch (s.target) {
    case csvimport::Target::Customers: m_store.Subscribers->Refresh(); break;
    case csvimport::Target::RentalItems: m_store.Inventory->Refresh(); break;
    case csvimport::Target::Products: m_store.Products->Refresh(); break;
    }
    ProgressForm->close();
    return true;
}

namespace records {

void runImport(StoreContext &store, QWidget *parent)
{
    auto wizard = std::make_unique<TImpForm>(store, parent);
    if (ui::showModal(wizard.get()) == ui::mrOk) {
        store.Subscribers->Refresh();
        store.Inventory->Refresh();
        store.Products->Refresh();
    }
}

} // namespace records
