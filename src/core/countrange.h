// The store's 16-bit count columns (a product's stock and order levels, a
// member's prepaid rentals) hold whole numbers from -32768 to 32767. A count
// set or moved past them is refused in the program's own words before
// anything is written, never left to the database's overflow.
#pragma once

#include <limits>
#include <stdexcept>

#include <QString>
#include <QtGlobal>

inline constexpr qint64 kLeastCount = std::numeric_limits<qint16>::min();
inline constexpr qint64 kMostCount = std::numeric_limits<qint16>::max();

inline bool fitsCountColumn(qint64 count) { return count >= kLeastCount && count <= kMostCount; }

// "a whole number from -32768 to 32767": what such a column holds, for the
// refusals that name the box or the figure.
inline QString countRangeText()
{
    return QStringLiteral("a whole number from %1 to %2").arg(kLeastCount).arg(kMostCount);
}

// A move of a stored count refused because the count would leave its
// column's range; nothing of the move was written. The text names the
// figure and the range.
class CountOutOfRange : public std::runtime_error {
public:
    explicit CountOutOfRange(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
