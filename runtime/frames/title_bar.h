// SPDX-License-Identifier: GPL-3.0-or-later
// The title bar a window draws itself where the compositor leaves frames
// to its clients (Wayland on GNOME, weston). It shows what the window's
// settings ask for and nothing more: the icon, the whole caption, a
// minimise box and a maximise box only where the settings have them, and
// the close box. It moves the window by a drag and, for a window with a
// maximise box only, maximises it by a double click.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

namespace tovalin::frames {

class TitleBar : public QWidget {
    Q_OBJECT

public:
    // Its boxes: close always, minimise and maximise as the window's
    // settings have them.
    TitleBar(const QString& caption, bool minimise_box, bool maximise_box, QWidget* window);

    // The caption as drawn: whole when it fits, else cut with an ellipsis.
    QString shown_caption() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void toggle_maximised();
    QRect caption_rect() const;

    QString caption_;
    QIcon icon_;
    bool maximisable_;
    std::vector<QAbstractButton*> boxes_;  // right to left
};

}  // namespace tovalin::frames
