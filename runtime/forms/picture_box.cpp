// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/picture_box.h"

#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "forms/runtime_error.h"

namespace tovalin::forms {

namespace {

QColor colour(picture::Rgb c) { return QColor(c.r, c.g, c.b); }

// A frame shown for no time at all would spin the event loop; this is the
// shortest a frame stays up.
constexpr int kShortestFrameMs = 10;

}  // namespace

PictureBox::PictureBox(const PictureBoxSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    // The box paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PictureBox::show_next_frame);
}

void PictureBox::set_picture(std::span<const std::uint8_t> bytes) { set_picture(copy_value(bytes)); }

void PictureBox::set_picture(std::vector<std::uint8_t> bytes) { set_picture(std::move(bytes), Preview{}); }

void PictureBox::set_picture(std::vector<std::uint8_t> bytes, Preview made) {
    // The animation reads the bytes as it plays: it goes before they change.
    timer_.stop();
    animation_.reset();
    bytes_ = bytes.empty() ? nullptr : std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    if (made.made_for(size(), devicePixelRatioF()))
        show_preview(std::move(made));
    else
        make_preview();
    update();
}

Preview PictureBox::PreviewRequest::make(std::span<const std::uint8_t> bytes) const {
    return preview_in_box(bytes, mode, area, device_pixel_ratio, background, depth);
}

PictureBox::PreviewRequest PictureBox::preview_request() const {
    return {settings_.mode, size(), devicePixelRatioF(), settings_.background, screen() ? screen()->depth() : 32};
}

std::vector<std::uint8_t> PictureBox::picture() const { return copy_value(bytes()); }

void PictureBox::make_preview() { show_preview(preview_request().make(bytes())); }

void PictureBox::show_preview(Preview preview) {
    timer_.stop();
    animation_.reset();
    rescaler_.reset();
    frame_image_ = {};
    plays_ = 0;
    preview_ = std::move(preview);
    if (settings_.animate && !preview_.empty()) start_animation(screen() ? screen()->depth() : 32);
}

void PictureBox::start_animation(int depth) {
    auto animation = picture::Animation::open(bytes());
    if (!animation) return;  // a still picture
    const QSize drawn = preview_.still.size();
    const picture::Size screen_size = animation->screen();
    picture::Rescaler rescaler(screen_size, {drawn.width(), drawn.height()}, picture::scaling_for_depth(depth),
                               settings_.background);
    QImage image(drawn, QImage::Format_RGB32);
    if (image.isNull()) return;
    rescaler.draw(animation->canvas(), {0, 0, drawn.width(), drawn.height()}, image.bits(),
                  static_cast<std::size_t>(image.bytesPerLine()));
    image.setDevicePixelRatio(preview_.still.devicePixelRatio());
    frame_image_ = std::move(image);
    rescaler_.emplace(std::move(rescaler));
    animation_.emplace(std::move(*animation));
    timer_.start(std::max(kShortestFrameMs, animation_->delay_ms()));
}

void PictureBox::show_next_frame() {
    if (!animation_) return;
    if (animation_->frame() + 1 >= animation_->frame_count()) {
        // A loop count of n plays the sequence n times and stays on its
        // last frame; 0 plays it for as long as the box shows it.
        const int loops = animation_->loop_count();
        if (loops > 0 && plays_ + 1 >= loops) {
            timer_.stop();
            return;
        }
        ++plays_;
    }
    if (!animation_->advance()) {
        // No memory for the step: the frame on show stays.
        timer_.stop();
        return;
    }
    // Only the part of the drawn frame that the step changed is drawn again.
    const picture::Rect dirty = rescaler_->reach(animation_->changed());
    rescaler_->draw(animation_->canvas(), dirty, frame_image_.bits(),
                    static_cast<std::size_t>(frame_image_.bytesPerLine()));
    update();
    timer_.start(std::max(kShortestFrameMs, animation_->delay_ms()));
}

void PictureBox::paintEvent(QPaintEvent*) {
    // A preview is made for one size and one device pixel ratio; a box
    // moved to a screen of another ratio decodes its picture afresh.
    if (bytes_ && !preview_.made_for(size(), devicePixelRatioF())) make_preview();

    QPainter painter(this);
    // The same colours whether the box is enabled or not.
    painter.fillRect(rect(), colour(settings_.background));
    if (preview_.empty()) return;
    draw_preview(painter, preview_, shown());
}

}  // namespace tovalin::forms
