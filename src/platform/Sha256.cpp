#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace {

// Fetched once: the built-in handle is looked up again at every start of a
// digest, under a lock that threads hashing many small files contend for.
const EVP_MD* sha256()
{
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
}

} // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    // Only allocation can fail here, and nothing can go on without it.
    if (!m_context)
        std::abort();
    reset();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::reset()
{
    EVP_DigestInit_ex(m_context, sha256(), nullptr);
}

void Sha256::update(const void* data, std::size_t length)
{
    if (length > 0)
        EVP_DigestUpdate(m_context, data, length);
}

Sha256::Digest Sha256::finish()
{
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, digest.data(), &length);
    reset();
    return digest;
}

Sha256::Digest Sha256::of(QByteArrayView bytes)
{
    Sha256 sha;
    sha.update(bytes.data(), std::size_t(bytes.size()));
    return sha.finish();
}

QString Sha256::hex(const Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    QString text(int(digest.size() * 2), Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned char byte : digest) {
        *out++ = QLatin1Char(kDigits[byte >> 4]);
        *out++ = QLatin1Char(kDigits[byte & 0xF]);
    }
    return text;
}
