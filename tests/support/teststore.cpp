#include "teststore.h"

#include <QtTest>

#include "core/fieldcipher.h"
#include "storedb/schema.h"

void useTestPassPhrase()
{
    setCipherPassPhrase(QByteArrayLiteral("TestPassPhrase0123456789abcdefgh"));
}

TestStore::TestStore(Kind kind)
{
    useTestPassPhrase();
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
    if (kind == Fresh)
        storedb::createStore(databasePath());
    else
        storedb::Connection::createDatabase(params());
}

storedb::Connection::Params TestStore::params() const
{
    storedb::Connection::Params p;
    p.database = databasePath();
    return p;
}
