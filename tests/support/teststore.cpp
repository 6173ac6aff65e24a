#include "teststore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "core/fieldcipher.h"
#include "storedb/schema.h"

void useTestPassPhrase()
{
    setCipherPassPhrase(QByteArrayLiteral("TestPassPhrase0123456789abcdefgh"));
}

namespace {

QString templateStore()
{
    const QString shared = qEnvironmentVariable("VANTOREL_STORE_TEMPLATE");
    if (!shared.isEmpty() && QFileInfo::exists(shared))
        return shared;
    static QTemporaryDir own;
    const QString path = own.filePath(QStringLiteral("DATA.FDB"));
    if (!QFileInfo::exists(path))
        storedb::createStore(path);
    return path;
}

} // namespace

void makeFreshStore(const QString &databasePath)
{
    useTestPassPhrase();
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    QFile::remove(databasePath);
    if (!QFile::copy(templateStore(), databasePath))
        qFatal("cannot copy the test store to %s", qPrintable(databasePath));
    QFile(databasePath).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TestStore::TestStore(Kind kind)
{
    useTestPassPhrase();
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
    if (kind == Fresh)
        makeFreshStore(databasePath());
    else
        storedb::Connection::createDatabase(params());
}

storedb::Connection::Params TestStore::params() const
{
    storedb::Connection::Params p;
    p.database = databasePath();
    return p;
}
