// The store's barcode label layout: the five BARCODE rows (the bar, then
// info lines 1 to 4) as the layout dialog edits them, read and written in
// the order the table returns them, and the preview's inch-to-pixel rule;
// and which references a label of the sheet can carry as its bar code.
#pragma once

#include <array>
#include <optional>

#include <QString>

namespace storedb {
class Connection;
}

namespace reports {

struct LabelBar {
    int alignment = 1;       // 0 left, 1 centred, 2 right
    int height = 40;         // bar height in pixels
    double top = 0.35;       // YPOS, inches
    double labelHeight = 1;  // LABELHEIGHT, inches
};

struct LabelInfoLine {
    int alignment = 1;
    double top = 0;          // YPOS, inches
    int fontSize = 8;        // points
    int infoShow = 0;        // 0 store name, 1 location, 2 ID, 3 title
    bool visible = true;
    bool bold = false;
};

struct LabelLayout {
    LabelBar bar;
    std::array<LabelInfoLine, 4> info;
};

// The layout the table holds; rows it lacks keep the defaults above.
LabelLayout readLabelLayout(storedb::Connection &conn);
// Writes the five rows in one transaction, adding the rows the table lacks
// (with VISIBLE 1 like any new row); on any error nothing is kept. A number
// that is not finite is refused (it throws) before anything is written.
void writeLabelLayout(storedb::Connection &conn, const LabelLayout &layout);

// Inches to preview pixels: trunc(v * (1 / 0.521) * 50) in single
// precision, at most cap.
int previewPixels(double inches, int cap);

// The label sheet prints its codes with bars of at least this width...
constexpr double kLabelCodeModule = 0.01;
// ...and at most this wide: neighbouring labels' codes stand 2.6 in apart
// at the closest, and a scanner needs a quiet zone of ten narrowest bars
// (0.1 in) on each side of a code, so two neighbours at this width still
// scan. A wider code runs into its neighbour.
constexpr double kLabelCodeMaxWidth = 2.4;

// Why the reference cannot be printed as a label's bar code (a character
// Code 128 cannot carry, or a code wider than its label), as the clerk
// reads it; empty when it can.
QString labelCodeProblem(const QString &reference);

// The run of consecutive labels takes its range, and the references in it,
// as whole numbers of any length: a reference may hold more digits than any
// number type. The text (blanks around it aside) as such a number: "-" when
// it is below zero, then its digits without leading zeros ("0" for zero);
// nothing when it is no whole number.
std::optional<QString> wholeNumber(const QString &text);
// Below zero, zero or above zero as a is below, equal to or above b, both as
// wholeNumber gives them: by sign, then the shorter the smaller, then as
// texts.
int compareWholeNumbers(const QString &a, const QString &b);

} // namespace reports
