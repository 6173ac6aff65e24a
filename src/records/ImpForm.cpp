/*
 * Takes a delimited text file through a four-page wizard and stores its lines as customers, rental
 * items or products. Leaving the details page checks the entries, runs a preview that is shown
 * from IMPTEMP, and builds one drop-down per file field for choosing its table field. Finish
 * gathers the same entries again through settings(), has the mapping checked and imports within
 * one transaction, so a failure leaves the tables as they were. FieldCount, CategoryID and
 * LastTarget carry the answers from page to page, and FieldCount has to be set before settings()
 * is called.
 */
#include "records/ImpForm.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QEvent>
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
#include "storedb/statistics.h"
#include "storedb/table.h"
#include "ui_ImpForm.h"

namespace {
// Compared with currentId(), so the order here has to follow the page ids of the form.
enum Page { InstructionsPage, FilePage, DetailsPage, TablePage };
const char *const kNoFile = "No file has been selected";

// The mapping list's choices: the wheel over a closed drop-down scrolls the
// list instead of changing a choice the clerk never opened, and a choice
// that takes the focus (Tab from the one before) is scrolled into view.
class MappingChoices : public QObject {
public:
    MappingChoices(QTableWidget *list) : QObject(list), m_list(list) {}

protected:
    // Installed on each drop-down and on its inner line edit. Returning true swallows the event;
    // returning false lets the control handle it as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *combo = qobject_cast<QComboBox *>(watched);
        // An event that reached the line edit is traced to its drop-down through the parent, so
        // both lead to the same row.
        if (!combo)
            combo = qobject_cast<QComboBox *>(watched->parent());
        const int row = rowOf(combo);
        if (event->type() == QEvent::FocusIn && row >= 0) {
            m_list->scrollTo(m_list->model()->index(row, 1));
            return false;
        }
        if (event->type() == QEvent::KeyPress && row >= 0) {
            // Tab and Shift+Tab go from row to row, the next one shown.
            auto *key = static_cast<QKeyEvent *>(event);
            // Shift+Tab usually arrives as Key_Backtab, but Key_Tab with the Shift modifier is
            // taken the same way.
            const bool back = key->key() == Qt::Key_Backtab
                || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // Other keys give -1 and pass through. So do the ends of the list: with 5 rows, Tab on
            // row 4 gives 5 and Shift+Tab on row 0 gives -1, and the ordinary focus handling then
            // leads out of the list.
            const int next = forward ? row + 1 : back ? row - 1 : -1;
            if ((!forward && !back) || next < 0 || next >= m_list->rowCount())
                return false;
            m_list->scrollTo(m_list->model()->index(next, 1));
            m_list->cellWidget(next, 1)->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        // An open drop-down keeps the wheel for scrolling its own choices.
        if (combo && combo->view() && combo->view()->isVisible())
            return false;
        QCoreApplication::sendEvent(m_list->viewport(), event);
        return true;
    }

private:
    // The row is searched for each time rather than stored; -1 stands for a null drop-down or one
    // that is not in column 1.
    int rowOf(const QComboBox *combo) const
    {
        for (int r = 0; combo && r < m_list->rowCount(); ++r)
            if (m_list->cellWidget(r, 1) == combo)
                return r;
        return -1;
    }

    QTableWidget *m_list;
};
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
    // Dates are read from their digits alone, so the default names no month.
    ui->Edit4->setText(csvimport::digitsDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
    ui->Panel1->hide();
    ui->ValueListEditor1->setColumnCount(2);
    ui->ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("File Fields"), QStringLiteral("Table Fields")});
    ui->ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    // The mapping is a list that scrolls, tall enough for several rows; Tab
    // goes from one choice to the next, never into the cells beneath them.
    ui->ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->ValueListEditor1->setTabKeyNavigation(false);
    ui->ValueListEditor1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->ValueListEditor1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Room for the header, eight rows of the default height and 4 pixels: a 25-pixel header with
    // 30-pixel rows gives 25 + 240 + 4 = 269.
    ui->ValueListEditor1->setMinimumHeight(ui->ValueListEditor1->horizontalHeader()->sizeHint().height()
                                           + 8 * ui->ValueListEditor1->verticalHeader()->defaultSectionSize() + 4);
    if (auto *layout = qobject_cast<QBoxLayout *>(ui->ValueListEditor1->parentWidget()->layout()))
        layout->setStretchFactor(ui->ValueListEditor1, 2);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TImpForm::BitBtn4Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TImpForm::Button1Click);
    // A switch toggles two buttons and so runs the handler twice; this does no harm, as it only
    // reads which button is checked.
    for (QRadioButton *b : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3})
        connect(b, &QRadioButton::toggled, this, [this] { RadioButtonClick(); });
}

TImpForm::~TImpForm() = default;

void TImpForm::RadioButtonClick() { ui->Panel1->setVisible(ui->RadioButton2->isChecked()); }

// Customers is also the answer when no button is checked.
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

// The chosen category is the row MediaCategory stands on when the list closes with OK. Cancelling,
// or an empty table, keeps the earlier choice.
void TImpForm::Button1Click()
{
    auto *list = new TCatForm(m_store, this);
    storedb::Table *categories = m_store.MediaCategory;
    if (ui::showModal(list) == ui::mrOk && !categories->IsEmpty()) {
        CategoryID = int(categories->FieldByName(QStringLiteral("CATID"))->asInteger());
        ui->Edit5->setText(categories->FieldByName(QStringLiteral("NAME"))->asString());
    }
    // The wizard is the list's parent and would otherwise keep one more hidden list for every
    // click.
    delete list;
}

// A false from the checks keeps the wizard on the current page.
bool TImpForm::validateCurrentPage() { return Wizard2BeforeNext(currentId()); }

// The file page needs only a name; whether the file can be read shows in the preview on leaving
// the details page. The other two pages pass unchecked here.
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
    // "12" passes; "0", "34" and "3x" are refused, the last because toInt reports failure.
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
    if (ui->Edit2->text().trimmed().isEmpty()) {
        ui::showMessage(shell::tx(QStringLiteral("Separator (Delimiter) is missing")));
        return false;
    }
    // Stored before the preview, because settings() takes the field count from here and not from
    // the box.
    FieldCount = n;

    ProgressForm->ProgressBar1->hide();
    ProgressForm->Label1->show();
    ProgressForm->show();
    // Painted at once, since the preview runs in this thread and the event loop gets no turn until
    // it returns.
    ProgressForm->repaint();
    int rows = 0;
    try {
        rows = csvimport::preview(*m_store.DataConn, settings());
    } catch (const std::exception &e) {
        ProgressForm->close();
        showImportError(e);
        return false;
    }
    // The grid shows IMPTEMP as it now stands.
    auto *grid = ui->DBGrid1;
    // clear() removes the header labels as well, which is why they are set again on each preview.
    grid->clear();
    grid->setColumnCount(40);
    QStringList headers;
    for (int k = 1; k <= 40; ++k)
        headers << QString::number(k);
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(0);
    auto cursor = m_store.DataConn->openCursor(QStringLiteral("SELECT * FROM IMPTEMP"));
    QVariantList row;
    // At most 200 rows and 40 columns are shown. The row limit is tested before fetch, so no row
    // is read beyond it.
    for (int r = 0; r < 200 && cursor->fetch(row); ++r) {
        grid->insertRow(r);
        for (int c = 0; c < row.size() && c < 40; ++c)
            grid->setItem(r, c, new QTableWidgetItem(row.at(c).toString()));
    }
    cursor.reset();
    ProgressForm->close();
    // The previewed row count becomes the length of the bar for the import. At least 1, because a
    // QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of
    // progress.
    ProgressForm->ProgressBar1->setMaximum(std::max(rows, 1));

    const csvimport::Target t = target();
    // Going back and forward again keeps the choices already made as long as the field count and
    // the target are the same. Changing 12 fields to 13, or customers to products, starts again
    // with blank choices.
    if (mappingRows() != n || LastTarget != int(t))
        rebuildMapping(n, t);
    LastTarget = int(t);
    return true;
}

void TImpForm::rebuildMapping(int rows, csvimport::Target t)
{
    auto *list = ui->ValueListEditor1;
    // Going through 0 rows drops the old items and drop-downs, so no earlier choice survives into
    // the new list.
    list->setRowCount(0);
    list->setRowCount(rows);
    auto *choices = new MappingChoices(list);
    QWidget *previous = nullptr;
    for (int k = 0; k < rows; ++k) {
        auto *name = new QTableWidgetItem(QStringLiteral("Field %1").arg(k + 1));
        name->setFlags(Qt::ItemIsEnabled);
        list->setItem(k, 0, name);
        auto *pick = new QComboBox(list);
        // An editable drop-down accepts typed text, and setCurrentText() then also takes a name
        // that is not in the list; checkMapping() gets the text as it stands.
        pick->setEditable(true);
        pick->addItem(QString());
        pick->addItems(csvimport::targetInfo(t).fields);
        pick->setCurrentIndex(0);
        pick->setFocusPolicy(Qt::StrongFocus);
        pick->installEventFilter(choices);
        pick->lineEdit()->installEventFilter(choices);
        list->setCellWidget(k, 1, pick);
        if (previous)
            QWidget::setTabOrder(previous, pick);
        previous = pick;
    }
}

int TImpForm::mappingRows() const { return ui->ValueListEditor1->rowCount(); }

// k counts from 1, as in the "Field 1" labels, so field k is in row k - 1. A number outside the
// list is ignored here and reads as empty in mapping().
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

// Serves both the preview and the import. During a preview the mapping still comes from the last
// list built, and is empty the first time, because the list is rebuilt only afterwards.
csvimport::Settings TImpForm::settings() const
{
    csvimport::Settings s;
    s.fileName = ui->Edit1->text();
    const QString separator = ui->Edit2->text().trimmed();
    // Only the first character counts: ";|" separates at ";". An empty box leaves the separator
    // that Settings starts with.
    if (!separator.isEmpty())
        s.separator = separator.at(0);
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

// The wizard closes with OK only after a successful import; otherwise it stays open with its
// entries for another try.
void TImpForm::accept()
{
    if (Wizard2FinishClick())
        QWizard::accept();
}

void TImpForm::showImportError(const std::exception &e)
{
    const QString text = shell::tx(QStringLiteral("Error importing database!"));
    // A refusal of the file names its line and field in the message itself.
    if (auto *failure = dynamic_cast<const csvimport::ImportError *>(&e)) {
        ui::messageBox(text + QLatin1Char('\n') + failure->text(), kMessageCaption, ui::Icon::Warning,
                       ui::Buttons::Ok);
        return;
    }
    QString detail = QString::fromUtf8(e.what());
    // A database error supplies its own message for the detail text; other exceptions give what().
    if (auto *fb = dynamic_cast<const storedb::FbError *>(&e))
        detail = fb->message();
    ui::messageBox(text, kMessageCaption, ui::Icon::Warning, ui::Buttons::Ok, detail);
}

// One snapshot of the settings is checked, imported and used for the refresh, so all three steps
// work on the same target and mapping.
bool TImpForm::Wizard2FinishClick()
{
    if (ui->Edit2->text().trimmed().isEmpty()) {
        ui::showMessage(shell::tx(QStringLiteral("Separator (Delimiter) is missing")));
        return false;
    }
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
    qint64 imported = 0;
    try {
        // Leaving the block without commit() undoes everything in it, including the clearing of
        // the preview rows. That covers both an exception and a file with nothing to import.
        storedb::TransactionGuard transaction(conn);
        conn.execute(QStringLiteral("DELETE FROM IMPTEMP"));
        int lines = 0;
        imported = csvimport::importFile(conn, s, [this, &lines] {
            ProgressForm->ProgressBar1->setValue(++lines);
            // A forced redraw on every 64th call keeps the window current without painting it for
            // each one: 200 calls redraw it at 64, 128 and 192.
            if (lines % 64 == 0)
                ProgressForm->repaint();
        });
        // A file without a line to import changes nothing at all.
        if (imported > 0) {
            conn.execute(QStringLiteral("DELETE FROM IMPTEMP"));
            transaction.commit();
        }
    } catch (const std::exception &e) {
        ProgressForm->close();
        showImportError(e);
        return false;
    }
    if (imported == 0) {
        ProgressForm->close();
        records::message(shell::tx(QStringLiteral("The file %1 holds no line to import. Nothing was imported."))
                             .arg(s.fileName),
                         ui::Icon::Warning);
        return false;
    }
    // A bulk change leaves the optimizer's picture of the tables stale.
    ui::runOrShowError([&conn] { storedb::recountIndexStatistics(conn); });
    // The import is already committed here, so an error from the statistics is shown but neither
    // undoes it nor keeps the wizard open.
    m_store.NotifyStoreChanged();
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
    // OK means that an import was committed, so after a cancel the three tables need no refresh.
    if (ui::showModal(wizard.get()) == ui::mrOk) {
        store.Subscribers->Refresh();
        store.Inventory->Refresh();
        store.Products->Refresh();
    }
}

} // namespace records
