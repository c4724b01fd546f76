// SPDX-License-Identifier: GPL-3.0-or-later
#include "frames/title_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "frames/frames.h"

namespace tovalin::frames {

namespace {

// Boxes are added in the order Close, Maximise, Minimise, and resizeEvent places them from the
// right edge leftward, so Close always sits rightmost.
enum class Box { Close, Maximise, Minimise };

// A box of the title bar, drawn as a glyph of lines in the caption's colour.
class TitleBox : public QAbstractButton {
public:
    // Without focus the boxes never take keyboard focus from the window's controls, and WA_Hover
    // makes them repaint as the pointer enters and leaves, which underMouse in paintEvent relies
    // on.
    TitleBox(Box box, QWidget* parent) : QAbstractButton(parent), box_(box) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(box == Box::Close      ? QStringLiteral("Close")
                          : box == Box::Maximise ? QStringLiteral("Maximise")
                                                 : QStringLiteral("Minimise"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The close box turns red only while the pointer is over it; a box held down with the
        // pointer dragged off gets the neutral Midlight fill instead.
        if (isDown() || underMouse())
            p.fillRect(rect(), box_ == Box::Close && underMouse() ? QColor(196, 43, 28)
                                                                  : palette().color(QPalette::Midlight));
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        // An 8 by 8 glyph centred on the box; QRect's right and bottom are left+7 and top+7, so
        // the cross's diagonals end at +1 to span all eight pixels.
        const QRect g = QRect(0, 0, 8, 8).translated(rect().center() - QPoint(4, 4));
        switch (box_) {
            case Box::Close:
                p.setRenderHint(QPainter::Antialiasing);
                p.drawLine(QPointF(g.left(), g.top()), QPointF(g.right() + 1, g.bottom() + 1));
                p.drawLine(QPointF(g.left(), g.bottom() + 1), QPointF(g.right() + 1, g.top()));
                break;
            case Box::Maximise: p.drawRect(g); break;
            case Box::Minimise: p.drawLine(g.left(), g.bottom(), g.right(), g.bottom()); break;
        }
    }

private:
    Box box_;
};

constexpr int kBoxWidth = 28;
constexpr int kPad = 6;
constexpr int kIcon = 16;
constexpr int kCaptionPixels = 12;

}  // namespace

// The title bar spans the window's full width at kOwnTitleBarHeight, the top of the frame the
// window draws itself; only boxes that were asked for are created, so boxes_ holds one to three.
TitleBar::TitleBar(const QString& caption, bool minimise_box, bool maximise_box, QWidget* window)
    : QWidget(window), caption_(caption), icon_(window->windowIcon()), maximisable_(maximise_box) {
    setObjectName(QStringLiteral("title bar"));
    // The desktop's face at a title bar's size, whatever size its text is
    // set to elsewhere (GNOME's is larger): the whole caption fits.
    QFont caption_font = font();
    caption_font.setPixelSize(kCaptionPixels);
    setFont(caption_font);
    auto add = [this](Box kind, auto action) {
        auto* b = new TitleBox(kind, this);
        connect(b, &QAbstractButton::clicked, this, action);
        boxes_.push_back(b);
    };
    add(Box::Close, [this] { this->window()->close(); });
    if (maximise_box) add(Box::Maximise, [this] { toggle_maximised(); });
    if (minimise_box) add(Box::Minimise, [this] { this->window()->showMinimized(); });
    setGeometry(0, 0, window->width(), kOwnTitleBarHeight);
}

// Space between the icon and the boxes: left is 6+16+6 = 28, and with three boxes on a 300-wide
// bar right is 300-84-6 = 210, giving 182; a narrower bar clamps the width to 0.
QRect TitleBar::caption_rect() const {
    const int left = kPad + kIcon + kPad;
    const int right = width() - static_cast<int>(boxes_.size()) * kBoxWidth - kPad;
    return QRect(left, 0, std::max(0, right - left), height());
}

QString TitleBar::shown_caption() const {
    return fontMetrics().elidedText(caption_, Qt::ElideRight, caption_rect().width());
}

void TitleBar::resizeEvent(QResizeEvent*) {
    int x = width();
    for (QAbstractButton* b : boxes_) {
        x -= kBoxWidth;
        b->setGeometry(x, 0, kBoxWidth, height());
    }
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool active = window()->isActiveWindow();
    // The active window's bar is Mid lightened by 15%; lighter(100) leaves the inactive Midlight
    // unchanged.
    p.fillRect(rect(), palette().color(active ? QPalette::Mid : QPalette::Midlight).lighter(active ? 115 : 100));
    icon_.paint(&p, QRect(kPad, (height() - kIcon) / 2, kIcon, kIcon));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(caption_rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown_caption());
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so the press propagates to the parent window.
    if (event->button() != Qt::LeftButton) return event->ignore();
    // The compositor moves the window for as long as the button is held.
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Without a maximise box a double click does nothing, matching the missing button.
    if (event->button() == Qt::LeftButton && maximisable_) toggle_maximised();
}

void TitleBar::toggle_maximised() {
    QWidget* w = window();
    w->isMaximized() ? w->showNormal() : w->showMaximized();
}

}  // namespace tovalin::frames
