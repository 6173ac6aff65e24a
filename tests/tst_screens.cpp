// Every window of the program on the smallest screen a counter has, 1024 x
// 768: the test program's one screen is that size, the program is started
// on it, and each form is opened in turn and read as the clerk would see it.
// A form fits when its smallest size and the size it opens at lie inside the
// screen, every command is wholly on screen with its text whole, and every
// grid column shows its whole heading without scrolling. The store's names,
// addresses and titles fill their columns: the windows that show them keep
// their size, and a name, address or title cut to its place shows whole on
// hover.
#include <QtTest>

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolButton>
#include <QToolTip>
#include <QTableView>
#include <QTreeWidget>

#include "builders.h"
#include "layoutcheck.h"
#include "counter/DiscForm.h"
#include "counter/FDays.h"
#include "counter/FormSale.h"
#include "counter/NResForm.h"
#include "counter/PointForm.h"
#include "counter/RListForm.h"
#include "counter/RecForm.h"
#include "counter/RenForm.h"
#include "counter/RetForm.h"
#include "counter/ReturnForm.h"
#include "counter/SelTrans.h"
#include "counter/TransForm.h"
#include "counter/offers.h"
#include "counter/payinfo.h"
#include "counter/pricing/lineprice.h"
#include "counter/rentform.h"
#include "platform/application.h"
#include "platform/widest.h"
#include "records/CusComments.h"
#include "records/FAcc.h"
#include "records/FHist.h"
#include "records/FMSelect.h"
#include "records/FamForm.h"
#include "records/Form2.h"
#include "records/FormCRent.h"
#include "records/FormCapture.h"
#include "records/FormCat.h"
#include "records/FormExt.h"
#include "records/FormInv.h"
#include "records/FormSubs.h"
#include "records/ImpForm.h"
#include "records/ItemForm.h"
#include "records/NCatForm.h"
#include "records/SaleSForm.h"
#include "records/formprod.h"
#include "records/itemhistory.h"
#include "records/pitemselect.h"
#include "records/ritemselect.h"
#include "reports/Birthform.h"
#include "reports/Confoverdue.h"
#include "reports/FBSetup.h"
#include "reports/FBar1.h"
#include "reports/FItemBarc.h"
#include "reports/FormLateRange.h"
#include "reports/Getdays.h"
#include "reports/PrevSend.h"
#include "reports/RGraph.h"
#include "reports/outputoptions.h"
#include "shell/FormOptions.h"
#include "shell/FormWorkers.h"
#include "shell/MainForm.h"
#include "shell/PassForm.h"
#include "shell/WorkerEntryForm.h"
#include "shell/aboutbox.h"
#include "shell/backform.h"
#include "shell/finput.h"
#include "shell/gprogform.h"
#include "shell/progressform.h"
#include "shell/splash.h"
#include "storedb/storeschema.h"
#include "testprogram.h"

namespace {

const QSize kCounterScreen(1024, 768);

using Make = std::function<std::unique_ptr<QWidget>(TMain &)>;

struct FormCase {
    const char *name;
    Make make;
};

template <class T, class... Args> Make plain(Args... args)
{
    return [=](TMain &) { return std::unique_ptr<QWidget>(new T(args...)); };
}
template <class T, class... Args> Make onStore(Args... args)
{
    return [=](TMain &m) { return std::unique_ptr<QWidget>(new T(m.Store(), args...)); };
}
// An editor of a shared table's current row, on the row of that key.
template <class T, class... Args>
Make onRow(storedb::Table *StoreContext::*table, const char *key, qint32 id, Args... args)
{
    return [=](TMain &m) {
        (m.Store().*table)->Locate(QString::fromLatin1(key), id);
        return std::unique_ptr<QWidget>(new T(m.Store(), args...));
    };
}

// The words that fill the names, the addresses and the titles.
const QString kLongName = QStringLiteral("Maximiliana Worthington-Smythe ");
const QString kLongAddress = QStringLiteral("1234 Wellington Boulevard West, Apartment 5678, ");
const QString kLongTitle = QStringLiteral("The Extraordinary Adventures of Wilhelmina Montgomery ");

// A text as long as the schema lets the column hold, `words` repeated.
QString fullWidth(const char *table, const char *column, const QString &words)
{
    const int width = storedb::schema::table(QLatin1String(table))->column(QLatin1String(column))->type.size;
    QString text;
    while (text.size() < width)
        text += words;
    text.truncate(width);
    if (text.endsWith(QLatin1Char(' ')))
        text[width - 1] = QLatin1Char('W');
    return text;
}

// The member "Bob B Brown" of 12 Elm St; the others' names and addresses
// fill their columns.
const qint32 kShortNameMember = 3;

// The rental screen of a member with a rental line of the item whose title
// fills its column.
std::unique_ptr<QWidget> rentalScreen(TMain &m, qint32 subsid)
{
    auto form = std::make_unique<TFRent>(m.Store(), subsid);
    auto *list = form->findChild<QTreeWidget *>("ListView1");
    new QTreeWidgetItem(list, {"00000001", fullWidth("INVENTORY", "TITLE", kLongTitle), "7", "12/29/2026 11:00 PM",
                               "9,999.99", "999.99"});
    return form;
}

// The rental screen of the member with the widest e-mail address: its
// member panel and its item list both fit a 1024-pixel screen.
const char *const kRentalWidestEmail = "TFRent, widest e-mail";

// Every form class of the program. Left out: the report preview and the
// file and printer dialogs, which are Qt's own and open maximized or sized
// by Qt to the screen.
const std::vector<FormCase> &forms()
{
    static const std::vector<FormCase> all = {
        // the main window and its shell dialogs
        {"TMain", nullptr},
        {"TSplash", plain<TSplash>()},
        {"TPassForm", plain<TPassForm>()},
        {"TWorkersForm", onStore<TWorkersForm>()},
        {"TWorkerEntryForm", [](TMain &m) {
             auto form = std::make_unique<TWorkerEntryForm>(m.Store());
             form->FirstName()->setText(fullWidth("WORKERS", "FIRSTNAME", kLongName));
             form->LastName()->setText(fullWidth("WORKERS", "LASTNAME", kLongName));
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"TOptionsForm", onStore<TOptionsForm>()},
        {"TBackForm", plain<TBackForm>()},
        {"TProgressForm", plain<TProgressForm>()},
        {"TGProgForm", plain<TGProgForm>()},
        {"TFInput", plain<TFInput>()},
        {"TAboutBox", plain<TAboutBox>()},
        // the counter
        {"TFRent", [](TMain &m) { return rentalScreen(m, 2); }},
        {kRentalWidestEmail, [](TMain &m) { return rentalScreen(m, 1); }},
        {"TSaleForm", onStore<TSaleForm>()},
        {"TRenForm", onStore<TRenForm>(qint32(1))},
        {"Tfpayinfo", plain<Tfpayinfo>()},
        {"TFDays", [](TMain &m) { return std::unique_ptr<QWidget>(new TFDays(m.Store())); }},
        {"TFDays extended", [](TMain &m) {
             auto form = std::make_unique<TFDays>(m.Store());
             form->Button2Click();
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"TDiscForm", plain<TDiscForm>()},
        {"TPointForm", [](TMain &) { return std::unique_ptr<QWidget>(new TPointForm(counter::TaxRates{})); }},
        {"TRecForm rentals", onStore<TRecForm>(TRecForm::Rentals)},
        {"TRecForm sales", onStore<TRecForm>(TRecForm::Sales)},
        {"TReturnForm", [](TMain &m) {
             auto form = std::make_unique<TReturnForm>(m.Store());
             form->Edit1()->setText("A1");
             form->Button2Click();
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"TRetForm", onStore<TRetForm>()},
        {"TSelTrans", onStore<TSelTrans>()},
        {"TTransForm", onStore<TTransForm>(1)},
        {"TNResForm", onStore<TNResForm>()},
        {"TRListForm", onStore<TRListForm>()},
        {"TFOffer1", plain<TFOffer1>()},
        {"TFOffer2", plain<TFOffer2>()},
        {"TFOffer3", plain<TFOffer3>()},
        {"TFOffer4", plain<TFOffer4>()},
        {"TFOffer5", plain<TFOffer5>()},
        {"TFOffer6", plain<TFOffer6>()},
        // customers and the catalogue
        {"TForm2", onStore<TForm2>()},
        {"TSubsForm", onRow<TSubsForm>(&StoreContext::Subscribers, "SUBSID", 1, 1)},
        {"TFamForm", [](TMain &m) {
             auto form = std::make_unique<TFamForm>(m.Store(), 1);
             form->Table1->Open();
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"TCusComments", onStore<TCusComments>(1)},
        {"TFAcc", [](TMain &m) { return std::unique_ptr<QWidget>(new TFAcc(m.Store(), 1, {})); }},
        {"TFHist", [](TMain &m) {
             auto form = std::make_unique<TFHist>(m.Store());
             form->Query1->ParamByName("id").setAsInteger(1);
             form->Query1->Open();
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"TFormCRent", [](TMain &m) {
             auto form = std::make_unique<TFormCRent>(m.Store());
             form->Query2->Params(0).setAsInteger(1);
             form->Query2->Open();
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"TFormCapture", onStore<TFormCapture>()},
        {"TFMSelect", onStore<TFMSelect>()},
        {"TFItems", onStore<TFItems>()},
        {"TInvForm", onRow<TInvForm>(&StoreContext::Inventory, "FILMID", 1)},
        {"TFItemHistory", [](TMain &m) {
             auto form = std::make_unique<TFItemHistory>(m.Store());
             form->Query1->ParamByName("ref").setAsString("00000001");
             form->Query1->Open();
             return std::unique_ptr<QWidget>(std::move(form));
         }},
        {"TFRISelect", onStore<TFRISelect>()},
        {"TFormExt", onStore<TFormExt>()},
        {"TCatForm", onStore<TCatForm>()},
        {"TNCatForm", onRow<TNCatForm>(&StoreContext::MediaCategory, "CATID", 1)},
        {"TProdForm", onRow<TProdForm>(&StoreContext::Products, "PRODID", 1)},
        {"TFProds", onStore<TFProds>()},
        {"TSaleSForm", onStore<TSaleSForm>()},
        {"TImpForm", onStore<TImpForm>()},
        // reports, labels, charts and mail
        {"TOutputOptions", plain<TOutputOptions>()},
        {"TFGetDays", plain<TFGetDays>()},
        {"TFormLateRange", plain<TFormLateRange>()},
        {"TFBirthMonth", plain<TFBirthMonth>()},
        {"TFBar1", plain<TFBar1>()},
        {"TFBSetup", onStore<TFBSetup>()},
        {"TFItemBarc", onStore<TFItemBarc>()},
        {"TRGraph", onStore<TRGraph>()},
        {"TRGraphs2", onStore<TRGraphs2>()},
        {"TConfMail", onStore<TConfMail>(0)},
        {"TMailList", [](TMain &m) {
             const std::vector<reports::MailRecipient> members = {
                 {1, "00000001", "Ann Lee", "maximilian.worthington-moore@example.org"},
                 {2, "00000002", "Bob Ray", "bob@example.org, eve@example.org"}}; // "Not a plain address"
             return std::unique_ptr<QWidget>(new TMailList(m.Store(), 0, members));
         }},
    };
    return all;
}

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A caption as drawn: the mnemonic marks gone, "&&" drawn as one "&".
QString drawnText(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int widestLine(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// The part of the widget that its ancestors up to the window leave showing,
// in window coordinates, further clipped by the screen.
QRect shownPart(const QWidget *w, const QRect &screen)
{
    const QWidget *window = w->window();
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    shown &= window->rect();
    shown &= screen.translated(-window->geometry().topLeft());
    return shown;
}

// How wide a control must be for its text to show whole; 0 when it shows
// no text of its own.
int neededWidth(const QWidget *w)
{
    const QFontMetrics fm = w->fontMetrics();
    const QStyle *style = w->style();
    if (const auto *b = qobject_cast<const QCheckBox *>(w); b && !b->text().isEmpty())
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + fm.horizontalAdvance(drawnText(b->text()));
    if (const auto *b = qobject_cast<const QRadioButton *>(w); b && !b->text().isEmpty())
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w)
            + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w)
            + fm.horizontalAdvance(drawnText(b->text()));
    if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty()) {
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return widestLine(fm, drawnText(b->text())) + icon + 4;
    }
    if (const auto *l = qobject_cast<const QLabel *>(w); l && !l->wordWrap() && !l->text().isEmpty()
        && l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text()) && l->pixmap().isNull()) {
        const QMargins m = l->contentsMargins();
        return widestLine(fm, l->buddy() ? drawnText(l->text()) : l->text()) + m.left() + m.right()
            + 2 * l->margin() + 2 * l->frameWidth();
    }
    if (const auto *g = qobject_cast<const QGroupBox *>(w); g && !g->title().isEmpty())
        return fm.horizontalAdvance(drawnText(g->title())) + 8;
    return 0;
}

// True for a text that holds a name, an address or a title at its column's
// full width: such a text may be cut to its place when it shows whole on
// hover.
bool holdsLongData(const QString &text)
{
    for (const QString &words : {kLongName, kLongAddress, kLongTitle})
        if (text.contains(words.trimmed()))
            return true;
    return false;
}

// The text of a label (empty for another control).
QString labelText(const QWidget *w)
{
    const auto *l = qobject_cast<const QLabel *>(w);
    return l ? l->text() : QString();
}

// The tip shown when the pointer rests at `pos` of the widget; empty when
// none shows. The tip is gone again before it returns (a hidden tip fades
// out), so the next look never reads this one.
QString hoverShows(QWidget *w, const QPoint &pos)
{
    QHelpEvent over(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QCoreApplication::sendEvent(w, &over);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(a tip that stays up)");
    return shown;
}

// The tip shown when the pointer rests on a cell of a list or grid.
QString hoverShows(QAbstractItemView *view, const QModelIndex &cell)
{
    const QPoint scrolled(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    view->scrollTo(cell);
    const QString shown = hoverShows(view->viewport(), view->visualRect(cell).center());
    view->horizontalScrollBar()->setValue(scrolled.x());
    view->verticalScrollBar()->setValue(scrolled.y());
    return shown;
}

// Every date picker of the window at the widest date of a year to come
// (the longest weekday and month names together), as its format shows it.
void widestDates(QWidget *window)
{
    for (QDateEdit *picker : window->findChildren<QDateEdit *>()) {
        QDate widest;
        int width = -1;
        const QFontMetrics fm = picker->fontMetrics();
        for (QDate d(2030, 1, 1); d.year() == 2030; d = d.addDays(1)) {
            const int w = fm.horizontalAdvance(picker->locale().toString(d, picker->displayFormat()));
            if (w > width) {
                width = w;
                widest = d;
            }
        }
        const QSignalBlocker quiet(picker);
        picker->setDate(widest);
    }
}

// Everything the clerk could not read or reach on the window as it stands.
QStringList fitProblems(QWidget *window, const QRect &screen)
{
    QStringList problems = layoutProblems(window);
    // The label preview of the bar code setup places the bar code and the
    // label's texts where the settings put them, as they print.
    if (window->objectName() == QLatin1String("TFBSetup"))
        problems.removeAll(QStringLiteral("Image1 covers Label2"));
    const QRect frame = window->frameGeometry();
    if (!screen.contains(frame))
        problems << QStringLiteral("the window opens at %1,%2 %3 x %4")
                        .arg(frame.x())
                        .arg(frame.y())
                        .arg(frame.width())
                        .arg(frame.height());
    const QSize margins = frame.size() - window->size();
    const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint()) + margins;
    if (smallest.width() > screen.width() || smallest.height() > screen.height())
        problems << QStringLiteral("its smallest size is %1 x %2").arg(smallest.width()).arg(smallest.height());

    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        // A label shows its "&" as a mark only with a box to jump to.
        if (const auto *l = qobject_cast<const QLabel *>(w); l && !l->buddy() && l->textFormat() != Qt::RichText
            && QString(l->text()).remove(QLatin1String("&&")).contains(QRegularExpression(QStringLiteral("&\\S"))))
            problems << QStringLiteral("%1 shows \"%2\"").arg(nameOf(w), l->text());
        const bool command = qobject_cast<QAbstractButton *>(w) != nullptr;
        const int needed = neededWidth(w);
        if (!command && needed == 0)
            continue;
        if (qobject_cast<const QHeaderView *>(w->parentWidget()))
            continue; // the header's own section buttons, checked below
        if (qobject_cast<QAbstractButton *>(w) && w->parentWidget()
            && qobject_cast<const QAbstractScrollArea *>(w->parentWidget()->parentWidget()))
            continue; // the corner button of a grid
        if (shownPart(w, screen).size() != w->size())
            problems << QStringLiteral("%1 is cut off").arg(nameOf(w));
        else if (w->width() < needed
                 && !(holdsLongData(labelText(w)) && hoverShows(w, w->rect().center()) == labelText(w)))
            problems << QStringLiteral("%1 is %2 wide for text that needs %3").arg(nameOf(w)).arg(w->width()).arg(needed);
    }

    for (QHeaderView *header : window->findChildren<QHeaderView *>()) {
        if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        const QString grid = nameOf(header->parentWidget());
        if (shownPart(header, screen).width() != header->width())
            problems << QStringLiteral("the headings of %1 are cut off").arg(grid);
        const QFontMetrics fm = header->fontMetrics();
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i) || header->sectionSize(i) == 0)
                continue;
            const QString heading = header->model()->headerData(i, Qt::Horizontal).toString();
            const int left = header->sectionViewportPosition(i);
            if (left < 0 || left + header->sectionSize(i) > header->viewport()->width())
                problems << QStringLiteral("%1's column \"%2\" lies outside the grid").arg(grid, heading);
            else if (fm.horizontalAdvance(heading) + margin > header->sectionSize(i))
                problems << QStringLiteral("%1's column \"%2\" is %3 wide for a heading of %4")
                                .arg(grid, heading)
                                .arg(header->sectionSize(i))
                                .arg(fm.horizontalAdvance(heading) + margin);
        }
    }
    // The text of every box shown whole (the boxes of date pickers, number
    // boxes and editable lists among them).
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        if (!box->isVisible() || box->window() != window || box->displayText().isEmpty()
            || box->echoMode() != QLineEdit::Normal)
            continue;
        const int needed = box->fontMetrics().horizontalAdvance(box->displayText());
        if (needed > ui::textRoom(box)
            && !(holdsLongData(box->displayText()) && hoverShows(box, box->rect().center()) == box->displayText())) {
            QWidget *owner = qobject_cast<QAbstractSpinBox *>(box->parentWidget()) || qobject_cast<QComboBox *>(box->parentWidget())
                ? box->parentWidget() : box;
            problems << QStringLiteral("%1 cuts \"%2\" (%3 wide for %4)")
                            .arg(nameOf(owner), box->displayText())
                            .arg(ui::textRoom(box))
                            .arg(needed);
        }
    }
    // The texts of the rows shown, each whole in its column.
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        QHeaderView *header = nullptr;
        if (auto *tree = qobject_cast<QTreeView *>(view))
            header = tree->header();
        else if (auto *table = qobject_cast<QTableView *>(view))
            header = table->horizontalHeader();
        if (!header || !view->isVisible() || !view->model())
            continue;
        const QFontMetrics fm(view->font());
        const int pad = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (int row = 0; row < qMin(view->model()->rowCount(), 20); ++row)
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QModelIndex cell = view->model()->index(row, c);
                const QString text = cell.data().toString();
                if (!text.isEmpty() && fm.horizontalAdvance(text) + pad > header->sectionSize(c)
                    && !(holdsLongData(text) && hoverShows(view, cell) == text))
                    problems << QStringLiteral("%1 cuts \"%2\" in its column \"%3\"")
                                    .arg(nameOf(view), text,
                                         view->model()->headerData(c, Qt::Horizontal).toString());
            }
    }
    return problems;
}

// Shows each visible, enabled page of each of the window's tab widgets in
// turn and calls `f` with the page's tab text; each tab widget is left on
// the page it showed.
void eachTabPage(QWidget *window, const std::function<void(const QString &)> &f)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            f(tabs->tabText(i));
        }
        tabs->setCurrentIndex(current);
    }
}

// The problems of every page: each page of each tab widget in turn.
QStringList everyPage(QWidget *window, const QRect &screen)
{
    QStringList problems = fitProblems(window, screen);
    auto note = [&](const QString &page, const QStringList &found) {
        for (const QString &p : found)
            if (!problems.contains(p))
                problems << page + QStringLiteral(": ") + p;
    };
    eachTabPage(window, [&](const QString &page) { note(page, fitProblems(window, screen)); });
    return problems;
}

// The Alt keys that work on the window as it stands: the marked letters of
// its visible buttons, group boxes and labels with a box to jump to, of
// every tab of its visible tab widgets, and of its menu bar's titles.
QStringList acceleratorClashes(QWidget *window)
{
    QMap<QString, QStringList> owners; // Alt key -> the controls it marks
    const auto mark = [&](const QString &text, const QString &who) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            owners[key.toString()] << who;
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            mark(b->text(), nameOf(w));
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            mark(g->title(), nameOf(w));
        else if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            mark(l->text(), nameOf(w));
        else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    mark(tabs->tabText(i), QStringLiteral("tab \"%1\"").arg(tabs->tabText(i)));
        } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : bar->actions())
                if (a->isVisible())
                    mark(a->text(), QStringLiteral("menu \"%1\"").arg(a->text()));
        }
    }
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            clashes << QStringLiteral("%1 marks %2").arg(it.key(), it->join(QStringLiteral(" and ")));
    return clashes;
}

} // namespace

class TstScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyFormFitsTheCounterScreen_data();
    void everyFormFitsTheCounterScreen();
    void acceleratorsUniqueInEachWindow_data();
    void acceleratorsUniqueInEachWindow();
    void screensKeepTheirSizeWhateverTheMember_data();
    void screensKeepTheirSizeWhateverTheMember();
    void heldListShowsTheTimeOfDay();
    void hiddenDefaultBoxStaysHidden();
    void tipsAsWritten();

private:
    // Shows the form as the program opens it (the main window maximized);
    // a form made for the test is kept in `owned`.
    QWidget *openForm(const FormCase &form, std::unique_ptr<QWidget> &owned);

    std::unique_ptr<TestProgram> m_program;
};

QWidget *TstScreens::openForm(const FormCase &form, std::unique_ptr<QWidget> &owned)
{
    TMain *m = m_program->main();
    m_program->answers.clear();
    if (!form.make) {
        m->showMaximized();
        return m;
    }
    owned = form.make(*m);
    owned->show();
    return owned.get();
}

void TstScreens::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), kCounterScreen);
    m_program = std::make_unique<TestProgram>();
    m_program->answers.onDialog(TestProgram::logIn("Admin", ""));
    TMain *m = m_program->start();
    QVERIFY(m && m->isVisible());
    storedb::Connection &conn = *m->Store().DataConn;
    // The widest values the boxes and grids hold: member and item numbers
    // of eight digits, a 40-character e-mail, a 14-character amount and
    // December dates, which every form opened below shows whole; and names,
    // addresses and titles as long as their columns hold.
    rows::Member member;
    member.id = "00000001";
    member.firstName = fullWidth("SUBSCRIBERS", "FIRSTNAME", kLongName);
    member.initial = QStringLiteral("W");
    member.lastName = fullWidth("SUBSCRIBERS", "LASTNAME", kLongName);
    member.address = fullWidth("SUBSCRIBERS", "ADDRESS", kLongAddress);
    member.email = "maximilian.worthington-moore@example.org";
    member.balance = Money::fromDouble(-99999999.99);
    rows::insert(conn, member);
    rows::insert(conn, rows::Category{.name = fullWidth("MEDIACATEGORY", "NAME", kLongName)});
    rows::Member noEmail;
    noEmail.subsid = 2;
    noEmail.id = "00000002";
    noEmail.firstName = member.firstName;
    noEmail.initial = member.initial;
    noEmail.lastName = member.lastName;
    noEmail.address = member.address;
    rows::insert(conn, noEmail);
    rows::Member shortName;
    shortName.subsid = kShortNameMember;
    shortName.id = "00000003";
    shortName.firstName = "Bob";
    shortName.initial = "B";
    shortName.lastName = "Brown";
    shortName.address = "12 Elm St";
    rows::insert(conn, shortName);
    rows::Item item;
    item.ref = "00000001";
    item.title = fullWidth("INVENTORY", "TITLE", kLongTitle);
    rows::insert(conn, item);
    rows::insert(conn, rows::Product{.id = "00000001", .name = fullWidth("PRODUCTS", "NAME", kLongTitle)});
    conn.execute("UPDATE SUBSCRIBERS SET NEXTOFKIN = ?", {fullWidth("SUBSCRIBERS", "NEXTOFKIN", kLongName)});
    conn.execute("UPDATE WORKERS SET FIRSTNAME = ?, LASTNAME = ?",
                 {fullWidth("WORKERS", "FIRSTNAME", kLongName), fullWidth("WORKERS", "LASTNAME", kLongName)});
    conn.execute("INSERT INTO FAMILY (SUBSID, NAME) VALUES (1, ?)", {fullWidth("FAMILY", "NAME", kLongName)});
    conn.execute("INSERT INTO RESERVATIONS (RESID, CUSTID, FILMID, RENTALDATE, TAGGED, DURATION, DUEDATE)"
                 " VALUES (1, 1, 1, CURRENT_DATE, 0, 3, '2026-12-29')");
    conn.execute("INSERT INTO ACCOUNTS (ACCID, SUBSID, ITEM, AMOUNT, TAX1, TAX2, NOTES, TDATE, TYPE)"
                 " VALUES (1, 1, 'DEBIT', -99999999.99, -9999999.99, -9999999.99, 'Widest', '2026-12-29', 2)");
    // A rental out until the widest date and time of a year, and a held
    // rental parked at 15:47:59.
    rows::insert(conn, rows::Rental{.transid = 1, .subsid = 1,
                                    .lines = {{.filmid = 1, .due = QDateTime(QDate(2099, 12, 28), QTime(23, 0))}}});
    conn.execute("INSERT INTO HTABLE (HID, TDATE, TTIME, SUBSID, WID, SUBTOTAL) VALUES (1, CURRENT_DATE, '15:47:59', 1, 1, 7.23)");
    // A rental returned late on a December evening, for the rental history.
    rows::insert(conn, rows::Rental{.transid = 2, .subsid = 1, .date = QDate(2026, 12, 28),
                                    .lines = {{.filmid = 1, .due = QDateTime(QDate(2026, 12, 29), QTime(23, 0)),
                                               .returned = true}}});
    conn.execute("UPDATE FILMLOG SET RETDATE = '2026-12-28 22:59:59' WHERE TRANSID = 2");
}

void TstScreens::cleanupTestCase() { m_program.reset(); }

void TstScreens::everyFormFitsTheCounterScreen_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < forms().size(); ++i)
        QTest::newRow(forms()[i].name) << int(i);
}

void TstScreens::everyFormFitsTheCounterScreen()
{
    QFETCH(int, index);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const FormCase &form = forms()[size_t(index)];
    std::unique_ptr<QWidget> owned;
    QWidget *window = openForm(form, owned);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    widestDates(window);
    QCoreApplication::processEvents();
    // A picture of each window for whoever reviews a layout.
    const QString dir = qEnvironmentVariable("VANTOREL_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/screens");
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(form.name) + QStringLiteral(".png"));
    const QStringList problems = everyPage(window, screen);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    if (owned)
        owned->hide();
}

void TstScreens::acceleratorsUniqueInEachWindow_data() { everyFormFitsTheCounterScreen_data(); }

// Each Alt key marks one control of a window: on each page of its tab
// widgets in turn, every control and tab that the key could reach.
void TstScreens::acceleratorsUniqueInEachWindow()
{
    QFETCH(int, index);
    std::unique_ptr<QWidget> owned;
    QWidget *window = openForm(forms()[size_t(index)], owned);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QStringList clashes = acceleratorClashes(window);
    eachTabPage(window, [&](const QString &) {
        for (const QString &c : acceleratorClashes(window))
            if (!clashes.contains(c))
                clashes << c;
    });
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    if (owned)
        owned->hide();
}

void TstScreens::screensKeepTheirSizeWhateverTheMember_data()
{
    QTest::addColumn<bool>("renew");
    QTest::newRow("TFRent") << false;
    QTest::newRow("TRenForm") << true;
}

// The rental and renew screens open at one size, inside the screen, for
// "Bob B Brown" and for a member whose names, address and family member's
// name fill their columns; the short name shows whole with no tip, the long
// name is cut to its place and shows whole on hover, as does the family
// member's name in the opened family list.
void TstScreens::screensKeepTheirSizeWhateverTheMember()
{
    QFETCH(bool, renew);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString longName = fullWidth("SUBSCRIBERS", "FIRSTNAME", kLongName) + QStringLiteral(" W ")
        + fullWidth("SUBSCRIBERS", "LASTNAME", kLongName);
    QList<QSize> sizes;
    for (const qint32 subsid : {kShortNameMember, qint32(1)}) {
        m_program->answers.clear();
        std::unique_ptr<QDialog> form;
        if (renew)
            form = std::make_unique<TRenForm>(m_program->store(), subsid);
        else
            form = std::make_unique<TFRent>(m_program->store(), subsid);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        QVERIFY2(screen.contains(form->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2").arg(form->width()).arg(form->height())));
        sizes << form->frameGeometry().size();
        auto *name = form->findChild<QLabel *>("Label35");
        const bool isShort = subsid == kShortNameMember;
        QCOMPARE(name->text(), isShort ? QStringLiteral("Bob B Brown") : longName);
        QCOMPARE(hoverShows(name, name->rect().center()), isShort ? QString() : longName);
        if (!isShort) {
            auto *family = form->findChild<QComboBox *>("ComboBox1");
            family->showPopup();
            QCoreApplication::processEvents();
            QCOMPARE(hoverShows(family->view(), family->view()->model()->index(1, 0)),
                     fullWidth("FAMILY", "NAME", kLongName));
            family->hidePopup();
        }
        form->hide();
    }
    QCOMPARE(sizes.at(1), sizes.at(0));
}

// The held rental parked at 15:47:59 reads as every time of the program
// does: hour and minute, without a zone.
void TstScreens::heldListShowsTheTimeOfDay()
{
    TRecForm list(m_program->store(), TRecForm::Rentals);
    QCOMPARE(list.RowCount(), 1);
    QCOMPARE(list.DBGrid1()->model()->index(0, 1).data().toString(), QString("3:47 PM"));
}

// The renew screen hides the days dialog's "always use default" box: it
// stays hidden in the extended view and after "Back"; where it is offered
// it shows in the short view only.
void TstScreens::hiddenDefaultBoxStaysHidden()
{
    for (const bool offered : {false, true}) {
        TFDays days(m_program->store());
        if (!offered)
            days.CheckBox1()->hide();
        days.show();
        days.Button2Click(); // Extended...
        QVERIFY(!days.CheckBox1()->isVisible());
        days.Button2Click(); // Back
        QCOMPARE(days.CheckBox1()->isVisible(), offered);
        days.Button2Click();
        QVERIFY(!days.CheckBox1()->isVisible());
    }
}

// The rental item editor's look-up button and the sale screen's list carry
// their tips; over the list's headings the list's second tip shows.
void TstScreens::tipsAsWritten()
{
    TMain &m = *m_program->main();
    TInvForm editor(m.Store());
    QCOMPARE(editor.findChild<QPushButton *>("Button6")->toolTip(), QString("Lookup movie details from the internet."));
    TSaleForm sale(m.Store());
    sale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sale));
    auto *list = sale.findChild<QTreeWidget *>("ListView1");
    QCOMPARE(list->toolTip(), QString("Double click an item to edit its price"));
    const QPoint inside(10, 5);
    QHelpEvent over(QEvent::ToolTip, inside, list->header()->viewport()->mapToGlobal(inside));
    QCoreApplication::sendEvent(list->header()->viewport(), &over);
    QCOMPARE(QToolTip::text(), QString("Double click item to edit it's price"));
    QToolTip::hideText();
}

// The test program's one screen is a counter's 1024 x 768 (the offscreen
// platform reads its screens from a file).
int main(int argc, char **argv)
{
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/screen-XXXXXX.json"));
    if (!config.open())
        return 1;
    config.write(QStringLiteral("{\"screens\": [{\"name\": \"counter\", \"x\": 0, \"y\": 0, \"width\": %1,"
                                " \"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                     .arg(kCounterScreen.width())
                     .arg(kCounterScreen.height())
                     .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    ui::Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstScreens tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_screens.moc"
