// Opens the store and brings its schema up to date.
#include <cstdio>

#include <QApplication>

#include "shell/paths.h"
#include "storedb/fbclient.h"
#include "storedb/fieldcipher.h"
#include "storedb/passphrase.h"
#include "storedb/textformat.h"
#include "storedb/upgrade.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    loadFormatSettingsFromLocale();
    QString error;
    const auto phrase = loadPassPhrase(defaultPassPhrasePath(), &error);
    if (!phrase) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    setCipherPassPhrase(*phrase);
    storedb::Connection conn;
    try {
        storedb::Connection::Params p;
        p.database = databasePath();
        conn.open(p);
        storedb::SchemaUpgrade(conn, dataFolder()).run();
        storedb::ensurePrepaidTable(conn);
    } catch (const storedb::FbError &e) {
        std::fprintf(stderr, "Error Connecting to database\n%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("The store %s is up to date.\n", qPrintable(databasePath()));
    return 0;
}
