// The layout: runs one report of a project over its data views and
// parameters and lays it out into pages of drawing primitives.
//
// Bands flow down their region: body headers once at the top (those marked
// to repeat again at the top of every later page), then for each row of the
// data band's view the group headers whose key changed (an outer group's
// change reprints the inner ones) and the data band, then the body footers.
// A band grows for a text that takes more lines than one, and what lies
// below that text moves down; a band that does not fit below the last one
// (as tall as it grew) starts a new page; group headers move to the new
// page together with their first row.
#pragma once

#include <functional>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include "reports/engine/reportdata.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportproject.h"

namespace reports {

// What a hook run before a band may change of that one printing of it.
class BandPrint {
public:
    double height = 0;
    // Named parameters of the run (lower-cased names).
    const QHash<QString, QString> *params = nullptr;

    QString param(const QString &name) const { return params ? params->value(name.toLower()) : QString(); }
    void hide(const QString &item) { m_hidden.insert(item.toLower()); }

    bool hidden(const QString &item) const { return !m_hidden.isEmpty() && m_hidden.contains(item.toLower()); }

private:
    QSet<QString> m_hidden;
};

using BandHook = std::function<void(BandPrint &)>;

struct RunContext {
    QHash<QString, QString> params;          // by lower-cased name; unset prints empty
    QHash<QString, DataView *> connections;  // by lower-cased connection name
    QHash<QString, BandHook> hooks;          // by lower-cased hook name
    QDateTime printedAt = QDateTime::currentDateTime();
    // The document's title (PDF title, print job); the report's name when empty.
    QString title;

    void setParam(const QString &name, const QString &value) { params.insert(name.toLower(), value); }
};

// Throws ReportError for a fault of the layout (an unknown hook or data
// view, a bar code that cannot be encoded); errors of the data views and of
// the output pass. Each page goes to the output as soon as it is full.
void layOut(const Project &project, const ReportDef &report, RunContext &context, PageOutput &output);
// The same, every page kept.
Document layOut(const Project &project, const ReportDef &report, RunContext &context);

} // namespace reports
