// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of window tables, and the slot table's tie to MainWindow's, each broken once.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "app/main_window.h"
#include "forms/check.h"

namespace tovalin::test {
namespace {

using namespace forms;

// Binding rows need a handler that is not null, so this one lets every other rule be tested
// without tripping the "binding without a handler" rule.
void nothing(EventArgs&) {}

// The slot table against a window's table, each tie broken once in a copy
// of MainWindow's (which keeps them all, as a static_assert holds).
TEST(SlotCheck, EverySlotNamesItsOwnBoxAndDropTargetOfTheWindow) {
    // Each case fills a fresh Tables with copies of MainWindow's rows, so one case's change never
    // carries into the next; left as built, it is the unbroken set.
    struct Tables {
        std::vector<Control> controls{app::main_window_controls.begin(), app::main_window_controls.end()};
        std::vector<Component> components{app::main_window_components.begin(), app::main_window_components.end()};
        std::vector<Binding> events{app::main_window_events.begin(), app::main_window_events.end()};
        std::vector<slots::SlotInfo> slot_rows{slots::kSlots.begin(), slots::kSlots.end()};
    };
    // Generic over the row type, so the same lambda removes controls or components by name; every
    // row with that name goes.
    auto without = [](auto& rows, std::string_view name) {
        std::erase_if(rows, [&](const auto& row) { return row.name == name; });
    };
    // A case makes one change to the copies and gives the problem check_slots must report and the
    // name it must blame.
    struct Case {
        const char* name;
        std::function<void(Tables&)> change;
        std::string_view what, row;
    };
    const Case cases[] = {
        {"a slot on a button", [](Tables& t) { t.slot_rows[0].picture_box = "按钮1"; },
         "slot's picture box is not a picture box of the window", "按钮1"},
        {"a slot's box not in the window", [&](Tables& t) { without(t.controls, "图片框6"); },
         "slot's picture box is not a picture box of the window", "图片框6"},
        {"a slot dropped on by the printer", [](Tables& t) { t.slot_rows[2].drop_target = "打印机1"; },
         "slot's drop target is not a drop target of the window", "打印机1"},
        {"a slot's drop target not in the window", [&](Tables& t) { without(t.components, "拖放对象4"); },
         "slot's drop target is not a drop target of the window", "拖放对象4"},
        {"two slots in one box", [](Tables& t) { t.slot_rows[1].picture_box = "图片框1"; }, "picture box of two slots",
         "图片框1"},
        {"two slots behind one drop target", [](Tables& t) { t.slot_rows[5].drop_target = "拖放对象5"; },
         "drop target of two slots", "拖放对象5"},
        {"a drop target of no slot handing its files to the slots",
         [](Tables& t) {
             // The new drop target is added as a component first, so the binding's source exists
             // and only the slot rule can fail: no slot row names this drop target.
             t.components.push_back({"拖放对象7", ComponentKind::DropTarget});
             t.events.push_back({"拖放对象7", Event::FilesDropped, app::fill_slot_from_drop});
         },
         "slot handler bound to no slot's drop", "拖放对象7"},
        {"the slot handler on a click", [](Tables& t) { t.events.push_back({"按钮3", Event::Clicked, app::fill_slot_from_drop}); },
         "slot handler bound to no slot's drop", "按钮3"},
    };
    // Swaps the changed rows into a copy of MainWindow's table, keeping its settings and tab
    // order, then checks that table against the slot rows, which the case may also have changed.
    auto problem_of = [](const Tables& t) {
        WindowTable table = app::main_window;
        table.controls = t.controls;
        table.components = t.components;
        table.events = t.events;
        return app::check_slots(table, t.slot_rows);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tables tables;
        c.change(tables);
        const auto problem = problem_of(tables);
        // ASSERT, not EXPECT: the lines after it read through problem, which would be empty if no
        // problem were found.
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->what, c.what);
        EXPECT_EQ(problem->name, c.row);
    }
    // With nothing changed there is no problem, so each failure above comes from its case's one
    // change.
    EXPECT_FALSE(problem_of(Tables{}));
}

// One broken window table with the message check_layout must give; the lists a case does not need
// stay empty.
struct Broken {
    const char* name;
    std::vector<Control> controls;
    std::vector<Component> components;
    std::vector<std::string_view> tabs;
    std::vector<Binding> events;
    std::string_view what;
};

TEST(LayoutCheck, EachRuleCatchesItsFault) {
    // The group box spans x 4 to 162 and y 0 to 400; the label sits at 18, 14 in it, hence 22, 14
    // in the window (4 + 18, 0 + 14). The top-level button's two places are equal.
    const Control group{"分组框1", Kind::GroupBox, "", {4, 0}, {4, 0}, {158, 400}, "", {}};
    const Control button{"按钮1", Kind::Button, "", {7, 335}, {7, 335}, {150, 56}, "打印", {"黑体", 21, true}};
    const Control label{"银行卡", Kind::Label, "分组框1", {18, 14}, {22, 14}, {136, 16}, "", {}};
    // Takes the control by value, so the shared group, button and label stay unbroken for the
    // other rows.
    auto with = [](Control c, auto change) {
        change(c);
        return c;
    };
    // The duplicate button is moved to 171, 335 with both places changed together, so only the
    // name clashes and no placement rule fires first.
    const std::vector<Broken> rows{
        {"a name twice", {group, button, with(button, [](Control& c) { c.place = c.in_window = {171, 335}; })}, {}, {}, {},
         "name used twice"},
        {"a component named like a control", {button}, {{"按钮1", ComponentKind::Printer}}, {}, {}, "name used twice"},
        {"a parent that is not there", {with(label, [](Control& c) { c.parent = "分组框9"; })}, {}, {}, {},
         "parent does not exist"},
        {"a button as parent", {button, with(label, [](Control& c) { c.parent = "按钮1"; })}, {}, {}, {},
         "parent is not a group box"},
        {"places that disagree", {group, with(label, [](Control& c) { c.in_window = {18, 14}; })}, {}, {}, {},
         "place in window disagrees with place in parent"},
        {"no size", {with(button, [](Control& c) { c.size = {0, 56}; })}, {}, {}, {}, "control without a size"},
        {"a face without a size", {with(button, [](Control& c) { c.font.pixel_size = 0; })}, {}, {}, {},
         "font without a size"},
        {"a label in the Tab round", {group, label}, {}, {"银行卡"}, {}, "tab stop is not a button"},
        {"a Tab stop twice", {button}, {}, {"按钮1", "按钮1"}, {}, "tab stop listed twice"},
        {"a click on nothing", {button}, {}, {}, {{"按钮9", Event::Clicked, nothing}}, "clicked source does not exist"},
        {"a click on a label", {group, label}, {}, {}, {{"银行卡", Event::Clicked, nothing}},
         "clicked source is not a button"},
        {"a drop on a printer", {}, {{"打印机1", ComponentKind::Printer}}, {}, {{"打印机1", Event::FilesDropped, nothing}},
         "files-dropped source is not a drop target"},
        {"created from a control", {button}, {}, {}, {{"按钮1", Event::Created, nothing}},
         "created is raised by the window only"},
        {"no handler", {button}, {}, {}, {{"按钮1", Event::Clicked, nullptr}}, "binding without a handler"},
    };
    for (const Broken& r : rows) {
        SCOPED_TRACE(r.name);
        // Starts each table empty but for a name and an outer size; "W" is also the only source a
        // Created binding may have.
        WindowTable table{};
        table.settings.name = "W";
        table.settings.outer = {340, 490};
        table.controls = r.controls;
        table.components = r.components;
        table.tab_order = r.tabs;
        table.events = r.events;
        // Only the message is compared here; which row is blamed is checked just for the least
        // client area below.
        const auto problem = check_layout(table);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->what, r.what);
    }
    // And the same rows unbroken pass.
    WindowTable fine{};
    fine.settings.name = "W";
    fine.settings.outer = {340, 490};
    const std::vector<Control> controls{group, button, label};
    // The Created binding names the window itself, "W", which the rule allows, unlike the control
    // in the broken row.
    const std::vector<Binding> events{{"按钮1", Event::Clicked, nothing}, {"W", Event::Created, nothing}};
    const std::vector<std::string_view> tabs{"按钮1"};
    fine.controls = controls;
    fine.events = events;
    fine.tab_order = tabs;
    EXPECT_FALSE(check_layout(fine));
    // A least client area that the group box (to 162, 400) just fits, and
    // one a pixel short of it.
    fine.settings.least_client = {162, 400};
    // The group box ends at 4 + 158 = 162 across and 0 + 400 = 400 down, so 162 x 400 is exactly
    // enough.
    EXPECT_FALSE(check_layout(fine));
    // One pixel short in height: the group box's bottom edge at 400 now falls outside, and it is
    // the control blamed.
    fine.settings.least_client = {162, 399};
    const auto problem = check_layout(fine);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->what, "control outside the least client area");
    EXPECT_EQ(problem->name, "分组框1");
}

}  // namespace
}  // namespace tovalin::test
