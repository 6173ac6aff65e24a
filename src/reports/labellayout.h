// The store's barcode label layout: the five BARCODE rows (the bar, then
// info lines 1 to 4) as the layout dialog edits them, read and written in
// the order the table returns them, and the preview's inch-to-pixel rule.
#pragma once

#include <array>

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
// (with VISIBLE 1 like any new row); on any error nothing is kept.
void writeLabelLayout(storedb::Connection &conn, const LabelLayout &layout);

// Inches to preview pixels: trunc(v * (1 / 0.521) * 50) in single
// precision, at most cap.
int previewPixels(double inches, int cap);

} // namespace reports
