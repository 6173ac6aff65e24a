/*
 * Runs filter texts through FilterExpr in both of its uses: testing a row in memory and rendering
 * an SQL condition with bound values. OneRow supplies the field names, columns and values that
 * parse, matches and toSql ask for. The first table gives the expected outcome of both uses for
 * the same text, so they can be seen to agree; the second lists texts that parse must refuse, with
 * the exact message.
 */
#include <QtTest>

#include "storedb/field.h"
#include "storedb/filterexpr.h"
#include "core/money.h"

using namespace storedb;

namespace {

// One row of a members-like data set: stored columns, one with an amount
// read exactly from a scaled column, a null, and a calculated field that
// has no column (so the filter must be tested row by row).
class OneRow : public FilterFields {
public:
    // Names are matched without regard to case, so "SubsID" finds SUBSID. The result is the index
    // the two functions below take; they check no range, so -1 must not reach them.
    int filterFieldIndex(const QString &name) const override
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QString filterFieldColumn(int field) const override { return m_columns[field]; }
    QVariant filterFieldValue(int field) const override { return m_values[field]; }

private:
    // The three lists run in parallel: index 3 is PRICE in each of them. A field added to one has
    // to be added to the others at the same place.
    QStringList m_names{"SUBSID", "NAME", "STATE", "PRICE", "NOTE", "RRent"};
    QStringList m_columns{"SUBSID", "NAME", "STATE", "PRICE", "NOTE", ""};
    // Amounts count ten thousand units to one, so 25000 units are 2.50.
    QVariantList m_values{qint64(12), QString("It's"), qint64(999), QVariant::fromValue(Money::fromUnits(25000)),
                          QVariant(), 1.5};
};

// The bound values with their kinds, so a test sees an amount stay exact.
QString describe(const QVariantList &params)
{
    // Only 64-bit integers are labelled "int"; a number bound as another integer type would come
    // out as "text" and fail the comparison. Doubles are written with 17 digits, enough to tell
    // any two apart.
    QStringList out;
    for (const QVariant &v : params) {
        if (v.metaType() == QMetaType::fromType<Money>())
            out << "money:" + QString::number(v.value<Money>().units());
        else if (v.metaType().id() == QMetaType::Double)
            out << "double:" + QString::number(v.toDouble(), 'g', 17);
        else if (v.metaType().id() == QMetaType::LongLong)
            out << "int:" + v.toString();
        else
            out << "text:" + v.toString();
    }
    return out.join(" | ");
}

} // namespace

class TstFilterExpr : public QObject {
    Q_OBJECT
private slots:
    void parsedTestedAndRendered_data();
    void parsedTestedAndRendered();
    void malformedRefused_data();
    void malformedRefused();
};

// The SQL names the column in quotes whatever case the filter was typed in, and a question mark
// stands for each value. The values follow in the order of their marks.
void TstFilterExpr::parsedTestedAndRendered_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");   // for SUBSID 12, NAME It's, STATE 999, PRICE 2.50, NOTE null, RRent 1.5
    QTest::addColumn<QString>("sql");    // empty: tested row by row
    QTest::addColumn<QString>("params");

    // A blank filter lets the row through and yields neither SQL nor values.
    QTest::newRow("blank") << "  " << true << "" << "";
    QTest::newRow("equal") << "SubsID=12" << true << "(\"SUBSID\" = ?)" << "int:12";
    QTest::newRow("and, doubled apostrophe")
        << "subsid = 12 and name = 'It''s'" << true << "((\"SUBSID\" = ?) AND (\"NAME\" = ?))" << "int:12 | text:It's";
    QTest::newRow("less and not equal") << "State<1000 and Name<>'x'" << true
                                        << "((\"STATE\" < ?) AND (\"NAME\" <> ?))" << "int:1000 | text:x";
    QTest::newRow("or") << "subsid = 1 or state >= 999" << true << "((\"SUBSID\" = ?) OR (\"STATE\" >= ?))"
                        << "int:1 | int:999";
    // The row tells the two readings apart: SUBSID is not 1, so the left side is false and the
    // name alone makes the filter true. If "or" bound tighter, the whole would be false.
    QTest::newRow("and binds tighter than or")
        << "subsid = 1 and state = 0 or name = 'It''s'" << true
        << "(((\"SUBSID\" = ?) AND (\"STATE\" = ?)) OR (\"NAME\" = ?))" << "int:1 | int:0 | text:It's";
    QTest::newRow("brackets and not") << "not (subsid = 12 or state = 0)" << false
                                      << "(NOT ((\"SUBSID\" = ?) OR (\"STATE\" = ?)))" << "int:12 | int:0";
    // Both spellings of "not equal" are accepted, but the SQL has just one.
    QTest::newRow("bang equal") << "subsid != 12" << false << "(\"SUBSID\" <> ?)" << "int:12";
    QTest::newRow("negative number") << "subsid > -3" << true << "(\"SUBSID\" > ?)" << "int:-3";
    // Two places of an amount: exactly 25000 units, equal to the row's 2.50.
    QTest::newRow("amount exact") << "price = 2.5" << true << "(\"PRICE\" = ?)" << "money:25000";
    QTest::newRow("amount four places") << "price > 2.4999" << true << "(\"PRICE\" > ?)" << "money:24999";
    // An amount holds four decimal places, so a fifth cannot be kept exactly and the value is
    // bound as a double. It then differs from 2.50 and the row does not match.
    QTest::newRow("five places are a double") << "price = 2.50001" << false << "(\"PRICE\" = ?)"
                                              << "double:2.5000100000000001";
    // The null tests bind no value, so the parameter list stays empty.
    QTest::newRow("is null") << "note is null" << true << "\"NOTE\" IS NULL" << "";
    QTest::newRow("is not null or") << "NOTE is not null or subsid <> 12" << false
                                    << "(\"NOTE\" IS NOT NULL OR (\"SUBSID\" <> ?))" << "int:12";
    // A comparison with a null is false in memory, in line with SQL, where the condition would not
    // select the row either.
    QTest::newRow("null never less") << "note < 5" << false << "(\"NOTE\" < ?)" << "int:5";
    // Words inside quotes are text: splitting at the first "or" would cut the value in two.
    QTest::newRow("or inside quotes") << "name = 'a or b' or name = 'It''s'" << true
                                      << "((\"NAME\" = ?) OR (\"NAME\" = ?))" << "text:a or b | text:It's";
    QTest::newRow("text order") << "name < 'J'" << true << "(\"NAME\" < ?)" << "text:J";
    // The doubled apostrophe becomes a single one and the rest stays part of the value. As it
    // travels as a parameter, the engine does not read it as SQL.
    QTest::newRow("quote stays in the value") << "name = 'x''; drop table t --'" << false << "(\"NAME\" = ?)"
                                              << "text:x'; drop table t --";
    // A calculated field anywhere makes the whole filter a row-by-row test.
    QTest::newRow("calculated field") << "[RRent] > 1 and subsid = 12" << true << "" << "";
    // "not" takes in the whole comparison after it: RRent is 1.5, so the comparison is true and
    // the result false.
    QTest::newRow("calculated under not") << "not \"RRent\" = 1.5" << false << "" << "";
}

void TstFilterExpr::parsedTestedAndRendered()
{
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QFETCH(QString, sql);
    QFETCH(QString, params);
    const OneRow row;
    const FilterExpr f = FilterExpr::parse(text, row);
    QCOMPARE(f.isEmpty(), text.trimmed().isEmpty());
    QCOMPARE(f.matches(row), matches);
    // The list starts with a value already in it, as when a query has parameters of its own. toSql
    // must add after that value, or the question marks before the filter would get the wrong
    // values.
    QVariantList bound{QString("before")};
    QCOMPARE(f.toSql(row, bound), sql);
    QCOMPARE(describe(bound.mid(1)), params);
    QCOMPARE(bound.first(), QVariant(QString("before"))); // added after, never replaced
}

// Most faults are reported with the full filter text. An unknown field is reported by its name
// alone, since the filter itself is well formed.
void TstFilterExpr::malformedRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no value") << "subsid =" << "Invalid filter: subsid =";
    QTest::newRow("no operator") << "subsid 12" << "Invalid filter: subsid 12";
    QTest::newRow("open bracket") << "(subsid = 12" << "Invalid filter: (subsid = 12";
    QTest::newRow("dangling and") << "subsid = 12 and" << "Invalid filter: subsid = 12 and";
    QTest::newRow("two values") << "subsid = 12 12" << "Invalid filter: subsid = 12 12";
    QTest::newRow("two points") << "price = 1.2.3" << "Invalid filter: price = 1.2.3";
    QTest::newRow("is without null") << "note is 12" << "Invalid filter: note is 12";
    QTest::newRow("unterminated text") << "name = 'abc" << "Unterminated string in filter: name = 'abc";
    // The two apostrophes at the end count as one inside the text, so nothing closes it.
    QTest::newRow("lone apostrophe at end") << "name = 'It''" << "Unterminated string in filter: name = 'It''";
    QTest::newRow("unterminated name") << "[name = 'x'" << "Unterminated field name in filter: [name = 'x'";
    QTest::newRow("bad character") << "subsid # 12" << "Invalid character '#' in filter: subsid # 12";
    QTest::newRow("unknown field") << "nosuch = 1" << "Field 'nosuch' not found";
}

void TstFilterExpr::malformedRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const OneRow row;
    try {
        FilterExpr::parse(text, row);
        // Reached when parse returns normally. QFAIL records the failure and leaves the function,
        // so the handler below sees nothing but errors raised by parse.
        QFAIL("the filter was accepted");
    } catch (const DataSetError &e) {
        QCOMPARE(e.message(), message);
    }
}

QTEST_GUILESS_MAIN(TstFilterExpr)
#include "tst_filterexpr.moc"
