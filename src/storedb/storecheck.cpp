#include "storedb/storecheck.h"

#include <QStringList>

#include <firebird/Interface.h>
#include <ibase.h>

#include "core/fieldcipher.h"
#include "storedb/upgrade.h"

using namespace Firebird;

namespace storedb {

namespace {

QString statusText(IUtil *util, const IStatus *status)
{
    char buf[2048];
    util->formatStatus(buf, sizeof buf, const_cast<IStatus *>(status));
    return QString::fromUtf8(buf).trimmed();
}

} // namespace

QString validateDatabase(const Connection::Params &params)
{
    IMaster *master = fb_get_master_interface();
    IUtil *util = master->getUtilInterface();
    IStatus *rawStatus = master->getStatus();
    ThrowStatusWrapper status(rawStatus);
    IService *service = nullptr;
    IXpbBuilder *spb = nullptr;
    QString report;
    try {
        spb = util->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&status, isc_spb_user_name, params.user.toUtf8().constData());
        if (!params.password.isEmpty())
            spb->insertString(&status, isc_spb_password, params.password.toUtf8().constData());
        IProvider *provider = master->getDispatcher();
        // "service_mgr" with no host: the library's own engine runs the
        // service, as it opens the store itself when no server is running.
        try {
            service = provider->attachServiceManager(&status, "service_mgr", spb->getBufferLength(&status),
                                                     spb->getBuffer(&status));
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        spb->dispose();
        spb = nullptr;

        spb = util->getXpbBuilder(&status, IXpbBuilder::SPB_START, nullptr, 0);
        spb->insertTag(&status, isc_action_svc_repair);
        spb->insertString(&status, isc_spb_dbname, params.database.toUtf8().constData());
        spb->insertInt(&status, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
        service->start(&status, spb->getBufferLength(&status), spb->getBuffer(&status));
        spb->dispose();
        spb = nullptr;

        // The service's output, one line per call, until an empty line says
        // it has finished. What it found comes back as the status of a call.
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char buffer[8192];
        QStringList lines;
        for (;;) {
            try {
                service->query(&status, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            } catch (const FbException &e) {
                lines << statusText(util, e.getStatus());
                break;
            }
            if (buffer[0] != isc_info_svc_line)
                break;
            const int length = int(isc_portable_integer(buffer + 1, 2));
            if (length <= 0 || length > int(sizeof buffer) - 3)
                break;
            lines << QString::fromUtf8(reinterpret_cast<const char *>(buffer + 3), length).trimmed();
        }
        report = lines.join(QLatin1Char('\n')).trimmed();
        service->detach(&status);
        service = nullptr;
    } catch (const FbException &e) {
        const QString text = statusText(util, e.getStatus());
        if (spb)
            spb->dispose();
        if (service) {
            try {
                service->detach(&status);
            } catch (const FbException &) {
            }
        }
        rawStatus->dispose();
        throw FbError(text);
    }
    rawStatus->dispose();
    return report;
}

const QStringList &coreStoreTables()
{
    static const QStringList tables{
        QStringLiteral("TRANS"),    QStringLiteral("SUBSCRIBERS"), QStringLiteral("INVENTORY"),
        QStringLiteral("FILMLOG"),  QStringLiteral("WORKERS"),     QStringLiteral("MEDIACATEGORY"),
        QStringLiteral("PRODUCTS"), QStringLiteral("ACCOUNTS"),    QStringLiteral("SALES"),
        QStringLiteral("RESERVATIONS"), QStringLiteral("SETUP"),   QStringLiteral("CLOSDAYS"),
        QStringLiteral("OFFERS"),   QStringLiteral("PDATA"),
    };
    return tables;
}

void checkStoreDatabase(const Connection::Params &params)
{
    Connection conn;
    try {
        conn.open(params);
    } catch (const FbError &e) {
        throw StoreCheckError(StoreCheckError::CannotOpen, e.message(), e.systemError());
    }
    QStringList missing;
    try {
        const Catalog catalog(conn);
        for (const QString &table : coreStoreTables())
            if (!catalog.hasTable(table))
                missing << table;
    } catch (const FbError &e) {
        throw StoreCheckError(StoreCheckError::Damaged, e.message(), e.systemError());
    }
    conn.close();
    if (!missing.isEmpty())
        throw StoreCheckError(StoreCheckError::NotAStore,
                              QStringLiteral("Missing tables: ") + missing.join(QStringLiteral(", ")));

    // Validation wants the database to itself: it runs with no attachment.
    QString report;
    int systemError = 0;
    try {
        report = validateDatabase(params);
    } catch (const FbError &e) {
        report = e.message();
        systemError = e.systemError();
    }
    if (!report.isEmpty())
        throw StoreCheckError(StoreCheckError::Damaged, report, systemError);

    try {
        conn.open(params);
        SchemaUpgrade(conn).run();
        conn.closeAfterWrites();
    } catch (const std::exception &e) {
        const auto *fb = dynamic_cast<const FbError *>(&e);
        throw StoreCheckError(StoreCheckError::CannotUpgrade, fb ? fb->message() : QString::fromLocal8Bit(e.what()),
                              fb ? fb->systemError() : 0);
    }
}

namespace {

// A character a typed text may hold: printable and defined in WIN1252.
bool isCodePageText(const QByteArray &bytes)
{
    for (const char ch : bytes) {
        const auto c = quint8(ch);
        if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            return false;
    }
    return true;
}

} // namespace

PassPhraseMatch matchPassPhrase(const Connection::Params &params)
{
    Connection conn;
    try {
        conn.open(params);
        const Catalog catalog(conn);
        if (catalog.hasTable(QStringLiteral("KEYCHECK"))) {
            const QVariant stored = conn.scalar(QStringLiteral("SELECT FIRST 1 CHECKTEXT FROM KEYCHECK WHERE CHECKTEXT > ''"));
            if (stored.isValid() && !stored.isNull())
                return DecryptText(stored.toString().toLatin1()) == QByteArray(kKeyCheckText) ? PassPhraseMatch::Same
                                                                                            : PassPhraseMatch::Other;
        }
        // Passwords still kept plainly are enciphered by the upgrade under
        // the pass phrase in force; only enciphered ones can tell.
        if (!catalog.hasColumn(QStringLiteral("WORKERS"), QStringLiteral("NNPASSWORD"))
            || catalog.hasColumn(QStringLiteral("WORKERS"), QStringLiteral("PASSWORD")))
            return catalog.hasTable(QStringLiteral("WORKERS")) ? PassPhraseMatch::Same : PassPhraseMatch::Unknown;
        auto cur = conn.openCursor(QStringLiteral("SELECT NNPASSWORD FROM WORKERS WHERE NNPASSWORD > ''"));
        QVariantList row;
        while (cur->fetch(row))
            if (!isCodePageText(DecryptText(row[0].toString().toLatin1())))
                return PassPhraseMatch::Other;
        return PassPhraseMatch::Same;
    } catch (const FbError &) {
        return PassPhraseMatch::Unknown; // the store's own checks say why
    }
}

} // namespace storedb
