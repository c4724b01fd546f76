// SPDX-License-Identifier: GPL-3.0-or-later
// The frame table and the placement rule it feeds: every desktop has its
// one row, and the main window's outer size, client area and place on a
// 1920 x 1080 screen under the frames the desktops draw.
#include <gtest/gtest.h>

#include <set>

#include "app/main_window.h"
#include "frames/frames.h"

namespace tovalin::test {
namespace {

using frames::Desktop;

TEST(FrameRules, EveryDesktopHasOneRowAndOnlyAssumedOrOwnFramesHaveMargins) {
    std::set<Desktop> seen;
    for (const frames::FrameRule& r : frames::kFrameRules) {
        EXPECT_TRUE(seen.insert(r.desktop).second) << "row twice: " << static_cast<int>(r.desktop);
        const bool given = r.known == frames::Known::Assumed || r.known == frames::Known::Own;
        EXPECT_EQ(!r.margins.isNull(), given) << static_cast<int>(r.desktop);
        EXPECT_EQ(r.own_title_bar, r.known == frames::Known::Own) << static_cast<int>(r.desktop);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Desktop::Other) + 1);
}

TEST(FrameRules, TheMainWindowKeepsItsControlsWholeAndGrowsByNoMoreThanTheFrameNeeds) {
    const QRect screen(0, 0, 1920, 1080);
    const auto& s = app::main_window.settings;
    struct Case {
        const char* desktop;
        QMargins frame;
        QRect outer;
        QSize client;
    };
    const Case cases[] = {
        {"no frame", {}, {790, 295, 340, 490}, {340, 490}},
        {"sway", {2, 25, 2, 2}, {790, 295, 340, 490}, {336, 463}},
        {"own title bar", {1, 24, 1, 1}, {790, 295, 340, 490}, {338, 465}},
        {"a thin frame", {1, 22, 1, 1}, {790, 295, 340, 490}, {338, 467}},
        {"GNOME on X11, Breeze on Wayland", {0, 37, 0, 0}, {790, 290, 340, 499}, {340, 462}},
        {"KWin on X11", {0, 41, 0, 0}, {790, 288, 340, 503}, {340, 462}},
        {"wide borders", {8, 30, 8, 8}, {787, 290, 346, 500}, {330, 462}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        const frames::Placement p = frames::place(screen, QSize(s.outer.width, s.outer.height),
                                                  QSize(s.least_client.width, s.least_client.height), c.frame);
        EXPECT_EQ(p.outer, c.outer);
        EXPECT_EQ(p.client.size(), c.client);
        EXPECT_EQ(p.client, p.outer.marginsRemoved(c.frame));
    }
    // A window that asks no least size keeps its outer size under any frame.
    const frames::Placement guide = frames::place(screen, QSize(964, 529), QSize(), QMargins(0, 41, 0, 0));
    EXPECT_EQ(guide.outer, QRect(478, 275, 964, 529));
}

}  // namespace
}  // namespace tovalin::test
