// SPDX-License-Identifier: GPL-3.0-or-later
// A JPEG's EXIF orientation, written into a file the way cameras write it.
#pragma once

#include <cstdint>
#include <vector>

namespace tovalin::test {

// An APP1 segment holding only an EXIF orientation tag, in either byte order.
inline std::vector<std::uint8_t> exif_segment(int orientation, bool big_endian) {
    std::vector<std::uint8_t> p;
    p.reserve(64);  // room for it all: GCC 12 otherwise warns of its growth
    auto u8 = [&](unsigned x) { p.push_back(static_cast<std::uint8_t>(x)); };
    auto u16 = [&](unsigned x) { big_endian ? (u8(x >> 8), u8(x & 0xFF)) : (u8(x & 0xFF), u8(x >> 8)); };
    auto u32 = [&](unsigned x) { big_endian ? (u16(x >> 16), u16(x & 0xFFFF)) : (u16(x & 0xFFFF), u16(x >> 16)); };
    for (const unsigned c : {'E', 'x', 'i', 'f', '\0', '\0'}) u8(c);
    u8(big_endian ? 'M' : 'I'), u8(big_endian ? 'M' : 'I');
    u16(42), u32(8);                 // TIFF header, IFD0 at 8
    u16(1);                          // one entry
    u16(0x0112), u16(3), u32(1);     // Orientation, SHORT, count 1
    u16(static_cast<unsigned>(orientation)), u16(0);
    u32(0);                          // no next IFD
    std::vector<std::uint8_t> seg;
    seg.reserve(p.size() + 4);
    for (const unsigned b : {0xFFu, 0xE1u, static_cast<unsigned>((p.size() + 2) >> 8), static_cast<unsigned>((p.size() + 2) & 0xFF)})
        seg.push_back(static_cast<std::uint8_t>(b));
    seg.insert(seg.end(), p.begin(), p.end());
    return seg;
}

// The JPEG with that segment right after its start marker.
inline std::vector<std::uint8_t> with_exif(std::vector<std::uint8_t> jpeg, int orientation, bool big_endian) {
    const auto seg = exif_segment(orientation, big_endian);
    jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
    return jpeg;
}

}  // namespace tovalin::test
