/*
 * Swaps the data set behind a source and signals the change only when it differs.
 */
#include "storedb/datasource.h"

namespace storedb {

DataSource::DataSource(QObject *parent, DataSet *dataSet) : QObject(parent), m_dataSet(dataSet) {}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    m_dataSet = dataSet;
    emit dataSetReplaced();
}

} // namespace storedb
