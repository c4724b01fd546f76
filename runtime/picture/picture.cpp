// What picture.h declares beside its own types and that belongs to no one
// decoder.
#include "picture.h"

namespace tovalin::picture {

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
