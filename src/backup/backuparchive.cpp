#include "backup/backuparchive.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include "core/textformat.h"

namespace shell {

namespace {

const char kMarker[4] = {'E', 'C', '2', '\0'};
const QByteArray kFileList("FILE:LIST");
const QByteArray kNextDisk("NEXT:DISK");
// Longest stored name and title the reader accepts; Windows paths stop far
// below this, so anything longer is damage, not data.
constexpr qint32 kMaxNameLength = 32767;
constexpr qint32 kMaxTitleLength = 1 << 20;

bool writeInt(QIODevice &out, qint32 value)
{
    unsigned char b[4];
    const quint32 v = quint32(value);
    b[0] = v & 0xFF;
    b[1] = (v >> 8) & 0xFF;
    b[2] = (v >> 16) & 0xFF;
    b[3] = (v >> 24) & 0xFF;
    return out.write(reinterpret_cast<const char *>(b), 4) == 4;
}

bool readExact(QIODevice &in, char *data, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = in.read(data + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

bool readInt(QIODevice &in, qint32 &value)
{
    unsigned char b[4];
    if (!readExact(in, reinterpret_cast<char *>(b), 4))
        return false;
    value = qint32(quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24));
    return true;
}

// One complete zlib stream that must inflate to at most one block.
bool inflateBlock(const QByteArray &packed, QByteArray &out)
{
    out.resize(BackupFile::BlockSize);
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.avail_in == 0;
    out.resize(int(zs.total_out));
    inflateEnd(&zs);
    return ok;
}

int percentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    if (done >= total)
        return 100;
    return int((done * 200 + total) / (2 * total)); // rounded
}

} // namespace

QString backupFileErrorText(int code)
{
    switch (code) {
    case bfeNone: return QString();
    case bfeCannotReadFile: return QStringLiteral("Cannot read file");
    case bfeOverwritingFileFailed: return QStringLiteral("Overwriting file failed");
    case bfeCannotReadArchive: return QStringLiteral("Cannot read archive");
    case bfeCannotWriteArchive: return QStringLiteral("Cannot write to archive");
    case bfeInvalidArchiveType: return QStringLiteral("Invalid archive type");
    case bfeCompressionError: return QStringLiteral("Compression error");
    case bfeCannotCreateTempFile: return QStringLiteral("Cannot create temporary file to save the file IDs");
    }
    return QString();
}

quint32 toDosDateTime(const QDateTime &time)
{
    QDateTime t = time.toLocalTime();
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0));
    const QDateTime last(QDate(2107, 12, 31), QTime(23, 59, 58));
    if (!t.isValid() || t < first)
        t = first;
    else if (t > last)
        t = last;
    const QDate d = t.date();
    const QTime tm = t.time();
    const quint32 date = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const quint32 clock = quint32(tm.hour() << 11 | tm.minute() << 5 | tm.second() / 2);
    return date << 16 | clock;
}

QDateTime fromDosDateTime(quint32 packed)
{
    const quint32 date = packed >> 16;
    const quint32 clock = packed & 0xFFFF;
    const QDate d(int(date >> 9) + 1980, int((date >> 5) & 0x0F), int(date & 0x1F));
    const QTime t(int(clock >> 11), int((clock >> 5) & 0x3F), int(clock & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

QString storedFileName(const QByteArray &storedName)
{
    if (storedName.contains('\0'))
        return QString();
    qsizetype cut = -1;
    for (qsizetype i = 0; i < storedName.size(); ++i) {
        const char c = storedName.at(i);
        if (c == '\\' || c == '/' || c == ':')
            cut = i;
    }
    const QString name = fromWin1252(storedName.mid(cut + 1));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

BackupFile::BackupFile()
{
    onBlock = [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
}

void BackupFile::afterBlock(const QString &name, qint64 done, qint64 total)
{
    if (onBlock)
        onBlock();
    if (onProgress)
        onProgress(name, percentOf(done, total));
}

void BackupFile::finish(int error)
{
    m_error = error;
    if (error != bfeNone && onError)
        onError(error, backupFileErrorText(error));
}

bool BackupFile::backup(const QStringList &files, const QString &archivePath)
{
    m_stopRequested = false;
    m_stopped = false;
    m_error = bfeNone;
    m_restored.clear();
    m_total = 0;
    m_archiveSize = 0;
    for (const QString &f : files) {
        const QFileInfo fi(f);
        if (fi.isFile())
            m_total += fi.size();
    }

    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly)) {
        finish(bfeCannotWriteArchive);
        return false;
    }
    // An archive holds the whole store: for its owner's eyes only.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The header's size field is 32 bits wide: it holds the total modulo 2^32.
    if (!writeInt(out, 0) || !writeInt(out, qint32(quint32(quint64(m_total)))) || !writeInt(out, qint32(files.size()))) {
        out.cancelWriting();
        finish(bfeCannotWriteArchive);
        return false;
    }
    qint64 done = 0;
    for (const QString &f : files) {
        if (!QFileInfo(f).isFile())
            continue; // gone since the list was made
        if (!writeRecord(out, f, done)) {
            out.cancelWriting();
            if (m_stopped && m_error == bfeNone)
                return false;
            finish(m_error);
            return false;
        }
    }
    const bool ended = writeInt(out, 0);
    m_archiveSize = out.pos();
    if (!ended || !out.commit()) {
        out.cancelWriting();
        finish(bfeCannotWriteArchive);
        return false;
    }
    finish(bfeNone);
    return true;
}

bool BackupFile::writeRecord(QIODevice &out, const QString &path, qint64 &done)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        m_error = bfeCannotReadFile;
        return false;
    }
    const QFileInfo fi(path);
    const QByteArray name = toWin1252(fi.absoluteFilePath().toLower());
    const quint32 date = toDosDateTime(fi.lastModified());
    if (!writeInt(out, qint32(name.size())) || out.write(name) != name.size()
        || !writeInt(out, qint32(date)) || out.write(kMarker, 4) != 4) {
        m_error = bfeCannotWriteArchive;
        return false;
    }

    QByteArray piece(BlockSize, Qt::Uninitialized);
    QByteArray packed(BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(piece.data(), BlockSize);
        if (n < 0) {
            m_error = bfeCannotReadFile;
            return false;
        }
        if (n == 0)
            break;
        uLongf packedLen = BlockSize;
        const int rc = compress2(reinterpret_cast<Bytef *>(packed.data()), &packedLen,
                                 reinterpret_cast<const Bytef *>(piece.constData()), uLong(n), ZlibLevel);
        bool ok;
        if (rc == Z_OK) {
            ok = writeInt(out, qint32(packedLen)) && out.write(packed.constData(), qint64(packedLen)) == qint64(packedLen);
        } else if (rc == Z_BUF_ERROR) {
            // Did not shrink enough to fit one block: stored unchanged.
            ok = writeInt(out, qint32(-n)) && out.write(piece.constData(), n) == n;
        } else {
            m_error = bfeCompressionError;
            return false;
        }
        if (!ok) {
            m_error = bfeCannotWriteArchive;
            return false;
        }
        done += n;
        afterBlock(QString::fromLatin1(name), done, m_total);
        if (m_stopRequested) {
            m_stopped = true;
            return false;
        }
    }
    if (!writeInt(out, 0)) {
        m_error = bfeCannotWriteArchive;
        return false;
    }
    return true;
}

void BackupFile::targetFailed(int error)
{
    m_writeErrno = error;
    m_writeError = QString::fromLocal8Bit(std::strerror(error));
}

bool BackupFile::writeTarget(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            targetFailed(n < 0 ? errno : ENOSPC); // nothing written: no room
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

QString BackupFile::resolveTarget(const QString &folder, const QString &name)
{
    // Stored names are lower case; a file already there under another case
    // is the one the record replaces.
    const QString key = name.toLower();
    auto it = m_existing.constFind(key);
    const QString onDisk = it != m_existing.constEnd() ? it.value() : name;
    if (it == m_existing.constEnd())
        m_existing.insert(key, name);
    return QDir(folder).filePath(onDisk);
}

bool BackupFile::restore(const QString &archivePath, const QString &targetFolder)
{
    m_stopRequested = false;
    m_stopped = false;
    m_error = bfeNone;
    m_restored.clear();
    m_existing.clear();
    m_writeError.clear();
    m_writeErrno = 0;

    auto in = std::make_unique<QFile>(archivePath);
    if (!QFileInfo(archivePath).isFile() || !in->open(QIODevice::ReadOnly))
        return false;

    qint32 titleLen = 0, total32 = 0, count = 0;
    if (!readInt(*in, titleLen) || titleLen < 0 || titleLen > kMaxTitleLength)
        throw ArchiveReadError(QStringLiteral("Cannot read archive"));
    QByteArray title(titleLen, Qt::Uninitialized);
    if (!readExact(*in, title.data(), titleLen) || !readInt(*in, total32) || !readInt(*in, count))
        throw ArchiveReadError(QStringLiteral("Cannot read archive"));

    if (!QDir().mkpath(targetFolder)) {
        finish(bfeCannotReadFile);
        return false;
    }
    const QDir target(targetFolder);
    for (const QString &f : target.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!m_existing.contains(f.toLower()) || f == f.toLower())
            m_existing.insert(f.toLower(), f);

    // Progress runs over the archive's own bytes, which are counted in 64
    // bits and never zero while a record is being read.
    qint64 archiveSize = in->size();
    qint64 consumedBefore = 0; // bytes of earlier volumes
    int volume = 1;
    const QString streamError = QStringLiteral("Stream read error");

    for (;;) {
        qint32 nameLen = 0;
        if (!readInt(*in, nameLen))
            throw ArchiveReadError(streamError);
        if (nameLen == 0)
            break;
        if (nameLen < 0 || nameLen > kMaxNameLength) {
            finish(bfeCannotReadFile);
            return false;
        }
        QByteArray stored(nameLen, Qt::Uninitialized);
        if (!readExact(*in, stored.data(), nameLen))
            throw ArchiveReadError(streamError);

        if (stored.startsWith(kNextDisk)) {
            // The rest follows in the next volume: same name, the volume
            // number as extension.
            ++volume;
            if (onNeedDisk)
                onNeedDisk(volume);
            const QFileInfo fi(archivePath);
            const QString next = fi.dir().filePath(fi.completeBaseName() + QLatin1Char('.') + QString::number(volume));
            consumedBefore += in->pos();
            in = std::make_unique<QFile>(next);
            if (!in->open(QIODevice::ReadOnly))
                throw ArchiveReadError(QStringLiteral("Cannot read archive"));
            archiveSize = consumedBefore + in->size();
            continue;
        }

        qint32 date = 0;
        if (!readInt(*in, date))
            throw ArchiveReadError(streamError);

        const bool skip = stored == kFileList;
        QString name;
        std::unique_ptr<QFile> out;
        if (!skip) {
            name = storedFileName(stored);
            if (name.isEmpty()) {
                // A name that would leave the target folder, or none at all.
                finish(bfeCannotReadFile);
                return false;
            }
            out = std::make_unique<QFile>(resolveTarget(targetFolder, name));
            // Unbuffered, so that a write the disk refuses fails at once with
            // the system's own reason; a new file is its owner's from the start.
            errno = 0;
            if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                m_writeErrno = errno;
                m_writeError = out->errorString();
                finish(bfeCannotReadFile);
                return false;
            }
        }

        char marker[4];
        if (!readExact(*in, marker, 4) || std::strncmp(marker, "EC2", 4) != 0) {
            finish(bfeCannotReadFile);
            return false;
        }

        QByteArray block;
        QByteArray plain;
        for (;;) {
            qint32 b = 0;
            if (!readInt(*in, b) || b < -BlockSize || b > BlockSize) {
                finish(bfeCannotReadFile);
                return false;
            }
            if (b == 0)
                break;
            const qint32 len = b > 0 ? b : -b;
            block.resize(len);
            if (!readExact(*in, block.data(), len)) {
                finish(bfeCannotReadFile);
                return false;
            }
            const QByteArray *data = &block;
            if (b > 0) {
                if (!inflateBlock(block, plain)) {
                    finish(bfeCompressionError);
                    return false;
                }
                data = &plain;
            }
            if (out && !writeTarget(out->handle(), *data)) {
                finish(bfeCannotReadFile);
                return false;
            }
            afterBlock(name, consumedBefore + in->pos(), archiveSize);
            if (m_stopRequested) {
                m_stopped = true;
                return false;
            }
        }
        if (out) {
            // On disk before anything relies on it: a restore deletes the
            // store's own files once the restored ones are in place.
            if (syncFiles && ::fsync(out->handle()) != 0) {
                targetFailed(errno);
                finish(bfeCannotReadFile);
                return false;
            }
            if (syncFiles && onSync)
                onSync(out->fileName());
            const QDateTime when = fromDosDateTime(quint32(date));
            if (when.isValid())
                out->setFileTime(when, QFileDevice::FileModificationTime);
            out->close();
            m_restored.append(out->fileName());
            if (onFileRestored)
                onFileRestored(out->fileName());
        }
    }
    finish(bfeNone);
    return true;
}

} // namespace shell
