#include "records/catalogue.h"

#include "storedb/dataset.h"
#include "storedb/datasource.h"
#include "storedb/fbclient.h"

namespace records {

QVariant defaultRentalPrice(storedb::DataSet &categories, const QVariant &catId)
{
    if (catId.isNull() || catId.toLongLong() < 1)
        return QVariant();
    const QString key = QStringLiteral("CATID");
    if (categories.Lookup(key, catId, key).isNull())
        return 0.0;
    const QVariant days = categories.Lookup(key, catId, QStringLiteral("DEFAULTT"));
    const qint64 d = days.isNull() ? 0 : days.toLongLong();
    if (d < 1 || d > 7)
        return QVariant();
    return categories.Lookup(key, catId, QStringLiteral("DAY%1").arg(d));
}

int discRowCount(storedb::Connection &conn, const QString &ref)
{
    return conn.scalar(QStringLiteral("select count(*) from inventory where lower(ref) = ?"), {ref.toLower()}).toInt();
}

TransactionGuard::TransactionGuard(storedb::Connection &conn) : m_conn(conn) { m_conn.startTransaction(); }

TransactionGuard::~TransactionGuard()
{
    if (!m_done) {
        try {
            m_conn.rollback();
        } catch (...) {
        }
    }
}

void TransactionGuard::commit()
{
    m_conn.commit();
    m_done = true;
}

} // namespace records
