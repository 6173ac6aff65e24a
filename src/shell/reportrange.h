// The range a report of the "Reports" tab runs over: the days of the two
// date pickers, first and last included, handed by the tree to the report
// it runs.
#pragma once

#include <QDate>

struct ReportRange {
    QDate from;
    QDate to;
};
