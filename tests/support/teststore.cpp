/*
 * Makes store files for tests and tools to inspect or damage them. Fresh stores are copies of one
 * template, which spares building the schema each time; the pass phrase is set before any store is
 * made.
 */
#include "teststore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <QDirIterator>
#include <QRandomGenerator>

#include "core/fieldcipher.h"
#include "storedb/schema.h"

void useTestPassPhrase()
{
    setCipherPassPhrase(QByteArrayLiteral("TestPassPhrase0123456789abcdefgh"));
}

namespace {

QString templateStore()
{
    // A template named in the environment is used if the file exists; otherwise this program
    // builds its own on first use and keeps it in a static folder until it ends.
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
    // QFile::copy refuses to overwrite, so an old store must go first.
    QFile::remove(databasePath);
    if (!QFile::copy(templateStore(), databasePath))
        qFatal("cannot copy the test store to %s", qPrintable(databasePath));
    // The copy takes over the template's permissions; a read-only template would otherwise give a
    // store that cannot be written.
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

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

QByteArray noise(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    // The same seed gives the same bytes on every run.
    QRandomGenerator gen(seed);
    for (auto &c : b)
        c = char(gen.bounded(256));
    return b;
}

Snapshot snapshot(const QString &folder)
{
    Snapshot s;
    // Hidden and system files count too. Keys are relative to the folder, so snapshots of
    // different folders can be compared.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            s.insert(QDir(folder).relativeFilePath(p), f.readAll());
    }
    return s;
}

// Turns a store's bytes into comparable lines by writing them to a temporary file and reading each
// table sorted by its first column. A null becomes "<null>", which keeps it apart from an empty
// text.
QStringList storeRows(const QByteArray &database)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("copy.fdb"));
    if (!f.open(QIODevice::WriteOnly) || f.write(database) != database.size())
        return {"cannot copy"};
    // Closing flushes the bytes to disk before the engine opens the file.
    f.close();
    storedb::Connection c;
    storedb::Connection::Params p;
    p.database = f.fileName();
    c.open(p);
    QStringList rows;
    for (const QString &table : storedb::storeTables()) {
        auto cur = c.openCursor("select * from " + table + " order by 1");
        QVariantList row;
        while (cur->fetch(row)) {
            QStringList values;
            for (const QVariant &v : row)
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << table + ": " + values.join('|');
        }
    }
    return rows;
}

// Damages up to the given number of data pages in place and returns how many it reached, which may
// be fewer. A negative relation accepts any table numbered 128 or above.
int scrambleDataPages(QByteArray &db, int pages, int relation)
{
    // The records are found through the page's own table of them (after
    // the 16-byte page header: sequence, relation, record count, then an
    // offset and a length for each record), wherever the layout put them.
    const int pageSize = 8192;
    // Two bytes, low one first: 0x80 then 0x00 reads as 128.
    auto word = [&db](qsizetype at) { return int(quint8(db.at(at))) | int(quint8(db.at(at + 1))) << 8; };
    int damaged = 0;
    // Goes from the last page backwards and never touches page 0.
    for (int page = int(db.size() / pageSize) - 1; page > 0 && damaged < pages; --page) {
        const qsizetype base = qsizetype(page) * pageSize;
        // A data page of a store table; the catalogue's own tables
        // (relation numbers below 128) are left whole.
        if (db.at(base) != 5 || (relation < 0 ? word(base + 20) < 128 : word(base + 20) != relation))
            continue;
        const int records = word(base + 22);
        for (int r = 0; r < records; ++r) {
            // Entries are four bytes each, so record 2 has its offset at base + 32 and its length
            // at base + 34.
            const int offset = word(base + 24 + 4 * r), length = word(base + 26 + 4 * r);
            // Skips unused entries, and those damaged by an earlier call: their high byte 0x7F
            // makes the offset at least 32512, beyond the 8192-byte page. A second XOR would
            // restore the bytes.
            if (offset <= 0 || offset + length > pageSize)
                continue;
            for (int i = offset; i < offset + length; ++i)
                db[base + i] = char(db.at(base + i) ^ 0x5A);
            // and its place in the page's table, which now points past the
            // page's end
            db[base + 25 + 4 * r] = char(0x7F);
        }
        ++damaged;
    }
    return damaged;
}
