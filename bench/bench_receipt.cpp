// A 40-row till receipt laid out by the report engine and written to PDF,
// side by side with QPdfWriter drawing the same texts at the same places
// without the engine. Also the time of a 10,000-row receipt through the
// engine to PDF (no goal yet).
#include <QDir>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "benchrun.h"
#include "benchutil.h"
#include "reports/Repmodule.h"
#include "reports/engine/reportrender.h"
#include "shell/storecontext.h"

using namespace bench;

namespace {

// ReceiptLines is one flat list, three entries to a row: the code, the title and the price. Row 50
// gives "X50", "Rental item number 50" and "$0.99", since 50 % 50 is 0.
void fillRows(TDataMod &mod, int rows)
{
    // The same module is filled twice, so without the clearing the 10,000-row receipt would start
    // with the 40 rows of the first.
    mod.ReceiptLines.clear();
    for (int i = 1; i <= rows; ++i)
        mod.ReceiptLines << QStringLiteral("X%1").arg(i) << QStringLiteral("Rental item number %1").arg(i)
                         << QStringLiteral("$%1.99").arg(i % 50);
}

// Takes its rows from what fillRows left in the module, so fillRows has to run first; only the
// parameters are set here.
reports::Document layOutReceipt(TDataMod &mod)
{
    TReportProject &p = mod.RvProj;
    p.Open();
    p.SelectReport(QStringLiteral("rec"));
    // Fixed texts, not sums over the rows: 80.00 + 4.00 + 5.60 gives the 89.60, and it stays so
    // for 10,000 rows.
    const QList<QPair<QString, QString>> params = {
        {"storename", "Corner Video"}, {"add1", "12 Elm Street"}, {"add2", "Unit 4"},
        {"add3", "Oak Park, IL  62701"}, {"tel", "555-0142"},     {"id", "C-1042"},
        {"name", "Ada Quill"},         {"receiptnum", "9917"},    {"subtotal", "$80.00"},
        {"Discount", "0.00"},          {"tax1", "GST"},           {"tax1val", "$4.00"},
        {"tax2", "PST"},               {"tax2val", "$5.60"},      {"total", "$89.60"},
        {"tendered", "$100.00"},       {"change", "$10.40"},      {"accbal", "0.00"},
        {"prepaid", "0"},              {"salesid", "Admin"},      {"footertext", "Thank you"},
        {"IDL", "Cust #:"},            {"nameL", "Name:"},        {"rec", "Receipt #:"},
        {"due", "Due"},                {"item", "Item"},          {"price", "Price"},
        {"sub", "Sub Total:"},         {"dis", "Discount:"},      {"tot", "Total:"},
        {"ten", "Tendered:"},          {"ch", "Change:"},         {"Acc", "Account:"},
        {"Pre", "Prepaid:"},           {"WID", "Worker ID:"},     {"Sig", "Signature:"},
    };
    for (const auto &kv : params)
        p.SetParam(kv.first, kv.second);
    // Generated while the project is still open, and returned by value so that callers can draw it
    // after Close.
    reports::Document doc = p.Generate();
    p.Close();
    return doc;
}

// The reference: the same texts in the same fonts at the same places,
// drawn straight on a PDF writer.
struct PlacedText {
    // In inches, as the page size is; writeReference turns it into device dots.
    QRectF box;
    QFont font;
    int flags;
    QString text;
};

// Each inner vector becomes one PDF page, and all pages share the one size.
void writeReference(const std::vector<std::vector<PlacedText>> &pages, const QSizeF &size, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    // ExactMatch keeps the size as given, where a looser match could swap it for a standard size
    // close to it.
    writer.setPageSize(QPageSize(size, QPageSize::Inch, QString(), QPageSize::ExactMatch));
    // With no margins the painter's origin is the corner of the page, so the boxes need no offset.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Declared after the writer, so it is destroyed first and finishes the PDF while the writer
    // still exists.
    QPainter painter(&writer);
    const double dpi = writer.resolution();
    for (size_t i = 0; i < pages.size(); ++i) {
        // The painter starts on a first page of its own; a newPage before page 0 would leave a
        // blank one in front.
        if (i > 0)
            writer.newPage();
        for (const PlacedText &t : pages[i]) {
            painter.setFont(t.font);
            // At 600 dots per inch a box starting at 0.5 inch is drawn from dot 300.
            painter.drawText(QRectF(t.box.x() * dpi, t.box.y() * dpi, t.box.width() * dpi, t.box.height() * dpi),
                             t.flags, t.text);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("receipt"), 7);
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        StoreContext store; // the receipt reads no store rows here
        TDataMod mod(store);
        const QString ours = run.path(QStringLiteral("ours.pdf"));
        const QString ref = run.path(QStringLiteral("reference.pdf"));

        fillRows(mod, 40);
        const reports::Document sample = layOutReceipt(mod);
        std::vector<std::vector<PlacedText>> pages;
        size_t textCount = 0;
        for (const reports::Page &page : sample.pages) {
            pages.emplace_back();
            for (const reports::Primitive &p : page.items) {
                // Only texts go into the reference; whatever else the engine places on a page is
                // not drawn there.
                if (p.kind != reports::Primitive::Text)
                    continue;
                const reports::FontStyle &f = sample.fonts.at(size_t(p.font));
                QFont font(f.face);
                font.setPointSizeF(f.size);
                font.setBold(f.bold);
                // TextDontClip lets a text wider than its box be drawn in full.
                pages.back().push_back(
                    {p.box, font, int(p.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, p.text});
                ++textCount;
            }
        }
        const QSizeF size = sample.pages.front().size;
        // One of each first, so neither side pays for loading fonts.
        reports::writePdf(sample, ours);
        writeReference(pages, size, ref);

        QList<double> oursTimes, refTimes;
        // The two sides take turns, so a slow spell of the machine tends to touch both rather than
        // one.
        for (int r = 0; r < repeats; ++r) {
            // The layout is done anew inside the timing, while the reference draws positions
            // worked out beforehand.
            oursTimes << timeIt([&] { reports::writePdf(layOutReceipt(mod), ours); });
            refTimes << timeIt([&] { writeReference(pages, size, ref); });
        }
        out << "40-row receipt, " << sample.pages.size() << " page, " << textCount << " texts" << Qt::endl;
        out << "  engine (lay out and write PDF): " << QString::number(best(oursTimes) * 1000, 'f', 2) << " ms"
            << Qt::endl;
        out << "  QPdfWriter alone:               " << QString::number(best(refTimes) * 1000, 'f', 2) << " ms"
            << Qt::endl;

        // Only after the 40-row timings, because layOutReceipt reads whatever rows the module
        // holds at the time.
        fillRows(mod, 10000);
        reports::Document big;
        // Declared outside the lambda so the laid-out receipt lives on for the PDF timing; each of
        // the two steps is timed once.
        const double layout = timeIt([&] { big = layOutReceipt(mod); });
        const double write = timeIt([&] { reports::writePdf(big, ours); });
        out << "10,000-row receipt through the engine: " << big.pages.size() << " pages, lay out "
            << QString::number(layout, 'f', 3) << " s, write PDF " << QString::number(write, 'f', 3) << " s, total "
            << QString::number(layout + write, 'f', 3) << " s" << Qt::endl;
        run.requireNoMessages();
        // Only the 40-row times enter the ratio: 30 ms against 20 ms would give 1.5.
        printResult(run.name, best(oursTimes) / best(refTimes), QStringLiteral("2.0"));
    });
}
