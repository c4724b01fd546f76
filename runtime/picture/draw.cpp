// SPDX-License-Identifier: GPL-3.0-or-later
#include "draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "bitmap_alloc.h"

namespace tovalin::picture {

// The alpha is turned into a fraction and the blend is truncated, not rounded. For example, c=200
// and a=128 over b=0 give 0.50196 × 200 = 100.39, which becomes 100.
std::uint8_t flatten_channel(std::uint8_t c, std::uint8_t a, std::uint8_t b) {
    const double f = a / 255.0;
    const double v = std::trunc(f * c + (1.0 - f) * b);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// Fully opaque pixels are skipped, so their bytes stay exactly as they were. Whatever the flag was
// on entry, has_alpha ends false. A bitmap that already had no alpha is left untouched apart from
// that.
void flatten(Bitmap& bitmap, Rgb bg) {
    if (bitmap.has_alpha) {
        for (std::size_t i = 0; i + 3 < bitmap.bgra.size(); i += 4) {
            std::uint8_t* p = &bitmap.bgra[i];
            if (p[3] == 255) continue;
            p[0] = flatten_channel(p[0], p[3], bg.b);
            p[1] = flatten_channel(p[1], p[3], bg.g);
            p[2] = flatten_channel(p[2], p[3], bg.r);
            p[3] = 255;
        }
    }
    bitmap.has_alpha = false;
}

namespace {

// Centre: shrink to fit, proportions kept, never enlarged; halving is
// integer division, the scale is floating point, sizes are truncated.
Rect centred(Size area, Size pic) {
    // Each axis that fits is centred at its own size, and its fit_* becomes the picture's size.
    // Each axis that overflows keeps the area's size and starts at 0. For example, area 100×50 and
    // picture 200×40 give x=0, y=5 and fit 100×40. The scale is then min(0.5, 1)=0.5, so the size
    // is 100×20 and y moves by a further (40−20)/2 to 15.
    const int cw = area.width, ch = area.height, pw = pic.width, ph = pic.height;
    Rect r;
    int fit_w = cw, fit_h = ch;
    if (pw <= cw) r.x = (cw - pw) / 2, fit_w = pw;
    if (ph <= ch) r.y = (ch - ph) / 2, fit_h = ph;
    if (pw > cw || ph > ch) {
        const double s = std::min(static_cast<double>(fit_w) / pw, static_cast<double>(fit_h) / ph);
        r.w = static_cast<int>(pw * s);
        r.h = static_cast<int>(ph * s);
        r.x += (fit_w - r.w) / 2;
        r.y += (fit_h - r.h) / 2;
    } else {
        r.w = pw;
        r.h = ph;
    }
    return r;
}

}  // namespace

Rect box_rect(BoxMode mode, Size area, Size pic) {
    // A picture with no pixels is drawn nowhere, whatever the mode.
    if (pic.width <= 0 || pic.height <= 0) return {};
    switch (mode) {
        case BoxMode::TopLeft: return {0, 0, pic.width, pic.height};
        case BoxMode::Stretch: return {0, 0, area.width, area.height};
        case BoxMode::Centre: return centred(area, pic);
    }
    return {};
}

std::vector<Rect> background_rects(BackgroundMode mode, Size area, Size pic) {
    if (pic.width <= 0 || pic.height <= 0) return {};
    switch (mode) {
        case BackgroundMode::TopLeft: return {{0, 0, pic.width, pic.height}};
        case BackgroundMode::Stretch: return {{0, 0, area.width, area.height}};
        case BackgroundMode::Centre: return {centred(area, pic)};
        case BackgroundMode::Tile: {
            std::vector<Rect> tiles;
            // Tiles start at the origin and step by the picture's size. The last row and column
            // may reach past the area's edge. An area of zero width or height gets no tiles.
            for (int y = 0; y < area.height; y += pic.height)
                for (int x = 0; x < area.width; x += pic.width) tiles.push_back({x, y, pic.width, pic.height});
            return tiles;
        }
    }
    return {};
}

// 16 bits and fewer give Nearest; 24 and 32 give Smooth.
Scaling scaling_for_depth(int bits_per_pixel) { return bits_per_pixel > 16 ? Scaling::Smooth : Scaling::Nearest; }

namespace {

// The source pixels that each output pixel covers along one axis: output
// pixel i takes `taps(i)` pixels from `first[i]` on, with weights in 1/65536
// that add up to exactly 65536. The weights of all pixels lie in one array.
struct Spans {
    std::vector<int> first;
    std::vector<std::size_t> begin;  // into weights; one more entry than outputs
    std::vector<std::uint32_t> weights;

    int taps(std::size_t i) const { return static_cast<int>(begin[i + 1] - begin[i]); }
};

// Output pixel i covers source interval [i×scale, (i+1)×scale), and each source pixel it touches
// is weighted by its overlap. For example, 3→2 gives scale 1.5. Output 0 covers [0, 1.5), so pixel
// 0 gets 1/1.5 → 43691 and pixel 1 gets 0.5/1.5 → 21845, which add up to 65536. When enlarging, an
// interval lies inside one pixel, which then gets the single weight 65536.
Spans area_spans(int from, int to) {
    Spans spans;
    spans.first.resize(static_cast<std::size_t>(to));
    spans.begin.reserve(static_cast<std::size_t>(to) + 1);
    // The reserve assumes at most from/to + 2 taps per output. It only sizes the buffer ahead;
    // more taps still fit.
    spans.weights.reserve(static_cast<std::size_t>(to) * (static_cast<std::size_t>(from / to) + 2));
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * scale, end = std::min<double>(from, (i + 1) * scale);
        const int first = std::min(from - 1, static_cast<int>(begin));
        const int last = std::max(first, std::min(from - 1, static_cast<int>(std::ceil(end)) - 1));
        spans.first[static_cast<std::size_t>(i)] = first;
        spans.begin.push_back(spans.weights.size());
        std::uint32_t total = 0;
        for (int j = first; j <= last; ++j) {
            const double overlap = std::min<double>(end, j + 1) - std::max<double>(begin, j);
            const auto w = static_cast<std::uint32_t>(std::max(0.0, overlap / (end - begin)) * 65536.0 + 0.5);
            spans.weights.push_back(w);
            total += w;
        }
        // Give the rounding remainder to the largest weight.
        auto big = std::max_element(spans.weights.begin() + static_cast<std::ptrdiff_t>(spans.begin.back()),
                                    spans.weights.end());
        *big = *big + 65536 - total;
    }
    // The closing entry lets taps(i) work for the last output too.
    spans.begin.push_back(spans.weights.size());
    return spans;
}

// Accumulators start at 32768, half of 65536, so the shift by 16 rounds to nearest. A pixel of 100
// under weights that add up to 65536 comes back as exactly 100. The cap at 255 bounds the result.
std::uint8_t rounded(std::uint32_t acc) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, acc >> 16)); }

// One row of pixels reduced or widened along x.
void area_row(const std::uint8_t* in, std::uint8_t* out, const Spans& spans) {
    // w is not reset for each output. It relies on the weights lying in output order, with
    // begin[0] at 0, so the pointer simply runs on from one span to the next.
    const std::uint32_t* w = spans.weights.data();
    const std::size_t to = spans.first.size();
    for (std::size_t i = 0; i < to; ++i, out += 4) {
        std::uint32_t acc[4] = {32768, 32768, 32768, 32768};
        const std::uint8_t* p = in + static_cast<std::size_t>(spans.first[i]) * 4;
        for (const std::uint32_t* end = spans.weights.data() + spans.begin[i + 1]; w != end; ++w, p += 4)
            for (int c = 0; c < 4; ++c) acc[c] += p[c] * *w;
        for (int c = 0; c < 4; ++c) out[c] = rounded(acc[c]);
    }
}

// Area averaging, down the columns first and then along the rows, each
// pass rounded to 8 bits. Each output row is made from its source rows at
// once, the sums running along whole rows, which vectorises; the pass along
// a row, which does not, then runs only over the output's rows.
std::optional<Error> area_resample(const Bitmap& src, Bitmap& out) {
    // line is a whole source row in bytes, and column holds one such row. So the across spans are
    // applied to a row still src.width pixels wide, and only the down pass has shrunk the image at
    // that point.
    const Spans across = area_spans(src.width, out.width);
    const Spans down = area_spans(src.height, out.height);
    const std::size_t line = src.stride();
    std::vector<std::uint32_t> acc;
    std::vector<std::uint8_t> column;  // one row of the source reduced down the columns
    try {
        acc.resize(line);
        column.resize(line);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    for (int y = 0; y < out.height; ++y) {
        const auto i = static_cast<std::size_t>(y);
        const int first = down.first[i], taps = down.taps(i);
        const std::uint32_t* w = down.weights.data() + down.begin[i];
        const std::uint8_t* in = src.row(first);
        // The first tap stores rather than adds, so acc needs no clearing between output rows.
        for (std::size_t x = 0; x < line; ++x) acc[x] = 32768u + in[x] * w[0];
        for (int t = 1; t < taps; ++t) {
            in = src.row(first + t);
            for (std::size_t x = 0; x < line; ++x) acc[x] += in[x] * w[t];
        }
        for (std::size_t x = 0; x < line; ++x) column[x] = rounded(acc[x]);
        area_row(column.data(), out.row(y), across);
    }
    return std::nullopt;
}

// One source pixel as flatten() leaves it.
void flattened(const std::uint8_t* p, Rgb bg, std::uint8_t* out) {
    // This is the per-pixel rule of flatten(), applied to a copy so the source stays unchanged.
    // Opaque pixels are copied as they are, just as flatten() skips them.
    if (p[3] == 255) {
        std::copy_n(p, 4, out);
        return;
    }
    out[0] = flatten_channel(p[0], p[3], bg.b);
    out[1] = flatten_channel(p[1], p[3], bg.g);
    out[2] = flatten_channel(p[2], p[3], bg.r);
    out[3] = 255;
}

// The output pixels along one axis whose spans meet [from, to) of the source.
std::pair<int, int> reached(const Spans& spans, int from, int to) {
    // A span covers source pixels [first, first+taps). Because first never decreases along an
    // axis, the outputs whose spans meet [from, to) form one run. For example, with the 3→2 area
    // spans, output 1 covers [1, 3), so a change at source x=1 reaches outputs 0 and 1 and the
    // result is {0, 2}.
    int first = -1, last = -1;
    const int n = static_cast<int>(spans.first.size());
    for (int i = 0; i < n; ++i) {
        const int begin = spans.first[static_cast<std::size_t>(i)];
        if (begin < to && begin + spans.taps(static_cast<std::size_t>(i)) > from) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // {0, 0} is an empty range, which reach() turns into a zero-sized rect.
    return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

// Nearest: output pixel i takes source pixel i * from / to.
Spans nearest_spans(int from, int to) {
    Spans spans;
    for (int i = 0; i < to; ++i) {
        // The multiply is done in 64 bits so i×from cannot overflow an int. This is the same
        // formula resample() uses for Nearest, which makes the two agree. For example, 3→6 gives
        // 0, 0, 1, 1, 2, 2.
        spans.first.push_back(static_cast<int>(static_cast<std::int64_t>(i) * from / to));
        spans.begin.push_back(spans.weights.size());
        spans.weights.push_back(65536);
    }
    spans.begin.push_back(spans.weights.size());
    return spans;
}

}  // namespace

struct Rescaler::Axes {
    Size from, to;
    Rgb background;
    Spans across, down;
};

// The spans are built once here, and every reach() and draw() indexes them. A moved-from Rescaler
// holds no axes, so it must not be used.
Rescaler::Rescaler(Size from, Size to, Scaling scaling, Rgb background) : axes_(std::make_unique<Axes>()) {
    axes_->from = from, axes_->to = to, axes_->background = background;
    if (scaling == Scaling::Nearest) {
        axes_->across = nearest_spans(from.width, to.width);
        axes_->down = nearest_spans(from.height, to.height);
    } else {
        axes_->across = area_spans(from.width, to.width);
        axes_->down = area_spans(from.height, to.height);
    }
}
Rescaler::~Rescaler() = default;
Rescaler::Rescaler(Rescaler&&) noexcept = default;
Rescaler& Rescaler::operator=(Rescaler&&) noexcept = default;

Rect Rescaler::reach(Rect changed) const {
    const Axes& a = *axes_;
    // The changed rect is clipped to the source first. A rect wholly outside the source reaches
    // nothing.
    const int x0 = std::max(0, changed.x), y0 = std::max(0, changed.y);
    const int x1 = std::min(a.from.width, changed.x + changed.w), y1 = std::min(a.from.height, changed.y + changed.h);
    if (x0 >= x1 || y0 >= y1) return {};
    const auto [ox0, ox1] = reached(a.across, x0, x1);
    const auto [oy0, oy1] = reached(a.down, y0, y1);
    return {ox0, oy0, ox1 - ox0, oy1 - oy0};
}

// The sums run as in area_resample: down the columns first, rounded, then
// along the row, so that every output pixel comes out as resample() makes
// it. A span of one tap of weight 65536 copies its pixel, which is how
// nearest scaling is done here.
void Rescaler::draw(const Bitmap& src, Rect area, std::uint8_t* out, std::size_t stride) const {
    const Axes& a = *axes_;
    if (area.w <= 0 || area.h <= 0) return;
    // area must lie within the `to` size, because area.x through area.x+area.w−1 index the across
    // spans without checks.
    const auto last_x = static_cast<std::size_t>(area.x + area.w - 1);
    // Only the source columns that this area's outputs read are flattened and summed. They run
    // from the first span's start to the last span's end, and since spans never move left, these
    // are the extremes.
    const int sx0 = a.across.first[static_cast<std::size_t>(area.x)];
    const int sx1 = a.across.first[last_x] + a.across.taps(last_x);
    const std::size_t line = static_cast<std::size_t>(sx1 - sx0) * 4;
    std::vector<std::uint32_t> acc(line);
    std::vector<std::uint8_t> flat(line), column(line);
    for (int y = area.y; y < area.y + area.h; ++y) {
        const auto i = static_cast<std::size_t>(y);
        const int first = a.down.first[i], taps = a.down.taps(i);
        const std::uint32_t* w = a.down.weights.data() + a.down.begin[i];
        for (int t = 0; t < taps; ++t) {
            const std::uint8_t* in = src.row(first + t) + static_cast<std::size_t>(sx0) * 4;
            // Each source row is flattened before it is weighted. A row shared by several output
            // rows is therefore flattened again for each of them.
            for (std::size_t x = 0; x < line; x += 4) flattened(in + x, a.background, &flat[x]);
            if (t == 0)
                for (std::size_t x = 0; x < line; ++x) acc[x] = 32768u + flat[x] * w[0];
            else
                for (std::size_t x = 0; x < line; ++x) acc[x] += flat[x] * w[t];
        }
        for (std::size_t x = 0; x < line; ++x) column[x] = rounded(acc[x]);
        // out is the whole output of the `to` size, so the area's pixels are written at their own
        // place, stride bytes per row.
        std::uint8_t* o = out + i * stride + static_cast<std::size_t>(area.x) * 4;
        for (int x = area.x; x < area.x + area.w; ++x, o += 4) {
            const auto k = static_cast<std::size_t>(x);
            std::uint32_t sum[4] = {32768, 32768, 32768, 32768};
            // column starts at source column sx0, so span starts are shifted by sx0 to index into
            // it.
            const std::uint8_t* p = column.data() + static_cast<std::size_t>(a.across.first[k] - sx0) * 4;
            for (std::size_t j = a.across.begin[k]; j < a.across.begin[k + 1]; ++j, p += 4)
                for (int c = 0; c < 4; ++c) sum[c] += p[c] * a.across.weights[j];
            for (int c = 0; c < 4; ++c) o[c] = rounded(sum[c]);
        }
    }
}

Result<Bitmap> resample(const Bitmap& src, Size size, Scaling scaling, const Limits& limits) {
    // An empty source or a size with no pixels is refused before any memory is allocated.
    if (src.empty() || size.width <= 0 || size.height <= 0) return Error::BadHeader;
    // Leaving the memory uninitialised is safe here because both branches below write every output
    // pixel.
    auto out = allocate_bitmap(size.width, size.height, limits, nullptr, Fill::Uninitialised);
    if (!out) return out.error();
    // Neither branch flattens, so transparency is carried through and averaged with the colour
    // channels.
    out->has_alpha = src.has_alpha;
    if (scaling == Scaling::Nearest) {
        for (int y = 0; y < size.height; ++y) {
            const auto sy = static_cast<int>(static_cast<std::int64_t>(y) * src.height / size.height);
            const std::uint8_t* in = src.row(sy);
            std::uint8_t* o = out->row(y);
            for (int x = 0; x < size.width; ++x) {
                // This is the same 64-bit index as nearest_spans(). For example, a source width of
                // 5 scaled to 2 takes source columns 0 and 2.
                const auto sx = static_cast<std::size_t>(static_cast<std::int64_t>(x) * src.width / size.width);
                std::copy_n(in + sx * 4, 4, o + static_cast<std::size_t>(x) * 4);
            }
        }
        return out;
    }
    // Only area_resample's own failure, which is no memory for its scratch rows, comes back as an
    // error here.
    if (auto failed = area_resample(src, *out)) return *failed;
    return out;
}

}  // namespace tovalin::picture
