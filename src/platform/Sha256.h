#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>

struct evp_md_ctx_st;

// SHA-256 through the system's cryptography library, which uses the
// processor's hash instructions where it has them (several times faster than
// a portable implementation). One object per thread; reusable after finish().
class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts a new digest, dropping whatever was fed since the last start.
    void reset();
    void update(const void* data, std::size_t length);
    // The digest of everything fed since the last start; starts anew.
    Digest finish();

    static Digest of(QByteArrayView bytes);
    // 64 lower-case hexadecimal digits, the high half of each byte first.
    static QString hex(const Digest& digest);

private:
    evp_md_ctx_st* m_context = nullptr;
};
