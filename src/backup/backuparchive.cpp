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
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <zlib.h>

#include "backup/blockcodec.h"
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
// A file that must reach the disk is handed to the disk's writer every
// this many bytes while it is written.
constexpr qint64 kWriteBehind = qint64(8) << 20;
// Restored files flushed at once, and files waiting for their flush.
constexpr int kSyncThreads = 16;
constexpr size_t kSyncsInFlight = 256;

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

// Reads an archive through a buffer of its own, so that the many small
// reads of its frames cost no call to the device each, and counts the
// bytes taken.
class ArchiveReader {
public:
    explicit ArchiveReader(QIODevice *device) { setDevice(device); }

    // Reading goes on from the device's current position (a later volume).
    void setDevice(QIODevice *device)
    {
        m_device = device;
        m_next = m_end = 0;
        m_taken = 0;
    }

    bool read(char *data, qint64 size)
    {
        while (size > 0) {
            if (m_next == m_end) {
                // Large reads go to the device directly.
                if (size >= kBufferSize) {
                    const qint64 n = m_device->read(data, size);
                    if (n <= 0)
                        return false;
                    data += n;
                    size -= n;
                    m_taken += n;
                    continue;
                }
                if (!fill())
                    return false;
            }
            const qint64 n = std::min(size, m_end - m_next);
            std::memcpy(data, m_buffer.constData() + m_next, size_t(n));
            m_next += n;
            m_taken += n;
            data += n;
            size -= n;
        }
        return true;
    }

    bool readInt(qint32 &value)
    {
        unsigned char b[4];
        if (!read(reinterpret_cast<char *>(b), 4))
            return false;
        value = qint32(quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24));
        return true;
    }

    // Passes over bytes of a file without reading them.
    bool skip(qint64 size)
    {
        const qint64 buffered = std::min(size, m_end - m_next);
        m_next += buffered;
        m_taken += buffered;
        size -= buffered;
        if (size == 0)
            return true;
        const qint64 to = m_device->pos() + size;
        if (m_device->isSequential() || to > m_device->size() || !m_device->seek(to))
            return false;
        m_taken += size;
        return true;
    }

    // Bytes read from the current device so far.
    qint64 taken() const { return m_taken; }

private:
    static constexpr qint64 kBufferSize = qint64(256) << 10;

    bool fill()
    {
        if (m_buffer.size() < kBufferSize)
            m_buffer.resize(kBufferSize);
        const qint64 n = m_device->read(m_buffer.data(), kBufferSize);
        if (n <= 0)
            return false;
        m_next = 0;
        m_end = n;
        return true;
    }

    QIODevice *m_device = nullptr;
    QByteArray m_buffer;
    qint64 m_next = 0, m_end = 0;
    qint64 m_taken = 0;
};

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

void BackupFile::finish(int error)
{
    m_error = error;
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

// Consecutive blocks of one record on their way to the file: read
// together, inflated by one job and written in one go, which keeps the cost
// of handing work between threads and of calls to the system per block low.
struct RestoreBatch {
    struct Piece {
        qint64 offset = 0; // in input, or in the archive file
        qint32 size = 0;
        bool packed = false;
        qint64 position = 0; // of the block's end in the archive, for progress
    };
    QByteArray input; // the blocks as stored, back to back
    // When set, the blocks are handed on as places in this file instead.
    std::shared_ptr<ArchiveFile> file;
    std::vector<Piece> pieces;
    bool packed = false; // some block needs inflating
    // The plain bytes of the first `good` blocks, back to back; the blocks
    // stored unchanged are already their plain bytes in input.
    QByteArray output;
    int good = 0;
    std::future<void> done;

    const QByteArray &bytes() const { return packed ? output : input; }

    void inflateAll()
    {
        output.resize(qsizetype(pieces.size()) * BackupFile::BlockSize);
        qint32 at = 0;
        for (const Piece &p : pieces) {
            if (p.packed) {
                const qint32 n = inflateBlock(input.constData() + p.offset, p.size, output.data() + at);
                if (n < 0)
                    break;
                at += n;
            } else {
                std::memcpy(output.data() + at, input.constData() + p.offset, size_t(p.size));
                at += p.size;
            }
            ++good;
        }
        output.resize(at);
    }
};
// Blocks read into one batch at most.
constexpr int kBatchBlocks = 16;

// Waits for the jobs still queued when an operation ends early: they must
// not outlive the buffers of the run that gave them.
template <class Queue>
void waitForQueued(Queue &queue)
{
    for (auto &step : queue)
        if (step.block && step.block->done.valid())
            step.block->done.wait();
}

} // namespace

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

    // The files are read here, their pieces packed on the worker threads and
    // the blocks written here in file order, with a bounded number of blocks
    // in between.
    std::deque<BackupStep> queue;
    int blocksQueued = 0;
    bool running = true;
    auto writeNext = [&]() -> bool {
        BackupStep step = std::move(queue.front());
        queue.pop_front();
        if (step.error != bfeNone) {
            m_error = step.error;
            return false;
        }
        if (!step.block) {
            if (out.write(step.bytes) != step.bytes.size()) {
                m_error = bfeCannotWriteArchive;
                return false;
            }
            return true;
        }
        --blocksQueued;
        BlockJob &job = *step.block;
        job.done.wait();
        bool ok;
        if (job.result > 0) {
            ok = writeInt(out, qint32(job.output.size())) && out.write(job.output) == job.output.size();
        } else if (job.result == 0) {
            // Did not shrink enough to fit one block: stored unchanged.
            ok = writeInt(out, qint32(-job.input.size())) && out.write(job.input) == job.input.size();
        } else {
            m_error = bfeCompressionError;
            return false;
        }
        if (!ok) {
            m_error = bfeCannotWriteArchive;
            return false;
        }
        afterBlock(step.name, step.doneAfter, m_total);
        if (m_stopRequested) {
            m_stopped = true;
            return false;
        }
        return true;
    };
    auto queueStep = [&](BackupStep step) {
        if (step.block)
            ++blocksQueued;
        queue.push_back(std::move(step));
        while (running && !queue.empty() && (blocksQueued >= blocksInFlight() || int(queue.size()) >= 2 * blocksInFlight()))
            running = writeNext();
    };

    qint64 read = 0;
    bool readFailed = false;
    for (const QString &path : files) {
        if (!running || readFailed)
            break;
        const QFileInfo fi(path);
        if (!fi.isFile())
            continue; // gone since the list was made
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            queueStep(BackupStep{{}, {}, {}, 0, bfeCannotReadFile});
            readFailed = true;
            break;
        }
        const QByteArray stored = toWin1252(fi.absoluteFilePath().toLower());
        const QString name = QString::fromLatin1(stored);
        queueStep(BackupStep{intBytes(qint32(stored.size())) + stored + intBytes(qint32(toDosDateTime(fi.lastModified())))
                                 + QByteArray(kMarker, 4),
                             {}, {}, 0, bfeNone});
        while (running) {
            auto job = std::make_shared<BlockJob>();
            job->input.resize(BlockSize);
            const qint64 n = in.read(job->input.data(), BlockSize);
            if (n < 0) {
                queueStep(BackupStep{{}, {}, {}, 0, bfeCannotReadFile});
                readFailed = true;
                break;
            }
            if (n == 0)
                break;
            job->input.resize(n);
            read += n;
            BlockJob *raw = job.get();
            job->done = runBlockJob([raw] { raw->result = packBlock(raw->input, raw->output); });
            queueStep(BackupStep{{}, std::move(job), name, read, bfeNone});
        }
        if (!readFailed)
            queueStep(BackupStep{intBytes(0), {}, {}, 0, bfeNone}); // end of the file's blocks
    }
    while (running && !queue.empty())
        running = writeNext();
    waitForQueued(queue);
    if (!running) {
        out.cancelWriting();
        if (m_stopped && m_error == bfeNone)
            return false;
        finish(m_error);
        return false;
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

// ---------------------------------------------------------------- restore

void BackupFile::startRestore()
{
    m_stopRequested = false;
    m_stopped = false;
    m_error = bfeNone;
    m_restored.clear();
    m_existing.clear();
    m_writeError.clear();
    m_writeErrno = 0;
}

bool BackupFile::restore(const QString &archivePath, const QString &targetFolder)
{
    startRestore();
    QFile in(archivePath);
    if (!QFileInfo(archivePath).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    return restoreFrom(&in, archivePath, targetFolder);
}

bool BackupFile::restore(QIODevice &archive, const QString &targetFolder)
{
    startRestore();
    return restoreFrom(&archive, QString(), targetFolder);
}

bool BackupFile::restoreFrom(QIODevice *archive, const QString &archivePath, const QString &targetFolder)
{
    // The volume being read: the first as given, later ones opened here.
    QIODevice *in = archive;
    std::unique_ptr<QFile> laterVolume;
    ArchiveReader reader(in);

    qint32 titleLen = 0, total32 = 0, count = 0;
    if (!reader.readInt(titleLen) || titleLen < 0 || titleLen > kMaxTitleLength)
        throw ArchiveReadError(QStringLiteral("Cannot read archive"));
    QByteArray title(titleLen, Qt::Uninitialized);
    if (!reader.read(title.data(), titleLen) || !reader.readInt(total32) || !reader.readInt(count))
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

    // The archive is read here, its packed blocks inflated on the worker
    // threads and the files written here in archive order, with a bounded
    // number of batches of blocks in between. What the reading finds wrong
    // takes its turn after everything read before it.
    struct RestoreStep {
        enum Kind { Open, Block, Close, Fail, Raise } kind;
        QString target; // Open: the file to write, empty to read past it
        std::shared_ptr<RestoreBatch> block;
        qint64 size = 0;     // Block: of the archive up to then, for progress
        qint32 date = 0;     // Close
        int error = bfeNone; // Fail
        QString text;        // Raise
        std::shared_ptr<RecordSink> sink; // Open: where the record goes instead of a file
    };
    std::deque<RestoreStep> queue;
    struct Waiter {
        std::deque<RestoreStep> &queue;
        ~Waiter() { waitForQueued(queue); }
    } waiter{queue};
    // Flushes of restored files still running when the restore ends, for
    // any reason, are waited for.
    struct PendingSync {
        QString path;
        std::future<int> result;
    };
    std::vector<PendingSync> syncs;
    size_t syncsWaited = 0;
    struct SyncWaiter {
        std::vector<PendingSync> &syncs;
        ~SyncWaiter()
        {
            for (PendingSync &s : syncs)
                if (s.result.valid())
                    s.result.wait();
        }
    } syncWaiter{syncs};
    // A record handed to a sink and not finished when the restore ends
    // leaves its reader a cut stream rather than one that never ends.
    std::shared_ptr<RecordSink> sink;
    struct SinkCutter {
        std::deque<RestoreStep> &queue;
        std::shared_ptr<RecordSink> &current;
        ~SinkCutter()
        {
            if (current)
                current->abort();
            for (auto &step : queue)
                if (step.sink)
                    step.sink->abort();
        }
    } cutter{queue, sink};
    int blocksQueued = 0;
    std::unique_ptr<QFile> out;
    qint64 written = 0, flushedTo = 0; // of the file being written
    QString name;

    auto doNext = [&]() -> bool {
        RestoreStep step = std::move(queue.front());
        queue.pop_front();
        switch (step.kind) {
        case RestoreStep::Open:
            out.reset();
            sink = std::move(step.sink);
            written = flushedTo = 0;
            name = QFileInfo(step.target).fileName();
            if (!sink && !step.target.isEmpty()) {
                out = std::make_unique<QFile>(step.target);
                // Unbuffered, so that a write the disk refuses fails at once
                // with the system's own reason; a new file is its owner's
                // from the start.
                errno = 0;
                if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                    m_writeErrno = errno;
                    m_writeError = out->errorString();
                    finish(bfeCannotReadFile);
                    return false;
                }
            }
            return true;
        case RestoreStep::Block: {
            --blocksQueued;
            RestoreBatch &job = *step.block;
            if (job.file) {
                std::vector<StoredBlock> blocks;
                blocks.reserve(job.pieces.size());
                for (const RestoreBatch::Piece &piece : job.pieces)
                    blocks.push_back({piece.offset, piece.size, piece.packed});
                if (sink && !sink->putBlocks(job.file, blocks)) {
                    targetFailed(EPIPE);
                    finish(bfeCannotReadFile);
                    return false;
                }
                for (const RestoreBatch::Piece &piece : job.pieces) {
                    afterBlock(name, piece.position, step.size);
                    if (m_stopRequested) {
                        m_stopped = true;
                        return false;
                    }
                }
                return true;
            }
            if (job.packed)
                job.done.wait();
            else
                job.good = int(job.pieces.size());
            // The blocks before a damaged one are written, as they would
            // have been one by one.
            const QByteArray &bytes = job.bytes();
            if (!bytes.isEmpty()) {
                if (sink && !sink->put(bytes)) {
                    // Its reader gave up and says why; this is no fault of
                    // the archive's.
                    targetFailed(EPIPE);
                    finish(bfeCannotReadFile);
                    return false;
                }
                if (out && !writeTarget(out->handle(), bytes)) {
                    finish(bfeCannotReadFile);
                    return false;
                }
            }
            written += bytes.size();
            // A file that must reach the disk starts on its way there as it
            // is written, so that the flush at its end has little left.
            if (out && syncFiles && written - flushedTo >= kWriteBehind) {
                ::sync_file_range(out->handle(), flushedTo, written - flushedTo, SYNC_FILE_RANGE_WRITE);
                flushedTo = written;
            }
            for (int i = 0; i < job.good; ++i) {
                afterBlock(name, job.pieces[size_t(i)].position, step.size);
                if (m_stopRequested) {
                    m_stopped = true;
                    return false;
                }
            }
            if (job.good < int(job.pieces.size())) {
                finish(bfeCompressionError);
                return false;
            }
            return true;
        }
        case RestoreStep::Close:
            if (sink) {
                sink->end();
                sink.reset();
            }
            if (out) {
                const QDateTime when = fromDosDateTime(quint32(step.date));
                if (when.isValid())
                    out->setFileTime(when, QFileDevice::FileModificationTime);
                // On disk before anything relies on it: a restore deletes the
                // store's own files once the restored ones are in place. The
                // flushes run side by side on threads of their own (the disk
                // takes many at once far faster than one after another); the
                // restore counts as done only once every one has succeeded.
                if (syncFiles) {
                    // What is not yet on its way to the disk starts now: the
                    // flush then mostly waits for writes already running,
                    // and the writes of many small files go out together
                    // instead of one flush after another.
                    if (written > flushedTo)
                        ::sync_file_range(out->handle(), flushedTo, 0, SYNC_FILE_RANGE_WRITE);
                    const int fd = ::dup(out->handle());
                    if (fd < 0) {
                        targetFailed(errno);
                        finish(bfeCannotReadFile);
                        return false;
                    }
                    auto task = std::make_shared<std::packaged_task<int()>>([fd] {
                        const int error = ::fsync(fd) == 0 ? 0 : errno;
                        ::close(fd);
                        return error;
                    });
                    syncs.push_back({out->fileName(), task->get_future()});
                    syncPool().start([task] { (*task)(); });
                    // A bounded number of files held open for their flush.
                    while (syncs.size() - syncsWaited > kSyncsInFlight)
                        syncs[syncsWaited++].result.wait();
                }
                out->close();
                m_restored.append(out->fileName());
                if (onFileRestored)
                    onFileRestored(out->fileName());
                out.reset();
            }
            return true;
        case RestoreStep::Fail:
            finish(step.error);
            return false;
        case RestoreStep::Raise:
            throw ArchiveReadError(step.text);
        }
        return false;
    };
    bool running = true;
    auto queueStep = [&](RestoreStep step) {
        if (step.kind == RestoreStep::Block)
            ++blocksQueued;
        queue.push_back(std::move(step));
        while (running && !queue.empty() && (blocksQueued >= batchesInFlight() || int(queue.size()) >= 2 * blocksInFlight()))
            running = doNext();
    };
    auto fail = [&](int error) { queueStep(RestoreStep{RestoreStep::Fail, {}, {}, 0, 0, error, {}, {}}); };
    auto raise = [&](const QString &text) { queueStep(RestoreStep{RestoreStep::Raise, {}, {}, 0, 0, bfeNone, text, {}}); };
    // Blocks read and not yet queued, handed on when full, at the record's
    // end and before anything found wrong is told.
    std::shared_ptr<RestoreBatch> batch;
    auto queueBatch = [&] {
        if (!batch)
            return;
        if (batch->packed) {
            RestoreBatch *raw = batch.get();
            batch->done = runBlockJob([raw] { raw->inflateAll(); });
        }
        queueStep(RestoreStep{RestoreStep::Block, {}, std::move(batch), archiveSize, 0, bfeNone, {}, {}});
        batch.reset();
    };

    // A record handed to a sink from an archive file: its blocks are handed
    // on as places in the file, which the sink's reader reads and inflates
    // itself as it needs them; the reading here runs on to the next record
    // at once, so that the records' readers all work side by side.
    std::shared_ptr<ArchiveFile> volumeFile;
    auto openVolumeFile = [&] {
        if (volumeFile || archivePath.isEmpty())
            return;
        if (auto *file = qobject_cast<QFile *>(in); file && file->handle() >= 0)
            if (const int fd = ::dup(file->handle()); fd >= 0)
                volumeFile = std::make_shared<ArchiveFile>(fd);
    };
    bool byPlace = false; // the record being read is handed on so

    bool reading = true;
    while (running && reading) {
        qint32 nameLen = 0;
        if (!reader.readInt(nameLen)) {
            raise(streamError);
            break;
        }
        if (nameLen == 0)
            break;
        if (nameLen < 0 || nameLen > kMaxNameLength) {
            fail(bfeCannotReadFile);
            break;
        }
        QByteArray stored(nameLen, Qt::Uninitialized);
        if (!reader.read(stored.data(), nameLen)) {
            raise(streamError);
            break;
        }

        if (stored.startsWith(kNextDisk)) {
            // The rest follows in the next volume: same name, the volume
            // number as extension.
            ++volume;
            if (onNeedDisk)
                onNeedDisk(volume);
            if (archivePath.isEmpty()) {
                raise(QStringLiteral("Cannot read archive")); // a stream has no next volume
                break;
            }
            const QFileInfo fi(archivePath);
            const QString next = fi.dir().filePath(fi.completeBaseName() + QLatin1Char('.') + QString::number(volume));
            consumedBefore += reader.taken();
            laterVolume = std::make_unique<QFile>(next);
            in = laterVolume.get();
            if (!in->open(QIODevice::ReadOnly)) {
                raise(QStringLiteral("Cannot read archive"));
                break;
            }
            reader.setDevice(in);
            volumeFile.reset();
            archiveSize = consumedBefore + in->size();
            continue;
        }

        qint32 date = 0;
        if (!reader.readInt(date)) {
            raise(streamError);
            break;
        }

        QString target;
        if (stored != kFileList) {
            const QString fileName = storedFileName(stored);
            if (fileName.isEmpty()) {
                // A name that would leave the target folder, or none at all.
                fail(bfeCannotReadFile);
                break;
            }
            target = resolveTarget(targetFolder, fileName);
        }
        RestoreStep open{RestoreStep::Open, target, {}, 0, 0, bfeNone, {}, {}};
        if (!target.isEmpty() && streamRecord)
            open.sink = streamRecord(QFileInfo(target).fileName());
        byPlace = false;
        if (open.sink) {
            openVolumeFile();
            byPlace = volumeFile != nullptr;
        }
        queueStep(std::move(open));

        char marker[4];
        if (!reader.read(marker, 4) || std::strncmp(marker, "EC2", 4) != 0) {
            fail(bfeCannotReadFile);
            break;
        }

        while (running) {
            qint32 b = 0;
            if (!reader.readInt(b) || b < -BlockSize || b > BlockSize) {
                queueBatch();
                fail(bfeCannotReadFile);
                reading = false;
                break;
            }
            if (b == 0)
                break;
            const qint32 len = b > 0 ? b : -b;
            if (byPlace) {
                if (batch && !batch->file)
                    queueBatch();
                if (!batch) {
                    batch = std::make_shared<RestoreBatch>();
                    batch->file = volumeFile;
                    batch->pieces.reserve(kBatchBlocks);
                }
                const qint64 at = reader.taken();
                if (!reader.skip(len)) {
                    queueBatch();
                    fail(bfeCannotReadFile);
                    reading = false;
                    break;
                }
                batch->pieces.push_back({at, len, b > 0, consumedBefore + reader.taken()});
                if (int(batch->pieces.size()) == kBatchBlocks)
                    queueBatch();
                continue;
            }
            if (batch && batch->file)
                queueBatch();
            if (!batch) {
                batch = std::make_shared<RestoreBatch>();
                batch->input.reserve(qsizetype(kBatchBlocks) * BlockSize);
                batch->pieces.reserve(kBatchBlocks);
            }
            const qint32 at = qint32(batch->input.size());
            batch->input.resize(at + len);
            if (!reader.read(batch->input.data() + at, len)) {
                batch->input.resize(at);
                queueBatch();
                fail(bfeCannotReadFile);
                reading = false;
                break;
            }
            batch->pieces.push_back({at, len, b > 0, consumedBefore + reader.taken()});
            batch->packed = batch->packed || b > 0;
            if (int(batch->pieces.size()) == kBatchBlocks)
                queueBatch();
        }
        queueBatch();
        if (reading)
            queueStep(RestoreStep{RestoreStep::Close, {}, {}, 0, date, bfeNone, {}, {}});
    }
    while (running && !queue.empty())
        running = doNext();
    if (!running)
        return false;
    for (PendingSync &sync : syncs) {
        const int error = sync.result.get();
        if (error != 0) {
            targetFailed(error);
            finish(bfeCannotReadFile);
            return false;
        }
        if (onSync)
            onSync(sync.path);
    }
    finish(bfeNone);
    return true;
}

QThreadPool &BackupFile::syncPool()
{
    if (!m_syncPool) {
        m_syncPool = std::make_unique<QThreadPool>();
        m_syncPool->setMaxThreadCount(kSyncThreads);
    }
    return *m_syncPool;
}

} // namespace shell
