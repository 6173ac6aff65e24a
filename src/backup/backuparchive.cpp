#include "backup/backuparchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <zlib.h>

#include "backup/archivequeue.h"
#include "backup/blockcodec.h"
#include "core/textformat.h"
#include "core/workingfile.h"

namespace backup {

namespace {

const char kMarker[4] = {'E', 'C', '2', '\0'};

QByteArray intBytes(qint32 value)
{
    QByteArray b(4, Qt::Uninitialized);
    const quint32 v = quint32(value);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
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

QString archiveDamageText(ArchiveDamage damage)
{
    switch (damage) {
    case ArchiveDamage::None: break;
    case ArchiveDamage::NoHeader: return QStringLiteral("its first bytes are not those of a backup file");
    case ArchiveDamage::CutShort: return QStringLiteral("it ends in the middle of a stored file, as a file cut short does");
    case ArchiveDamage::BadRecord: return QStringLiteral("the description of a stored file in it is garbled");
    case ArchiveDamage::BadBlock: return QStringLiteral("a block of a stored file in it cannot be unpacked");
    case ArchiveDamage::Unreadable: return QStringLiteral("its bytes cannot be read from the disk");
    case ArchiveDamage::NoNextVolume: return QStringLiteral("it goes on in a further file, which cannot be opened");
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
    setThreads(QThread::idealThreadCount());
    // A block takes microseconds: the window is kept live without asking
    // the system for its events after every one.
    onBlock = [sinceEvents = QElapsedTimer()]() mutable {
        if (!QCoreApplication::instance() || (sinceEvents.isValid() && sinceEvents.elapsed() < 10))
            return;
        QCoreApplication::processEvents();
        sinceEvents.start();
    };
}

void BackupFile::afterBlock(const QString &name, qint64 done, qint64 total)
{
    if (onBlock)
        onBlock();
    if (onProgress)
        onProgress(name, percentOf(done, total));
}

void BackupFile::finish(int error, ArchiveDamage damage)
{
    m_error = error;
    m_damage = damage;
    if (error != bfeNone && onError)
        onError(error, backupFileErrorText(error));
}

BackupFile::~BackupFile() = default; // the pool waits for its last jobs

void BackupFile::setThreads(int count)
{
    m_threads = std::max(1, count);
    m_pool.reset();
    if (m_threads > 1) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(m_threads);
    }
}

std::future<void> BackupFile::runBlockJob(std::function<void()> job)
{
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(job));
    std::future<void> done = task->get_future();
    if (m_pool)
        m_pool->start([task] { (*task)(); });
    else
        (*task)();
    return done;
}

namespace {

// A piece of a file on its way through the worker threads: the plain bytes
// in, the block's bytes out.
struct BlockJob {
    QByteArray input;
    QByteArray output;
    int result = 0;
    std::future<void> done;
};

// What the archive writes or does next, in archive order: the frame bytes
// of a record, one block, or the error that ends the operation there.
struct BackupStep {
    QByteArray bytes;
    std::shared_ptr<BlockJob> block;
    QString name;       // of the file the block belongs to
    qint64 doneAfter = 0; // bytes of the files read up to this block's end
    int error = bfeNone;
};

} // namespace

// How much of the archive is gathered before one write.
constexpr qsizetype kGathered = qsizetype(1) << 20;

// One backup: the files are read here, their blocks packed on the worker
// threads and written here in file order, with a bounded number of blocks
// in between.
class BackupFile::BackupRun {
public:
    BackupRun(BackupFile &owner, const QStringList &files, const QString &archivePath)
        : m_owner(owner), m_files(files), m_out(archivePath)
    {
        m_gathered.reserve(kGathered + 2 * BlockSize); // and the piece that passes it
    }
    BackupRun(const BackupRun &) = delete;
    BackupRun &operator=(const BackupRun &) = delete;

    bool run();

private:
    bool writeHeader();
    // Queues the frame, the blocks and the end of one file; false when the
    // file could not be read (its error is queued).
    bool queueFile(const QString &path);
    void queueStep(BackupStep step);
    // Writes the first queued step; false when the run ends there.
    bool writeNext();
    bool writeBlock(const BlockJob &job);
    // The archive's bytes are gathered and written a megabyte at a time,
    // each write checked; false once one failed.
    bool put(const QByteArray &bytes);
    bool writeGathered();
    // Ends a run that wrote nothing of the archive worth keeping.
    bool fail(int error);

    BackupFile &m_owner;
    const QStringList &m_files;
    core::WorkingFile m_out;
    QByteArray m_gathered;
    std::deque<BackupStep> m_queue;
    int m_blocksQueued = 0;
    bool m_running = true;
    qint64 m_read = 0; // bytes of the files read so far
};

bool BackupFile::backup(const QStringList &files, const QString &archivePath)
{
    m_stopRequested = false;
    m_stopped = false;
    m_error = bfeNone;
    m_restored.clear();
    m_total = 0;
    m_archiveSize = 0;
    m_writeError.clear();
    m_writeErrno = 0;
    for (const QString &f : files) {
        const QFileInfo fi(f);
        if (fi.isFile())
            m_total += fi.size();
    }
    BackupRun run(*this, files, archivePath);
    return run.run();
}

bool BackupFile::BackupRun::run()
{
    // An archive holds the whole store: for its owner's eyes only.
    if (!m_out.open(true))
        return fail(bfeCannotWriteArchive);
    if (!writeHeader())
        return fail(bfeCannotWriteArchive);

    for (const QString &path : m_files)
        if (!m_running || !queueFile(path))
            break;
    while (m_running && !m_queue.empty())
        m_running = writeNext();
    waitForQueued(m_queue);
    if (!m_running) {
        if (m_out.failure() != 0)
            m_owner.targetFailed(m_out.failure());
        m_out.cancel();
        if (m_owner.m_stopped && m_owner.m_error == bfeNone)
            return false;
        m_owner.finish(m_owner.m_error);
        return false;
    }

    const bool ended = put(intBytes(0)) && writeGathered();
    m_owner.m_archiveSize = m_out.pos();
    if (!ended || !m_out.commit())
        return fail(bfeCannotWriteArchive);
    m_owner.finish(bfeNone);
    return true;
}

bool BackupFile::BackupRun::writeHeader()
{
    // The header's size field is 32 bits wide: it holds the total modulo 2^32.
    return put(intBytes(0)) && put(intBytes(qint32(quint32(quint64(m_owner.m_total)))))
        && put(intBytes(qint32(m_files.size())));
}

bool BackupFile::BackupRun::queueFile(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return true; // gone since the list was made
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        queueStep(BackupStep{{}, {}, {}, 0, bfeCannotReadFile});
        return false;
    }
    const QByteArray stored = toWin1252(fi.absoluteFilePath().toLower());
    const QString name = QString::fromLatin1(stored);
    queueStep(BackupStep{intBytes(qint32(stored.size())) + stored + intBytes(qint32(toDosDateTime(fi.lastModified())))
                             + QByteArray(kMarker, 4),
                         {}, {}, 0, bfeNone});
    while (m_running) {
        auto job = std::make_shared<BlockJob>();
        job->input.resize(BlockSize);
        const qint64 n = in.read(job->input.data(), BlockSize);
        if (n < 0) {
            queueStep(BackupStep{{}, {}, {}, 0, bfeCannotReadFile});
            return false;
        }
        if (n == 0)
            break;
        job->input.resize(n);
        m_read += n;
        BlockJob *raw = job.get();
        job->done = m_owner.runBlockJob([raw] { raw->result = packBlock(raw->input, raw->output); });
        queueStep(BackupStep{{}, std::move(job), name, m_read, bfeNone});
    }
    queueStep(BackupStep{intBytes(0), {}, {}, 0, bfeNone}); // end of the file's blocks
    return true;
}

void BackupFile::BackupRun::queueStep(BackupStep step)
{
    if (step.block)
        ++m_blocksQueued;
    m_queue.push_back(std::move(step));
    const int inFlight = m_owner.blocksInFlight();
    while (m_running && !m_queue.empty() && (m_blocksQueued >= inFlight || int(m_queue.size()) >= 2 * inFlight))
        m_running = writeNext();
}

bool BackupFile::BackupRun::writeNext()
{
    BackupStep step = std::move(m_queue.front());
    m_queue.pop_front();
    if (step.error != bfeNone) {
        m_owner.m_error = step.error;
        return false;
    }
    if (!step.block) {
        if (!put(step.bytes)) {
            m_owner.m_error = bfeCannotWriteArchive;
            return false;
        }
        return true;
    }
    --m_blocksQueued;
    step.block->done.wait();
    if (!writeBlock(*step.block))
        return false;
    m_owner.afterBlock(step.name, step.doneAfter, m_owner.m_total);
    if (m_owner.m_stopRequested) {
        m_owner.m_stopped = true;
        return false;
    }
    return true;
}

bool BackupFile::BackupRun::writeBlock(const BlockJob &job)
{
    bool ok;
    if (job.result > 0) {
        ok = put(intBytes(qint32(job.output.size()))) && put(job.output);
    } else if (job.result == 0) {
        // Did not shrink enough to fit one block: stored unchanged.
        ok = put(intBytes(qint32(-job.input.size()))) && put(job.input);
    } else {
        m_owner.m_error = bfeCompressionError;
        return false;
    }
    if (!ok)
        m_owner.m_error = bfeCannotWriteArchive;
    return ok;
}

bool BackupFile::BackupRun::put(const QByteArray &bytes)
{
    m_gathered.append(bytes);
    return m_gathered.size() < kGathered || writeGathered();
}

bool BackupFile::BackupRun::writeGathered()
{
    const bool ok = m_out.write(m_gathered) == m_gathered.size();
    // Emptied, not released: the buffer serves the whole backup.
    m_gathered.resize(0);
    return ok;
}

bool BackupFile::BackupRun::fail(int error)
{
    // Every write and the flush are checked: the failed one says why.
    if (m_out.failure() != 0)
        m_owner.targetFailed(m_out.failure());
    m_out.cancel();
    m_owner.finish(error);
    return false;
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

} // namespace backup
