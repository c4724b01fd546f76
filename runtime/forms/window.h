// SPDX-License-Identifier: GPL-3.0-or-later
// A window built from its table: its frame and place from the window
// settings, its controls and components by name, its events bound to the
// table's handlers. The runtime creates and shows it (runtime.h).
#pragma once

#include <QWidget>
#include <map>
#include <string>
#include <string_view>

#include "forms/layout.h"
#include "forms/preview.h"

namespace tovalin::forms {

class Window : public QWidget {
    Q_OBJECT

public:
    // Creates the window and all its controls, hidden. A window that is
    // `owned` hangs from `owner`.
    Window(Runtime& runtime, const WindowTable& table, QWidget* owner);
    ~Window() override;

    std::string_view name() const { return table_.settings.name; }
    const WindowTable& table() const { return table_; }
    Runtime& runtime() const { return runtime_; }

    // A control or component by its name; null when the window has none of
    // that name or kind.
    QObject* find(std::string_view name) const;
    template <class T>
    T* control(std::string_view name) const {
        return qobject_cast<T*>(find(name));
    }

    // Calls every handler the table binds to this event of this source.
    void raise_event(Event event, std::string_view source, std::string* text = nullptr);

    // Gives the window its outer size, frame included, places it centred on
    // the primary screen and shows it.
    void show_centred();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build_controls();
    // Fixed, or for a window with a maximise box the size it opens at and
    // never goes below.
    void set_client_size(QSize size);
    // Sizes the window for this frame round it and centres it.
    void fit(const QMargins& frame);
    // Where the client area lies in the widget: all of it, unless the
    // window draws its own frame.
    QRect client_rect() const { return rect().marginsRemoved(own_frame_); }

    Runtime& runtime_;
    const WindowTable& table_;
    std::map<std::string_view, QObject*, std::less<>> named_;
    // The frame the window draws itself (frames.h), inside the widget; none
    // elsewhere.
    QMargins own_frame_;
    QWidget* title_bar_ = nullptr;
    std::vector<std::uint8_t> background_;  // the background picture's bytes
    Preview background_preview_;
};

}  // namespace tovalin::forms
