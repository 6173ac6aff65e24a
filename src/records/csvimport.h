// The reading side of the CSV import: a file read line by line as a stream,
// each line split at one separator character (no quoting: a quotation mark
// is part of the value), and each column converted by the type of the store
// column it is mapped to. The import runs in one transaction of the caller's
// connection and either brings every line of the file or nothing.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace storedb {
class Connection;
}

namespace csvimport {

// What the import can bring in, and where it goes.
enum class Target { Customers = 1, RentalItems = 2, Products = 3 };

struct TargetInfo {
    const char *table;   // "SUBSCRIBERS", "INVENTORY", "PRODUCTS"
    const char *key;     // column drawn from the table's generator
    const char *number;  // the customer number, item reference or product ID
    QStringList fields;  // the only columns a mapping may name
};
const TargetInfo &targetInfo(Target target);

// Columns 1 to count of a line; a missing column is empty, further ones are
// ignored.
QStringList splitLine(const QString &line, QChar separator, int count);

// Reads a file one line at a time; a final line end adds no line, and a
// carriage return before the line feed (or alone) ends the line too. A file
// that starts with the UTF-8 byte-order mark, or whose bytes are all valid
// UTF-8, is read as UTF-8 (what spreadsheets write today); any other file is
// read in the store's code page (WIN1252). Open reads the file once to tell
// which, a block at a time, so memory stays bounded whatever its size.
class LineReader {
public:
    explicit LineReader(const QString &path);
    bool open();
    bool next(QString &line);
    qint64 lineNumber() const { return m_lineNumber; }

private:
    QString decode(const QByteArray &bytes) const;

    QFile m_file;
    qint64 m_lineNumber = 0;
    int m_pendingCr = 0; // 1 after a CR, 2 at the end of the file
    bool m_utf8 = false;
};

// Empty when the store can keep the text of a column, else why not: a NUL
// byte or a character outside the store's code page.
QString checkText(const QString &text);

// A date format of digits only (day, month and year in the order of the
// given short date format, "/" between them), which the import can read.
QString digitsDateFormat(const QString &shortDateFormat);

// A failure of the import that names where in the file it happened.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Reads a date typed in the order that the short date format gives (day,
// month and year, any non-digit separating them); a two-digit year is taken
// as 19xx from 50 on and 20xx below. An invalid QDate when it is no date.
QDate readDate(const QString &text, const QString &shortDateFormat);

// Converts one file column for the store column by the column's type: text
// as it stands, whole and floating numbers 0 when they are no number (or not
// a finite one), small whole numbers and dates NULL when empty. Throws
// ImportError (without position) when a text is longer than the column, a
// small number or date does not convert, or a number lies outside the
// column's range (a floating number also when it is past any floating
// value, as "1e400").
QVariant convert(const QString &table, const QString &column, const QString &text, const QString &shortDateFormat);

struct Settings {
    QString fileName;
    QChar separator = QLatin1Char(',');
    int fieldCount = 0;
    bool skipFirstLine = false;
    QString shortDateFormat;
    Target target = Target::Customers;
    int categoryId = -1;       // rental items only
    bool autoNumber = true;    // the number column is the key as text
    QStringList mapping;       // one per file column; empty skips the column
};

// The mapping refused before anything is read: the text of the first fault,
// or empty when every mapped name is a field offered for the target and no
// field is mapped twice.
QString checkMapping(const Settings &settings);

// Fills IMPTEMP's columns "1" to "N" with the file's lines, every line
// included; returns the number of lines. Runs in one transaction.
int preview(storedb::Connection &conn, const Settings &settings);

// Reads the file into the target table inside the connection's open
// transaction; calls onLine after each line and returns the number of lines
// brought in (0 for a file without a line to import). Throws ImportError
// naming the line (and the column) of the fault; the caller rolls back.
qint64 importFile(storedb::Connection &conn, const Settings &settings, const std::function<void()> &onLine = {});

// Gives every customer without a POINTS row one, with no points yet;
// returns how many.
int addMissingPoints(storedb::Connection &conn);

} // namespace csvimport
