// A data connection of the reports over one of the data module's data sets:
// opening runs its query, fields print as the data set displays them, and
// sums read them as money.
#pragma once

#include <QHash>

#include "reports/engine/reportdata.h"

namespace storedb {
class DataSet;
class Field;
} // namespace storedb

class DataSetView : public reports::DataView {
public:
    explicit DataSetView(storedb::DataSet *dataSet) : m_dataSet(dataSet) {}

    void first() override;
    bool eof() const override;
    void next() override;
    QString text(const QString &field) const override;
    Money money(const QString &field) const override;

private:
    storedb::Field *field(const QString &name) const;

    storedb::DataSet *m_dataSet;
    mutable QHash<QString, storedb::Field *> m_fields;
};
