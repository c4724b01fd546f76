// SPDX-License-Identifier: GPL-3.0-or-later
// libjpeg behind the program's JPEG decoder, and the check of whether a file
// can go into a page as it is, which reads every scan to the end.
#include <cstdlib>

#include "fuzz_common.h"
#include "picture/decoders.h"
#include "picture/jpeg_as_is.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto as_is = tovalin::picture::jpeg_as_is({data, size}, tovalin::fuzz::fuzz_limits())) {
        const bool components_ok = as_is->components == 1 || as_is->components == 3 || as_is->components == 4;
        if (!components_ok || as_is->orientation < 1 || as_is->orientation > 8 || as_is->stored.width <= 0 ||
            as_is->stored.height <= 0 || (as_is->inverted && as_is->components != 4))
            std::abort();
    }
    return tovalin::fuzz::exercise(tovalin::picture::decode_jpeg, data, size);
}
