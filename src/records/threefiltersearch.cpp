#include "records/threefiltersearch.h"

#include <chrono>
#include <stdexcept>

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

#include "platform/dbcontrols.h"
#include "platform/dialogs.h"
#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"
#include "storedb/query.h"

namespace records {

ThreeFilterSearch::ThreeFilterSearch(QString selectList, QString table, QStringList fields, QString fixedCondition)
    : m_selectList(std::move(selectList)), m_table(std::move(table)), m_fields(std::move(fields)),
      m_fixedCondition(std::move(fixedCondition))
{
}

QString ThreeFilterSearch::field(int position) const
{
    // Only a column of the fixed list ever reaches the statement text.
    if (position < 0 || position >= m_fields.size())
        throw std::out_of_range("search field outside the fixed list");
    return m_fields.at(position);
}

bool ThreeFilterSearch::counts(const QString &text)
{
    for (const QChar c : text)
        if (c > QLatin1Char(' '))
            return true;
    return false;
}

ThreeFilterSearch::Statement ThreeFilterSearch::statement(const Filters &filters) const
{
    Statement s;
    QStringList conditions;
    QStringList order{field(filters[0].field) + QLatin1String(" asc")};
    for (int k = 0; k < 3; ++k) {
        // A filter counts only while every filter before it does.
        if (!counts(filters[size_t(k)].text))
            break;
        const QString f = field(filters[size_t(k)].field);
        // CONTAINING finds the text anywhere in the field, without regard to
        // case, and takes every character as typed: '%' and '_' are no
        // wildcards here.
        conditions << QStringLiteral("%1 containing :t%2").arg(f).arg(k + 1);
        s.params << filters[size_t(k)].text;
        if (k > 0)
            order << f + QLatin1String(" asc");
    }
    if (!m_fixedCondition.isEmpty())
        conditions << m_fixedCondition;
    s.sql = QStringLiteral("select ") + m_selectList + QLatin1String(" from ") + m_table;
    if (!conditions.isEmpty())
        s.sql += QLatin1String(" where ") + conditions.join(QLatin1String(" and "));
    s.sql += QLatin1String(" order by ") + order.join(QLatin1String(", "));
    return s;
}

namespace {

void give(storedb::Query &query, const ThreeFilterSearch::Statement &s)
{
    query.setSQL(s.sql);
    for (int i = 0; i < s.params.size(); ++i)
        query.ParamByName(QStringLiteral("t%1").arg(i + 1)).setValue(s.params.at(i));
}

} // namespace

void ThreeFilterSearch::run(storedb::Query &query, const Filters &filters) const
{
    query.Close();
    const Statement s = statement(filters);
    install(query, s, openRows(*query.connection(), bound(s)));
}

void ThreeFilterSearch::install(storedb::Query &query, const Statement &statement,
                                std::unique_ptr<storedb::Cursor> rows)
{
    query.Close();
    give(query, statement);
    query.OpenWith(std::move(rows));
}

ThreeFilterSearch::Statement ThreeFilterSearch::bound(const Statement &statement)
{
    storedb::Query parser;
    give(parser, statement);
    return {parser.ParsedSQL(), parser.boundValues()};
}

std::unique_ptr<storedb::Cursor> ThreeFilterSearch::openRows(storedb::Connection &conn, const Statement &bound)
{
    // Every filter in effect must match (they are joined by AND): one whose
    // text cannot leaves no row to find.
    return storedb::DataSet::openCursorFor(conn, bound.sql, bound.params, storedb::TextCannotMatch::NoRows);
}

ThreeFilterSearch::Filters ThreeFilterSearch::read(const std::array<QComboBox *, 3> &fields,
                                                   const std::array<QLineEdit *, 3> &texts)
{
    Filters f;
    for (size_t k = 0; k < 3; ++k)
        f[k] = {fields[k]->currentIndex(), texts[k]->text()};
    return f;
}

// ---------------------------------------------------------------- keys

SearchBoxKeys::SearchBoxKeys(QObject *parent, storedb::DataSet *list, QAbstractButton *ok, QAbstractButton *close,
                             std::function<void()> settle)
    : QObject(parent), m_list(list), m_ok(ok), m_close(close), m_settle(std::move(settle))
{
}

void SearchBoxKeys::watch(QLineEdit *box) { box->installEventFilter(this); }

bool SearchBoxKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (m_settle && (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return || key == Qt::Key_Enter))
        m_settle();
    switch (key) {
    case Qt::Key_Down:
        if (m_list->Active())
            ui::runOrShowError([this] { m_list->Next(); });
        return true;
    case Qt::Key_Up:
        if (m_list->Active())
            ui::runOrShowError([this] { m_list->Prior(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_ok->click();
        return true;
    case Qt::Key_Escape:
        m_close->click();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------- panel

FilterPanel::FilterPanel(QWidget *dialog, storedb::Query *list, QAbstractButton *ok, QAbstractButton *close)
    : QObject(dialog), m_list(list), m_search(QString(), QString(), QStringList())
{
    // The list's titles white on dark blue, as every search list shows them.
    if (auto *grid = dialog->findChild<QTableView *>(QStringLiteral("DBGrid1")))
        grid->setStyleSheet(QStringLiteral("QHeaderView::section { color: white; background-color: rgb(0, 75, 151); }"));
    auto *keys = new SearchBoxKeys(this, list, ok, close, [this] { settle(); });
    // OK reads the row the list shows for what the boxes hold; the panel is
    // made before the dialog connects its own handler, so this runs first.
    connect(ok, &QAbstractButton::clicked, this, &FilterPanel::settle);
    for (int k = 0; k < 3; ++k) {
        m_fields[size_t(k)] = dialog->findChild<QComboBox *>(QStringLiteral("ComboBox%1").arg(k + 1));
        m_texts[size_t(k)] = dialog->findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(k + 1));
        keys->watch(m_texts[size_t(k)]);
        connect(m_texts[size_t(k)], &QLineEdit::textChanged, this, &FilterPanel::changed);
        connect(m_fields[size_t(k)], &QComboBox::currentIndexChanged, this, &FilterPanel::changed);
    }
}

void FilterPanel::setFields(int field1, int field2, int field3)
{
    const int f[3] = {field1, field2, field3};
    for (size_t k = 0; k < 3; ++k) {
        const QSignalBlocker block(m_fields[k]);
        m_fields[k]->setCurrentIndex(f[k]);
    }
}

ThreeFilterSearch::Statement FilterPanel::statement() const
{
    return m_search.statement(ThreeFilterSearch::read(m_fields, m_texts));
}

// A look-up done within this time is shown before the window goes on, so
// that the typed letter and its list are painted together; a longer one
// lets the window take keystrokes meanwhile.
constexpr std::chrono::milliseconds kShowAtOnce{30};

FilterPanel::~FilterPanel()
{
    if (m_job) {
        m_job->conn->cancelOperation();
        m_job->worker.join();
    }
}

bool FilterPanel::busy() const { return m_job || m_shown != m_generation; }

void FilterPanel::changed()
{
    const quint64 generation = ++m_generation;
    if (m_job) {
        // What it reads is stale now: stop it; its end starts the newest.
        m_job->conn->cancelOperation();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // A later change has its own look-up waiting, or a read of the
            // list already ran this one.
            if (generation == m_generation && m_shown != generation && !m_job)
                start();
        },
        Qt::QueuedConnection);
}

void FilterPanel::start()
{
    m_shown = m_generation;
    ++m_lookups;
    auto job = std::make_unique<Job>();
    job->generation = m_shown;
    ThreeFilterSearch::Statement run;
    const bool ready = ui::runOrShowError([&] {
        job->statement = m_search.statement(ThreeFilterSearch::read(m_fields, m_texts));
        run = ThreeFilterSearch::bound(job->statement);
        job->conn = &m_list->connection()->companion();
    });
    if (!ready) {
        m_list->Close();
        return;
    }
    Job *j = job.get();
    const quint64 generation = j->generation; // one job a generation
    m_job = std::move(job);
    j->worker = std::thread([this, j, run, generation] {
        try {
            auto rows = ThreeFilterSearch::openRows(*j->conn, run);
            rows->prefetch(kFirstPage);
            j->rows = std::move(rows);
        } catch (...) {
            j->error = std::current_exception();
        }
        {
            const std::lock_guard lock(j->lock);
            j->done = true;
        }
        j->ended.notify_all();
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (!m_job || m_job->generation != generation)
                    return; // settled meanwhile
                finish();
                if (m_shown != m_generation)
                    start();
            },
            Qt::QueuedConnection);
    });
    std::unique_lock lock(j->lock);
    if (j->ended.wait_for(lock, kShowAtOnce, [j] { return j->done; })) {
        lock.unlock();
        finish(); // its queued end finds the job gone
    }
}

void FilterPanel::finish()
{
    const std::unique_ptr<Job> job = std::move(m_job);
    job->worker.join();
    if (job->generation != m_generation) {
        // The boxes changed while it ran: its rows, or its failure, are of
        // a text no longer there.
        if (job->error) {
            try {
                std::rethrow_exception(job->error);
            } catch (const storedb::FbError &e) {
                if (e.isCancelled())
                    ++m_cancelled;
            } catch (...) {
            }
        }
        return;
    }
    const bool shown = ui::runOrShowError([&] {
        if (job->error)
            std::rethrow_exception(job->error);
        ThreeFilterSearch::install(*m_list, job->statement, std::move(job->rows));
    });
    if (!shown)
        m_list->Close();
}

void FilterPanel::settle()
{
    if (m_job) {
        if (m_job->generation != m_generation)
            m_job->conn->cancelOperation();
        finish();
    }
    if (m_shown != m_generation)
        run();
}

void FilterPanel::run()
{
    if (m_job) {
        m_job->conn->cancelOperation();
        finish();
    }
    m_shown = m_generation;
    ++m_lookups;
    if (!ui::runOrShowError([this] { m_search.run(*m_list, ThreeFilterSearch::read(m_fields, m_texts)); }))
        m_list->Close();
}

} // namespace records
