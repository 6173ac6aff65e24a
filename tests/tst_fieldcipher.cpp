/*
 * Tests field encryption from the primitives up: fixed vectors for CAST-256 and SHA-256 come
 * first, then EncryptText is compared with a CFB written by hand over those same primitives, and
 * after that lengths, damaged input and the pass phrase file are tried. The pass phrase is state
 * shared by the tests: initTestCase sets it before the first one runs, and a test that changes it
 * has to put it back. Slots ending in _data fill the table of rows for the test of the same name.
 * The file tests work in temporary folders of their own.
 */
#include <sys/stat.h>

#include <cryptopp/cast.h>
#include <cryptopp/sha.h>

#include <QtTest>
#include <QTemporaryDir>

#include "core/fieldcipher.h"
#include "core/passphrase.h"

class TstFieldCipher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cast256Vectors_data();
    void cast256Vectors();
    void sha256Vector();
    void matchesCfb8ByHand();
    void roundTripAllLengths();
    void storedLength_data();
    void storedLength();
    void longestEncipherable_data();
    void longestEncipherable();
    void emptyText();
    void deterministic();
    void passPhraseChangesResult();
    void garbageDoesNotThrow_data();
    void garbageDoesNotThrow();
    void partialGroupIgnored();
    void qstringOverloads();
    void passPhraseGenerated();
    void passPhraseFile();
    void passPhraseFileNeverReplaced();
    void passPhraseFileRejectsJunk();
    void passPhraseDefaultPath();
};

namespace {

// Has the shape passPhraseGenerated asks for, 32 letters and digits. Both EncryptText and
// cfb8ByHand must work from this one value, or matchesCfb8ByHand compares two different keys.
const QByteArray kPhrase = "k3XbT9mQa0RzL7vWc2NpY5dHs8JfE1gU";

// Gives repeatable bytes that reach beyond text: 201, 238, 19 and so on. As 37 is odd, no value
// repeats within 256 bytes, so a length of 255 covers every byte value but one, zero and the high
// bytes included.
QByteArray bytesOf(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 37 + 201) & 0xff);
    return b;
}

// CFB with 8-bit feedback written out step by step over the bare block cipher.
QByteArray cfb8ByHand(const QByteArray &phrase, const QByteArray &plain)
{
    // The digest fills the 32 bytes of the cipher's longest key, so a pass phrase of another
    // length still gives a full key.
    CryptoPP::byte key[32];
    CryptoPP::SHA256().CalculateDigest(key, reinterpret_cast<const CryptoPP::byte *>(phrase.constData()),
                                       size_t(phrase.size()));
    CryptoPP::CAST256::Encryption block(key, sizeof key);
    CryptoPP::byte reg[16] = {};
    block.ProcessBlock(reg); // the initial vector: the zero block enciphered
    QByteArray out;
    for (char p : plain) {
        CryptoPP::byte ks[16];
        // The output goes to a buffer of its own because the register must survive: a whole block
        // is enciphered for one byte of text, and just its first byte is used.
        block.ProcessBlock(reg, ks);
        const char c = char(ks[0] ^ CryptoPP::byte(p));
        // The register drops its oldest byte and takes in the cipher byte, not the plain one;
        // feeding back the plain byte would give other output from the second byte on. The ranges
        // overlap, hence memmove.
        std::memmove(reg, reg + 1, 15);
        reg[15] = CryptoPP::byte(c);
        out.append(c);
    }
    return out;
}

} // namespace

// Qt Test runs this slot before the others, so they can encipher without setting a phrase
// themselves.
void TstFieldCipher::initTestCase()
{
    setCipherPassPhrase(kPhrase);
}

// Keys of 16, 24 and 32 bytes. The field cipher uses the longest, as cfb8ByHand shows.
void TstFieldCipher::cast256Vectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("cipher");
    // The published vectors, each enciphering the all-zero block.
    QTest::newRow("128") << QByteArray::fromHex("2342bb9efa38542c0af75647f29f615d")
                         << QByteArray::fromHex("c842a08972b43d20836c91d1b7530f6b");
    QTest::newRow("192") << QByteArray::fromHex("2342bb9efa38542cbed0ac83940ac298bac77a7717942863")
                         << QByteArray::fromHex("1b386c0210dcadcbdd0e41aa08a7a7e8");
    QTest::newRow("256") << QByteArray::fromHex("2342bb9efa38542cbed0ac83940ac2988d7c47ce264908461cc1b5137ae6b604")
                         << QByteArray::fromHex("4f6a2038286897b9c9870136553317fa");
}

// Exercises the library and not the project's own code. If this fails, cfb8ByHand is no longer a
// sound reference and a failure in matchesCfb8ByHand says little about EncryptText.
void TstFieldCipher::cast256Vectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, cipher);
    CryptoPP::CAST256::Encryption block(reinterpret_cast<const CryptoPP::byte *>(key.constData()), size_t(key.size()));
    CryptoPP::byte out[16];
    const CryptoPP::byte zero[16] = {};
    block.ProcessBlock(zero, out);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 16), cipher);
}

void TstFieldCipher::sha256Vector()
{
    CryptoPP::byte d[32];
    CryptoPP::SHA256().CalculateDigest(d, reinterpret_cast<const CryptoPP::byte *>("abc"), 3);
    // toHex writes lower case, so the expected digest has to be in lower case too.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(d), 32).toHex(),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TstFieldCipher::matchesCfb8ByHand()
{
    // The lengths lie around the 16-byte register. After 16 bytes the initial vector has been
    // shifted out, so the 17th byte is the first enciphered from cipher bytes alone; 40 runs well
    // past that point.
    for (int n : {1, 15, 16, 17, 40}) {
        const QByteArray plain = bytesOf(n);
        const QByteArray stored = EncryptText(plain);
        QCOMPARE(stored, cfb8ByHand(kPhrase, plain).toBase64());
    }
}

void TstFieldCipher::roundTripAllLengths()
{
    for (int n = 0; n <= 255; ++n) {
        const QByteArray plain = bytesOf(n);
        const QByteArray stored = EncryptText(plain);
        // The stored text must stay on one line at every length, though some base64 encoders break
        // long output: 255 bytes become 340 characters.
        QVERIFY(!stored.contains('\n'));
        QCOMPARE(DecryptText(stored), plain);
    }
}

// Three bytes become four characters and a short last group is padded. 20 bytes make 7 groups, so
// 28 characters, and the last group holds two bytes, so one equals sign.
void TstFieldCipher::storedLength_data()
{
    QTest::addColumn<int>("plainLength");
    QTest::addColumn<int>("storedLength");
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("1 byte") << 1 << 4 << QByteArray("==");
    QTest::newRow("2 bytes") << 2 << 4 << QByteArray("=");
    QTest::newRow("3 bytes") << 3 << 4 << QByteArray();
    QTest::newRow("password of 20") << 20 << 28 << QByteArray("=");
    QTest::newRow("card of 36") << 36 << 48 << QByteArray();
}

void TstFieldCipher::storedLength()
{
    QFETCH(int, plainLength);
    QFETCH(int, storedLength);
    QFETCH(QByteArray, ending);
    const QByteArray stored = EncryptText(QByteArray(plainLength, 'x'));
    QCOMPARE(stored.size(), storedLength);
    // Counts the equals signs anywhere in the text, on a copy because replace changes the array in
    // place. Together with endsWith this proves the padding stands at the end and nowhere else;
    // for an empty ending the count alone does the work.
    const int pads = int(stored.size() - QByteArray(stored).replace("=", "").size());
    QCOMPARE(pads, int(ending.size()));
    QVERIFY(stored.endsWith(ending));
}

void TstFieldCipher::longestEncipherable_data()
{
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<int>("longest");
    // n characters are stored as 4 x ceil(n / 3): a column of w holds
    // floor(w / 4) groups of 4, so 3 x floor(w / 4) characters.
    QTest::newRow("cheque and card numbers, 255") << 255 << 189; // 63 groups: 252
    QTest::newRow("customer card, 50") << 50 << 36;               // 12 groups: 48
    QTest::newRow("worker password, 44") << 44 << 33;             // 11 groups: 44
    QTest::newRow("one group") << 4 << 3;
    QTest::newRow("less than a group") << 3 << 0;
}

void TstFieldCipher::longestEncipherable()
{
    QFETCH(int, columnWidth);
    QFETCH(int, longest);
    // The leading colons are needed: inside this slot the plain name would find the slot itself
    // and not the function under test.
    QCOMPARE(::longestEncipherable(columnWidth), longest);
    QVERIFY(EncryptText(QByteArray(longest, 'x')).size() <= columnWidth);
    // One character more must overflow the column, which shows the limit is not too cautious. For
    // a width of 255, 189 characters take 252 places and 190 take 256.
    QVERIFY(EncryptText(QByteArray(longest + 1, 'x')).size() > columnWidth);
}

void TstFieldCipher::emptyText()
{
    QCOMPARE(EncryptText(QByteArray()), QByteArray());
    QCOMPARE(DecryptText(QByteArray()), QByteArray());
    QCOMPARE(EncryptText(QString()), QString());
}

// Equal texts give equal stored values, as no random part goes in. In this mode "secret" and
// "secreT" share their first five cipher bytes and part at the sixth.
void TstFieldCipher::deterministic()
{
    QCOMPARE(EncryptText(QByteArray("secret")), EncryptText(QByteArray("secret")));
    QVERIFY(EncryptText(QByteArray("secret")) != EncryptText(QByteArray("secreT")));
}

void TstFieldCipher::passPhraseChangesResult()
{
    const QByteArray a = EncryptText(QByteArray("4111111111111111"));
    setCipherPassPhrase("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    const QByteArray b = EncryptText(QByteArray("4111111111111111"));
    // Restored before the checks, because a failing QVERIFY leaves the function at once and the
    // later tests would run under the wrong phrase. It also shows that a value stored under the
    // first phrase can be read again after the switch.
    setCipherPassPhrase(kPhrase);
    QVERIFY(a != b);
    QCOMPARE(DecryptText(a), QByteArray("4111111111111111"));
}

void TstFieldCipher::garbageDoesNotThrow_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("not base64") << QByteArray("!!!!$$$$");
    QTest::newRow("padding only") << QByteArray("========");
    QTest::newRow("padding inside") << QByteArray("QQ==QUJD");
    QTest::newRow("one char") << QByteArray("A");
    // The length is given because the zero byte in the middle would otherwise end the array early.
    QTest::newRow("high bytes") << QByteArray("\xe9\xff\x80\x01\x00\x7f", 6);
    QTest::newRow("line breaks") << QByteArray("QUJD\nREVG\r\n");
    QTest::newRow("plain password") << QByteArray("password");
}

// What comes out of damaged input is left open; the rules are that nothing is thrown and that the
// result is no longer than the stored text.
void TstFieldCipher::garbageDoesNotThrow()
{
    QFETCH(QByteArray, stored);
    try {
        const QByteArray plain = DecryptText(stored);
        QVERIFY(plain.size() <= stored.size());
        DecryptText(QString::fromLatin1(stored));
    } catch (...) {
        QFAIL("DecryptText raised");
    }
}

// Six bytes make two full groups. Two extra characters form no group and are dropped, and cutting
// one character off spoils the second group, so just the first three bytes come back.
void TstFieldCipher::partialGroupIgnored()
{
    const QByteArray stored = EncryptText(QByteArray("abcdef"));
    QCOMPARE(stored.size(), 8);
    QCOMPARE(DecryptText(stored + "QU"), QByteArray("abcdef"));
    QCOMPARE(DecryptText(stored.left(7)), QByteArray("abc"));
}

void TstFieldCipher::qstringOverloads()
{
    const QString plain = QStringLiteral("Caf\u00e9 \u20ac5 \u00ff");
    const QString stored = EncryptText(plain);
    // The text is enciphered as Windows-1252 bytes, where the euro sign is 80 hex. The literal is
    // split after it because the escape would otherwise swallow the digit 5 as well.
    QCOMPARE(stored.toLatin1(), EncryptText(QByteArray("Caf\xe9 \x80" "5 \xff")));
    QCOMPARE(DecryptText(stored), plain);
}

void TstFieldCipher::passPhraseGenerated()
{
    const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{32}$"));
    const QByteArray a = generatePassPhrase();
    const QByteArray b = generatePassPhrase();
    QVERIFY(shape.match(QString::fromLatin1(a)).hasMatch());
    QVERIFY(shape.match(QString::fromLatin1(b)).hasMatch());
    QVERIFY(a != b);
}

void TstFieldCipher::passPhraseFile()
{
    QTemporaryDir dir;
    // The folders in this path do not exist yet, so creating the file has to create them too.
    const QString path = dir.filePath(QStringLiteral("conf/Tamrivest/vantorel.key"));
    QString error;
    const auto created = loadOrCreatePassPhrase(path, &error);
    QVERIFY2(created.has_value(), qPrintable(error));
    QCOMPARE(created->size(), 32);

    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read and write,
    // nobody else may do either.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    // Hidden files are counted as well, so a temporary file left beside the key would show.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const auto loaded = loadPassPhrase(path, &error);
    QVERIFY(loaded.has_value());
    QCOMPARE(*loaded, *created);
    // With the file in place the same call must read it; a freshly generated phrase would make the
    // stored values unreadable.
    QCOMPARE(*loadOrCreatePassPhrase(path), *created);
}

// A second save must fail with a message, keep the first phrase and leave no extra file behind.
// Replacing the phrase would lock up whatever was enciphered with it.
void TstFieldCipher::passPhraseFileNeverReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vantorel.key"));
    QVERIFY(savePassPhrase(path, "firstPhrase123"));
    QString error;
    QVERIFY(!savePassPhrase(path, "secondPhrase456", &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(*loadPassPhrase(path), QByteArray("firstPhrase123"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TstFieldCipher::passPhraseFileRejectsJunk()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!loadPassPhrase(dir.filePath(QStringLiteral("missing.key")), &error).has_value());
    QVERIFY(!error.isEmpty());

    QFile blank(dir.filePath(QStringLiteral("blank.key")));
    QVERIFY(blank.open(QIODevice::WriteOnly));
    blank.write("  \n");
    blank.close();
    // A file holding nothing but white space counts as having no phrase, not as an empty one.
    QVERIFY(!loadPassPhrase(blank.fileName()).has_value());

    QVERIFY(!savePassPhrase(dir.filePath(QStringLiteral("bad.key")), "has blank"));
    // The phrase is refused without leaving a file behind, which would otherwise block a later
    // save to that path.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad.key"))));
}

void TstFieldCipher::passPhraseDefaultPath()
{
    qputenv("VANTOREL_KEY_FILE", "/tmp/elsewhere/vantorel.key");
    QCOMPARE(defaultPassPhrasePath(), QStringLiteral("/tmp/elsewhere/vantorel.key"));
    qunsetenv("VANTOREL_KEY_FILE");
    // Without the variable the built-in location applies. Just its ending is compared, so the test
    // does not depend on the folder in front.
    QVERIFY(defaultPassPhrasePath().endsWith(QStringLiteral("/Tamrivest/vantorel.key")));
}

QTEST_GUILESS_MAIN(TstFieldCipher)
#include "tst_fieldcipher.moc"
