// The report project: every report of the program as pages, regions, bands
// and the texts, lines, rectangles, pictures and bar codes on them, all in
// inches, read from one readable data file (JSON). Fonts, sections and the
// page furniture (titles, page numbers) are shared between the reports; a
// use of a piece of furniture ({"kind": "furniture", "ref": ..., "settings":
// {...}}) stands for its items, placed where the use's settings say, and is
// read as those items. Nothing here draws or reads data; the layout
// (reportlayout.h) does both.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include "reports/engine/reportdocument.h"

namespace reports {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A binding: terms joined by "&" in the project file. A term is a quoted
// fixed text ('Page'), a named parameter (Param.storename), a value of the
// run (Report.CurrentPage, Report.DateShort, Report.TimeShort), a field of
// the band's data view (TITLE) or of a named data view (DataView4.TITLE).
struct Expression {
    struct Term {
        enum Kind { Literal, Param, Run, Field };
        Kind kind = Literal;
        QString name; // literal text, or the lower-cased name
        QString view; // lower-cased data view of a qualified field
        QString written; // a field as the project file spells it, for messages
    };
    std::vector<Term> terms;

    static Expression parse(const QString &text);
    bool isEmpty() const { return terms.empty(); }
};

// Shown only when every condition holds: the value is not empty, or it
// equals a text (without regard to case).
struct Condition {
    Expression value;
    bool notEmpty = false;
    QString equals;
};

struct FontDef {
    FontStyle style;
    QColor color = Qt::black;
};

struct Section;

struct Item {
    enum Kind { Text, Memo, Calc, Line, Rect, Picture, Barcode, SectionRef };
    enum CalcOp { Count, Sum, Number };
    Kind kind = Text;
    QString name;
    double x = 0, y = 0, width = 0, height = 0; // a line: x,y to x+width,y+height
    Qt::Alignment align = Qt::AlignLeft;
    // A text too wide for its box prints smaller on its one line, and past
    // its smallest size on more lines; a growing text breaks into more lines
    // at its blanks before it prints smaller. The band grows to hold them.
    bool grow = false;
    FontStyle font;
    QColor color = Qt::black;
    Expression value; // texts, memos, pictures (the file), bar codes
    std::vector<Condition> visibleIf;
    // Lines and rectangles.
    double penWidth = 1;
    QColor fill;
    bool border = false;
    // Calculated texts: what of which data band, shown with a format.
    CalcOp op = Count;
    QString controller; // band name, lower-cased
    QString field;      // lower-cased
    QString format;
    // Bar codes: centred on x; module is the narrowest bar.
    double module = 0.01;
    bool showText = true;
    // A shared section placed at x, y.
    const Section *section = nullptr;
};

struct Section {
    QString name;
    double width = 0, height = 0;
    std::vector<Item> items;
};

struct Band {
    enum Kind { BodyHeader, GroupHeader, Data, BodyFooter };
    QString name;
    Kind kind = Data;
    double height = 0;
    bool repeat = false; // a body header printed again at the top of every page
    // Keeps its height whatever it prints (a row of a sheet of labels): its
    // texts never take more lines, and one too wide even at the smallest
    // size is cut at its box.
    bool fixed = false;
    QString view;        // data band and group header: the data view, lower-cased
    Expression groupKey; // group header: printed when it changes
    QString beforePrint; // name of the hook run before the band prints
    std::vector<Item> items;
};

struct Region {
    double x = 0, y = 0, width = 0, height = 0;
    std::vector<Band> bands;
};

struct PageDef {
    double width = 8.5, height = 11;
    bool customPaper = false;
    // Roll paper: each page ends where its content ends (plus the gap above
    // its first region), never longer than the height.
    bool fitContent = false;
    std::vector<Item> items; // printed on every page: page numbers, dates
    std::vector<Region> regions;
};

struct ReportDef {
    QString name;
    std::vector<PageDef> pages;
};

struct DataViewDef {
    QString name;
    QString connection;
    QStringList fields;
};

class Project {
public:
    // Throws ReportError with the place of the fault; a field that a report
    // binds and its data view does not declare is one, naming the report and
    // the field.
    static std::shared_ptr<const Project> load(const QByteArray &json);

    // By name without regard to case; null when there is none.
    const ReportDef *report(const QString &name) const;
    const DataViewDef *dataView(const QString &name) const;
    // Every report's name, in the project's order (for the tests).
    QStringList reportNames() const;

    QHash<QString, FontDef> fonts; // shared fonts by lower-cased name
    std::vector<std::unique_ptr<Section>> sections;
    std::vector<ReportDef> reports;
    QHash<QString, DataViewDef> dataViews; // by lower-cased name
};

} // namespace reports
