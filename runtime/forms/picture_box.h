// SPDX-License-Identifier: GPL-3.0-or-later
// A picture box: a fill of its background colour and, over it, the picture
// value written to it, shown by its display mode. The value is kept as the
// bytes that were written; what is drawn comes from a preview made for the
// box's size (see preview.h). A picture of several images plays: its frames
// are composited from the stored bytes one at a time as they come up, and
// only the frame on show is kept at the drawn size, so an animation costs
// its logical screen and one drawn frame however many frames it has.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "forms/layout.h"
#include "forms/preview.h"
#include "picture/animation.h"

namespace tovalin::forms {

class PictureBox : public QWidget {
    Q_OBJECT

public:
    PictureBox(const PictureBoxSettings& settings, QWidget* parent);

    // Stores the bytes unchanged and decodes them once for the box. Empty
    // bytes empty the box; bytes that do not decode show as the background.
    void set_picture(std::span<const std::uint8_t> bytes);
    void set_picture(std::vector<std::uint8_t> bytes);

    // What showing a picture in the box takes, as values: a preview can be
    // made from it away from the GUI thread and handed to set_picture with
    // its bytes. One made for another size or pixel ratio than the box has
    // by then is made again.
    struct PreviewRequest {
        picture::BoxMode mode;
        QSize area;
        qreal device_pixel_ratio;
        picture::Rgb background;
        int depth;
        Preview make(std::span<const std::uint8_t> bytes) const;
    };
    PreviewRequest preview_request() const;
    void set_picture(std::vector<std::uint8_t> bytes, Preview made);
    // A copy of the stored bytes, empty when there is no picture.
    std::vector<std::uint8_t> picture() const;
    // The stored bytes themselves, shared, for a reader that must not copy
    // them (a print job); none when there is no picture. They stay as they
    // are: a new picture replaces them, it never changes them.
    std::shared_ptr<const std::vector<std::uint8_t>> shared_picture() const { return bytes_; }
    bool has_picture() const { return bytes_ != nullptr; }

    const PictureBoxSettings& settings() const { return settings_; }
    // What is drawn now; for tests and benchmarks.
    const Preview& preview() const { return preview_; }
    // The image drawn at the preview's place: the still picture, or the
    // animation's frame on show.
    const QImage& shown() const { return animation_ ? frame_image_ : preview_.still; }
    // The animation: how many frames it has (0 for a still picture), the
    // one on show, and whether the timer will show another.
    std::size_t frame_count() const { return animation_ ? animation_->frame_count() : 0; }
    std::size_t frame() const { return animation_ ? animation_->frame() : 0; }
    bool animating() const { return timer_.isActive(); }
    // What the timer does when a frame's delay is over: the next frame, the
    // first after the last while the loop count allows, and the timer set
    // for its delay. Nothing when the animation has played out.
    void show_next_frame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void make_preview();
    void show_preview(Preview preview);
    void start_animation(int depth);

    PictureBoxSettings settings_;
    // None, or a picture's bytes (never empty).
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::span<const std::uint8_t> bytes() const {
        return bytes_ ? std::span<const std::uint8_t>(*bytes_) : std::span<const std::uint8_t>();
    }
    Preview preview_;
    // The animation reads bytes_ as it plays; it goes before they change.
    std::optional<picture::Animation> animation_;
    std::optional<picture::Rescaler> rescaler_;  // its screen to frame_image_
    QImage frame_image_;
    QTimer timer_;
    int plays_ = 0;  // times the whole sequence has played
};

}  // namespace tovalin::forms
