// A data set on SQL text, with named parameters.
#pragma once

#include <vector>

#include <QString>
#include <QVariant>

#include "storedb/dataset.h"

namespace storedb {

// One named parameter of a query.
class Param {
public:
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    void setAsString(const QString &text) { m_value = text; }
    void setAsInteger(qint64 value) { m_value = value; }

private:
    friend class Query;
    QString m_name;
    QVariant m_value;
};

// A data set on SQL text; ":name" parameters become bound parameters.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr, Connection *conn = nullptr);

    QString SQL() const { return m_sql; }
    void setSQL(const QString &sql);
    Param &ParamByName(const QString &name);
    Param &Params(int index);
    int ParamCount() const { return int(m_params.size()); }
    // Runs a statement that returns no rows; returns the rows it changed.
    int ExecSQL();
    // The SQL with "?" in place of the names and the values bound to them
    // in order, for a reader that walks the rows on a cursor of its own.
    QString ParsedSQL() const { return m_parsed; }
    QVariantList boundValues() const;

protected:
    Source prepareSource() override;

private:
    void parseSql();

    QString m_sql;
    QString m_parsed;              // with ? in place of the names
    std::vector<Param> m_params;   // distinct names, in first appearance
    std::vector<int> m_order;      // param index of each ?
};

} // namespace storedb
