#include <QtTest>

#include <QProcess>
#include <QSysInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void lockThatCannotBeTakenIsSaid_data();
    void lockThatCannotBeTakenIsSaid();
    void anotherAccountsLockFileIsLockedNotDeleted();
    void superuserLeavesAnotherAccountsLockFileAsItIs();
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

void TstStoreLock::lockThatCannotBeTakenIsSaid_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder" << "it is a folder";
    QTest::newRow("a link to a file outside") << "link" << "it is a link";
    QTest::newRow("a link to a missing file") << "dangling" << "it is a link";
}

void TstStoreLock::lockThatCannotBeTakenIsSaid()
{
    // Nothing can be locked under the lock file's name: the lock is not
    // held, the message names the file, and nothing is written through a
    // link nor made outside the data folder.
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir, outside;
    const QString lockPath = dir.filePath(core::StoreLock::fileName());
    const QString target = outside.filePath("target.txt");
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(lockPath));
    } else {
        if (kind == "link") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write("outside"), 7);
        }
        QVERIFY(QFile::link(target, lockPath));
    }
    {
        core::StoreLock lock(dir.path());
        QCOMPARE(lock.take(), core::StoreLock::Outcome::CannotTake);
        QVERIFY(!lock.held());
        QCOMPARE(lock.problem(), QString("The store's lock file \"%1\" cannot be taken: %2. Without it the program "
                                         "cannot make sure that no other copy uses the store. Make sure it is a file "
                                         "this account may read (not a link nor a folder), then start the program "
                                         "again.")
                                     .arg(lockPath, reason));
    }
    if (kind == "link") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("outside"));
    }
    if (kind == "dangling")
        QVERIFY(!QFile::exists(target));
    QVERIFY(QFileInfo(lockPath).isSymLink() || QFileInfo(lockPath).isDir());
}

namespace {

// Takes the lock in a child process run under another account (the
// unprivileged account 65534 when the tests run as the superuser, who may
// write any file; else this account, the lock file being made read-only for
// it), and gives what it found: 0 held, 1 in use, 2 cannot be taken.
int takeAsAnotherAccount(const QString &folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(9);
        core::StoreLock lock(folder);
        const core::StoreLock::Outcome got = lock.take();
        ::_exit(got == core::StoreLock::Outcome::Held ? 0 : got == core::StoreLock::Outcome::InUse ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void TstStoreLock::anotherAccountsLockFileIsLockedNotDeleted()
{
    // Two accounts share the data folder (anyone may make files in it). The
    // first account's lock file cannot be written by the second: while the
    // first copy runs, the second finds the store in use, and never deletes
    // the file to take a lock of its own.
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString lockPath = dir.filePath(core::StoreLock::fileName());
    {
        core::StoreLock first(dir.path());
        QVERIFY(first.acquire());
        if (::geteuid() != 0)
            QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0444) == 0);
        struct stat before{};
        QVERIFY(::stat(QFile::encodeName(lockPath).constData(), &before) == 0);
        QCOMPARE(takeAsAnotherAccount(dir.path()), 1);
        struct stat after{};
        QVERIFY(::stat(QFile::encodeName(lockPath).constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
    }
    // A lock file the first account left behind (its copy ended) is taken
    // as it is, read-only, and left in place.
    QFile left(lockPath);
    QVERIFY(left.open(QIODevice::WriteOnly));
    QVERIFY(left.write("4194303\nvantorel\nhost\n") > 0);
    left.close();
    QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0444) == 0);
    QCOMPARE(takeAsAnotherAccount(dir.path()), 0);
    QVERIFY(QFile::exists(lockPath));
    QCOMPARE(QFileInfo(lockPath).size(), qint64(22));
}

void TstStoreLock::superuserLeavesAnotherAccountsLockFileAsItIs()
{
    // The superuser may write any file, so whether the file opens for
    // writing says nothing of whose it is: a lock file another account left
    // behind is locked as it is, its text kept, and left in place.
    if (::geteuid() != 0)
        QSKIP("only the superuser may write another account's file");
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString lockPath = dir.filePath(core::StoreLock::fileName());
    const QByteArray text = "4194303\nvantorel\nhost\nsystem lock\n";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(9);
        QFile f(lockPath);
        ::_exit(f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush() ? 0 : 2);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
        core::StoreLock lock(dir.path());
        QCOMPARE(lock.take(), core::StoreLock::Outcome::Held);
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), text);
    }
    QVERIFY(QFile::exists(lockPath));
    QFile f(lockPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
}

QTEST_GUILESS_MAIN(TstStoreLock)
#include "tst_storelock.moc"
