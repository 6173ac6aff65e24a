// One block of a backup archive through zlib: each block is a complete zlib
// stream of its own, so blocks are packed and unpacked on any thread, in any
// order, with the same bytes as a single thread gives.
#pragma once

#include <QByteArray>

namespace backup {

// Compresses one piece into one complete zlib stream at the archive's level,
// finished in one call into a block-sized buffer. Returns 1 when the stream
// fits (packed holds it), 0 when it does not (the piece is stored raw), -1
// when zlib fails.
int packBlock(const QByteArray &piece, QByteArray &packed);

// One complete zlib stream that must inflate to at most one block, into
// out (room for a block). Returns the plain size, or -1 when the stream is
// damaged, cut, followed by other bytes or larger than a block.
qint32 inflateBlock(const char *packed, qint32 size, char *out);

} // namespace backup
