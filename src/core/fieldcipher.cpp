#include "core/fieldcipher.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <cryptopp/base64.h>
#include <cryptopp/cast.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include "core/textformat.h"

namespace {

struct PassPhrase {
    CryptoPP::SecByteBlock bytes;
    bool set = false;
};

PassPhrase &passPhrase()
{
    static PassPhrase phrase;
    return phrase;
}

// The key is derived again on every call: texts are short and calls rare, and
// nothing derived from the pass phrase stays in memory between calls.
CryptoPP::SecByteBlock deriveKey()
{
    const PassPhrase &p = passPhrase();
    if (!p.set)
        throw std::logic_error("field cipher used before its pass phrase was set");
    CryptoPP::SecByteBlock key(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256 sha;
    sha.CalculateDigest(key.data(), p.bytes.data(), p.bytes.size());
    return key;
}

// Every text starts from the encryption of the all-zero block under the key.
CryptoPP::SecByteBlock initialVector(const CryptoPP::SecByteBlock &key)
{
    CryptoPP::CAST256::Encryption block(key.data(), key.size());
    CryptoPP::SecByteBlock iv(CryptoPP::CAST256::BLOCKSIZE);
    CryptoPP::SecByteBlock zero(CryptoPP::CAST256::BLOCKSIZE);
    std::memset(zero.data(), 0, zero.size());
    block.ProcessBlock(zero.data(), iv.data());
    return iv;
}

template <class Mode>
QByteArray runCfb8(const QByteArray &in)
{
    const CryptoPP::SecByteBlock key = deriveKey();
    const CryptoPP::SecByteBlock iv = initialVector(key);
    Mode mode(key.data(), key.size(), iv.data(), 1);
    QByteArray out(in.size(), '\0');
    mode.ProcessData(reinterpret_cast<CryptoPP::byte *>(out.data()),
                     reinterpret_cast<const CryptoPP::byte *>(in.constData()), size_t(in.size()));
    return out;
}

} // namespace

void setCipherPassPhrase(const QByteArray &phrase)
{
    PassPhrase &p = passPhrase();
    p.bytes.Assign(reinterpret_cast<const CryptoPP::byte *>(phrase.constData()), size_t(phrase.size()));
    p.set = true;
}

bool cipherPassPhraseIsSet()
{
    return passPhrase().set;
}

QByteArray EncryptText(const QByteArray &plain)
{
    if (plain.isEmpty()) {
        deriveKey(); // still refuse when no pass phrase was set
        return QByteArray();
    }
    const QByteArray cipher = runCfb8<CryptoPP::CFB_Mode<CryptoPP::CAST256>::Encryption>(plain);
    std::string encoded;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte *>(cipher.constData()), size_t(cipher.size()), true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), false));
    return QByteArray::fromStdString(encoded);
}

QByteArray DecryptText(const QByteArray &stored)
{
    // Only full groups of four characters count; a partial group at the end
    // is ignored. The decoder skips characters outside the alphabet ("="
    // among them), so a group ending in padding gives fewer bytes.
    const qsizetype full = stored.size() - stored.size() % 4;
    std::string decoded;
    if (full > 0) {
        CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte *>(stored.constData()), size_t(full), true,
                               new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
    }
    if (decoded.empty()) {
        deriveKey();
        return QByteArray();
    }
    return runCfb8<CryptoPP::CFB_Mode<CryptoPP::CAST256>::Decryption>(QByteArray::fromStdString(decoded));
}

QString EncryptText(const QString &plain)
{
    return QString::fromLatin1(EncryptText(toWin1252(plain)));
}

QString DecryptText(const QString &stored)
{
    return fromWin1252(DecryptText(toWin1252(stored)));
}

int longestEncipherable(int columnWidth)
{
    return columnWidth > 0 ? columnWidth / 4 * 3 : 0;
}
