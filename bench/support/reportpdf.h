// The pieces the report benchmarks share: the clerk who answers "Output
// Options" with a PDF file, a report laid out whole as a run of the reports
// module would lay it out, and the reference drawing of a laid-out report's
// texts, bands and lines with QPdfWriter, without the engine.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/dialogs.h"
#include "reports/Repmodule.h"
#include "reports/engine/reportdocument.h"

namespace storedb {
class Connection;
}

namespace bench {

// "Output Options" answered with a PDF file at `path`, every message
// recorded; installed while it lives.
class PdfClerk : public ui::Answerer {
public:
    QString path;
    QStringList messages;

    PdfClerk();
    ~PdfClerk() override;
    int answerMessage(const ui::MessageRecord &message) override;
    int answerDialog(QDialog *d) override;
};

// The run's report laid out whole on a query of its own, as the module's
// runner reads it, for the reference to draw.
reports::Document layOut(TDataMod &mod, const TDataMod::ReportRun &run);

// The document's pages drawn on a PDF writer at `path`.
void drawPdf(const reports::Document &doc, const QString &path);

// The reference of a report benchmark: the rows of `sql` read straight
// through the client layer (amounts as money when `scaledAsMoney`), every
// value turned to text, then `doc` drawn at `path`. Throws unless it read
// `expectedRows` rows.
void writeReference(storedb::Connection &conn, const QString &sql, const QVariantList &params,
                    const reports::Document &doc, const QString &path, int expectedRows, bool scaledAsMoney = false);

} // namespace bench
