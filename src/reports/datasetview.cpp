/*
 * Walks a data set for the reports: first() opens and rewinds it, and text() and money() read the
 * current row through cached field pointers.
 */
#include "reports/datasetview.h"

#include "storedb/dataset.h"
#include "storedb/datasource.h"

void DataSetView::first()
{
    // Each pass looks its fields up afresh, reusing no pointer from an earlier one.
    m_fields.clear();
    if (!m_dataSet->Active())
        m_dataSet->Open();
    m_dataSet->First();
}

bool DataSetView::eof() const { return m_dataSet->Eof(); }

void DataSetView::next() { m_dataSet->Next(); }

storedb::Field *DataSetView::field(const QString &name) const
{
    const auto it = m_fields.constFind(name);
    if (it != m_fields.constEnd())
        return *it;
    storedb::Field *f = m_dataSet->FindField(name);
    // A null result is kept too, so an unknown name is searched for once per pass.
    m_fields.insert(name, f);
    return f;
}

QString DataSetView::text(const QString &name) const
{
    storedb::Field *f = field(name);
    return f ? f->displayText() : QString();
}

Money DataSetView::money(const QString &name) const
{
    storedb::Field *f = field(name);
    // An absent or null field gives a default Money, not an error.
    return f && !f->isNull() ? f->asMoney() : Money();
}
