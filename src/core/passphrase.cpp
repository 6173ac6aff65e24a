/*
 * Creates, stores and reads back a pass phrase kept as a line of text in a file.
 * loadOrCreatePassPhrase joins the steps: it reads a file that exists, otherwise generates a
 * phrase and saves it, and reads again if the save failed but a file has appeared. Saving
 * completes a temporary file before giving it the final name, so a reader of that name does not
 * meet a half-written phrase. Failure shows in the return value, with a message when the caller
 * passes an error string.
 */
#include "core/passphrase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

constexpr int PhraseLength = 32;
constexpr int MaxPhraseFileSize = 4096;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool usableChar(char c)
{
    // Printable ASCII without the space: loading trims surrounding whitespace, so a phrase with a
    // space at either end would not read back unchanged.
    return c > ' ' && c < 127;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // A write may take only part of the data, so the loop advances by what was taken; an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

QByteArray generatePassPhrase()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Leaves out the terminating null, so bounded() picks an index from 0 to 61.
    constexpr int alphabetSize = sizeof(alphabet) - 1;
    QRandomGenerator *rng = QRandomGenerator::system();
    QByteArray phrase(PhraseLength, '\0');
    for (int i = 0; i < PhraseLength; ++i)
        phrase[i] = alphabet[rng->bounded(alphabetSize)];
    return phrase;
}

QString defaultPassPhrasePath()
{
    const QString env = qEnvironmentVariable("VANTOREL_KEY_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tamrivest/vantorel.key");
}

bool savePassPhrase(const QString &path, const QByteArray &passPhrase, QString *error)
{
    if (passPhrase.isEmpty() || passPhrase.size() > MaxPhraseFileSize
        || !std::all_of(passPhrase.begin(), passPhrase.end(), usableChar)) {
        setError(error, QStringLiteral("The pass phrase holds characters that cannot be kept."));
        return false;
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        setError(error, QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));
        return false;
    }
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // The temporary file shares the target's folder because a hard link cannot cross file systems.
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.vantorel-key-XXXXXX"));

    // mkstemp creates the file with mode 0600 whatever the umask; fchmod makes
    // that explicit before a single byte is written.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, QStringLiteral("Cannot create %1: %2").arg(path, systemError(errno)));
        return false;
    }
    QByteArray content = passPhrase + '\n';
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, content.constData(), size_t(content.size()))
              && ::fsync(fd) == 0;
    // Saved at once, since close() and unlink() may change errno; it has meaning only when ok is
    // false.
    int err = errno;
    content.fill('\0');
    // A close error counts only if nothing failed before, so the first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // link() puts the finished file in place only when no file of that name
    // exists yet, so an existing pass phrase is never replaced.
    if (ok && ::link(temp.constData(), target.constData()) != 0) {
        ok = false;
        err = errno;
    }
    ::unlink(temp.constData());
    if (!ok) {
        setError(error, err == EEXIST ? QStringLiteral("%1 already exists.").arg(path)
                                      : QStringLiteral("Cannot write %1: %2").arg(path, systemError(err)));
        return false;
    }
    return true;
}

std::optional<QByteArray> loadPassPhrase(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // The extra byte leaves room for the newline after a phrase of 4096 characters, and lets the
    // size check below catch an unbroken longer text.
    QByteArray content = file.read(MaxPhraseFileSize + 1);
    file.close();
    QByteArray phrase = content.trimmed();
    content.fill('\0');
    if (phrase.isEmpty() || phrase.size() > MaxPhraseFileSize
        || !std::all_of(phrase.begin(), phrase.end(), usableChar)) {
        phrase.fill('\0');
        setError(error, QStringLiteral("%1 does not hold a pass phrase.").arg(path));
        return std::nullopt;
    }
    return phrase;
}

std::optional<QByteArray> loadOrCreatePassPhrase(const QString &path, QString *error)
{
    if (QFileInfo::exists(path))
        return loadPassPhrase(path, error);
    QByteArray phrase = generatePassPhrase();
    if (savePassPhrase(path, phrase, error))
        return phrase;
    // Another process may have created the file in between: use its phrase.
    if (QFileInfo::exists(path))
        return loadPassPhrase(path, error);
    return std::nullopt;
}
