// SPDX-License-Identifier: GPL-3.0-or-later
// A CMYK JPEG stored as YCCK, the way Adobe's programs write one.
#pragma once

#include <jpeglib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tovalin::test {

// `width` x `height`, with the inks of `ink(x, y)` (C, M, Y, K; 0 is no
// ink): stored inverted, 255 for no ink, transformed to YCCK, with the
// Adobe marker saying so.
inline std::vector<std::uint8_t> adobe_ycck_jpeg(int width, int height,
                                                 const std::function<std::array<std::uint8_t, 4>(int, int)>& ink) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCCK);  // writes the Adobe marker
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto inks = ink(x, y);
            for (int c = 0; c < 4; ++c) row[static_cast<std::size_t>(x) * 4 + c] = static_cast<JSAMPLE>(255 - inks[c]);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

}  // namespace tovalin::test
