// The one routine pair through which stored secrets pass: worker passwords,
// customers' card numbers and the cheque, credit and debit numbers of
// transactions. CAST-256 keyed with the SHA-256 digest of the store's pass
// phrase, 8-bit cipher feedback starting from the encryption of a zero block,
// the result in Base64. Equal plain texts give equal stored texts, so stored
// texts may be compared with each other.
#pragma once

#include <QByteArray>
#include <QString>

// The store's pass phrase (see storedb/passphrase.h for where it is kept).
// It must be set before the first call of EncryptText or DecryptText.
void setCipherPassPhrase(const QByteArray &passPhrase);
bool cipherPassPhraseIsSet();

// 8-bit texts (Windows code page bytes). Neither raises on any input: a
// stored text that EncryptText did not make deciphers to meaningless bytes.
// Both throw std::logic_error only when no pass phrase has been set, since
// enciphering under a key nobody chose would lose the data.
QByteArray EncryptText(const QByteArray &plain);
QByteArray DecryptText(const QByteArray &stored);

// The same for texts held as QString; the plain text passes through WIN1252.
QString EncryptText(const QString &plain);
QString DecryptText(const QString &stored);

// The longest plain text whose enciphered form fits a column of
// `columnWidth` characters: the stored text is the Base64 of as many bytes
// as the plain text has, four characters for every three bytes begun.
int longestEncipherable(int columnWidth);
