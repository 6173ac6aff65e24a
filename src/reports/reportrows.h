// The reports of the "Reports" tab's tree, one row each: its caption in the
// tree, the layout of the report project it prints, its title and captions,
// the SQL its rows are read with and the condition that goes into it, and
// the kind of range it takes. The data module's runner (TDataMod::Run)
// turns a row and the tree's range into one run; nothing here reads the
// store or draws.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "shell/reportrange.h"

class QWidget;
class StoreContext;

namespace reports {

// What a row runs.
enum class ReportKind {
    Layout,     // a layout of the report project, on the rows of its SQL
    Summary,    // the revenue summary: its figures summed over the range
    BoxOffice,  // the film site's box-office page in the browser
    Chart,      // a chart window over the range
};

// What a report takes of the range, and which values it binds from it.
enum class RangeUse {
    None,          // no range, no "DateRange"
    Days,          // :datefrom and :dateto, the first and last day
    SinceFirstDay, // :datefrom only; "DateRange" runs from it to today
    Moments,       // :firstmoment (the first day's midnight) and :daybeyond
                   // (the midnight after the last day)
};

// A caption parameter: translated, and with a colon or cut to its first
// characters where the layout wants it.
struct ReportCaption {
    enum Style { Plain, Colon, FirstOf };
    const char *param;
    const char *text;
    Style style = Plain;
    int length = 0; // FirstOf: how many characters
};

struct ReportRow {
    const char *name; // the tree's caption
    ReportKind kind = ReportKind::Layout;
    const char *layout = nullptr;     // the report of the project
    const char *title = nullptr;      // translated; also the print job's title
    const char *titleParam = nullptr; // the parameter the layout prints it from
    const char *type = nullptr;       // the rental layout's "Type", when it has one
    RangeUse range = RangeUse::None;
    // The data connection the layout reads, and its SQL: "%s" in it is where
    // the condition goes. The condition is fixed text whose values are named
    // markers, bound from the range (and, for the late rentals, the days).
    const char *connection = nullptr;
    const char *sql = nullptr;
    const char *condition = nullptr;
    // Display formats of amount fields.
    QHash<QString, QString> formats = {};
    QList<ReportCaption> captions = {};
    // The store's names of tax 1 and 2 as "tax1" and "tax2".
    bool taxNames = false;
    // The late rentals: the days over due asked first.
    bool asksLateDays = false;
    // A chart: the window it opens.
    void (*chart)(StoreContext &, const ReportRange &, QWidget *) = nullptr;
};

// Every row, in the tree's order.
const QList<ReportRow> &reportRows();
// The row of a caption; null when there is none.
const ReportRow *reportRow(const QString &name);

} // namespace reports
