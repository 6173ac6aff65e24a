#include <QtTest>

#include <QProcess>
#include <QSysInfo>

#include "core/storelock.h"

// The lock file that keeps a second copy of the program off a store, and
// what a copy that ended without letting go of it leaves behind.
class TstStoreLock : public QObject {
    Q_OBJECT
private slots:
    void liveCopyKeepsTheStore();
    void leftLockFileIsTakenOver_data();
    void leftLockFileIsTakenOver();
    void earlierReleaseStillRunningKeepsTheStore();
};

namespace {

void writeLockFile(const QString &folder, const QByteArray &bytes)
{
    QFile f(folder + "/" + core::StoreLock::fileName());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray host() { return QSysInfo::machineHostName().toUtf8(); }

} // namespace

void TstStoreLock::liveCopyKeepsTheStore()
{
    QTemporaryDir dir;
    {
        core::StoreLock first(dir.path());
        QVERIFY(first.acquire());
        core::StoreLock second(dir.path());
        QVERIFY(!second.acquire());
        QVERIFY(!second.held());
        // The holder names itself in the file.
        QFile f(dir.filePath(core::StoreLock::fileName()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
    }
    // Let go at the end of the run: the next copy takes it.
    QVERIFY(!QFile::exists(dir.filePath(core::StoreLock::fileName())));
    core::StoreLock next(dir.path());
    QVERIFY(next.acquire());
}

void TstStoreLock::leftLockFileIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("left");
    // Killed before or while it wrote its lines.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << QByteArray("12");
    QTest::newRow("unreadable bytes") << QByteArray("\x01\xff\xfe garbage\n\n\n");
    // An earlier release's copy that has ended (no process has that number).
    QTest::newRow("earlier release, process gone") << QByteArray("4194303\nvantorel\n" + host() + "\n");
    // This release's lock names a process that lives, but the system's lock
    // on the file is free: the number was given again to another process.
    QTest::newRow("this release, number given again")
        << QByteArray(QByteArray::number(QCoreApplication::applicationPid()) + "\nvantorel\n" + host()
                      + "\nsystem lock\n");
}

void TstStoreLock::leftLockFileIsTakenOver()
{
    QFETCH(QByteArray, left);
    QTemporaryDir dir;
    writeLockFile(dir.path(), left);
    {
        // Left ten minutes ago.
        QFile f(dir.filePath(core::StoreLock::fileName()));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    }
    core::StoreLock lock(dir.path());
    QVERIFY(lock.acquire());
    QVERIFY(lock.held());
    // Taken over, it keeps a second copy out as any lock does.
    core::StoreLock second(dir.path());
    QVERIFY(!second.acquire());
}

void TstStoreLock::earlierReleaseStillRunningKeepsTheStore()
{
    // The earlier releases' lock was the file alone, naming its process: a
    // copy of such a release that still runs keeps the store until it ends.
    QProcess running;
    running.start("sleep", {"30"});
    QVERIFY(running.waitForStarted());
    QTemporaryDir dir;
    writeLockFile(dir.path(), QByteArray::number(running.processId()) + "\nsleep\n" + host() + "\n");
    {
        core::StoreLock lock(dir.path());
        QVERIFY(!lock.acquire());
    }
    running.kill();
    running.waitForFinished();
    core::StoreLock lock(dir.path());
    QVERIFY(lock.acquire());
}

QTEST_GUILESS_MAIN(TstStoreLock)
#include "tst_storelock.moc"
