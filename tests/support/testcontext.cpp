/*
 * Builds a ready store context: folders first, then the store file, the connection, the shared
 * tables and the logged-in worker. Each step needs the one before.
 */
#include "testcontext.h"

#include <QDir>

#include "counter/counter.h"
#include "teststore.h"

namespace testcontext_detail {

TemporaryHome::TemporaryHome()
{
    useTestPassPhrase();
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/.config").toLocal8Bit());
}

} // namespace testcontext_detail

TestContext::TestContext()
{
    QDir().mkpath(MemberPhotoFolder);
    QDir().mkpath(RentalPhotoFolder);
    makeFreshStore(DataFolder + DatabaseFile);
    DataConn->open(DatabaseParams());
    OpenSharedTableSet();
    ReadStoreRows();
    WorkerID = QStringLiteral("Admin");
    WorkerName = QStringLiteral("Admin");
    // Moves to the worker's row, from which the next line reads WID.
    Workers->Locate(QStringLiteral("ID"), QStringLiteral("Admin"));
    WorkerWID = int(Workers->FieldByName(QStringLiteral("WID"))->asInteger());
    setAllRights(true);
    counter::install(*this); // as the program fills the counter's hooks
}

TestContext::~TestContext()
{
    // The data sets are closed while their connection is still open.
    CloseSharedDataSets();
    DataConn->close();
}

void TestContext::setAllRights(bool granted)
{
    for (WorkerRight right : kAllRights)
        SetRight(right, granted);
}
