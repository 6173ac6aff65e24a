// A data set on every row of one table.
#pragma once

#include <QString>

#include "storedb/dataset.h"

namespace storedb {

// A data set on every row of one table, in the order of its primary key.
class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr, Connection *conn = nullptr);
    QString TableName() const { return m_table; }
    void setTableName(const QString &name);

protected:
    Source prepareSource() override;

private:
    QString m_table;
};

} // namespace storedb
