// A file replaced whole or not at all: written under a working name beside
// its own, and renamed over it only once every write and the flush to disk
// succeeded. Until then, and whenever anything fails, the file of that name
// stays exactly as it was, and the working file is removed.
#pragma once

#include <QIODevice>
#include <QString>

namespace core {

class WorkingFile : public QIODevice {
public:
    // path: the file to replace or create. A link there is followed: the
    // file it leads to is the one replaced, as an editor would save it.
    explicit WorkingFile(const QString &path);
    ~WorkingFile() override; // removes the working file when not committed
    WorkingFile(const WorkingFile &) = delete;
    WorkingFile &operator=(const WorkingFile &) = delete;

    // Makes the working file, unbuffered: every write reaches the system at
    // once and a refused one fails with the system's reason. The working
    // file takes the mode bits of the file it replaces, else the usual
    // ones of a new file (or `privateMode`: its owner's only).
    bool open(bool privateMode = false);
    bool isSequential() const override { return true; }
    // Bytes written so far.
    qint64 pos() const override { return m_written; }

    // Flushes the working file to disk and renames it over the file's name.
    // False, the old file untouched, when a write, the flush or the rename
    // failed (or a write failed before).
    bool commit();
    // Drops the working file; the old one stays.
    void cancel();

    QString fileName() const { return m_path; }
    QString workingPath() const { return m_working; }
    // Set once a write, the flush or the rename failed: the system's error
    // number (ENOSPC for a full disk) and its words for it.
    int failure() const { return m_errno; }
    QString reason() const;
    // The descriptor of the working file while it is open, else -1.
    int handle() const { return m_fd; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    void failWith(int error);

    QString m_path;    // where the file lands
    QString m_working; // the working file beside it
    int m_fd = -1;
    int m_errno = 0;
    qint64 m_written = 0;
};

// Writes the bytes as the file at path whole or not at all. Empty when done,
// else the system's reason; the old file is then as it was.
QString replaceFile(const QString &path, const QByteArray &bytes, bool privateMode = false);

// The system's words for an error number ("No space left on device").
QString systemReason(int error);

// Flushes a folder's entries (the names made, renamed or removed in it) to
// disk, so that they survive a power cut; false when it cannot be opened or
// flushed.
bool syncFolder(const QString &folder);

// Removes the working files that writers of the file at path were killed
// before removing ("NAME.XXXXXX" beside it, in the form WorkingFile gives
// them): regular files of this account only, never a link, a folder or
// another name. Reached through the folder's own descriptor.
void removeStaleWorkingFiles(const QString &path);

} // namespace core
