#include "backup/blockcodec.h"

#include <zlib.h>

#include "backup/backuparchive.h"

namespace backup {

namespace {

// Each worker thread keeps one zlib stream of each kind and resets it for
// every block, which gives the very bytes a fresh stream gives without
// setting up its tables for every 16 KiB.
struct Deflater {
    z_stream zs{};
    bool ready = false;
    ~Deflater()
    {
        if (ready)
            deflateEnd(&zs);
    }
};

struct Inflater {
    z_stream zs{};
    bool ready = false;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&zs);
    }
};

} // namespace

// Compresses one piece into one complete zlib stream at the archive's level,
// finished in one call into a block-sized buffer. Returns 1 when the stream
// fits (packed holds it), 0 when it does not (the piece is stored raw), -1
// when zlib fails.
int packBlock(const QByteArray &piece, QByteArray &packed)
{
    thread_local Deflater d;
    if (!d.ready) {
        if (deflateInit(&d.zs, BackupFile::ZlibLevel) != Z_OK)
            return -1;
        d.ready = true;
    } else if (deflateReset(&d.zs) != Z_OK) {
        return -1;
    }
    packed.resize(BackupFile::BlockSize);
    d.zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
    d.zs.avail_in = uInt(piece.size());
    d.zs.next_out = reinterpret_cast<Bytef *>(packed.data());
    d.zs.avail_out = uInt(packed.size());
    const int rc = deflate(&d.zs, Z_FINISH);
    if (rc == Z_STREAM_END) {
        packed.resize(qsizetype(d.zs.total_out));
        return 1;
    }
    return rc == Z_OK || rc == Z_BUF_ERROR ? 0 : -1;
}

// One complete zlib stream that must inflate to at most one block, into
// out (room for a block). Returns the plain size, or -1 when the stream is
// damaged, cut, followed by other bytes or larger than a block.
qint32 inflateBlock(const char *packed, qint32 size, char *out)
{
    thread_local Inflater z;
    if (!z.ready) {
        if (inflateInit(&z.zs) != Z_OK)
            return -1;
        z.ready = true;
    } else if (inflateReset(&z.zs) != Z_OK) {
        return -1;
    }
    z.zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed));
    z.zs.avail_in = uInt(size);
    z.zs.next_out = reinterpret_cast<Bytef *>(out);
    z.zs.avail_out = uInt(BackupFile::BlockSize);
    const int rc = inflate(&z.zs, Z_FINISH);
    if (rc != Z_STREAM_END || z.zs.avail_in != 0)
        return -1;
    return qint32(z.zs.total_out);
}

} // namespace backup
