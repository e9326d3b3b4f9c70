#pragma once

#include <array>
#include <cstdint>

// The smallest file size a scan considers, in binary megabytes. No text of its
// own: the folders file writes the cases as it needs them.
enum class DuplicateMinimum {
    oneMegabyte,
    tenMegabytes,
    hundredMegabytes,
};

// Every case, smallest first (the order of the picker).
inline constexpr std::array<DuplicateMinimum, 3> kDuplicateMinimums{
    DuplicateMinimum::oneMegabyte, DuplicateMinimum::tenMegabytes, DuplicateMinimum::hundredMegabytes};

// 1,048,576, 10,485,760 or 104,857,600.
constexpr std::int64_t minimumBytes(DuplicateMinimum minimum)
{
    switch (minimum) {
    case DuplicateMinimum::oneMegabyte:
        return std::int64_t(1) << 20;
    case DuplicateMinimum::tenMegabytes:
        return std::int64_t(10) << 20;
    case DuplicateMinimum::hundredMegabytes:
        return std::int64_t(100) << 20;
    }
    return std::int64_t(1) << 20;
}
