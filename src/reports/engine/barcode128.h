// Code 128 bar codes (with their check character) as bars, from libzint.
#pragma once

#include <vector>

#include <QRectF>
#include <QString>

namespace reports {

struct BarcodeBars {
    std::vector<QRectF> bars; // from the left edge of the code, in inches
    double width = 0;
};

// The bars of the text, the narrowest bar module inches wide and every bar
// height inches high; no bars for an empty text. Throws ReportError, naming
// the text, when it cannot be encoded (a character outside Latin-1).
BarcodeBars code128(const QString &text, double module, double height);

} // namespace reports
