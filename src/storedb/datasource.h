// The link between a data set and the controls (and detail data sets) that
// show it. Controls bind to a data source, not to the data set, so a form can
// point all of its controls at another data set in one step.
#pragma once

#include <QObject>
#include <QPointer>

#include "storedb/dataset.h"

namespace storedb {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr, DataSet *dataSet = nullptr);

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);
    // The state of the data set, inactive when there is none.
    DataSetState state() const { return m_dataSet ? m_dataSet->State() : DataSetState::Inactive; }

signals:
    // Another data set (or none) now stands behind this source.
    void dataSetReplaced();

private:
    QPointer<DataSet> m_dataSet;
};

} // namespace storedb
