// The plans of the counter's statements: each starts from the member's or
// the item's own rows by their index, so none reads the large tables
// (FILMLOG, TRANS, INVENTORY, SUBSCRIBERS) from their first row, whether
// the store's index statistics are still those of the empty store it
// started as or have been recounted since.
#include <QtTest>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "builders.h"
#include "counter/countersql.h"
#include "counter/returndata.h"
#include "records/catalogue.h"
#include "records/itemhistory.h"
#include "reports/Repmodule.h"
#include "reports/reportrows.h"
#include "reports/mailing.h"
#include "storedb/fbclient.h"
#include "storedb/query.h"
#include "storedb/statistics.h"
#include "testcontext.h"

namespace {

// Two members with a few rentals each (some out), two discs of one title,
// a reservation, a sale and an account row: every table the statements read
// holds rows.
void seed(storedb::Connection &conn)
{
    rows::Category cat;
    cat.lateFee = Money::fromInt(1);
    rows::insert(conn, cat);
    for (qint32 m = 1; m <= 2; ++m) {
        rows::Member member;
        member.subsid = m;
        member.id = QString::number(100 + m);
        rows::insert(conn, member);
    }
    const QStringList titles = {"Alpha", "Alpha", "Bravo", "Charlie", "Delta", "Echo"};
    for (int i = 0; i < titles.size(); ++i) {
        rows::Item item;
        item.filmid = i + 1;
        item.ref = QStringLiteral("R%1").arg(i + 1);
        item.title = titles[i];
        rows::insert(conn, item);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (int t = 1; t <= 6; ++t) {
        rows::Rental rental;
        rental.transid = t;
        rental.subsid = t % 2 + 1;
        rental.lines = {{t, now.addDays(t - 4), t <= 2, Money::fromInt(3)}};
        rows::insert(conn, rental);
    }
    conn.execute(QStringLiteral("insert into reservations (resid, custid, filmid, rentaldate) values (1, 1, 3, ?)"),
                 {QDate::currentDate()});
    rows::insert(conn, rows::Product{});
}

// Seeds the store and, when `recounted`, recounts its index statistics, so
// that each plan below is read once on a store that never recounted and once
// on one that did. False when the recount found no index to count.
bool seeded(storedb::Connection &conn, bool recounted)
{
    seed(conn);
    return !recounted || storedb::recountIndexStatistics(conn) > 0;
}

// A text that opens as a statement of the engine does, after any blanks and
// SQL comments: a query (a plain select or one opened by "with"), a write
// (insert, update, update or insert, merge, delete) or a procedure run.
const QRegularExpression kStatementStart(
    QStringLiteral("^(?:\\s|/\\*[\\s\\S]*?\\*/|--[^\\n]*\\n)*"
                   "(select\\s|insert\\s+into\\s|update\\s+or\\s+insert\\s|update\\s+[\\w\"$]+\\s+(\\w+\\s+)?set\\s"
                   "|delete\\s+from\\s|merge\\s+into\\s|execute\\s+(procedure|block|statement)\\b"
                   "|with\\s+(recursive\\s+)?[\\w\"$]+\\s*(\\([^)]*\\)\\s*)?as\\s*\\()"),
    QRegularExpression::CaseInsensitiveOption);

// A data set opened on a table by its name builds its statement itself.
const QRegularExpression kTableByName(QStringLiteral("\\bsetTableName\\s*\\("));

bool identifierChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The character an escape sequence of a literal stands for, as the compiler
// reads it (nothing for a backslash that joins two lines); i is at the
// backslash and moves past the sequence.
QString readEscape(const QString &text, int &i)
{
    const int n = int(text.size());
    const char16_t c = text[i + 1].unicode();
    i += 2;
    // The code of up to `most` digits of the base from i.
    auto code = [&](int base, int most) {
        char32_t value = 0;
        for (int read = 0; read < most && i < n; ++read, ++i) {
            bool ok = false;
            const int digit = QStringView(text).mid(i, 1).toInt(&ok, base);
            if (!ok)
                break;
            value = value * char32_t(base) + char32_t(digit);
        }
        return QString::fromUcs4(&value, 1);
    };
    switch (c) {
    case u'n': return QStringLiteral("\n");
    case u't': return QStringLiteral("\t");
    case u'r': return QStringLiteral("\r");
    case u'v': return QStringLiteral("\v");
    case u'f': return QStringLiteral("\f");
    case u'a': return QStringLiteral("\a");
    case u'b': return QStringLiteral("\b");
    case u'\n': return QString();
    case u'x': return code(16, 8);
    case u'u': return code(16, 4);
    case u'U': return code(16, 8);
    default:
        break;
    }
    if (c >= u'0' && c <= u'7') {
        --i;
        return code(8, 3);
    }
    return QString(QChar(c)); // \\, \", \' and \? stand for the character
}

// The C++ source read as the compiler reads it: its string literals, each
// joined with the literals right after it (across blanks, lines and
// comments) as the compiler joins them, with the line each opens on; and
// its code with every comment and literal blanked out.
struct SourceText {
    QList<QPair<int, QString>> literals;
    QString code;
};

SourceText readSource(const QString &text)
{
    SourceText out;
    out.code = text;
    const int n = int(text.size());
    int line = 1;
    // Blanks text[from, to) in the code, keeping its line breaks.
    auto blank = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            if (out.code[k] != QLatin1Char('\n'))
                out.code[k] = QLatin1Char(' ');
    };
    auto countLines = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            line += text[k] == QLatin1Char('\n');
    };
    // Skips a comment at i, if any; true when there was one.
    auto skipComment = [&](int &i) {
        if (text.mid(i, 2) == QLatin1String("//")) {
            int end = int(text.indexOf(QLatin1Char('\n'), i));
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
            return true;
        }
        if (text.mid(i, 2) == QLatin1String("/*")) {
            int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            end = end < 0 ? n : end + 2;
            blank(i, end);
            countLines(i, end);
            i = end;
            return true;
        }
        return false;
    };
    // The string literal at i (its prefix read), its text; i moves past it.
    auto readLiteral = [&](int &i, bool raw) {
        QString value;
        const int from = i;
        if (raw) {
            const int open = int(text.indexOf(QLatin1Char('('), i + 1));
            const QString close = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
            int end = int(text.indexOf(close, open + 1));
            end = end < 0 ? n : end;
            value = text.mid(open + 1, end - open - 1);
            i = std::min(n, end + int(close.size()));
        } else {
            ++i;
            while (i < n && text[i] != QLatin1Char('"') && text[i] != QLatin1Char('\n')) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n)
                    value += readEscape(text, i);
                else
                    value += text[i++];
            }
            ++i;
        }
        blank(from, std::min(i, n));
        countLines(from, std::min(i, n));
        return value;
    };
    // The prefix of a literal ending right before i (u8, u, U, L, each with
    // or without R): its length, and whether it makes the literal raw.
    auto prefixBefore = [&](int i, bool &raw) {
        int k = i;
        while (k > 0 && identifierChar(text[k - 1]))
            --k;
        const QString word = text.mid(k, i - k);
        static const QStringList prefixes = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"};
        raw = word.endsWith(QLatin1Char('R')) && prefixes.contains(word);
        return prefixes.contains(word) ? int(word.size()) : 0;
    };
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (skipComment(i))
            continue;
        if (c == QLatin1Char('\'')) {
            // A digit separator (1'000) is no character literal.
            if (i > 0 && identifierChar(text[i - 1])) {
                ++i;
                continue;
            }
            const int from = i++;
            while (i < n && text[i] != QLatin1Char('\'') && text[i] != QLatin1Char('\n'))
                i += text[i] == QLatin1Char('\\') ? 2 : 1;
            blank(from, std::min(++i, n));
            continue;
        }
        if (c != QLatin1Char('"')) {
            line += c == QLatin1Char('\n');
            ++i;
            continue;
        }
        bool raw = false;
        prefixBefore(i, raw);
        const int opens = line;
        QString joined = readLiteral(i, raw);
        // The literals that follow with only blanks and comments between.
        for (;;) {
            int j = i;
            while (j < n && (text[j].isSpace() || skipComment(j))) {
                if (j < n && text[j].isSpace()) {
                    line += text[j] == QLatin1Char('\n');
                    ++j;
                }
            }
            // What lies between is read: the scan goes on after it.
            i = j;
            int k = j;
            while (k < n && identifierChar(text[k]))
                ++k;
            if (k >= n || text[k] != QLatin1Char('"'))
                break;
            bool nextRaw = false;
            if (prefixBefore(k, nextRaw) != k - j)
                break;
            blank(j, k);
            i = k;
            joined += readLiteral(i, nextRaw);
        }
        out.literals.append({opens, joined});
    }
    return out;
}

// The lines of a counter source that hold a statement of their own: a
// literal that opens as a statement does, or a data set opened on a table.
QList<int> statementsOutsideList(const QString &text)
{
    const SourceText source = readSource(text);
    QList<int> lines;
    for (const auto &[line, literal] : source.literals)
        if (kStatementStart.match(literal).hasMatch())
            lines << line;
    for (auto it = kTableByName.globalMatch(source.code); it.hasNext();)
        lines << int(source.code.left(it.next().capturedStart()).count(QLatin1Char('\n'))) + 1;
    std::sort(lines.begin(), lines.end());
    return lines;
}

const QRegularExpression kNaturalOnLargeTable(QStringLiteral("\\b(FILMLOG|TRANS|INVENTORY|SUBSCRIBERS) NATURAL\\b"));

} // namespace

class TstPlans : public QObject {
    Q_OBJECT
private slots:
    void noLargeTableReadNatural_data();
    void noLargeTableReadNatural();
    void everyCounterStatementListed();
    void guardFindsStatements_data();
    void guardFindsStatements();
    void recordsAndMailingLookUpsByIndex_data();
    void recordsAndMailingLookUpsByIndex();
    void bulkReturnReadsFeesWithRows();
    void reservationLookUpsByIndex_data();
    void reservationLookUpsByIndex();
    void currentRentalsByIndex_data();
    void currentRentalsByIndex();
};

void TstPlans::noLargeTableReadNatural_data()
{
    QTest::addColumn<bool>("recounted");
    QTest::newRow("statistics of the empty store") << false;
    QTest::newRow("statistics recounted") << true;
}

void TstPlans::noLargeTableReadNatural()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    QVERIFY(counter::sql::all().size() >= 130);
    for (const counter::sql::Statement &s : counter::sql::all()) {
        // A text its caller completes is read as the caller completes it; a
        // named parameter (a data set's) is a mark like any other.
        storedb::Query parsed;
        parsed.setSQL(s.filled ? s.text->arg(QLatin1String(s.filled)) : *s.text);
        const QString sql = parsed.ParsedSQL();
        QVERIFY2(!sql.contains(QLatin1String("%1")), s.name);
        const QString plan = conn.plan(sql);
        // Every statement that reads a table has a plan to show.
        if (sql.contains(QLatin1String("from "), Qt::CaseInsensitive)
            || sql.startsWith(QLatin1String("update"), Qt::CaseInsensitive))
            QVERIFY2(plan.contains(QLatin1String("PLAN")), s.name);
        QVERIFY2(!kNaturalOnLargeTable.match(plan).hasMatch(), qPrintable(QString::fromLatin1(s.name) + ": " + plan));
    }
}

// The counter's sources hold no statement of their own: each is one of the
// list above, so that none escapes the plan test. A text that opens as a
// statement does, or a data set opened on a table, outside the file of
// statements is named with its line; and every statement that file defines
// is on the list.
void TstPlans::everyCounterStatementListed()
{
    QStringList found;
    int files = 0;
    QString statements;
    QDirIterator it(QStringLiteral(COUNTER_SOURCES), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        if (QFileInfo(path).fileName() == QLatin1String("countersql.cpp")) {
            statements = text;
            continue;
        }
        for (int line : statementsOutsideList(text))
            found << QFileInfo(path).fileName() + QLatin1Char(':') + QString::number(line);
    }
    QVERIFY(files > 40);
    QCOMPARE(found, QStringList());

    QStringList listed;
    for (const counter::sql::Statement &s : counter::sql::all())
        listed << QString::fromLatin1(s.name);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
    QStringList unlisted;
    const QRegularExpression definition(QStringLiteral("^const QString (\\w+)\\s*="),
                                        QRegularExpression::MultilineOption);
    int defined = 0;
    for (auto d = definition.globalMatch(statements); d.hasNext(); ++defined)
        if (const QString name = d.next().captured(1); !listed.contains(name))
            unlisted << name;
    QCOMPARE(unlisted, QStringList());
    QCOMPARE(defined, int(listed.size()));
}

void TstPlans::guardFindsStatements_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("one literal") << "int a;\nq(\"select x from t where id = ?\");" << QList<int>{2};
    QTest::newRow("adjacent literals")
        << "conn.execute(QStringLiteral(\"UPDATE SUBSCRIBERS\"\n    \" SET ACCBAL = 0 WHERE SUBSID = ?\"));"
        << QList<int>{1};
    QTest::newRow("split inside a word") << "q(\"sel\" /* joined */ \"ect 1 from rdb$database\");" << QList<int>{1};
    QTest::newRow("update with an alias") << "q(\"update trans t set t.points = 0\");" << QList<int>{1};
    QTest::newRow("update or insert")
        << "\n\nq(\"UPDATE OR INSERT INTO POINTS (SUBSID, PTS) VALUES (?, 0) MATCHING (SUBSID)\");" << QList<int>{3};
    QTest::newRow("merge") << "q(\"merge into points p using subscribers s on p.subsid = s.subsid\"\n"
                              "  \" when not matched then insert (subsid) values (s.subsid)\");"
                           << QList<int>{1};
    QTest::newRow("execute procedure") << "q(\"EXECUTE PROCEDURE SET_STOCK(?, ?)\");" << QList<int>{1};
    QTest::newRow("execute block") << "q(\"execute block as begin end\");" << QList<int>{1};
    QTest::newRow("with") << "q(\"with open_lines as (select transid from filmlog where returned = 0)\"\n"
                             "  \" select count(*) from open_lines\");"
                          << QList<int>{1};
    QTest::newRow("raw literal") << "q(R\"sql(\ndelete from trans where transid = ?)sql\");" << QList<int>{1};
    QTest::newRow("data set on a table")
        << "auto *t = new storedb::Table(this, conn);\nt->setTableName(QStringLiteral(\"SUBSCRIBERS\"));"
        << QList<int>{2};
    QTest::newRow("each of two") << "q(\"delete from a\");\nq(\"insert into b values (1)\");" << QList<int>{1, 2};
    QTest::newRow("a question") << "ask(\"Update the stock?\"); ask(\"Delete this member?\");" << QList<int>{};
    QTest::newRow("a word within a text") << "show(\"Please select the item\");" << QList<int>{};
    QTest::newRow("comments") << "// select x from t\n/* \"delete from t\" */ int a;\n// setTableName(x)"
                              << QList<int>{};
    QTest::newRow("a quote as a character") << "s.replace('\"', QLatin1Char('x'));\nint n = 1'000;" << QList<int>{};
    QTest::newRow("a statement's name") << "conn.execute(sql::ChangeBalance, {m, s});" << QList<int>{};
    // Escapes read as the compiler reads them: a line break or a tab between
    // the words of a statement is a blank like any other.
    QTest::newRow("a line break escaped") << "q(\"select\\n x from t\");" << QList<int>{1};
    QTest::newRow("a tab escaped") << "int a;\nq(\"delete\\tfrom t\");" << QList<int>{2};
    QTest::newRow("a hex and an octal escape") << "q(\"select\\x09x from t\");\nq(\"delete\\040from t\");"
                                               << QList<int>{1, 2};
    // SQL comments before a statement's first word.
    QTest::newRow("a block comment first") << "q(\"/* why */ delete from t\");" << QList<int>{1};
    QTest::newRow("a line comment first") << "q(\"-- why\\nselect x from t\");" << QList<int>{1};
    QTest::newRow("comments split over literals")
        << "q(\"/* one */\"\n  \"/* two */ -- three\\n\"\n  \" insert into t values (1)\");" << QList<int>{1};
    QTest::newRow("a comment only") << "q(\"/* delete from t */\"); q(\"-- select x from t\");" << QList<int>{};
}

// The guard reads a source as the compiler does: a statement split over
// adjacent literals, in any form the engine runs, with its escapes read and
// SQL comments before it, is found at the line it opens on; a text that
// only mentions a word of one is not.
void TstPlans::guardFindsStatements()
{
    QFETCH(QString, source);
    QFETCH(QList<int>, lines);
    QCOMPARE(statementsOutsideList(source), lines);
}

void TstPlans::recordsAndMailingLookUpsByIndex_data() { noLargeTableReadNatural_data(); }

// Look-ups outside the counter that read one member's or one disc's rental
// lines (a mailing's overdue part for each member, an item's history, the
// check before an item is deleted) start from that member's or disc's rows
// too: on a grown store at statistics 0 each read every rental line first,
// seconds a look-up. They still find what inner joins found.
void TstPlans::recordsAndMailingLookUpsByIndex()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    const QList<QPair<const char *, QString>> statements = {
        {"overdue items", reports::kOverdueItemsSql},
        {"item history", QString(TFItemHistory::kHistorySql).replace(QLatin1String(":ref"), QLatin1String("?"))},
        {"rented out of a reference", records::kRentedOutOfRefSql},
    };
    for (const auto &s : statements) {
        const QString plan = conn.plan(s.second);
        QVERIFY2(plan.contains(QLatin1String("PLAN")), s.first);
        QVERIFY2(!kNaturalOnLargeTable.match(plan).hasMatch(), qPrintable(QString::fromLatin1(s.first) + ": " + plan));
    }

    // Rows written above: rentals 1 to 6 of one disc each (disc n for rental
    // n; titles Alpha, Alpha, Bravo, Charlie, Delta, Echo), member 2 for the
    // odd ones and member 1 for the even, due n - 4 days from now, rentals 1
    // and 2 returned. Member 2 has 1 (returned), 3 (out, due a day ago) and
    // 5 (out, due in a day): with a cutoff of a day ago only rental 3, Bravo,
    // is overdue.
    const QDateTime cutoff = QDateTime::currentDateTime().addDays(-1);
    QVariantList row;
    QStringList titles;
    for (auto cur = conn.openCursor(reports::kOverdueItemsSql, {2, cutoff}); cur->fetch(row);)
        titles << row.at(0).toString();
    QCOMPARE(titles, QStringList{QStringLiteral("Bravo")});

    // R3 (filmid 3) is out; R1 only returned; an unknown reference has none.
    QCOMPARE(conn.scalar(records::kRentedOutOfRefSql, {QStringLiteral("r3")}).toInt(), 1);
    QCOMPARE(conn.scalar(records::kRentedOutOfRefSql, {QStringLiteral("r1")}).toInt(), 0);
    QCOMPARE(conn.scalar(records::kRentedOutOfRefSql, {QStringLiteral("r9")}).toInt(), 0);

    // R1's history: transaction 1 of member 2 ("102"); a line whose
    // transaction is gone is left out, as before.
    const QString history = QString(TFItemHistory::kHistorySql).replace(QLatin1String(":ref"), QLatin1String("?"));
    QStringList ids;
    for (auto cur = conn.openCursor(history, {QStringLiteral("R1")}); cur->fetch(row);)
        ids << row.at(1).toString();
    QCOMPARE(ids, QStringList{QStringLiteral("102")});
    conn.execute(QStringLiteral("delete from trans where transid = 1"));
    QVERIFY(!conn.openCursor(history, {QStringLiteral("R1")})->fetch(row));

    // An overdue line whose item is gone is left out, as before.
    conn.execute(QStringLiteral("delete from inventory where filmid = 3"));
    QVERIFY(!conn.openCursor(reports::kOverdueItemsSql, {2, cutoff})->fetch(row));
}

// The bulk return's list carries each row's late fee per day, read with the
// rows; a missing category leaves it empty.
void TstPlans::bulkReturnReadsFeesWithRows()
{
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    seed(conn);
    // Member 1 has transactions 2, 4, 6 (filmids 2, 4, 6); 2 is returned.
    conn.execute(QStringLiteral("update inventory set catid = 9 where filmid = 6"));
    const quint64 before = conn.statementCount();
    const std::vector<counter::OpenRental> open = counter::readOpenRentals(conn, 1);
    QCOMPARE(conn.statementCount() - before, quint64(1));
    QCOMPARE(open.size(), size_t(2));
    QCOMPARE(open[0].ref, QStringLiteral("R4"));
    QVERIFY(open[0].feePerDay.has_value());
    QCOMPARE(*open[0].feePerDay, Money::fromInt(1));
    QCOMPARE(open[1].ref, QStringLiteral("R6"));
    QVERIFY(!open[1].feePerDay.has_value());
}

void TstPlans::reservationLookUpsByIndex_data() { noLargeTableReadNatural_data(); }

// Whether a period is free is asked of the item's own reservations, found
// by their item, never by reading every reservation.
void TstPlans::reservationLookUpsByIndex()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    for (const QString *sql : {&counter::sql::ReservationOfRef, &counter::sql::ReservationOfMemberRef}) {
        const QString plan = conn.plan(*sql);
        QVERIFY2(plan.contains(QLatin1String("IDX_RESERVATIONS_FILMID")), qPrintable(plan));
        QVERIFY2(!plan.contains(QLatin1String("RESERVATIONS NATURAL")), qPrintable(plan));
    }
}

void TstPlans::currentRentalsByIndex_data() { noLargeTableReadNatural_data(); }

// The report of the lines still out finds them by the index of open lines,
// not by reading every rental line of the store, and lists those of the
// seed: rentals 3 to 6 (discs R3 to R6), oldest transaction first.
void TstPlans::currentRentalsByIndex()
{
    QFETCH(bool, recounted);
    TestContext store;
    storedb::Connection &conn = *store.DataConn;
    QVERIFY(seeded(conn, recounted));
    TDataMod mod(store);
    const TDataMod::ReportRun run = mod.PrepareRun(*reports::reportRow(QStringLiteral("Current Rentals")), {});
    storedb::Query parsed;
    parsed.setSQL(run.sql);
    const QString plan = conn.plan(parsed.ParsedSQL());
    QVERIFY2(plan.contains(QLatin1String("IDX_FILMLOG_OUT")), qPrintable(plan));
    QVERIFY2(!kNaturalOnLargeTable.match(plan).hasMatch(), qPrintable(plan));
    QStringList refs;
    QVariantList row;
    for (auto cur = conn.openCursor(parsed.ParsedSQL()); cur->fetch(row);)
        refs << row.at(8).toString();
    QCOMPARE(refs, QStringList({"R3", "R4", "R5", "R6"}));
}

QTEST_MAIN(TstPlans)
#include "tst_plans.moc"
