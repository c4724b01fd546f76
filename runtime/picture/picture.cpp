// SPDX-License-Identifier: GPL-3.0-or-later
// What picture.h declares beside its own types and that belongs to no one
// decoder.
#include "picture.h"

namespace tovalin::picture {

bool Bitmap::any_transparent() const {
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        if (bgra[i] != 255) return true;
    return false;
}

std::string_view to_string(Error error) {
    switch (error) {
        case Error::UnknownFormat: return "unknown format";
        case Error::Truncated: return "truncated";
        case Error::BadHeader: return "bad header";
        case Error::BadData: return "bad data";
        case Error::Unsupported: return "unsupported";
        case Error::TooLarge: return "too large";
        case Error::OutOfMemory: return "out of memory";
    }
    return "?";
}

}  // namespace tovalin::picture
