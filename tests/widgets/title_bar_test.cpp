// SPDX-License-Identifier: GPL-3.0-or-later
// The title bar a window draws itself where the Wayland compositor draws
// none: the boxes it has by the window's settings, what they do, and the
// caption it shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/main_window.h"
#include "app/picture_windows.h"
#include "frames/title_bar.h"

namespace tovalin::test {
namespace {

using frames::TitleBar;

// Finds a title-bar button by its accessible name. It returns null when the bar has no such box,
// which is how a missing maximise box is told.
QAbstractButton* box(const TitleBar& bar, const char* name) {
    for (auto* b : bar.findChildren<QAbstractButton*>())
        if (b->accessibleName() == QLatin1String(name)) return b;
    return nullptr;
}

// A frameless top-level widget, 300 high, with a TitleBar child built from the settings. The bar
// is parented to the widget, so the unique_ptr deletes both. The constructor waits for exposure so
// mouse clicks reach the boxes.
struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    TitleBar* bar;
    explicit Window(const forms::WindowSettings& s, int width) {
        widget->resize(width, 300);
        // The caption is converted from its data and size, so it needs no terminator.
        bar = new TitleBar(QString::fromUtf8(s.caption.data(), static_cast<qsizetype>(s.caption.size())), s.minimise_box,
                           s.maximise_box, widget.get());
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
};

// The width each window opens at, and whether its settings give a maximise box.
struct Case {
    const forms::WindowSettings* settings;
    int width;
    bool maximise_box;
};

TEST(TitleBarTest, HasTheBoxesItsWindowsSettingsGiveAndTheWholeCaption) {
    const Case cases[] = {
        {&app::main_window.settings, 340, false},
        {&app::guide_window.settings, 964, false},
        {&app::sponsor_window.settings, 600, true},
    };
    // Every window gets close and minimise boxes, and only the sponsor window a maximise box. At
    // these widths the whole caption shows, and the bar spans the window's full width.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings->name));
        Window w(*c.settings, c.width);
        EXPECT_EQ(w.bar->width(), c.width);
        EXPECT_NE(box(*w.bar, "Close"), nullptr);
        EXPECT_NE(box(*w.bar, "Minimise"), nullptr);
        EXPECT_EQ(box(*w.bar, "Maximise") != nullptr, c.maximise_box);
        EXPECT_EQ(w.bar->shown_caption().toStdString(), std::string(c.settings->caption));
    }
}

TEST(TitleBarTest, ACaptionTooLongForTheBarEndsInAnEllipsis) {
    // At 150 pixels the caption cannot fit. What shows ends in an ellipsis, U+2026, and the rest
    // must be a prefix of the full caption.
    Window w(app::main_window.settings, 150);
    const QString shown = w.bar->shown_caption();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(QString::fromUtf8(app::main_window.settings.caption.data()).startsWith(shown.chopped(1)));
}

TEST(TitleBarTest, TheBoxesCloseMinimiseAndMaximiseTheWindow) {
    {
        Window w(app::sponsor_window.settings, 600);
        // The maximise box toggles: the first click maximises and the second restores.
        QTest::mouseClick(box(*w.bar, "Maximise"), Qt::LeftButton);
        EXPECT_TRUE(w.widget->isMaximized());
        QTest::mouseClick(box(*w.bar, "Maximise"), Qt::LeftButton);
        EXPECT_FALSE(w.widget->isMaximized());
        QTest::mouseClick(box(*w.bar, "Minimise"), Qt::LeftButton);
        EXPECT_TRUE(w.widget->isMinimized());
    }
    {
        // No maximise box: a double click on the bar does not maximise.
        Window w(app::guide_window.settings, 964);
        // The double click lands at (400, 10), on the bar away from its boxes.
        QTest::mouseDClick(w.bar, Qt::LeftButton, {}, QPoint(400, 10));
        EXPECT_FALSE(w.widget->isMaximized());
        QTest::mouseClick(box(*w.bar, "Close"), Qt::LeftButton);
        EXPECT_FALSE(w.widget->isVisible());
    }
}

}  // namespace
}  // namespace tovalin::test
