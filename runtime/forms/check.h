// SPDX-License-Identifier: GPL-3.0-or-later
// The rules every window table must keep, as one constexpr check: a program
// can static_assert its own tables, and the runtime refuses to load a window
// whose table breaks one.
#pragma once

#include <optional>

#include "forms/layout.h"

namespace tovalin::forms {

// The first broken rule check_layout meets. `what` is a fixed message; `name` is the row's name,
// or empty when the row has no name. Both are views into string literals or the table, so they are
// valid only while the table is.
struct LayoutProblem {
    std::string_view what;
    std::string_view name;  // the row it was found in
};

// The row of this name in a window table, or null.
constexpr const Control* find_control(const WindowTable& w, std::string_view name) {
    for (const Control& c : w.controls)
        if (c.name == name) return &c;
    return nullptr;
}
constexpr const Component* find_component(const WindowTable& w, std::string_view name) {
    for (const Component& c : w.components)
        if (c.name == name) return &c;
    return nullptr;
}

namespace detail {

// Counts the window's own name as well as every control and component. A control named like the
// window therefore counts 2 and fails as "name used twice": window "main" plus control "main"
// gives 2.
constexpr int count_name(const WindowTable& w, std::string_view name) {
    int n = name == w.settings.name ? 1 : 0;
    for (const Control& c : w.controls) n += c.name == name;
    for (const Component& c : w.components) n += c.name == name;
    return n;
}

}  // namespace detail

// Rules are checked in a fixed order: window settings, then controls row by row, then components,
// the tab order and the bindings. Only the first problem is returned; nullopt means every rule
// holds.
constexpr std::optional<LayoutProblem> check_layout(const WindowTable& w) {
    using namespace detail;
    if (w.settings.name.empty()) return LayoutProblem{"window without a name", {}};
    if (w.settings.outer.width <= 0 || w.settings.outer.height <= 0) return LayoutProblem{"window without a size", w.settings.name};
    for (const Control& c : w.controls) {
        if (c.name.empty()) return LayoutProblem{"control without a name", {}};
        if (count_name(w, c.name) != 1) return LayoutProblem{"name used twice", c.name};
        if (c.size.width <= 0 || c.size.height <= 0) return LayoutProblem{"control without a size", c.name};
        // A control on the window itself keeps origin (0,0), so its in_window must equal its
        // place.
        Point origin{};
        if (!c.parent.empty()) {
            const Control* parent = find_control(w, c.parent);
            if (!parent) return LayoutProblem{"parent does not exist", c.name};
            if (parent->kind != Kind::GroupBox) return LayoutProblem{"parent is not a group box", c.name};
            if (!parent->parent.empty()) return LayoutProblem{"group boxes do not nest", c.name};
            // The parent is a group box with no parent, so its place is already in window
            // coordinates. A box at (10,20) and a child placed at (5,5) requires in_window
            // (15,25).
            origin = parent->place;
        }
        if (origin + c.place != c.in_window) return LayoutProblem{"place in window disagrees with place in parent", c.name};
        const Extent least = w.settings.least_client;
        // Only a positive least width turns this check on. A control ending exactly on the edge (x
        // + width == least width) passes.
        if (least.width > 0 && (c.in_window.x + c.size.width > least.width || c.in_window.y + c.size.height > least.height))
            return LayoutProblem{"control outside the least client area", c.name};
        // A default font (empty face) needs no size.
        if (!c.font.is_default() && c.font.pixel_size <= 0) return LayoutProblem{"font without a size", c.name};
    }
    for (const Component& c : w.components) {
        if (c.name.empty()) return LayoutProblem{"component without a name", {}};
        if (count_name(w, c.name) != 1) return LayoutProblem{"name used twice", c.name};
    }
    for (std::size_t i = 0; i < w.tab_order.size(); ++i) {
        const Control* c = find_control(w, w.tab_order[i]);
        if (!c) return LayoutProblem{"tab stop does not exist", w.tab_order[i]};
        if (c->kind != Kind::Button) return LayoutProblem{"tab stop is not a button", c->name};
        // Each entry is compared with every earlier one, so a duplicate is reported at its second
        // occurrence.
        for (std::size_t j = 0; j < i; ++j)
            if (w.tab_order[j] == w.tab_order[i]) return LayoutProblem{"tab stop listed twice", c->name};
    }
    for (const Binding& b : w.events) {
        if (!b.handler) return LayoutProblem{"binding without a handler", b.source};
        switch (b.event) {
            case Event::Created:
                // Created can only come from the window, so the source must be the window's own
                // name.
                if (b.source != w.settings.name) return LayoutProblem{"created is raised by the window only", b.source};
                break;
            case Event::Clicked: {
                const Control* c = find_control(w, b.source);
                if (!c) return LayoutProblem{"clicked source does not exist", b.source};
                if (c->kind != Kind::Button) return LayoutProblem{"clicked source is not a button", b.source};
                break;
            }
            case Event::FilesDropped: {
                const Component* c = find_component(w, b.source);
                // A missing component and one of another kind are reported alike.
                if (!c || c->kind != ComponentKind::DropTarget)
                    return LayoutProblem{"files-dropped source is not a drop target", b.source};
                break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace tovalin::forms
