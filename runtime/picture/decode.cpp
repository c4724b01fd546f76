// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoders.h"

namespace tovalin::picture {

Result<Image> decode(Bytes data, const DecodeOptions& options) {
    const Format format = sniff(data);
    // Every case below either returns or overwrites this starting value.
    Result<Image> result = Error::UnknownFormat;
    switch (format) {
        // Bytes no format recognises reach no decoder.
        case Format::None: return Error::UnknownFormat;
        case Format::Png: result = decode_png(data, options); break;
        case Format::Jpeg: result = decode_jpeg(data, options); break;
        case Format::Bmp: result = decode_bmp(data, options); break;
        // ICO and CUR share one decoder, as do both PCX kinds. The sniffed format stored below is
        // what tells them apart in the result.
        case Format::Ico:
        case Format::Cur: result = decode_icon(data, options); break;
        case Format::Gif: result = decode_gif(data, options); break;
        case Format::Pcx8:
        case Format::Pcx1: result = decode_pcx(data, options); break;
    }
    // The format is recorded only on success; an error passes through unchanged.
    if (result) result->format = format;
    return result;
}

}  // namespace tovalin::picture
