// Label sheets on the large store: 3,000 items given all-digit references,
// their labels by range and by the same references chosen one by one, each
// filled from the store, laid out by the report engine and written to PDF;
// side by side with the same SELECT through the client layer and QPdfWriter
// drawing the same texts and bars at the same places without the engine.
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchrun.h"
#include "benchanswerer.h"
#include "benchutil.h"
#include "counterbench.h"
#include "largestore.h"
#include "reports/Repmodule.h"
#include "reports/engine/reportrender.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

using namespace bench;

namespace {

// 3,000, or every item of a smaller store.
int kLabels = 3000;
// With 3,000 labels the references run from 500001 to 503000. All have six digits, so their order
// as text and as numbers is the same.
const qint64 kFirstRef = 500001;

// Lays out the labels last filled into mod, so one of its Fill methods has to run first. The
// document is returned by value and is still used after the project has been closed.
reports::Document layOutLabels(TDataMod &mod)
{
    TReportProject &p = mod.RvProj;
    p.Open();
    p.SelectReport(QStringLiteral("barcodes"));
    reports::Document doc = p.Generate();
    p.Close();
    return doc;
}

// The reference: the rows read straight through the client layer, then the
// document's texts and bars drawn on a PDF writer.
void writeReference(storedb::Connection &conn, const QString &sql, const QVariantList &params,
                    const reports::Document &doc, const QString &path)
{
    int rows = 0;
    {
        auto cur = conn.openCursor(sql, params);
        QVariantList row;
        QStringList texts;
        while (cur->fetch(row)) {
            // Converting the columns to text is part of the reading work being compared. The texts
            // drawn further down come from doc.
            texts << row[0].toString() << row[1].toString() << row[2].toString();
            ++rows;
        }
    }
    if (rows != kLabels)
        throw std::runtime_error("the reference read " + std::to_string(rows) + " rows");
    QPdfWriter writer(path);
    writer.setResolution(600);
    // The size is taken from the first page, so the document needs at least one. ExactMatch keeps
    // a label sheet's own size from being swapped for a similar standard one. The page is set up
    // before the painter exists, because the painter begins the first page.
    writer.setPageSize(QPageSize(doc.pages.front().size, QPageSize::Inch, QString(), QPageSize::ExactMatch));
    // Without margins the painter's origin is the corner of the sheet, the point the boxes are
    // measured from.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double dpi = writer.resolution();
    // The boxes are in inches and the painter counts dots: at 600 dpi, 0.5 inch becomes 300.
    auto scaled = [dpi](const QRectF &r) { return QRectF(r.x() * dpi, r.y() * dpi, r.width() * dpi, r.height() * dpi); };
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        // The painter has already begun the first page, so three pages need two calls.
        if (i > 0)
            writer.newPage();
        for (const reports::Primitive &p : doc.pages[i].items) {
            if (p.kind == reports::Primitive::Text) {
                // Each text names its font by an index into the document's list; at() throws if
                // the index is out of range.
                const reports::FontStyle &f = doc.fonts.at(size_t(p.font));
                QFont font(f.face);
                font.setPointSizeF(f.size);
                font.setBold(f.bold);
                painter.setFont(font);
                // TextDontClip lets a text wider than its box run on past the edge instead of
                // being cut off.
                painter.drawText(scaled(p.box), int(p.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                                 p.text);
            } else if (p.kind == reports::Primitive::Rect) {
                // A rectangle without a valid colour of its own is drawn black. Primitives that
                // are neither text nor rectangle are left out.
                painter.fillRect(scaled(p.box), p.fill.isValid() ? p.fill : QColor(Qt::black));
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("labels"), 5);
    const LargeStoreSizes &sizes = run.sizes;
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        // Set before anything else uses it, since the last reference, the row checks and the label
        // counts all depend on it. A store of 1,200 items gives 1,200 labels.
        kLabels = std::min(3000, sizes.items);
        const QString folder = run.path(QStringLiteral("store"));
        QDir().mkpath(folder);
        copyLargeStore(sizes, folder);
        // Lives for the whole run and collects the messages shown meanwhile; any message makes the
        // run fail at the end.
        YesAnswerer answers;
        std::unique_ptr<StoreContext> store = openCounter(folder);
        storedb::Connection &conn = *store->DataConn;
        store->StoreName = QStringLiteral("Corner Video");

        // The store's references start with a letter: 3,000 items get
        // all-digit ones.
        QStringList refs;
        {
            storedb::TransactionGuard guard(conn);
            auto cur = conn.openCursor(QStringLiteral("select first 3000 filmid from inventory order by filmid"));
            QVariantList row;
            QList<qint64> ids;
            while (cur->fetch(row))
                ids << row[0].toLongLong();
            // All keys have been read by now. The cursor is released before the updates change the
            // table it was reading.
            cur.reset();
            for (int i = 0; i < ids.size(); ++i) {
                // Item i gets 500001 + i, so refs is in ascending order and its ends are the ends
                // of the range.
                const QString ref = QString::number(kFirstRef + i);
                conn.execute(QStringLiteral("update inventory set ref = ? where filmid = ?"), {ref, ids[i]});
                refs << ref;
            }
            guard.commit();
        }
        if (refs.size() != kLabels)
            throw std::runtime_error("the store has too few items");

        TDataMod mod(*store);
        const qint64 lastRef = kFirstRef + kLabels - 1;
        mod.BarcodeFrom = QString::number(kFirstRef);
        mod.BarcodeTo = QString::number(lastRef);
        const QString ours = run.path(QStringLiteral("ours.pdf"));
        const QString ref = run.path(QStringLiteral("reference.pdf"));

        // The case expression keeps the cast away from references with letters, which would raise
        // a conversion error. Up to 18 digits always fit a bigint. Rows are sorted by number, and
        // ref decides between equal numbers such as 7 and 007.
        const QString rangeSql = QStringLiteral(
            "select ref,title,location from inventory\n"
            "where (case when ref similar to '[0-9]{1,18}' then cast(ref as bigint) end) between ? and ?\n"
            "order by (case when ref similar to '[0-9]{1,18}' then cast(ref as bigint) end), ref");
        QStringList marks;
        // One marker for each reference of a batch; refItems has to slice its list by the same
        // 200.
        for (int i = 0; i < 200; ++i)
            marks << QStringLiteral("lower(?)");
        const QString batchSql =
            QStringLiteral("select ref,title,location from inventory where lower(ref) in (%1)").arg(marks.join(','));

        // The timed work is the whole path: reading the rows, the layout and writing the PDF.
        auto oursRange = [&] {
            mod.FillBarcodeRange();
            reports::writePdf(layOutLabels(mod), ours);
        };
        auto oursItems = [&] {
            mod.FillItemBarcodes(refs);
            reports::writePdf(layOutLabels(mod), ours);
        };
        // An untimed fill to check the count before measuring. Each label takes five entries in
        // ReceiptLines, so 3,000 labels make 15,000.
        mod.FillBarcodeRange();
        if (mod.ReceiptLines.size() != 5 * kLabels)
            throw std::runtime_error("the range run found " + std::to_string(mod.ReceiptLines.size() / 5) + " labels");
        // Laid out once, outside the timing. The reference draws from this document and so does
        // not pay for the engine's layout.
        const reports::Document sample = layOutLabels(mod);
        auto refRange = [&] {
            writeReference(conn, rangeSql, {kFirstRef, lastRef}, sample, ref);
        };
        auto refItems = [&] {
            // The same rows fetched in the same batches of bound references.
            int rows = 0;
            // 3,000 references make 15 batches of 200.
            for (qsizetype first = 0; first < refs.size(); first += 200) {
                QVariantList params;
                for (const QString &r : refs.mid(first, 200))
                    params << r;
                auto cur = conn.openCursor(batchSql, params);
                QVariantList row;
                while (cur->fetch(row))
                    ++rows;
            }
            if (rows != kLabels)
                throw std::runtime_error("the reference batches read " + std::to_string(rows) + " rows");
            writeReference(conn, rangeSql, {kFirstRef, lastRef}, sample, ref);
        };
        // One untimed run of each side, so costs of first use, such as loading fonts, stay out of
        // the figures.
        oursRange();
        refRange();
        QList<double> oRange, rRange, oItems, rItems;
        // The four runs take turns within a round, so a slow spell of the machine does not fall on
        // one side only.
        for (int r = 0; r < repeats; ++r) {
            oRange << timeIt(oursRange);
            rRange << timeIt(refRange);
            oItems << timeIt(oursItems);
            rItems << timeIt(refItems);
        }
        // The item run came last in every round, so the lines now held are its own.
        if (mod.ReceiptLines.size() != 5 * kLabels)
            throw std::runtime_error("the item run found too few labels");
        const double range = best(oRange) / best(rRange);
        const double items = best(oItems) / best(rItems);
        out << kLabels << " labels, " << sample.pages.size() << " pages (best of " << repeats << ")" << Qt::endl;
        out << "  by range: ours " << QString::number(best(oRange) * 1000, 'f', 1) << " ms, reference "
            << QString::number(best(rRange) * 1000, 'f', 1) << " ms, ratio " << QString::number(range, 'f', 2)
            << Qt::endl;
        out << "  by items: ours " << QString::number(best(oItems) * 1000, 'f', 1) << " ms, reference "
            << QString::number(best(rItems) * 1000, 'f', 1) << " ms, ratio " << QString::number(items, 'f', 2)
            << Qt::endl;
        // Checked before the result is printed, so a run that raised a message gives no ratio.
        if (!answers.messages.isEmpty())
            throw std::runtime_error(answers.messages.join(QLatin1Char('\n')).toStdString());
        // The worse of the two ratios counts: 1.25 by range and 1.40 by items report 1.40.
        printResult(run.name, std::max(range, items), QStringLiteral("1.5"));
    });
}
