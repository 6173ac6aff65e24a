// An overdue mailing to 1,000 members of the large store, each with an
// address and overdue rentals, handed to a stand-in that reads its input and
// exits; side by side with 1,000 bare runs of the stand-in fed the same
// messages. Also times the answer to "Stop" in the middle of a mailing.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include "benchrun.h"
#include "benchanswerer.h"
#include "benchutil.h"
#include "counterbench.h"
#include "largestore.h"
#include "reports/PrevSend.h"
#include "reports/mailing.h"
#include "shell/storecontext.h"
#include "shell/gprogform.h"

using namespace bench;

namespace {

constexpr int kMembers = 1000;
constexpr int kDays = 1;

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("mailing"), 1);
    const QStringList &args = run.args;
    const LargeStoreSizes &sizes = run.sizes;
    QTextStream &out = run.out;
    return run.exec([&] {
        BenchAnswerer answerer;
        const QString folder = run.path(QStringLiteral("large"));
        copyLargeStore(sizes, folder);
        std::unique_ptr<StoreContext> store = openCounter(folder);
        storedb::Connection &conn = *store->DataConn;
        store->MailCommand = QStringLiteral(MAIL_STANDIN);
        qunsetenv("MAIL_STANDIN_DIR"); // read the input, write nothing
        conn.execute(QStringLiteral("update pdata set tname = 'Corner Videos', email = 'shop@example.org'"));
        conn.execute(QStringLiteral("update mail set subject = 'Overdue rentals', introduction = ?, signoff = ?"
                                    " where mid = 1"),
                     {QStringLiteral("Dear member,\nthese rentals are past their due date:"),
                      QStringLiteral("Thank you,\nCorner Videos")});
        // Addresses for exactly 1,000 members (fewer on the small store),
        // each given two overdue rentals on top of what the store holds.
        conn.execute(QStringLiteral("update subscribers set email = null where email is not null"));
        const QDateTime cutoff = reports::overdueCutoff(kDays);
        int withAddress = 0;
        {
            QList<qint32> subsids;
            auto cur = conn.openCursor(QStringLiteral("select first %1 subsid from subscribers order by subsid").arg(kMembers));
            QVariantList row;
            while (cur->fetch(row))
                subsids << qint32(row[0].toLongLong());
            const qint32 firstTrans = qint32(conn.scalar(QStringLiteral("select coalesce(max(transid), 0) from trans")).toLongLong()) + 1;
            const qint32 films = qint32(conn.scalar(QStringLiteral("select min(filmid) from inventory")).toLongLong());
            const QDateTime due = QDateTime::currentDateTime().addDays(-10);
            storedb::TransactionGuard tr(conn);
            for (qint32 subsid : subsids) {
                const qint32 transid = firstTrans + withAddress;
                conn.execute(QStringLiteral("insert into trans (transid, subsid, tdate, total) values (?, ?, ?, 0)"),
                             {transid, subsid, due.date()});
                for (int k = 0; k < 2; ++k)
                    conn.execute(QStringLiteral("insert into filmlog (transid, filmid, returned, duedate, subtotal, total)"
                                                " values (?, ?, 0, ?, 0, 0)"),
                                 {transid, films + (withAddress * 2 + k) % 1000, due.addSecs(3600 * k)});
                conn.execute(QStringLiteral("update subscribers set email = ? where subsid = ?"),
                             {QStringLiteral("m%1@example.org").arg(subsid), subsid});
                ++withAddress;
            }
            tr.commit();
        }
        if (withAddress < kMembers && !args.contains(QStringLiteral("--small")))
            throw std::runtime_error("the store has too few members");

        // Ours: the whole command from the selection to the last hand-off.
        int handed = 0;
        const double ours = timeIt([&] {
            const auto members = reports::overdueMembers(conn, reports::overdueCutoff(kDays));
            TMailList list(*store, reports::mkOverdue, members, cutoff);
            QObject::connect(&list, &TMailList::MessageHandedOff, [&] { ++handed; });
            list.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        });
        if (handed != withAddress)
            throw std::runtime_error(QStringLiteral("%1 messages handed off").arg(handed).toStdString());

        // The same messages, made beforehand, each fed to a bare run.
        QList<QByteArray> messages;
        {
            const auto members = reports::overdueMembers(conn, cutoff);
            TMailList list(*store, reports::mkOverdue, members, cutoff);
            const auto tmpl = *reports::readMailTemplate(conn, reports::mkOverdue);
            const auto sender = reports::readMailSender(conn);
            for (const auto &m : members)
                if (!m.email.isEmpty())
                    messages << reports::composeMessage(sender, m.email, tmpl.subject, *list.BuildBody(m.subsid, tmpl));
        }
        const double reference = timeIt([&] {
            for (const QByteArray &m : messages)
                if (!reports::submitMessage(QStringLiteral(MAIL_STANDIN), m).accepted())
                    throw std::runtime_error("the stand-in refused a message");
        });

        // Where ours spends what is not the hand-off: the selection of the
        // members and the reading of their overdue items (one statement for
        // the whole mailing; beside it, one statement a member as before).
        std::vector<reports::MailRecipient> selected;
        const double selection = timeIt([&] { selected = reports::overdueMembers(conn, cutoff); });
        QList<qint32> subsids;
        for (const auto &m : selected)
            if (!m.email.isEmpty())
                subsids << m.subsid;
        const double items = timeIt([&] { reports::overdueParts(conn, subsids, cutoff); });
        const double itemsOneByOne = timeIt([&] {
            for (qint32 subsid : subsids)
                reports::overduePart(conn, subsid, cutoff);
        });

        // Stop pressed after the 100th message (fewer on the small store) of a second run: the time
        // until the list has its buttons back.
        double stopAnswer = 0;
        {
            const auto members = reports::overdueMembers(conn, cutoff);
            TMailList list(*store, reports::mkOverdue, members, cutoff);
            QElapsedTimer clock;
            int count = 0;
            const int stopAt = qMin(100, withAddress / 2);
            QObject::connect(&list, &TMailList::MessageHandedOff, [&] {
                if (++count == stopAt) {
                    clock.start();
                    list.findChild<TGProgForm *>()->StopButton->click();
                }
            });
            list.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
            stopAnswer = clock.nsecsElapsed() / 1e9;
            if (count != stopAt)
                throw std::runtime_error(QStringLiteral("Stop did not end the mailing after the message in hand (%1 of %2)").arg(count).arg(stopAt).toStdString());
        }

        out << "messages: " << messages.size() << Qt::endl;
        out << "ours (selection, bodies, hand-offs): " << QString::number(ours, 'f', 3) << " s" << Qt::endl;
        out << "reference (bare runs of the stand-in): " << QString::number(reference, 'f', 3) << " s" << Qt::endl;
        out << "of ours, the selection: " << QString::number(selection, 'f', 3) << " s; the overdue items in one statement: "
            << QString::number(items, 'f', 3) << " s (one statement a member: " << QString::number(itemsOneByOne, 'f', 3)
            << " s)" << Qt::endl;
        out << "Stop answered in " << QString::number(stopAnswer * 1000, 'f', 1) << " ms (goal 1000 ms)" << Qt::endl;
        out << "1,000 hand-offs " << (ours < 10 ? "under" : "NOT under") << " 10 s" << Qt::endl;
        printResult(run.name, ours / reference, QStringLiteral("1.5"));
    });
}
