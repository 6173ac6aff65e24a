/*
 * Decides whether a database file can serve as the store, and whether its secrets fit the pass
 * phrase in force. checkStoreDatabase goes through opening, table check, validation and upgrade,
 * and turns a failure at each stage into a StoreCheckError of the matching kind. The validation
 * functions below it ask the engine for counts and decode its binary answer. matchPassPhrase
 * stands apart: it changes nothing through its own statements and reports an engine error as
 * Unknown instead of throwing it.
 */
#include "storedb/storecheck.h"

#include <QStringList>

#include <ibase.h>

#include "core/fieldcipher.h"
#include "storedb/upgrade.h"

namespace storedb {

namespace {

// The validation's counts as the database's information items, one pair of
// errors and warnings per kind, with the words the engine's tools use.
struct ValidationKind {
    unsigned char errorItem;
    unsigned char warningItem;
    const char *name;
};
// The row number here is also the index into the errors and warnings arrays of ValidationCounts,
// so the decoding and the text rely on the same order. A further kind needs both a row here and a
// larger kKinds.
constexpr ValidationKind kValidationKinds[ValidationCounts::kKinds] = {
    {isc_info_page_errors, fb_info_page_warns, "database page"},
    {isc_info_record_errors, fb_info_record_warns, "record level"},
    {isc_info_bpage_errors, fb_info_bpage_warns, "blob page"},
    {isc_info_dpage_errors, fb_info_dpage_warns, "data page"},
    {isc_info_ipage_errors, fb_info_ipage_warns, "index page"},
    {isc_info_ppage_errors, fb_info_ppage_warns, "pointer page"},
    {isc_info_tpage_errors, fb_info_tpage_warns, "transaction page"},
    {fb_info_pip_errors, fb_info_pip_warns, "inventory page"},
};

} // namespace

bool ValidationCounts::hasErrors() const
{
    for (const qint64 n : errors)
        if (n > 0)
            return true;
    return false;
}

bool ValidationCounts::moreErrorsThan(const ValidationCounts &before) const
{
    // Compared kind by kind and not as a sum: going from 3 index page errors to 1 data page error
    // counts as more, although the total fell.
    for (int i = 0; i < kKinds; ++i)
        if (errors[size_t(i)] > before.errors[size_t(i)])
            return true;
    return false;
}

QString ValidationCounts::text() const
{
    QStringList lines;
    for (int i = 0; i < kKinds; ++i)
        if (errors[size_t(i)] > 0)
            lines << QStringLiteral("Number of %1 errors: %2")
                         .arg(QLatin1String(kValidationKinds[i].name))
                         .arg(errors[size_t(i)]);
    for (int i = 0; i < kKinds; ++i)
        if (warnings[size_t(i)] > 0)
            lines << QStringLiteral("Number of %1 warnings: %2")
                         .arg(QLatin1String(kValidationKinds[i].name))
                         .arg(warnings[size_t(i)]);
    return lines.join(QLatin1Char('\n'));
}

ValidationCounts validateDatabase(const Connection::Params &params)
{
    QByteArray items;
    // Two request bytes for each of the eight kinds and the end mark make 17 bytes.
    for (const ValidationKind &kind : kValidationKinds)
        items.append(char(kind.errorItem)).append(char(kind.warningItem));
    items.append(char(isc_info_end));
    const QByteArray answer = Connection::validateAndAsk(params, items);

    // Each item comes back as its code, a two-byte length and a number.
    ValidationCounts counts;
    // Answers are matched by item code and not by position, so their order does not matter, and a
    // kind the engine leaves out keeps its 0. An answer of code, length bytes 4 and 0, then 47, 0,
    // 0, 0 has length 4 and value 47, and moves the pointer on by 7 bytes in all.
    const auto *p = reinterpret_cast<const unsigned char *>(answer.constData());
    const unsigned char *const end = p + answer.size();
    while (p + 3 <= end && *p != isc_info_end) {
        const unsigned char item = *p;
        const int length = int(isc_portable_integer(p + 1, 2));
        p += 3;
        // A cut-off answer is refused as a whole, because the counts missing from it would
        // otherwise read as 0, that is, as no damage.
        if (item == isc_info_truncated || item == isc_info_error || length < 0 || p + length > end)
            throw FbError(QStringLiteral("The engine's validation answered in a form this program cannot read."));
        // A number of more than 8 bytes does not fit the result, so it is taken as 0 like an empty
        // one; its bytes are still skipped to reach the next item.
        const qint64 value = length > 0 && length <= 8 ? isc_portable_integer(p, short(length)) : 0;
        p += length;
        for (int i = 0; i < ValidationCounts::kKinds; ++i) {
            if (item == kValidationKinds[i].errorItem)
                counts.errors[size_t(i)] = value;
            else if (item == kValidationKinds[i].warningItem)
                counts.warnings[size_t(i)] = value;
        }
    }
    return counts;
}

ValidationCounts remainingDamage(const Connection::Params &params)
{
    const ValidationCounts first = validateDatabase(params);
    return first.hasErrors() ? validateDatabase(params) : first;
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
        // The file did open by now, so a failure to read its catalogue counts as damage and not as
        // CannotOpen.
        const Catalog catalog(conn);
        for (const QString &table : coreStoreTables())
            if (!catalog.hasTable(table))
                missing << table;
    } catch (const FbError &e) {
        throw StoreCheckError(StoreCheckError::Damaged, e.message(), e.systemError());
    }
    conn.close();
    // A foreign database is turned away before the validation and the upgrade, since both can
    // write to the file.
    if (!missing.isEmpty())
        throw StoreCheckError(StoreCheckError::NotAStore,
                              QStringLiteral("Missing tables: ") + missing.join(QStringLiteral(", ")));

    // Validation wants the database to itself: it runs with no attachment.
    // A killed writer's leftovers (warnings) are no reason to refuse it.
    ValidationCounts damage;
    try {
        damage = remainingDamage(params);
    } catch (const FbError &e) {
        throw StoreCheckError(StoreCheckError::Damaged, e.message(), e.systemError());
    }
    if (damage.hasErrors())
        throw StoreCheckError(StoreCheckError::Damaged, damage.text());

    // The upgrade runs on the checked file itself, so a database that passes already has the
    // current schema. Any standard exception is caught here, not just FbError; only an FbError can
    // supply a system error number, and the others give 0.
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
        // Plain char may be signed. The letter 0xE9 would then be -23 and fall below 0x20, whereas
        // unsigned it is 233 and passes.
        const auto c = quint8(ch);
        if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            return false;
    }
    return true;
}

} // namespace

// The check text in KEYCHECK decides when there is one. Otherwise the workers' passwords are
// judged, provided that the upgrade has already replaced the plain column by the enciphered one.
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
        // One password that deciphers to a byte outside the code page settles it as Other. A store
        // with no enciphered password to read ends as Same, since nothing in it contradicts the
        // pass phrase.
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
