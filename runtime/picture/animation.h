// SPDX-License-Identifier: GPL-3.0-or-later
// An animated picture, played from the bytes of its file. Only the logical
// screen is kept, with each image composited on it in turn as it comes to
// be shown, so an animation costs a canvas (and, for an image that asks for
// what it covers to be restored, a copy of that area) whatever the number
// of its images. A GIF of 10,000 images needs no more memory than one of two.
#pragma once

#include <cstddef>
#include <memory>

#include "draw.h"
#include "picture.h"

namespace tovalin::picture {

class Animation {
public:
    // The animation of a picture value: a GIF whose images decode, two or
    // more of them. The file is read through once here, so that its frame
    // count is known and every frame played is one that decodes; a file cut
    // short or broken after some images plays the ones before. A GIF of one
    // image, or any other format, is Error::Unsupported: it is a still picture.
    //
    // The animation reads `data` again as it plays: the bytes must stay
    // where they are for as long as it lives.
    static Result<Animation> open(Bytes data, const Limits& limits = {});

    Animation(Animation&&) noexcept;
    Animation& operator=(Animation&&) noexcept;
    ~Animation();

    Size screen() const;
    std::size_t frame_count() const;
    int loop_count() const;  // how often the frames play in all; 0: forever

    // The frame on the canvas, from 0, and how long it stays up.
    std::size_t frame() const;
    int delay_ms() const;
    // The logical screen with every image up to frame() composited on it,
    // after the disposal of the one before. Uncovered and transparent
    // pixels have alpha 0; has_alpha is always set.
    const Bitmap& canvas() const;
    // What the last step changed: the whole screen for frame 0, else the
    // area the previous image's disposal touched and the area the new image
    // covers, as one rectangle.
    Rect changed() const;

    // Composites the next frame, frame 0 again after the last. False when
    // memory for the step cannot be had: the animation cannot go on, and
    // what the canvas shows is no longer a frame.
    bool advance();

private:
    struct State;
    explicit Animation(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace tovalin::picture
