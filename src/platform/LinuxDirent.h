#pragma once

#include <sys/types.h>

#include <cstddef>

// The kernel's record layout for getdents64 (glibc offers no declaration of
// it); the entry's name follows d_type. Shared by the folder walkers that
// read listings in bulk.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
};
inline constexpr size_t kDirentNameOffset = offsetof(LinuxDirent64, d_type) + 1;
