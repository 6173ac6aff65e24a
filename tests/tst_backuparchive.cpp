/*
 * Tests the backup archive format from both ends. Small helpers put together headers, records and
 * blocks byte by byte; some tests compare these with what BackupFile writes, others save them as
 * archives and hand them to restore. An archive is a header of three integers, then records of
 * length-prefixed blocks each closed by a zero length, then one more zero as end mark. Further
 * tests cover damage, stopping, progress and thread counts, and feed an ArchivePipe directly with
 * places in a file. Tests that touch files work in their own temporary directory, so they share no
 * state and need no order.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>
#include <unistd.h>

#include "backup/backuparchive.h"
#include "teststore.h"

using namespace backup;

namespace {

// Builds the four bytes of an archive integer, lowest byte first, whatever the byte order of the
// machine. Going through quint32 makes the shifts well defined for negative values, which mark raw
// blocks: -2 becomes FE FF FF FF.
QByteArray le(qint32 v)
{
    QByteArray b(4, '\0');
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        b[i] = char((u >> (8 * i)) & 0xFF);
    return b;
}

// The inverse of le(). Each byte passes through quint8 first, since a plain char may be signed and
// a byte such as 0xFE would otherwise spread its sign bit over the higher bytes. The caller must
// leave at least four bytes from pos on.
qint32 intAt(const QByteArray &a, qsizetype pos)
{
    quint32 u = 0;
    for (int i = 0; i < 4; ++i)
        u |= quint32(quint8(a.at(pos + i))) << (8 * i);
    return qint32(u);
}

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison with
// the contents of an empty file fails when the file is not there.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Packs data at level 1, the level the tests expect of the writer, so results can be compared byte
// for byte. The packed form has to fit in BlockSize bytes; the input may be longer, as with the
// 20000 equal bytes in damagedBlocks_data().
QByteArray zlibLevel1(const QByteArray &data)
{
    QByteArray out(backup::BackupFile::BlockSize, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written, which the
    // resize below relies on.
    uLongf len = backup::BackupFile::BlockSize;
    compress2(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 1);
    out.resize(int(len));
    return out;
}

// One record as earlier releases of this program wrote it.
QByteArray record(const QByteArray &name, const QByteArray &blocks, quint32 date = 0x3A6773C5)
{
    // The marker is given with its length of 4 because the zero byte belongs to it; without the
    // length the array would end after "EC2". The last le(0) is the block length that closes the
    // record.
    return le(qint32(name.size())) + name + le(qint32(date)) + QByteArray("EC2\0", 4) + blocks + le(0);
}

// Twelve bytes: a title length of 0, so no title follows, then the sum of the plain file sizes and
// the number of records. The end mark is not part of it and has to be added after the last record.
QByteArray header(qint32 total, qint32 count)
{
    return le(0) + le(total) + le(count);
}

// A positive length announces a zlib stream of that many bytes. Raw blocks carry the negated
// length instead and are written out by hand where tests need them, as in le(-2) + "hi".
QByteArray packedBlock(const QByteArray &plain)
{
    const QByteArray z = zlibLevel1(plain);
    return le(qint32(z.size())) + z;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table from which the slot of the same name fetches its values, once per row, so the column
// names in both must agree.
class TstBackupArchive : public QObject {
    Q_OBJECT
private slots:
    void emptyArchiveIsSixteenZeroBytes();
    void smallFileRecordLayout();
    void repeatedBytesGiveThreeBlocks();
    void incompressiblePieceStoredRaw();
    void dosDate_data();
    void dosDate();
    void roundTripKeepsBytesAndDates();
    void earlierReleaseArchiveRestoresByLastNamePart();
    void hostileNamesAreRefused_data();
    void hostileNamesAreRefused();
    void damagedBlocks_data();
    void damagedBlocks();
    void cutArchiveRaises_data();
    void cutArchiveRaises();
    void fileListRecordIsSkipped();
    void missingArchiveReturnsQuietly();
    void stoppedBackupLeavesNoFile();
    void progressOfEmptyFilesIsFull();
    void sameArchiveOnOneAndEightThreads();
    void damageFoundAheadWaitsItsTurn();
    void pipeReadsBlocksFromTheArchiveFile_data();
    void pipeReadsBlocksFromTheArchiveFile();
};

// Twelve header bytes, with title length, total and count all 0, plus the four bytes of the end
// mark make 16.
void TstBackupArchive::emptyArchiveIsSixteenZeroBytes()
{
    QTemporaryDir dir;
    backup::BackupFile bf;
    QVERIFY(bf.backup({}, dir.filePath("empty.tmp")));
    QCOMPARE(readFile(dir.filePath("empty.tmp")), QByteArray(16, '\0'));
}

// Compares the whole file, so any change of field order, name form or compression level shows up
// here. The stored name is the full path in lower case, not just the last part.
void TstBackupArchive::smallFileRecordLayout()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("Notes.TXT");
    writeFile(src, "abc");
    const QDateTime when(QDate(2009, 3, 7), QTime(14, 30, 10));
    {
        // The date is set after the contents are written, because writing would move the
        // modification time again. The handle closes at the end of this scope, before the backup
        // reads the file.
        QFile f(src);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    backup::BackupFile bf;
    QVERIFY(bf.backup({src}, dir.filePath("a.tmp")));

    const QByteArray name = QFileInfo(src).absoluteFilePath().toLower().toLatin1();
    const QByteArray expected = header(3, 1) + record(name, packedBlock("abc"), 0x3A6773C5) + le(0);
    QCOMPARE(readFile(dir.filePath("a.tmp")), expected);
}

// Walks the archive by hand instead of using restore, so that a mistake made alike in writing and
// reading cannot hide. The 40000 bytes split as 16384 + 16384 + 7232.
void TstBackupArchive::repeatedBytesGiveThreeBlocks()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("same.bin");
    writeFile(src, QByteArray(40000, 'x'));
    backup::BackupFile bf;
    QVERIFY(bf.backup({src}, dir.filePath("a.tmp")));
    const QByteArray a = readFile(dir.filePath("a.tmp"));
    QCOMPARE(intAt(a, 4), 40000);
    qsizetype pos = 12;
    const qint32 nameLen = intAt(a, pos);
    // Steps over the name length, the name and the date, which leaves pos on the marker.
    pos += 4 + nameLen + 4;
    QCOMPARE(a.mid(pos, 4), QByteArray("EC2\0", 4));
    pos += 4;
    QList<int> sizes;
    for (;;) {
        const qint32 b = intAt(a, pos);
        pos += 4;
        if (b == 0)
            break;
        QVERIFY(b > 0);
        QByteArray out(backup::BackupFile::BlockSize, '\0');
        uLongf outLen = backup::BackupFile::BlockSize;
        QCOMPARE(uncompress(reinterpret_cast<Bytef *>(out.data()), &outLen, reinterpret_cast<const Bytef *>(a.constData() + pos), uLong(b)), Z_OK);
        QCOMPARE(QByteArray(out.constData(), int(outLen)), QByteArray(int(outLen), 'x'));
        sizes << int(outLen);
        pos += b;
    }
    QCOMPARE(sizes, (QList<int>{16384, 16384, 7232}));
    // The zero that ended the loop closed the record; this second one is the end mark of the
    // archive, and nothing may follow it.
    QCOMPARE(intAt(a, pos), 0);
    QCOMPARE(pos + 4, a.size());
}

// Random bytes do not shrink under zlib, so the piece must be stored as it is under a negative
// length. The fixed seed gives the same noise on every run.
void TstBackupArchive::incompressiblePieceStoredRaw()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("photo.jpg");
    QByteArray noise(16384, '\0');
    QRandomGenerator gen(42);
    for (auto &c : noise)
        c = char(gen.bounded(256));
    writeFile(src, noise);
    backup::BackupFile bf;
    QVERIFY(bf.backup({src}, dir.filePath("a.tmp")));
    const QByteArray a = readFile(dir.filePath("a.tmp"));
    // Offset of the first block length: 12 header bytes, 4 for the name length, the name itself, 4
    // for the date and 4 for the marker.
    const qsizetype blocks = 12 + 4 + intAt(a, 12) + 4 + 4;
    QCOMPARE(intAt(a, blocks), -16384);
    QCOMPARE(a.mid(blocks + 4, 16384), noise);
    QCOMPARE(intAt(a, blocks + 4 + 16384), 0);

    QVERIFY(bf.restore(dir.filePath("a.tmp"), dir.filePath("out")));
    QCOMPARE(readFile(dir.filePath("out/photo.jpg")), noise);
}

// The date sits in the upper 16 bits as year since 1980, month and day, the time in the lower 16
// as hour, minute and half the seconds. For the first row the date is 29 << 9 | 3 << 5 | 7 =
// 0x3A67 and the time 14 << 11 | 30 << 5 | 5 = 0x73C5.
void TstBackupArchive::dosDate_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<quint32>("packed");
    QTest::newRow("2009-03-07 14:30:10") << QDateTime(QDate(2009, 3, 7), QTime(14, 30, 10)) << quint32(0x3A6773C5);
    QTest::newRow("1980-01-01 00:00:00") << QDateTime(QDate(1980, 1, 1), QTime(0, 0)) << quint32(0x00210000);
    QTest::newRow("odd second rounds down") << QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)) << quint32((46u << 9 | 12u << 5 | 16u) << 16 | (23u << 11 | 59u << 5 | 29u));
}

void TstBackupArchive::dosDate()
{
    QFETCH(QDateTime, time);
    QFETCH(quint32, packed);
    QCOMPARE(backup::toDosDateTime(time), packed);
    const QDateTime back = backup::fromDosDateTime(packed);
    QCOMPARE(back.date(), time.date());
    // Seconds are kept in steps of two, so an odd value comes back one lower: 59 is packed as 29
    // and returns as 58.
    QCOMPARE(back.time().second(), time.time().second() / 2 * 2);
}

// The three files cover no block at all, two exactly full blocks (32768 bytes) and a partly random
// file of 50000 bytes, which is three full blocks and 848 bytes more.
void TstBackupArchive::roundTripKeepsBytesAndDates()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("src"));
    QByteArray mixed;
    QRandomGenerator gen(7);
    for (int i = 0; i < 50000; ++i)
        mixed.append(char(i % 3 == 0 ? gen.bounded(256) : 'a'));
    const QMap<QString, QByteArray> files{{"empty.dat", QByteArray()}, {"mixed.bin", mixed}, {"exact.bin", QByteArray(32768, 'q')}};
    QStringList list;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString p = dir.filePath("src/" + it.key());
        writeFile(p, it.value());
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The second is even on purpose: 42 survives the two-second steps of the packed date, so
        // the restored time can be compared exactly.
        QVERIFY(f.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(8, 15, 42)), QFileDevice::FileModificationTime));
        list << p;
    }
    backup::BackupFile bf;
    QStringList restored;
    bf.onFileRestored = [&](const QString &p) { restored << QFileInfo(p).fileName(); };
    QVERIFY(bf.backup(list, dir.filePath("a.tmp")));
    QVERIFY(bf.restore(dir.filePath("a.tmp"), dir.filePath("dst")));
    QCOMPARE(bf.lastError(), 0);
    QCOMPARE(restored.size(), 3);
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString p = dir.filePath("dst/" + it.key());
        QCOMPARE(readFile(p), it.value());
        QCOMPARE(QFileInfo(p).lastModified(), QDateTime(QDate(2020, 5, 17), QTime(8, 15, 42)));
    }
}

// The directories in a stored name are dropped and the last part is placed in the target, with
// backslashes taken as separators on this platform too.
void TstBackupArchive::earlierReleaseArchiveRestoresByLastNamePart()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("store");
    QDir().mkpath(target);
    writeFile(target + "/DATA.FDB", "old database");
    const QByteArray arc = header(9, 2)
        + record("c:\\documents and settings\\all users\\documents\\tamrivest\\vantorel\\data.fdb", packedBlock("new data!"))
        + record("c:\\documents and settings\\all users\\documents\\tamrivest\\vantorel\\notes.txt", le(-2) + QByteArray("hi"))
        + le(0);
    writeFile(dir.filePath("win.tmp"), arc);
    backup::BackupFile bf;
    QVERIFY(bf.restore(dir.filePath("win.tmp"), target));
    // The archive says data.fdb but the target already holds DATA.FDB. The existing file must be
    // overwritten under its own spelling; a second file differing only in case would make this
    // list three entries long.
    QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), (QStringList{"DATA.FDB", "notes.txt"}));
    QCOMPARE(readFile(target + "/DATA.FDB"), QByteArray("new data!"));
    QCOMPARE(readFile(target + "/notes.txt"), QByteArray("hi"));
    // The time comes from the default date of record(), 0x3A6773C5.
    QCOMPARE(QFileInfo(target + "/notes.txt").lastModified(), QDateTime(QDate(2009, 3, 7), QTime(14, 30, 10)));
}

// The part after the last separator has to be a usable file name. These rows end in a directory
// reference, in nothing, or hold a zero byte; the last gives its length of 9 because the array
// would otherwise stop after "evil".
void TstBackupArchive::hostileNamesAreRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("dot dot") << QByteArray("..");
    QTest::newRow("ends in dot dot") << QByteArray("c:\\store\\..");
    QTest::newRow("ends in slash dot dot") << QByteArray("/tmp/x/..");
    QTest::newRow("dot") << QByteArray("c:/store/.");
    QTest::newRow("ends in separator") << QByteArray("c:\\store\\");
    QTest::newRow("NUL inside") << QByteArray("evil\0.txt", 9);
}

void TstBackupArchive::hostileNamesAreRefused()
{
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    // The target lies one level below a directory with a file of its own, so anything written
    // through ".." would show up beside keep.txt.
    const QString target = dir.filePath("a/b");
    QDir().mkpath(target);
    writeFile(dir.filePath("a/keep.txt"), "keep");
    // The block is sound, one raw byte, so the name is the only reason left for restore to fail.
    writeFile(dir.filePath("h.tmp"), header(1, 1) + record(name, le(-1) + "X") + le(0));
    backup::BackupFile bf;
    int errors = 0;
    bf.onError = [&](int, const QString &) { ++errors; };
    QVERIFY(!bf.restore(dir.filePath("h.tmp"), target));
    QCOMPARE(bf.lastError(), int(backup::bfeCannotReadFile));
    QCOMPARE(errors, 1);
    QVERIFY(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QCOMPARE(readFile(dir.filePath("a/keep.txt")), QByteArray("keep"));
    QCOMPARE(QDir(dir.filePath("a")).entryList(QDir::Files), QStringList{"keep.txt"});
}

// Two kinds of failure are told apart: a block whose bytes do not inflate properly gives
// bfeCompressionError, while a length out of range or missing bytes give bfeCannotReadFile. The
// damage value then separates a bad length from a file that ends too early.
void TstBackupArchive::damagedBlocks_data()
{
    QTest::addColumn<QByteArray>("blocks");
    QTest::addColumn<int>("error");
    QTest::addColumn<backup::ArchiveDamage>("damage");
    using D = backup::ArchiveDamage;
    // Packs to far less than a block but inflates to 20000 bytes, more than the 16384 a block may
    // hold.
    const QByteArray big = zlibLevel1(QByteArray(20000, 'z'));
    const QByteArray good = zlibLevel1("hello hello hello");
    QTest::newRow("inflates past one block") << le(qint32(big.size())) + big << int(backup::bfeCompressionError) << D::BadBlock;
    // The length matches the shortened bytes, so the file reads without trouble and only the zlib
    // stream is incomplete.
    QTest::newRow("stream cut short") << le(qint32(good.size() - 3)) + good.left(good.size() - 3)
                                      << int(backup::bfeCompressionError) << D::BadBlock;
    QTest::newRow("bytes after the stream") << le(qint32(good.size() + 2)) + good + "zz" << int(backup::bfeCompressionError)
                                            << D::BadBlock;
    QTest::newRow("not zlib") << le(5) + QByteArray("abcde") << int(backup::bfeCompressionError) << D::BadBlock;
    // One more than 16384. All the announced bytes are present, so it is the length that is
    // refused, not a short read.
    QTest::newRow("positive length too large") << le(16385) + QByteArray(16385, 'a') << int(backup::bfeCannotReadFile)
                                               << D::BadRecord;
    QTest::newRow("raw length too large") << le(-16385) + QByteArray(16385, 'a') << int(backup::bfeCannotReadFile)
                                          << D::BadRecord;
    // No bytes follow, yet the result is BadRecord and not CutShort: the length is judged before
    // reading that many bytes is tried.
    QTest::newRow("huge length") << le(0x7FFFFFFF) << int(backup::bfeCannotReadFile) << D::BadRecord;
    QTest::newRow("block cut") << le(-100) + QByteArray(10, 'a') << int(backup::bfeCannotReadFile) << D::CutShort;
    QTest::newRow("length cut") << QByteArray("\x05\x00") << int(backup::bfeCannotReadFile) << D::CutShort;
    // Blocks that read well before the damaged one, packed and stored.
    const QByteArray sound = le(qint32(good.size())) + good + le(-3) + "abc" + le(qint32(good.size())) + good;
    QTest::newRow("damaged after sound blocks") << sound + le(5) + QByteArray("abcde") << int(backup::bfeCompressionError)
                                                << D::BadBlock;
    QTest::newRow("cut after sound blocks") << sound + le(-100) + QByteArray(10, 'a') << int(backup::bfeCannotReadFile)
                                            << D::CutShort;
}

void TstBackupArchive::damagedBlocks()
{
    QFETCH(QByteArray, blocks);
    QFETCH(int, error);
    QFETCH(backup::ArchiveDamage, damage);
    QTemporaryDir dir;
    // Written out instead of calling record(), whose closing zero would supply the missing bytes
    // of a cut length: 05 followed by 00 00 00 reads as 5.
    writeFile(dir.filePath("d.tmp"), header(1, 1) + le(5) + "x.bin" + le(0) + QByteArray("EC2\0", 4) + blocks);
    backup::BackupFile bf;
    QVERIFY(!bf.restore(dir.filePath("d.tmp"), dir.filePath("out")));
    QCOMPARE(bf.lastError(), error);
    QCOMPARE(bf.lastErrorText(), backup::backupFileErrorText(error));
    QCOMPARE(bf.lastDamage(), damage);
}

// Damage outside the blocks raises ArchiveReadError, unlike the block damage above, which makes
// restore return false. A file that ends within the header or title counts as NoHeader; one that
// ends later, in a record's name or date or before the end mark, counts as CutShort.
void TstBackupArchive::cutArchiveRaises_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<backup::ArchiveDamage>("damage");
    using D = backup::ArchiveDamage;
    QTest::newRow("empty file") << QByteArray() << "Cannot read archive" << D::NoHeader;
    QTest::newRow("header cut") << QByteArray(10, '\0') << "Cannot read archive" << D::NoHeader;
    QTest::newRow("title runs past end") << le(50) + "abc" << "Cannot read archive" << D::NoHeader;
    QTest::newRow("no end mark") << header(0, 0) << "Stream read error" << D::CutShort;
    QTest::newRow("name cut") << header(0, 1) + le(8) + "dat" << "Stream read error" << D::CutShort;
    QTest::newRow("date cut") << header(0, 1) + le(3) + "a.b" + "\1" << "Stream read error" << D::CutShort;
}

void TstBackupArchive::cutArchiveRaises()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(backup::ArchiveDamage, damage);
    QTemporaryDir dir;
    writeFile(dir.filePath("c.tmp"), bytes);
    backup::BackupFile bf;
    try {
        bf.restore(dir.filePath("c.tmp"), dir.filePath("out"));
        QFAIL("no exception");
    } catch (const backup::ArchiveReadError &e) {
        QCOMPARE(e.text(), text);
        QCOMPARE(e.damage(), damage);
    }
}

// The record named FILE:LIST counts in the header and has blocks like others, but yields no file.
// Its blocks still have to be passed over, or y.txt behind it would not be found.
void TstBackupArchive::fileListRecordIsSkipped()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("l.tmp"), header(4, 2) + record("FILE:LIST", le(-2) + "ab") + record("c:\\x\\y.txt", le(-2) + "cd") + le(0));
    backup::BackupFile bf;
    QVERIFY(bf.restore(dir.filePath("l.tmp"), dir.filePath("out")));
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList{"y.txt"});
    QCOMPARE(bf.restoredFiles().size(), 1);
}

// An archive that does not exist is no error: restore returns false without calling onError or
// throwing. An archive that exists but is empty raises an exception, see cutArchiveRaises_data().
void TstBackupArchive::missingArchiveReturnsQuietly()
{
    QTemporaryDir dir;
    backup::BackupFile bf;
    int errors = 0;
    bf.onError = [&](int, const QString &) { ++errors; };
    QVERIFY(!bf.restore(dir.filePath("none.bck"), dir.filePath("out")));
    QCOMPARE(errors, 0);
    QCOMPARE(bf.lastError(), 0);
}

// The 100000 bytes make seven blocks, so stopping at the second leaves the backup unfinished. An
// earlier archive of the same name must survive unchanged.
void TstBackupArchive::stoppedBackupLeavesNoFile()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("big.bin"), QByteArray(100000, 'b'));
    writeFile(dir.filePath("old.bck"), "earlier backup");
    backup::BackupFile bf;
    int blocks = 0;
    bf.onBlock = [&] { if (++blocks == 2) bf.stop(); };
    QVERIFY(!bf.backup({dir.filePath("big.bin")}, dir.filePath("old.bck")));
    QVERIFY(bf.stopped());
    QCOMPARE(blocks, 2);
    QCOMPARE(readFile(dir.filePath("old.bck")), QByteArray("earlier backup"));
    // Only big.bin and old.bck may remain; hidden files are counted so that a leftover partial
    // archive is noticed as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The callback stops only when the count is exactly 2, so without this reset the second run
    // would count on from 3 and finish.
    blocks = 0;
    QVERIFY(!bf.backup({dir.filePath("big.bin")}, dir.filePath("new.bck")));
    QVERIFY(!QFile::exists(dir.filePath("new.bck")));
}

// The empty file adds nothing to the total and brings no report of its own. The total is one byte,
// and the single block of e2 takes progress straight to 100.
void TstBackupArchive::progressOfEmptyFilesIsFull()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("e1"), "");
    writeFile(dir.filePath("e2"), "z");
    backup::BackupFile bf;
    QList<int> percents;
    bf.onProgress = [&](const QString &, int p) { percents << p; };
    QVERIFY(bf.backup({dir.filePath("e1"), dir.filePath("e2")}, dir.filePath("p.tmp")));
    QCOMPARE(percents, QList<int>{100});
    QCOMPARE(bf.lastTotalSize(), 1);
}

// The number of threads may change the speed but not the result: archive bytes and progress
// reports have to be equal, order included.
void TstBackupArchive::sameArchiveOnOneAndEightThreads()
{
    // Files of every kind of block: text that packs, noise stored raw, a
    // mix within one file, empty files, sizes at and around a block, and one
    // of many blocks.
    QTemporaryDir dir;
    QRandomGenerator gen(7);
    auto noise = [&](int size) {
        QByteArray b(size, '\0');
        for (auto &c : b)
            c = char(gen.bounded(256));
        return b;
    };
    QByteArray text;
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += "line " + QByteArray::number(i * 7919 % 100003) + " of the rental ledger\n";
    const QList<QPair<QString, QByteArray>> files{
        {"ledger.txt", text},
        {"photo.bmp", noise(200000)},
        {"mixed.bin", text.left(40000) + noise(50000) + text.left(30000)},
        {"empty", {}},
        {"one block", QByteArray(16384, 'q')},
        {"one block and a byte", noise(16385)},
        {"a byte", "x"},
        {"empty too", {}},
    };
    QStringList paths;
    for (const auto &f : files) {
        writeFile(dir.filePath(f.first), f.second);
        paths << dir.filePath(f.first);
    }
    backup::BackupFile one;
    one.setThreads(1);
    backup::BackupFile eight;
    eight.setThreads(8);
    QCOMPARE(eight.threads(), 8);
    QList<int> oneProgress, eightProgress;
    one.onProgress = [&](const QString &, int p) { oneProgress << p; };
    eight.onProgress = [&](const QString &, int p) { eightProgress << p; };
    QVERIFY(one.backup(paths, dir.filePath("one.tmp")));
    QVERIFY(eight.backup(paths, dir.filePath("eight.tmp")));
    const QByteArray a = readFile(dir.filePath("one.tmp"));
    // Guards the comparison below: if neither archive existed, both reads would give the same
    // marker text and compare equal. The 200000 random bytes of photo.bmp alone account for this
    // size.
    QVERIFY(a.size() > 200000);
    QCOMPARE(readFile(dir.filePath("eight.tmp")), a);
    QCOMPARE(eightProgress, oneProgress);
    // The blocks of the text are zlib streams of level 1 each.
    QVERIFY(a.contains(zlibLevel1(text.left(16384))));

    // And back, on either count, into the same files.
    for (backup::BackupFile *bf : {&one, &eight}) {
        QTemporaryDir out;
        QVERIFY(bf->restore(dir.filePath("eight.tmp"), out.path()));
        QCOMPARE(bf->restoredFiles().size(), files.size());
        // Names are stored in lower case, so the restored files are looked up that way.
        for (const auto &f : files)
            QCOMPARE(readFile(out.filePath(f.first.toLower())), f.second);
    }
}

void TstBackupArchive::damageFoundAheadWaitsItsTurn()
{
    // Many files before a damaged record: the files before it are written
    // out, in order, before its error is told, also on many threads.
    QTemporaryDir dir;
    QByteArray body;
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        const QByteArray name = "c:\\store\\f" + QByteArray::number(i);
        // 20000 % 16384 is 3616, so the files hold 3616 to 3655 bytes and fit in one block each.
        body += record(name, packedBlock(QByteArray(20000 % 16384 + i, char('a' + i % 26))));
        names << "f" + QString::number(i);
    }
    body += le(5) + QByteArray("c:\\x") + le(0) + QByteArray("EC3\0", 4); // a bad marker
    writeFile(dir.filePath("a.tmp"), header(0, 41) + body + le(0));
    backup::BackupFile bf;
    bf.setThreads(8);
    QList<int> errors;
    QStringList restored;
    bf.onError = [&](int code, const QString &) { errors << code; };
    bf.onFileRestored = [&](const QString &path) {
        // Checked at the moment each file is reported, which proves the order; comparing the two
        // lists afterwards would only show that both things happened.
        QVERIFY(errors.isEmpty());
        restored << QFileInfo(path).fileName();
    };
    QVERIFY(!bf.restore(dir.filePath("a.tmp"), dir.filePath("out")));
    QCOMPARE(errors, QList<int>{backup::bfeCannotReadFile});
    QCOMPARE(restored, names);
}

void TstBackupArchive::pipeReadsBlocksFromTheArchiveFile_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("error");
    for (int threads : {1, 8}) {
        const QByteArray t = QByteArray::number(threads);
        QTest::newRow("sound, " + t) << threads << "" << int(backup::bfeNone);
        QTest::newRow("bytes not zlib, " + t) << threads << "flip" << int(backup::bfeCompressionError);
        QTest::newRow("file shorter than its blocks, " + t) << threads << "cut" << int(backup::bfeCannotReadFile);
    }
}

void TstBackupArchive::pipeReadsBlocksFromTheArchiveFile()
{
    // Forty runs of blocks handed over as places in a file, packed and
    // stored by turns: the reader gets the plain bytes in order, or a cut
    // stream and the reason once a block cannot be read or inflated.
    QFETCH(int, threads);
    QFETCH(QString, damage);
    QFETCH(int, error);
    QTemporaryDir dir;
    QByteArray file, plain;
    std::vector<std::vector<backup::StoredBlock>> runs;
    for (int r = 0; r < 40; ++r) {
        std::vector<backup::StoredBlock> run;
        for (int b = 0; b < 3; ++b) {
            const QByteArray piece(1000 + r * 10 + b, char('a' + (r + b) % 26));
            // Packed and stored blocks alternate within a run and from run to run: run 30 is
            // packed, stored, packed.
            const bool packed = (r + b) % 2 == 0;
            const QByteArray stored = packed ? zlibLevel1(piece) : piece;
            file += le(packed ? qint32(stored.size()) : -qint32(stored.size()));
            // The offset is taken after the length has been appended, so it points at the first
            // stored byte. The size is positive for both kinds; the flag tells them apart here,
            // not the sign.
            run.push_back({file.size(), qint32(stored.size()), packed});
            file += stored;
            plain += piece;
        }
        runs.push_back(run);
    }
    // Byte 2 is the first one after the two-byte zlib header, so the compressed data is hit and
    // not the header.
    if (damage == "flip")
        file[runs[30][0].offset + 2] = char(file[runs[30][0].offset + 2] ^ 0x5A);
    // The file now ends five bytes into the second block of run 30. The first block of that run is
    // still whole, yet the sizes checked below show that it is not delivered either.
    if (damage == "cut")
        file.truncate(runs[30][1].offset + 5);
    writeFile(dir.filePath("a.bck"), file);
    QFile f(dir.filePath("a.bck"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // dup() makes a second descriptor for the same open file, so it has to come before f.close(),
    // which then closes only the one owned by f.
    auto archive = std::make_shared<backup::ArchiveFile>(::dup(f.handle()));
    f.close();

    // All runs are put before the first read and from the same thread, so putBlocks must not wait
    // for a reader here. The forty runs hold 143520 plain bytes against the 16777216 given to the
    // pipe.
    backup::ArchivePipe pipe(qint64(16) << 20, threads);
    for (const auto &run : runs)
        QVERIFY(pipe.putBlocks(archive, run));
    pipe.end();
    QByteArray got;
    char buf[700];
    // Kept outside the loop because the last value matters: 0 is a proper end, -1 a cut stream.
    // The buffer is smaller than the shortest piece of 1000 bytes, so reads also have to resume in
    // the middle of a piece.
    qint64 n = 0;
    while ((n = pipe.read(buf, sizeof buf)) > 0)
        got.append(buf, n);
    QCOMPARE(pipe.blockError(), error);
    if (error == backup::bfeNone) {
        QCOMPARE(n, qint64(0));
        QCOMPARE(got, plain);
    } else {
        QCOMPARE(n, qint64(-1));
        // The thirty runs before the damaged one arrived whole, none of
        // it: 90 pieces of 1000 bytes, plus 3 * 10 * (0 + 1 + ... + 29) =
        // 13050, plus 30 * (0 + 1 + 2) = 90, is 103140 bytes.
        QCOMPARE(got.size(), qsizetype(103140));
        QCOMPARE(got, plain.left(103140));
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in a .cpp file, which is why the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TstBackupArchive)
#include "tst_backuparchive.moc"
