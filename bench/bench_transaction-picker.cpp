// The transaction picker of View Transaction and Reprint Receipt on the large
// store: the picker opened with its newest numbers and a typed number (one
// from the middle of the store, not among those listed) found, against the
// raw look-up SQL it runs (the generator's value, the newest numbers and the
// typed number), side by side in one run. Its goal is a time (the picker
// open and the number found under 100 ms), so its ratio is that time over
// 100 ms, as the statistics benchmark's is over its second; the ratio to
// the raw SQL is printed beside it.
#include <stdexcept>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchrun.h"
#include "benchanswerer.h"
#include "benchutil.h"
#include "counter/SelTrans.h"
#include "counterbench.h"
#include "largestore.h"
#include "shell/storecontext.h"
#include "storedb/fbclient.h"

using namespace bench;

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("transaction-picker"), 15);
    const LargeStoreSizes &sizes = run.sizes;
    const int repeats = run.repeats;
    QTextStream &out = run.out;
    return run.exec([&] {
        const QString folder = run.path(QStringLiteral("store"));
        QDir().mkpath(folder);
        copyLargeStore(sizes, folder);
        YesAnswerer answers;
        std::unique_ptr<StoreContext> store = openCounter(folder);
        storedb::Connection &conn = *store->DataConn;
        const int typed = std::max(1, sizes.trans / 2);
        if (conn.scalar(QStringLiteral("select transid from trans where transid = ?"), {typed}).isNull())
            throw std::runtime_error("the store lacks the typed transaction");

        auto rawLookUp = [&] {
            const qint64 last =
                conn.scalar(QStringLiteral("select gen_id(GEN_TRANS_ID, 0) from rdb$database")).toLongLong();
            auto cur = conn.openCursor(QStringLiteral("select transid from trans where transid > ? order by transid desc"),
                                       {last - 100});
            QVariantList row;
            while (cur->fetch(row)) {
            }
            if (conn.scalar(QStringLiteral("select transid from trans where transid = ?"), {typed}).isNull())
                throw std::runtime_error("raw look-up found nothing");
        };
        int listed = 0;
        auto pickOnce = [&] {
            TSelTrans picker(*store);
            picker.show();
            QCoreApplication::processEvents();
            listed = picker.ComboBox1()->count();
            picker.ComboBox1()->setEditText(QString::number(typed));
            picker.Button1Click();
            if (picker.TransId != typed)
                throw std::runtime_error("the picker did not find the typed number");
        };
        pickOnce(); // the dialog's code and layout loaded once
        QList<double> ours, raw;
        for (int r = 0; r < repeats; ++r) {
            raw << timeIt(rawLookUp);
            ours << timeIt(pickOnce);
        }
        if (!answers.messages.isEmpty())
            throw std::runtime_error(answers.messages.join(QLatin1Char('\n')).toStdString());
        const double a = best(ours), b = best(raw);
        out << "picker lists " << listed << " of " << sizes.trans << " transactions" << Qt::endl;
        out << "picker opened and number " << typed << " found (best of " << repeats << "): "
            << QString::number(a * 1000, 'f', 2) << " ms, raw look-up SQL " << QString::number(b * 1000, 'f', 2)
            << " ms (" << QString::number(a / b, 'f', 2) << " of it); goal under 100 ms"
            << (a < 0.100 ? "" : " (MISSED)") << Qt::endl;
        printResult(run.name, a / 0.100, QStringLiteral("1.0"));
    });
}
