// The store's backup archive: a list of files packed into one stream of
// records, each file cut into blocks of at most 16384 bytes that are either
// one complete zlib stream or the piece stored unchanged. Archives written
// by earlier releases of this program read back here byte for byte.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>
#include <stdexcept>

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

class QThreadPool;

namespace backup {

// Error codes the archive reports once, when an operation ends.
enum BackupFileError {
    bfeNone = 0,
    bfeCannotReadFile = 1,
    bfeOverwritingFileFailed = 2,
    bfeCannotReadArchive = 3,
    bfeCannotWriteArchive = 4,
    bfeInvalidArchiveType = 5,
    bfeCompressionError = 6,
    bfeCannotCreateTempFile = 7,
};
QString backupFileErrorText(int code);

// What a restore found wrong with the archive it was reading.
enum class ArchiveDamage {
    None,
    NoHeader,     // its first bytes are no archive header
    CutShort,     // it ends inside a record
    BadRecord,    // a record's frame holds what no archive writer writes
    BadBlock,     // a packed block does not inflate to a piece of its file
    Unreadable,   // the device would not give its bytes back
    NoNextVolume, // the next volume it announces cannot be opened
};
// The damage as the clerk reads it, to follow "The backup file ... is
// damaged: ".
QString archiveDamageText(ArchiveDamage damage);

// Raised by restore when the archive's header or the frame of a record
// (name length, name, date) cannot be read at all.
class ArchiveReadError : public std::runtime_error {
public:
    ArchiveReadError(const QString &text, ArchiveDamage damage)
        : std::runtime_error(text.toStdString()), m_text(text), m_damage(damage) {}
    QString text() const { return m_text; }
    ArchiveDamage damage() const { return m_damage; }

private:
    QString m_text;
    ArchiveDamage m_damage;
};

// Packed DOS date and time of a local time: the date in the high 16 bits
// (years since 1980, month, day), the time in the low 16 bits (hours,
// minutes, seconds / 2). Times outside 1980..2107 are clamped to the range.
quint32 toDosDateTime(const QDateTime &time);
QDateTime fromDosDateTime(quint32 packed);

// The last part of a stored name, whatever path convention wrote it
// ("c:\dir\data.fdb" and "/dir/data.fdb" both give "data.fdb"); an empty
// string when the part is not a plain file name ("", ".", "..", a NUL).
QString storedFileName(const QByteArray &storedName);

// An archive file held open for reading at given places for as long as
// anything still refers to its bytes.
class ArchiveFile {
public:
    explicit ArchiveFile(int fd) : m_fd(fd) {} // takes the descriptor over
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;
    // False when the bytes cannot all be read.
    bool readAt(char *data, qint64 size, qint64 offset) const;

private:
    int m_fd;
};

// A block of a record where the archive file holds it.
struct StoredBlock {
    qint64 offset = 0; // of its bytes in the file
    qint32 size = 0;
    bool packed = false; // one complete zlib stream, else the plain bytes
};

// Where a restore sends the bytes of one record instead of a file.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // False when the receiver has given up: the restore ends there.
    virtual bool put(const QByteArray &bytes) = 0;
    // The same for the next blocks of the record as the archive file holds
    // them, in order: the receiver reads and inflates them itself when it
    // comes to them, so the restore neither holds them meanwhile nor waits
    // for the receiver, and reads on to the next record at once.
    virtual bool putBlocks(const std::shared_ptr<ArchiveFile> &file, const std::vector<StoredBlock> &blocks) = 0;
    // The record's bytes are complete.
    virtual void end() = 0;
    // The record will not be complete: the reader sees a cut stream.
    virtual void abort() = 0;
};

// The bytes of a record handed from the thread that restores an archive to
// a thread that reads them as a stream (an archive inside the archive is
// unpacked as it arrives), with a bounded amount held in between. Blocks
// handed over as places in the archive file are read and inflated on this
// many threads a little ahead of the reader.
class ArchivePipe : public QIODevice, public RecordSink {
public:
    explicit ArchivePipe(qint64 capacity = qint64(16) << 20, int threads = 1);
    ~ArchivePipe() override;
    bool isSequential() const override { return true; }
    bool put(const QByteArray &bytes) override;
    bool putBlocks(const std::shared_ptr<ArchiveFile> &file, const std::vector<StoredBlock> &blocks) override;
    void end() override;
    void abort() override;
    // The reader is done (or gave up): a later put fails at once.
    void stopReading();
    // Why the stream was cut short when blocks of the archive file could
    // not be read (bfeCannotReadFile) or inflated (bfeCompressionError);
    // bfeNone when they could.
    int blockError() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct BlockRead;
    // Bytes held, or blocks of the archive file to read them from.
    struct Chunk {
        QByteArray bytes;
        std::shared_ptr<BlockRead> blocks;
        qint64 weight = 0; // counted against the capacity
    };
    bool add(Chunk chunk);
    void startReadsAhead();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_chunks;
    qint64 m_offset = 0; // read of the first chunk
    qint64 m_held = 0;
    const qint64 m_capacity;
    const int m_threads;
    bool m_ended = false, m_aborted = false, m_readerGone = false;
    int m_blockError = 0;
    std::unique_ptr<QThreadPool> m_pool; // last: its jobs end first
};

class BackupFile {
public:
    static constexpr int BlockSize = 16384;
    static constexpr int ZlibLevel = 1; // fastest

    BackupFile();
    ~BackupFile();
    BackupFile(const BackupFile &) = delete;
    BackupFile &operator=(const BackupFile &) = delete;

    // Blocks are compressed and inflated on this many threads at once (one
    // per core by default), at most four blocks per thread in memory for a
    // backup and two batches of consecutive blocks per thread for a
    // restore; the archive's bytes are the same for any count.
    int threads() const { return m_threads; }
    void setThreads(int count);

    // Packs the files of the list, in list order, into the archive. The
    // archive only appears under its name when it was written whole: a
    // failed or stopped run leaves no file behind (and an earlier file of
    // that name untouched).
    bool backup(const QStringList &files, const QString &archivePath);
    // Unpacks every file of the archive into the target folder. Returns
    // false at once, without an error, when the archive does not exist.
    // Throws ArchiveReadError when the header or a record's frame is cut.
    bool restore(const QString &archivePath, const QString &targetFolder);
    // The same for an archive read from a stream (one volume only).
    bool restore(QIODevice &archive, const QString &targetFolder);
    // When set, a record whose file name it answers with a sink is handed
    // to that sink instead of being written into the target folder.
    std::function<std::shared_ptr<RecordSink>(const QString &fileName)> streamRecord;
    // Ends the running operation after the current block.
    // May be called from another thread.
    void stop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    bool stopped() const { return m_stopped; }

    int lastError() const { return m_error; }
    QString lastErrorText() const { return backupFileErrorText(m_error); }
    // What was wrong with the archive the last restore read; None when the
    // restore did not end on the archive's own fault.
    ArchiveDamage lastDamage() const { return m_damage; }
    // Target paths written by the last restore, in archive order.
    const QStringList &restoredFiles() const { return m_restored; }
    // Why the last restore could not create or write a target file, or the
    // last backup its archive (the disk's own words, "No space left on
    // device"); empty when it could.
    QString targetWriteError() const { return m_writeError; }
    // The system's error number of that failure (ENOSPC for a full disk).
    int targetWriteErrno() const { return m_writeErrno; }
    // When set, restore flushes every file it writes to disk (fsync) before
    // it counts the file as restored.
    bool syncFiles = false;
    // Sum of the sizes of the files the last backup listed.
    qint64 lastTotalSize() const { return m_total; }
    // Size in bytes of the archive the last backup wrote.
    qint64 lastArchiveSize() const { return m_archiveSize; }

    // Events. The block hook runs after every block (the message loop, so a
    // progress window stays live); its default processes pending events,
    // at most every 10 ms.
    std::function<void(const QString &name, int percent)> onProgress;
    std::function<void(int volume)> onNeedDisk;
    std::function<void(const QString &path)> onFileRestored;
    std::function<void(int code, const QString &text)> onError;
    std::function<void()> onBlock;
    // Runs after each restored file was flushed to disk (syncFiles).
    std::function<void(const QString &path)> onSync;

private:
    // One backup and one restore, step by step (backuparchive.cpp).
    class BackupRun;
    class RestoreRun;

    // Runs a block's work on a worker thread, or at once with one thread.
    std::future<void> runBlockJob(std::function<void()> job);
    int blocksInFlight() const { return 4 * m_threads; }
    int batchesInFlight() const { return 2 * m_threads; }
    QString resolveTarget(const QString &folder, const QString &name);
    bool writeTarget(int fd, const QByteArray &data);
    void targetFailed(int error);
    void afterBlock(const QString &name, qint64 done, qint64 total);
    void startRestore();
    QThreadPool &syncPool();
    bool restoreFrom(QIODevice *archive, const QString &archivePath, const QString &targetFolder);
    void finish(int error, ArchiveDamage damage = ArchiveDamage::None);

    std::atomic<bool> m_stopRequested = false;
    bool m_stopped = false;
    int m_error = bfeNone;
    ArchiveDamage m_damage = ArchiveDamage::None;
    qint64 m_total = 0;
    qint64 m_archiveSize = 0;
    QStringList m_restored;
    QString m_writeError;
    int m_writeErrno = 0;
    QHash<QString, QString> m_existing; // lower-case name -> name on disk
    int m_threads = 1;
    std::unique_ptr<QThreadPool> m_pool;
    std::unique_ptr<QThreadPool> m_syncPool; // flushes of restored files
};

} // namespace backup
