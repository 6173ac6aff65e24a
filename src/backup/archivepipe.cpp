#include "backup/backuparchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

#include <unistd.h>

#include <QThreadPool>

#include "backup/blockcodec.h"

namespace backup {

ArchiveFile::~ArchiveFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ArchiveFile::readAt(char *data, qint64 size, qint64 offset) const
{
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Blocks of the archive file a pipe's reader will want next: read (each
// run of them in one go) and inflated on a worker thread.
struct ArchivePipe::BlockRead {
    std::shared_ptr<ArchiveFile> file;
    std::vector<StoredBlock> blocks;
    QByteArray output; // their plain bytes, back to back
    int error = bfeNone;
    bool started = false;
    std::future<void> done;

    void run()
    {
        const qint64 first = blocks.front().offset;
        const qint64 span = blocks.back().offset + blocks.back().size - first;
        QByteArray stored(span, Qt::Uninitialized);
        if (!file->readAt(stored.data(), span, first)) {
            error = bfeCannotReadFile;
            return;
        }
        output.resize(qsizetype(blocks.size()) * BackupFile::BlockSize);
        qint64 at = 0;
        for (const StoredBlock &b : blocks) {
            const char *bytes = stored.constData() + (b.offset - first);
            if (b.packed) {
                const qint32 n = inflateBlock(bytes, b.size, output.data() + at);
                if (n < 0) {
                    error = bfeCompressionError;
                    output.clear();
                    return;
                }
                at += n;
            } else {
                std::memcpy(output.data() + at, bytes, size_t(b.size));
                at += b.size;
            }
        }
        output.resize(at);
    }
};

ArchivePipe::ArchivePipe(qint64 capacity, int threads)
    : m_capacity(std::max<qint64>(capacity, 1)), m_threads(std::max(1, threads))
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (m_threads > 1) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(m_threads);
    }
}

ArchivePipe::~ArchivePipe() = default; // the pool waits for its last jobs

bool ArchivePipe::put(const QByteArray &bytes)
{
    return add(Chunk{bytes, {}, bytes.size()});
}

bool ArchivePipe::putBlocks(const std::shared_ptr<ArchiveFile> &file, const std::vector<StoredBlock> &blocks)
{
    if (blocks.empty())
        return add(Chunk{});
    auto read = std::make_shared<BlockRead>();
    read->file = file;
    read->blocks = blocks;
    // A place in the file weighs little: far more of the archive may lie
    // ahead of the reader than would be held as bytes.
    return add(Chunk{{}, std::move(read), qint64(64) * qint64(blocks.size())});
}

bool ArchivePipe::add(Chunk chunk)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_held < m_capacity || m_readerGone || m_aborted || m_blockError; });
    if (m_readerGone || m_aborted || m_ended || m_blockError)
        return false;
    if (!chunk.bytes.isEmpty() || chunk.blocks) {
        m_held += chunk.weight;
        m_chunks.push_back(std::move(chunk));
    }
    m_changed.notify_all();
    return true;
}

int ArchivePipe::blockError() const
{
    const std::lock_guard lock(m_mutex);
    return m_blockError;
}

void ArchivePipe::startReadsAhead()
{
    // Called with the lock held: the next few runs of blocks are read and
    // inflated while the reader works through the ones before them.
    const int ahead = m_pool ? 2 * m_threads : 1;
    int seen = 0;
    for (Chunk &c : m_chunks) {
        if (!c.blocks)
            continue;
        if (++seen > ahead)
            break;
        if (c.blocks->started)
            continue;
        c.blocks->started = true;
        BlockRead *raw = c.blocks.get();
        auto task = std::make_shared<std::packaged_task<void()>>([keep = c.blocks, raw] { raw->run(); });
        raw->done = task->get_future();
        if (m_pool)
            m_pool->start([task] { (*task)(); });
        else
            (*task)();
    }
}

void ArchivePipe::end()
{
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

void ArchivePipe::abort()
{
    const std::lock_guard lock(m_mutex);
    if (!m_ended)
        m_aborted = true;
    m_changed.notify_all();
}

void ArchivePipe::stopReading()
{
    const std::lock_guard lock(m_mutex);
    m_readerGone = true;
    m_changed.notify_all();
}

qint64 ArchivePipe::readData(char *data, qint64 maxSize)
{
    std::unique_lock lock(m_mutex);
    qint64 done = 0;
    for (;;) {
        m_changed.wait(lock, [this] { return !m_chunks.empty() || m_ended || m_aborted || m_blockError; });
        while (done < maxSize && !m_chunks.empty() && !m_blockError) {
            // Only this reader takes chunks off the front: the front one
            // stays in place while the lock is let go to wait for its
            // blocks.
            Chunk &front = m_chunks.front();
            if (front.blocks) {
                startReadsAhead();
                const std::shared_ptr<BlockRead> read = front.blocks;
                lock.unlock();
                read->done.wait();
                lock.lock();
                if (read->error != bfeNone) {
                    // Told as a cut stream; the archive's side stops at its
                    // next hand-over.
                    m_blockError = read->error;
                    break;
                }
                front.bytes = std::move(read->output);
                front.blocks.reset();
            }
            const qint64 n = std::min(maxSize - done, qint64(front.bytes.size()) - m_offset);
            std::memcpy(data + done, front.bytes.constData() + m_offset, size_t(n));
            done += n;
            m_offset += n;
            if (m_offset == front.bytes.size()) {
                m_held -= front.weight;
                m_chunks.pop_front();
                m_offset = 0;
            }
        }
        m_changed.notify_all();
        if (done > 0 || maxSize <= 0)
            return done;
        if (m_blockError || m_aborted)
            return -1; // cut
        if (m_ended && m_chunks.empty())
            return 0; // the record's end
        // Blocks that held no bytes at all: wait for more.
    }
}

} // namespace backup
