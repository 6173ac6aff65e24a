/*
 * Turns filter text into a tree of conditions, then either tests one row against that tree or
 * renders it as SQL with bound values. FilterExpr::parse pulls tokens one at a time from
 * FilterLexer and resolves field names to indexes through FilterFields as it builds the nodes.
 * matches and toSql walk the finished tree recursively and ask FilterFields for a value or a
 * column by those indexes. The tree is not changed after parsing, and copies of a FilterExpr share
 * it.
 */
#include "storedb/filterexpr.h"

#include <functional>
#include <vector>

#include "storedb/field.h"

namespace storedb {

// And and Or nodes have exactly two children and Not has one, which the walks below index without
// checking; Compare has none and uses field, op and literal instead.
struct FilterExpr::Node {
    enum Kind { And, Or, Not, Compare } kind = Compare;
    std::vector<std::shared_ptr<const Node>> children;
    // Fixed at parse time, so matches and toSql need a FilterFields that numbers its fields the
    // same way.
    int field = -1;
    QString op;
    QVariant literal; // null: compared with null ("is null", "= null")
};

namespace {

using Node = FilterExpr::Node;
using NodePtr = std::shared_ptr<Node>;

// Brackets and End carry no text. A default token is End, which next returns at the end of the
// input however often it is asked.
struct Token {
    enum Kind { End, Name, Number, Text, Op, LParen, RParen } kind = End;
    QString text;
};

class FilterLexer {
public:
    explicit FilterLexer(const QString &s) : m_s(s) {}
    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('(')) { ++m_i; t.kind = Token::LParen; return t; }
        if (c == QLatin1Char(')')) { ++m_i; t.kind = Token::RParen; return t; }
        if (c == QLatin1Char('\'')) {
            ++m_i;
            QString text;
            for (;;) {
                if (m_i >= m_s.size())
                    throw DataSetError(QStringLiteral("Unterminated string in filter: %1").arg(m_s));
                if (m_s[m_i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text, so 'a''b' gives a'b; a
                    // single one ends it.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                text += m_s[m_i++];
            }
            t.kind = Token::Text;
            t.text = text;
            return t;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int end = m_s.indexOf(close, m_i + 1);
            if (end < 0)
                throw DataSetError(QStringLiteral("Unterminated field name in filter: %1").arg(m_s));
            t.kind = Token::Name;
            t.text = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
            return t;
        }
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && m_i + 1 < m_s.size()
                            && m_s[m_i + 1].isDigit())) {
            const int start = m_i++;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == QLatin1Char('.')))
                ++m_i;
            t.kind = Token::Number;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_')
                                        || m_s[m_i] == QLatin1Char('$')))
                ++m_i;
            t.kind = Token::Name;
            t.text = m_s.mid(start, m_i - start);
            return t;
        }
        // Two-character operators come first; otherwise <= would be read as < and leave a stray =.
        static const char *ops[] = {"<>", "<=", ">=", "!=", "=", "<", ">"};
        for (const char *op : ops) {
            const QString o = QString::fromLatin1(op);
            if (m_s.mid(m_i, o.size()) == o) {
                m_i += int(o.size());
                t.kind = Token::Op;
                t.text = o == QLatin1String("!=") ? QStringLiteral("<>") : o;
                return t;
            }
        }
        throw DataSetError(QStringLiteral("Invalid character '%1' in filter: %2").arg(c).arg(m_s));
    }

private:
    QString m_s;
    int m_i = 0;
};

// A number of the filter text: whole numbers as integers, decimals of at
// most four places as exact amounts (so they match a scaled column to the
// last digit), longer ones as doubles.
QVariant numberLiteral(const QString &text, bool *ok)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text.toLongLong(ok);
    const QString whole = text.left(dot), fraction = text.mid(dot + 1);
    const bool negative = whole.startsWith(QLatin1Char('-'));
    // The sign is set aside so that -0.5 keeps it: the digits 05 give 5, three multiplications by
    // 10 make 5000 units of 1/10000, and the sign is put back last. 12.5 likewise becomes 125 and
    // then 1250000 units.
    const QString digits = (negative ? whole.mid(1) : whole) + fraction;
    // Digits are counted as if the fraction were already padded to four places: fifteen whole
    // digits and one decimal count as 16 + 3 = 19, so that number becomes a double.
    if (fraction.size() <= 4 && !digits.isEmpty() && digits.size() + (4 - fraction.size()) <= 18
        && !fraction.contains(QLatin1Char('.'))) {
        bool digitsOk = false;
        const qint64 n = digits.toLongLong(&digitsOk);
        if (digitsOk && n >= 0) {
            qint64 units = n;
            for (qsizetype k = fraction.size(); k < 4; ++k)
                units *= 10; // 18 digits at most: below 2^63
            *ok = true;
            return QVariant::fromValue(Money::fromUnits(negative ? -units : units));
        }
    }
    return text.toDouble(ok);
}

bool matchesNode(const Node &node, const FilterFields &fields)
{
    switch (node.kind) {
    case Node::And: return matchesNode(*node.children[0], fields) && matchesNode(*node.children[1], fields);
    case Node::Or: return matchesNode(*node.children[0], fields) || matchesNode(*node.children[1], fields);
    case Node::Not: return !matchesNode(*node.children[0], fields);
    case Node::Compare: break;
    }
    const QVariant v = fields.filterFieldValue(node.field);
    // Against null only = and <> can be true; the ordering operators give false whatever the field
    // holds.
    if (node.literal.isNull()) {
        const bool null = v.isNull();
        return node.op == QLatin1String("=") ? null : (node.op == QLatin1String("<>") ? !null : false);
    }
    // A null field passes no comparison with a value, not even <>: when State is null, State<>5 is
    // false. Without this test compareValues would put the null first and State<5 would be true.
    if (v.isNull())
        return false;
    const int c = compareValues(v, node.literal);
    if (node.op == QLatin1String("=")) return c == 0;
    if (node.op == QLatin1String("<>")) return c != 0;
    if (node.op == QLatin1String("<")) return c < 0;
    if (node.op == QLatin1String(">")) return c > 0;
    if (node.op == QLatin1String("<=")) return c <= 0;
    return c >= 0;
}

QString nodeSql(const Node &node, const FilterFields &fields, QVariantList &params)
{
    switch (node.kind) {
    case Node::And:
    case Node::Or: {
        // Values gather in a local list and are handed on only when both sides have SQL, since the
        // left side may have added some before the right turns out to have no column. Rendering
        // left before right keeps the values in the order of the question marks.
        QVariantList p;
        const QString a = nodeSql(*node.children[0], fields, p);
        const QString b = nodeSql(*node.children[1], fields, p);
        if (a.isEmpty() || b.isEmpty())
            return QString();
        params += p;
        return QLatin1Char('(') + a + (node.kind == Node::And ? QLatin1String(" AND ") : QLatin1String(" OR ")) + b
            + QLatin1Char(')');
    }
    case Node::Not: {
        QVariantList p;
        const QString a = nodeSql(*node.children[0], fields, p);
        if (a.isEmpty())
            return QString();
        params += p;
        return QLatin1String("(NOT ") + a + QLatin1Char(')');
    }
    case Node::Compare: break;
    }
    const QString column = fields.filterFieldColumn(node.field);
    // The empty text passes up through every level above, so toSql gives either the whole filter
    // or nothing.
    if (column.isEmpty())
        return QString();
    const QString col = quoteIdentifier(column);
    if (node.literal.isNull()) {
        if (node.op == QLatin1String("="))
            return col + QLatin1String(" IS NULL");
        if (node.op == QLatin1String("<>"))
            return col + QLatin1String(" IS NOT NULL");
        return QStringLiteral("1=0");
    }
    // The operator comes from the lexer's fixed list; the value is bound.
    params.append(node.literal);
    return QLatin1Char('(') + col + QLatin1Char(' ') + node.op + QLatin1String(" ?)");
}

} // namespace

// Recursive descent with one token of lookahead: tok is the first token not yet used, and each
// parser leaves it just past what it read. Or binds loosest, then and, then not, which covers only
// the next term: not A=1 and B=2 means (not A=1) and B=2.
FilterExpr FilterExpr::parse(const QString &text, const FilterFields &fields)
{
    FilterExpr expr;
    if (text.trimmed().isEmpty())
        return expr;
    FilterLexer lex(text);
    Token tok = lex.next();
    auto advance = [&] { tok = lex.next(); };
    auto isWord = [&](const char *w) {
        return tok.kind == Token::Name && tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto syntax = [&]() -> DataSetError { return DataSetError(QStringLiteral("Invalid filter: %1").arg(text)); };
    // Declared ahead because parseTerm calls it for bracketed parts. It is captured by reference,
    // so the assignment further down is seen, and must come before the first call.
    std::function<NodePtr()> parseOr;
    std::function<NodePtr()> parseTerm = [&]() -> NodePtr {
        if (isWord("not")) {
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::Not;
            n->children.push_back(parseTerm());
            return n;
        }
        if (tok.kind == Token::LParen) {
            advance();
            auto n = parseOr();
            if (tok.kind != Token::RParen)
                throw syntax();
            advance();
            return n;
        }
        if (tok.kind != Token::Name)
            throw syntax();
        auto n = std::make_shared<Node>();
        n->field = fields.filterFieldIndex(tok.text);
        if (n->field < 0)
            throw DataSetError(QStringLiteral("Field '%1' not found").arg(tok.text));
        advance();
        if (isWord("is")) {
            advance();
            bool negate = false;
            if (isWord("not")) {
                negate = true;
                advance();
            }
            if (!isWord("null"))
                throw syntax();
            advance();
            n->op = negate ? QStringLiteral("<>") : QStringLiteral("=");
            return n;
        }
        if (tok.kind != Token::Op)
            throw syntax();
        n->op = tok.text;
        advance();
        if (tok.kind == Token::Number) {
            bool ok = false;
            n->literal = numberLiteral(tok.text, &ok);
            if (!ok)
                throw syntax();
        } else if (tok.kind == Token::Text) {
            n->literal = tok.text;
        } else if (isWord("null")) {
            n->literal = QVariant();
        } else {
            throw syntax();
        }
        advance();
        return n;
    };
    auto parseAnd = [&]() -> NodePtr {
        auto left = parseTerm();
        // Each further and wraps what was read so far as its left child: A and B and C becomes (A
        // and B) and C, keeping two children per node.
        while (isWord("and")) {
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::And;
            n->children.push_back(std::move(left));
            n->children.push_back(parseTerm());
            left = std::move(n);
        }
        return left;
    };
    parseOr = [&]() -> NodePtr {
        auto left = parseAnd();
        while (isWord("or")) {
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::Or;
            n->children.push_back(std::move(left));
            n->children.push_back(parseAnd());
            left = std::move(n);
        }
        return left;
    };
    auto tree = parseOr();
    // Without this check A=1 B=2 would silently filter on A=1 alone.
    if (tok.kind != Token::End)
        throw syntax();
    expr.m_root = std::move(tree);
    return expr;
}

bool FilterExpr::matches(const FilterFields &fields) const
{
    return !m_root || matchesNode(*m_root, fields);
}

QString FilterExpr::toSql(const FilterFields &fields, QVariantList &params) const
{
    // Empty text also means no filter here; isEmpty tells this case from a field without a column.
    if (!m_root)
        return QString();
    return nodeSql(*m_root, fields, params);
}

} // namespace storedb
