// Texts of data cut to the room they have. A label, a list cell or a box
// holding a name, an address or a title keeps the size its window gives it
// whatever the text: a text wider than its place is cut and shows whole in
// a tip when the pointer rests on it.
#pragma once

#include <QLabel>

namespace ui {

// A label of a set number of lines (one unless set) whose size does not
// follow its text: it asks its layout for those lines and, across, only for
// the room of the elision mark (or its minimum width when one is set), and
// takes what the layout gives. A plain text is wrapped onto its lines (at
// word boundaries where it can, a line break of the text starting a new
// line); what does not fit ends in "…" on the last line, and the whole text
// is then its tip. A label with a tip of its own keeps it. Rich text and
// pictures are drawn as a plain QLabel draws them.
class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int lines READ lines WRITE setLines)
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    int lines() const { return m_lines; }
    void setLines(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }
    // True when the text does not fit the label's room and is drawn cut.
    bool isCut() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool drawsPlainText() const;
    QRect textRect() const;
    // The lines drawn in the room, the last one cut when the text goes on.
    QStringList shownLines(bool *cut = nullptr) const;

    int m_lines = 1;
};

// Makes every list, grid and text box of the application show its whole
// text, as a tip when the pointer rests on it, where it is shown cut: a cell
// narrower than its text or running past the list's edge, a box whose text
// runs past its room (unless it hides what is typed). A cell or box with a tip of its own keeps it.
// Installed once on the application.
void showCutTextsOnHover(QApplication *application);

} // namespace ui
