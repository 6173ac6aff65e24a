// Restoring a backup archive: the header read, the entries walked, the
// blocks inflated on the worker threads and the files written in archive
// order.
#include "backup/backuparchive.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include "backup/archivequeue.h"
#include "backup/blockcodec.h"
#include "core/textformat.h"

namespace backup {

namespace {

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
                    m_failed = m_failed || n < 0;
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
        if (m_device->isSequential() || to > m_device->size())
            return false;
        if (!m_device->seek(to)) {
            m_failed = true;
            return false;
        }
        m_taken += size;
        return true;
    }

    // Bytes read from the current device so far.
    qint64 taken() const { return m_taken; }
    // True once the device failed a read, as against having no more bytes.
    bool failed() const { return m_failed; }

private:
    static constexpr qint64 kBufferSize = qint64(256) << 10;

    bool fill()
    {
        if (m_buffer.size() < kBufferSize)
            m_buffer.resize(kBufferSize);
        const qint64 n = m_device->read(m_buffer.data(), kBufferSize);
        m_failed = m_failed || n < 0;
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
    bool m_failed = false;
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

} // namespace

// ---------------------------------------------------------------- restore

void BackupFile::startRestore()
{
    m_stopRequested = false;
    m_stopped = false;
    m_error = bfeNone;
    m_damage = ArchiveDamage::None;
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

// One restore, step by step: the header is read, the entries are walked
// (each record's frame read and its blocks gathered into batches, the packed
// ones inflated on the worker threads), the files are written here in
// archive order from a bounded queue of what the walk found, and the
// progress is told after every block. What the walk finds wrong takes its
// turn in the queue after everything read before it.
class BackupFile::RestoreRun {
public:
    RestoreRun(BackupFile &owner, QIODevice *archive, const QString &archivePath, const QString &targetFolder)
        : m_owner(owner), m_in(archive), m_archivePath(archivePath), m_targetFolder(targetFolder), m_reader(archive)
    {
    }
    ~RestoreRun();
    RestoreRun(const RestoreRun &) = delete;
    RestoreRun &operator=(const RestoreRun &) = delete;

    bool run();

private:
    // What the walk hands to the writing.
    struct Step {
        enum Kind { Open, Block, Close, Fail, Raise } kind;
        QString target; // Open: the file to write, empty to read past it
        std::shared_ptr<RestoreBatch> block;
        qint64 size = 0;     // Block: of the archive up to then, for progress
        qint32 date = 0;     // Close
        int error = bfeNone; // Fail
        QString text;        // Raise
        std::shared_ptr<RecordSink> sink; // Open: where the record goes instead of a file
        ArchiveDamage damage = ArchiveDamage::None; // Fail, Raise
    };
    // The flush of a restored file, running on a thread of its own.
    struct PendingSync {
        QString path;
        std::future<int> result;
    };

    // The header.
    void readHeader();
    bool prepareTarget();
    // The walk through the entries.
    bool readEntry();
    bool openNextVolume();
    bool readBlocks();
    bool readBlockByPlace(qint32 len, bool packed);
    bool readBlockBytes(qint32 len, bool packed);
    void openVolumeFile();
    void queueBatch();
    void enqueue(Step step);
    void fail(int error, ArchiveDamage damage);
    void raise(const QString &text, ArchiveDamage damage);
    // Why a read of the archive came back short: the device failed, or the
    // archive ended where it gives `ended` (inside a record by default).
    ArchiveDamage shortRead(ArchiveDamage ended = ArchiveDamage::CutShort) const;
    // Writing the files.
    bool writeNext();
    bool openTarget(Step &step);
    bool writeBlocks(RestoreBatch &batch, qint64 size);
    bool handOnPlaces(RestoreBatch &batch, qint64 size);
    bool closeTarget(qint32 date);
    bool startSync();
    bool awaitSyncs();
    // The progress.
    bool reportBlocks(const RestoreBatch &batch, int count, qint64 size);

    BackupFile &m_owner;
    // The volume being read: the first as given, later ones opened here.
    QIODevice *m_in;
    std::unique_ptr<QFile> m_laterVolume;
    const QString m_archivePath;
    const QString m_targetFolder;
    ArchiveReader m_reader;
    // Progress runs over the archive's own bytes, which are counted in 64
    // bits and never zero while a record is being read.
    qint64 m_archiveSize = 0;
    qint64 m_consumedBefore = 0; // bytes of earlier volumes
    int m_volume = 1;

    // Blocks read and not yet queued, handed on when full, at the record's
    // end and before anything found wrong is told.
    std::shared_ptr<RestoreBatch> m_batch;
    // A record handed to a sink from an archive file: its blocks are handed
    // on as places in the file, which the sink's reader reads and inflates
    // itself as it needs them; the walk runs on to the next record at once,
    // so that the records' readers all work side by side.
    std::shared_ptr<ArchiveFile> m_volumeFile;
    bool m_byPlace = false; // the record being read is handed on so

    // Between the walk and the writing: a bounded number of batches.
    std::deque<Step> m_queue;
    int m_blocksQueued = 0;
    bool m_running = true; // false once the writing has ended the restore

    // The record being written.
    std::shared_ptr<RecordSink> m_sink;
    std::unique_ptr<QFile> m_out;
    qint64 m_written = 0, m_flushedTo = 0;
    QString m_name;
    std::vector<PendingSync> m_syncs;
    size_t m_syncsWaited = 0;
};

BackupFile::RestoreRun::~RestoreRun()
{
    m_out.reset();
    // A record handed to a sink and not finished when the restore ends
    // leaves its reader a cut stream rather than one that never ends.
    if (m_sink)
        m_sink->abort();
    for (Step &step : m_queue)
        if (step.sink)
            step.sink->abort();
    // Flushes of restored files still running when the restore ends, for
    // any reason, are waited for.
    for (PendingSync &s : m_syncs)
        if (s.result.valid())
            s.result.wait();
    waitForQueued(m_queue);
}

bool BackupFile::RestoreRun::run()
{
    readHeader();
    if (!prepareTarget())
        return false;
    m_archiveSize = m_in->size();
    while (m_running && readEntry()) {
    }
    while (m_running && !m_queue.empty())
        m_running = writeNext();
    if (!m_running || !awaitSyncs())
        return false;
    m_owner.finish(bfeNone);
    return true;
}

// ---- the header

void BackupFile::RestoreRun::readHeader()
{
    qint32 titleLen = 0, total32 = 0, count = 0;
    const QString text = QStringLiteral("Cannot read archive");
    if (!m_reader.readInt(titleLen) || titleLen < 0 || titleLen > kMaxTitleLength)
        throw ArchiveReadError(text, shortRead(ArchiveDamage::NoHeader));
    QByteArray title(titleLen, Qt::Uninitialized);
    if (!m_reader.read(title.data(), titleLen) || !m_reader.readInt(total32) || !m_reader.readInt(count))
        throw ArchiveReadError(text, shortRead(ArchiveDamage::NoHeader));
}

bool BackupFile::RestoreRun::prepareTarget()
{
    errno = 0;
    if (!QDir().mkpath(m_targetFolder)) {
        // The disk's fault, not the archive's.
        m_owner.targetFailed(errno != 0 ? errno : EIO);
        m_owner.finish(bfeCannotReadFile);
        return false;
    }
    const QDir target(m_targetFolder);
    for (const QString &f : target.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!m_owner.m_existing.contains(f.toLower()) || f == f.toLower())
            m_owner.m_existing.insert(f.toLower(), f);
    return true;
}

// ---- the walk through the entries

// Reads one entry (a record, or the mark that the next volume follows) and
// queues what it holds; false when the walk ends with it.
bool BackupFile::RestoreRun::readEntry()
{
    const QString streamError = QStringLiteral("Stream read error");
    qint32 nameLen = 0;
    if (!m_reader.readInt(nameLen)) {
        raise(streamError, shortRead());
        return false;
    }
    if (nameLen == 0)
        return false;
    if (nameLen < 0 || nameLen > kMaxNameLength) {
        fail(bfeCannotReadFile, ArchiveDamage::BadRecord);
        return false;
    }
    QByteArray stored(nameLen, Qt::Uninitialized);
    if (!m_reader.read(stored.data(), nameLen)) {
        raise(streamError, shortRead());
        return false;
    }
    if (stored.startsWith(kNextDisk))
        return openNextVolume();

    qint32 date = 0;
    if (!m_reader.readInt(date)) {
        raise(streamError, shortRead());
        return false;
    }
    QString target;
    if (stored != kFileList) {
        const QString fileName = storedFileName(stored);
        if (fileName.isEmpty()) {
            // A name that would leave the target folder, or none at all.
            fail(bfeCannotReadFile, ArchiveDamage::BadRecord);
            return false;
        }
        target = m_owner.resolveTarget(m_targetFolder, fileName);
    }
    Step open{Step::Open, target, {}, 0, 0, bfeNone, {}, {}};
    if (!target.isEmpty() && m_owner.streamRecord)
        open.sink = m_owner.streamRecord(QFileInfo(target).fileName());
    m_byPlace = false;
    if (open.sink) {
        openVolumeFile();
        m_byPlace = m_volumeFile != nullptr;
    }
    enqueue(std::move(open));

    char marker[4];
    if (!m_reader.read(marker, 4)) {
        fail(bfeCannotReadFile, shortRead());
        return false;
    }
    if (std::strncmp(marker, "EC2", 4) != 0) {
        fail(bfeCannotReadFile, ArchiveDamage::BadRecord);
        return false;
    }
    const bool whole = readBlocks();
    queueBatch();
    if (!whole)
        return false;
    enqueue(Step{Step::Close, {}, {}, 0, date, bfeNone, {}, {}});
    return true;
}

// The rest follows in the next volume: same name, the volume number as
// extension.
bool BackupFile::RestoreRun::openNextVolume()
{
    ++m_volume;
    if (m_owner.onNeedDisk)
        m_owner.onNeedDisk(m_volume);
    if (m_archivePath.isEmpty()) {
        raise(QStringLiteral("Cannot read archive"), ArchiveDamage::NoNextVolume); // a stream has no next volume
        return false;
    }
    const QFileInfo fi(m_archivePath);
    const QString next = fi.dir().filePath(fi.completeBaseName() + QLatin1Char('.') + QString::number(m_volume));
    m_consumedBefore += m_reader.taken();
    m_laterVolume = std::make_unique<QFile>(next);
    m_in = m_laterVolume.get();
    if (!m_in->open(QIODevice::ReadOnly)) {
        raise(QStringLiteral("Cannot read archive"), ArchiveDamage::NoNextVolume);
        return false;
    }
    m_reader.setDevice(m_in);
    m_volumeFile.reset();
    m_archiveSize = m_consumedBefore + m_in->size();
    return true;
}

// Gathers the blocks of the record into batches up to its end; false when
// the archive breaks inside the record.
bool BackupFile::RestoreRun::readBlocks()
{
    while (m_running) {
        qint32 b = 0;
        const bool lengthRead = m_reader.readInt(b);
        if (!lengthRead || b < -BlockSize || b > BlockSize) {
            queueBatch();
            fail(bfeCannotReadFile, lengthRead ? ArchiveDamage::BadRecord : shortRead());
            return false;
        }
        if (b == 0)
            break;
        const qint32 len = b > 0 ? b : -b;
        if (!(m_byPlace ? readBlockByPlace(len, b > 0) : readBlockBytes(len, b > 0))) {
            queueBatch();
            fail(bfeCannotReadFile, shortRead());
            return false;
        }
    }
    return true;
}

bool BackupFile::RestoreRun::readBlockByPlace(qint32 len, bool packed)
{
    if (m_batch && !m_batch->file)
        queueBatch();
    if (!m_batch) {
        m_batch = std::make_shared<RestoreBatch>();
        m_batch->file = m_volumeFile;
        m_batch->pieces.reserve(kBatchBlocks);
    }
    const qint64 at = m_reader.taken();
    if (!m_reader.skip(len))
        return false;
    m_batch->pieces.push_back({at, len, packed, m_consumedBefore + m_reader.taken()});
    if (int(m_batch->pieces.size()) == kBatchBlocks)
        queueBatch();
    return true;
}

bool BackupFile::RestoreRun::readBlockBytes(qint32 len, bool packed)
{
    if (m_batch && m_batch->file)
        queueBatch();
    if (!m_batch) {
        m_batch = std::make_shared<RestoreBatch>();
        m_batch->input.reserve(qsizetype(kBatchBlocks) * BlockSize);
        m_batch->pieces.reserve(kBatchBlocks);
    }
    const qint32 at = qint32(m_batch->input.size());
    m_batch->input.resize(at + len);
    if (!m_reader.read(m_batch->input.data() + at, len)) {
        m_batch->input.resize(at);
        return false;
    }
    m_batch->pieces.push_back({at, len, packed, m_consumedBefore + m_reader.taken()});
    m_batch->packed = m_batch->packed || packed;
    if (int(m_batch->pieces.size()) == kBatchBlocks)
        queueBatch();
    return true;
}

void BackupFile::RestoreRun::openVolumeFile()
{
    if (m_volumeFile || m_archivePath.isEmpty())
        return;
    if (auto *file = qobject_cast<QFile *>(m_in); file && file->handle() >= 0)
        if (const int fd = ::dup(file->handle()); fd >= 0)
            m_volumeFile = std::make_shared<ArchiveFile>(fd);
}

void BackupFile::RestoreRun::queueBatch()
{
    if (!m_batch)
        return;
    if (m_batch->packed) {
        RestoreBatch *raw = m_batch.get();
        m_batch->done = m_owner.runBlockJob([raw] { raw->inflateAll(); });
    }
    enqueue(Step{Step::Block, {}, std::move(m_batch), m_archiveSize, 0, bfeNone, {}, {}});
    m_batch.reset();
}

// Queues a step; the walk waits here, writing, while the queue holds as
// much as it may.
void BackupFile::RestoreRun::enqueue(Step step)
{
    if (step.kind == Step::Block)
        ++m_blocksQueued;
    m_queue.push_back(std::move(step));
    while (m_running && !m_queue.empty()
           && (m_blocksQueued >= m_owner.batchesInFlight() || int(m_queue.size()) >= 2 * m_owner.blocksInFlight()))
        m_running = writeNext();
}

void BackupFile::RestoreRun::fail(int error, ArchiveDamage damage)
{
    enqueue(Step{Step::Fail, {}, {}, 0, 0, error, {}, {}, damage});
}

void BackupFile::RestoreRun::raise(const QString &text, ArchiveDamage damage)
{
    enqueue(Step{Step::Raise, {}, {}, 0, 0, bfeNone, text, {}, damage});
}

ArchiveDamage BackupFile::RestoreRun::shortRead(ArchiveDamage ended) const
{
    return m_reader.failed() ? ArchiveDamage::Unreadable : ended;
}

// ---- writing the files

// Takes the next step of the queue; false when the restore ends there.
bool BackupFile::RestoreRun::writeNext()
{
    Step step = std::move(m_queue.front());
    m_queue.pop_front();
    switch (step.kind) {
    case Step::Open:
        return openTarget(step);
    case Step::Block:
        --m_blocksQueued;
        return writeBlocks(*step.block, step.size);
    case Step::Close:
        return closeTarget(step.date);
    case Step::Fail:
        m_owner.finish(step.error, step.damage);
        return false;
    case Step::Raise:
        throw ArchiveReadError(step.text, step.damage);
    }
    return false;
}

bool BackupFile::RestoreRun::openTarget(Step &step)
{
    m_out.reset();
    m_sink = std::move(step.sink);
    m_written = m_flushedTo = 0;
    m_name = QFileInfo(step.target).fileName();
    if (m_sink || step.target.isEmpty())
        return true;
    m_out = std::make_unique<QFile>(step.target);
    // Unbuffered, so that a write the disk refuses fails at once with the
    // system's own reason; a new file is its owner's from the start.
    errno = 0;
    if (!m_out->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_owner.m_writeErrno = errno;
        m_owner.m_writeError = m_out->errorString();
        m_owner.finish(bfeCannotReadFile);
        return false;
    }
    return true;
}

bool BackupFile::RestoreRun::writeBlocks(RestoreBatch &batch, qint64 size)
{
    if (batch.file)
        return handOnPlaces(batch, size);
    if (batch.packed)
        batch.done.wait();
    else
        batch.good = int(batch.pieces.size());
    // The blocks before a damaged one are written, as they would have been
    // one by one.
    const QByteArray &bytes = batch.bytes();
    if (!bytes.isEmpty()) {
        if (m_sink && !m_sink->put(bytes)) {
            // Its reader gave up and says why; this is no fault of the
            // archive's.
            m_owner.targetFailed(EPIPE);
            m_owner.finish(bfeCannotReadFile);
            return false;
        }
        if (m_out && !m_owner.writeTarget(m_out->handle(), bytes)) {
            m_owner.finish(bfeCannotReadFile);
            return false;
        }
    }
    m_written += bytes.size();
    // A file that must reach the disk starts on its way there as it is
    // written, so that the flush at its end has little left.
    if (m_out && m_owner.syncFiles && m_written - m_flushedTo >= kWriteBehind) {
        ::sync_file_range(m_out->handle(), m_flushedTo, m_written - m_flushedTo, SYNC_FILE_RANGE_WRITE);
        m_flushedTo = m_written;
    }
    if (!reportBlocks(batch, batch.good, size))
        return false;
    if (batch.good < int(batch.pieces.size())) {
        m_owner.finish(bfeCompressionError, ArchiveDamage::BadBlock);
        return false;
    }
    return true;
}

// The blocks of a record whose sink reads them from the archive file itself.
bool BackupFile::RestoreRun::handOnPlaces(RestoreBatch &batch, qint64 size)
{
    std::vector<StoredBlock> blocks;
    blocks.reserve(batch.pieces.size());
    for (const RestoreBatch::Piece &piece : batch.pieces)
        blocks.push_back({piece.offset, piece.size, piece.packed});
    if (m_sink && !m_sink->putBlocks(batch.file, blocks)) {
        m_owner.targetFailed(EPIPE);
        m_owner.finish(bfeCannotReadFile);
        return false;
    }
    return reportBlocks(batch, int(batch.pieces.size()), size);
}

bool BackupFile::RestoreRun::closeTarget(qint32 date)
{
    if (m_sink) {
        m_sink->end();
        m_sink.reset();
    }
    if (!m_out)
        return true;
    const QDateTime when = fromDosDateTime(quint32(date));
    if (when.isValid())
        m_out->setFileTime(when, QFileDevice::FileModificationTime);
    // On disk before anything relies on it: a restore deletes the store's
    // own files once the restored ones are in place.
    if (m_owner.syncFiles && !startSync())
        return false;
    m_out->close();
    m_owner.m_restored.append(m_out->fileName());
    if (m_owner.onFileRestored)
        m_owner.onFileRestored(m_out->fileName());
    m_out.reset();
    return true;
}

// The flushes run side by side on threads of their own (the disk takes many
// at once far faster than one after another); the restore counts as done
// only once every one has succeeded.
bool BackupFile::RestoreRun::startSync()
{
    // What is not yet on its way to the disk starts now: the flush then
    // mostly waits for writes already running, and the writes of many small
    // files go out together instead of one flush after another.
    if (m_written > m_flushedTo)
        ::sync_file_range(m_out->handle(), m_flushedTo, 0, SYNC_FILE_RANGE_WRITE);
    const int fd = ::dup(m_out->handle());
    if (fd < 0) {
        m_owner.targetFailed(errno);
        m_owner.finish(bfeCannotReadFile);
        return false;
    }
    auto task = std::make_shared<std::packaged_task<int()>>([fd] {
        const int error = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return error;
    });
    m_syncs.push_back({m_out->fileName(), task->get_future()});
    m_owner.syncPool().start([task] { (*task)(); });
    // A bounded number of files held open for their flush.
    while (m_syncs.size() - m_syncsWaited > kSyncsInFlight)
        m_syncs[m_syncsWaited++].result.wait();
    return true;
}

bool BackupFile::RestoreRun::awaitSyncs()
{
    for (PendingSync &sync : m_syncs) {
        const int error = sync.result.get();
        if (error != 0) {
            m_owner.targetFailed(error);
            m_owner.finish(bfeCannotReadFile);
            return false;
        }
        if (m_owner.onSync)
            m_owner.onSync(sync.path);
    }
    return true;
}

// ---- the progress

// Tells the progress after each of the batch's first `count` blocks; false,
// the restore stopped, when a stop was asked for meanwhile.
bool BackupFile::RestoreRun::reportBlocks(const RestoreBatch &batch, int count, qint64 size)
{
    for (int i = 0; i < count; ++i) {
        m_owner.afterBlock(m_name, batch.pieces[size_t(i)].position, size);
        if (m_owner.m_stopRequested) {
            m_owner.m_stopped = true;
            return false;
        }
    }
    return true;
}

bool BackupFile::restoreFrom(QIODevice *archive, const QString &archivePath, const QString &targetFolder)
{
    RestoreRun run(*this, archive, archivePath, targetFolder);
    return run.run();
}

QThreadPool &BackupFile::syncPool()
{
    if (!m_syncPool) {
        m_syncPool = std::make_unique<QThreadPool>();
        m_syncPool->setMaxThreadCount(kSyncThreads);
    }
    return *m_syncPool;
}

} // namespace backup
