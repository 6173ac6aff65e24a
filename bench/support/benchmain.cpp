/*
 * Puts a symbolic link to the kept store into a folder; a DATA.FDB already there makes the link
 * fail and throws.
 */
#include "benchmain.h"

#include <stdexcept>

#include <QDir>
#include <QFile>


namespace bench {

QString linkLargeStore(const LargeStoreSizes &sizes, const QString &folder)
{
    QDir().mkpath(folder);
    const QString kept = cachedLargeStore(sizes);
    const QString db = QDir(folder).filePath(QStringLiteral("DATA.FDB"));
    if (!QFile::link(kept, db))
        throw std::runtime_error("cannot link the kept store");
    return db;
}

} // namespace bench
