#include "benchmain.h"

#include <stdexcept>

#include <QDir>
#include <QFile>

#include "benchanswerer.h"
#include "shell/MainForm.h"

namespace bench {

QString linkLargeStore(const LargeStoreSizes &sizes, const QString &folder)
{
    QDir().mkpath(folder);
    const QString kept = cachedLargeStore(sizes);
    const QString db = QDir(folder).filePath(QStringLiteral("DATA.FDB"));
    if (!QFile::link(kept, db))
        throw std::runtime_error("cannot link the kept store");
    return db;
}

std::unique_ptr<TMain> openMainForm(const QString &folder, BenchAnswerer &answers)
{
    auto main = std::make_unique<TMain>();
    main->DataFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    main->DatabaseFile = QStringLiteral("DATA.FDB");
    if (!main->ConnectDatabase())
        throw std::runtime_error(answers.messages.join(QLatin1Char('\n')).toStdString());
    main->UpgradeSchema();
    return main;
}

} // namespace bench
