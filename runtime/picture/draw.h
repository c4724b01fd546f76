// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing rules of pictures, as plain arithmetic: transparency over a
// background colour, where a picture lands in a box or a window, and which
// kind of scaling the screen calls for. The Qt layer only carries them out.
#pragma once

#include <memory>
#include <vector>

#include "picture.h"

namespace tovalin::picture {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(Rect, Rect) = default;
};

// One channel c of a pixel with alpha a over the background's channel b:
// trunc(a/255 * c + (1 - a/255) * b), clamped to 0..255.
std::uint8_t flatten_channel(std::uint8_t c, std::uint8_t a, std::uint8_t b);

// Every pixel with alpha below 255 is flattened onto the background; the
// result is opaque.
void flatten(Bitmap& bitmap, Rgb background);

// Display modes of a picture box.
enum class BoxMode { TopLeft = 0, Stretch = 1, Centre = 2 };
// Display modes of a window's background picture.
enum class BackgroundMode { TopLeft = 0, Tile = 1, Centre = 2, Stretch = 3 };

// Where a picture of the given size is drawn in an area (client
// coordinates). Centre reduces with proportions kept and never enlarges.
Rect box_rect(BoxMode mode, Size area, Size picture);

// Every rectangle a background picture is drawn into (several when tiled).
std::vector<Rect> background_rects(BackgroundMode mode, Size area, Size picture);

// Smooth (area-averaging) scaling on screens of more than 16 bits per
// pixel, dropping pixels on the others. Printing follows the screen.
enum class Scaling { Smooth, Nearest };
Scaling scaling_for_depth(int bits_per_pixel);

// The bitmap scaled to exactly `size`.
Result<Bitmap> resample(const Bitmap& source, Size size, Scaling scaling, const Limits& limits = {});

// One picture of a fixed size drawn at another fixed size, over and over
// while parts of it change, as an animation's canvas does: flatten() onto
// the background and resample(), byte for byte, but only for the part of the
// output that a changed area of the source reaches.
class Rescaler {
public:
    Rescaler(Size from, Size to, Scaling scaling, Rgb background);
    ~Rescaler();
    Rescaler(Rescaler&&) noexcept;
    Rescaler& operator=(Rescaler&&) noexcept;

    // The output pixels whose value depends on any source pixel in `changed`.
    Rect reach(Rect changed) const;
    // Output pixels of `area` from `source` (of the `from` size), opaque
    // BGRA, into `out`: rows of the `to` size, `stride` bytes apart.
    void draw(const Bitmap& source, Rect area, std::uint8_t* out, std::size_t stride) const;

private:
    struct Axes;
    std::unique_ptr<Axes> axes_;
};

}  // namespace tovalin::picture
