// The member number dialog's look-up of a customer number on the large
// store, against isql-fb running the same SELECT on the same file, side by
// side in one run.
#include <QLineEdit>
#include <QPushButton>

#include "benchrun.h"
#include "benchutil.h"
#include "isqlreference.h"
#include "records/FMSelect.h"
#include "shell/storecontext.h"

using namespace bench;

int main(int argc, char **argv)
{
    Run run(argc, argv, QStringLiteral("member-lookup"), 3);
    const LargeStoreSizes &sizes = run.sizes;
    const int repeats = run.repeats;
    const int lookups = 500;
    QTextStream &out = run.out;
    return run.exec([&] {
        const QString db = run.linkStore(QStringLiteral("large"));

        // Customers spread over the whole store; the large store numbers
        // customer n "0000000n" padded to 8 digits.
        QList<int> keys;
        QStringList statements;
        for (int i = 0; i < lookups; ++i) {
            const int key = int((qint64(i) * 7919) % sizes.customers) + 1;
            keys << key;
            statements << QStringLiteral("select subsid from subscribers where lower(id) = '%1';")
                              .arg(key, 8, 10, QLatin1Char('0'));
        }

        QList<double> oursTimes;
        for (int r = 0; r < repeats; ++r) {
            // The upgrade makes the index of customer numbers when the store lacks it.
            auto store = run.openStore(QStringLiteral("large"));
            TFMSelect dialog(*store);
            auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("Edit1"));
            auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("Button1"));
            oursTimes << timeIt([&] {
                for (int key : keys) {
                    box->setText(QStringLiteral(" %1 ").arg(key, 8, 10, QLatin1Char('0')));
                    dialog.setResult(0);
                    ok->click();
                    if (dialog.result() != ui::mrOk || dialog.SubsID != key)
                        throw std::runtime_error(QStringLiteral("customer %1 was not found").arg(key).toStdString());
                }
            }) / lookups;
            store->CloseSharedDataSets();
            store->DataConn->close();
        }
        run.requireNoMessages();
        QString refOutput;
        const double reference = isqlSecondsPerStatement(db, statements, run.home(), repeats, &refOutput);
        if (!refOutput.contains(QString::number(keys.last())))
            throw std::runtime_error(QStringLiteral("isql-fb did not find the customers:\n%1").arg(refOutput).toStdString());

        const double ours = best(oursTimes);
        out << "one look-up, best of " << repeats << " runs of " << lookups << ": number dialog "
            << QString::number(ours * 1000, 'f', 3) << " ms, isql-fb " << QString::number(reference * 1000, 'f', 3)
            << " ms; goal under 5 ms a look-up" << (ours < 0.005 ? "" : " (MISSED)") << Qt::endl;
        printResult(run.name, ours / reference, QStringLiteral("2.0"));
    });
}
