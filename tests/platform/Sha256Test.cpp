/*
 * Checks the digest class against fixed digests and against Qt's own hash.
 */
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

TEST(Sha256Test, StandardDigestsFedWholeOrInPieces)
{
    EXPECT_EQ(Sha256::hex(Sha256::of("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(Sha256::hex(Sha256::of("")),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));

    // Fed in uneven pieces, and reused after finish(), it agrees with Qt's.
    QByteArray data(300001, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) ^ (i >> 7));
    Sha256 sha;
    sha.update("stale", 5);
    sha.reset();
    // 4099 is 3 more than a multiple of the 64-byte block, so the pieces start at shifting places
    // within a block; the last of the 74 pieces has 774 bytes.
    for (qsizetype at = 0; at < data.size(); at += 4099)
        sha.update(data.constData() + at, size_t(std::min<qsizetype>(4099, data.size() - at)));
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(Sha256::hex(sha.finish()), expected);
    // finish() also starts over, so a second call gives the digest of no input.
    EXPECT_EQ(Sha256::hex(sha.finish()), Sha256::hex(Sha256::of("")));
}
