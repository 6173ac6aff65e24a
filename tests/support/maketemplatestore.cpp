// The set-up step of a test run: builds the fresh store every test copies.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "storedb/schema.h"
#include "teststore.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: make-test-store PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString building = path + QStringLiteral(".new");
    useTestPassPhrase();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(building);
    try {
        storedb::createStore(building);
    } catch (const std::exception &e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Whole or not at all: a test never copies a half-built store.
    QFile::remove(path);
    return QFile::rename(building, path) ? 0 : 1;
}
