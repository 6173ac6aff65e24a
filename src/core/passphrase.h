// The store's cipher pass phrase: chosen at random when a store is installed
// and kept in a file outside the database that only the account running the
// counter can read. It is never compiled in and never written to any log.
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// 32 ASCII letters and digits from the system's random source.
QByteArray generatePassPhrase();

// The environment variable VANTOREL_KEY_FILE when set, else the generic
// configuration folder plus "Tamrivest/vantorel.key".
QString defaultPassPhrasePath();

// Writes the pass phrase to a new file readable and writable by the owner
// only. The file appears whole or not at all, and is never readable by others
// at any moment. An existing file is never replaced, since the data enciphered
// under its pass phrase would be lost. On failure returns false and says why.
bool savePassPhrase(const QString &path, const QByteArray &passPhrase, QString *error = nullptr);

// Reads the pass phrase of the file (trailing line breaks and blanks ignored);
// nothing when the file is missing, unreadable or holds no usable phrase.
std::optional<QByteArray> loadPassPhrase(const QString &path, QString *error = nullptr);

// Loads the file's pass phrase, or when there is no file yet, generates one
// and saves it there. Used by the installation of a store.
std::optional<QByteArray> loadOrCreatePassPhrase(const QString &path, QString *error = nullptr);
