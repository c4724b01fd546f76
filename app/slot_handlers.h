// SPDX-License-Identifier: GPL-3.0-or-later
// MainWindow's handlers for the slots: binding the drop targets when the
// window has been created, a drop on a slot, and the clear button; and the
// tie between the slot table and the window table. The slots' pictures and
// enabled flags are the picture boxes' own properties.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "forms/check.h"
#include "forms/layout.h"
#include "forms/preview.h"
#include "slots/slot_model.h"

namespace tovalin::forms {
class PictureBox;
class Window;
}  // namespace tovalin::forms

namespace tovalin::app {

// The six slots as the picture boxes of a window: the picture property and
// the disabled property. The boxes are found once, when it is made.
class WindowSlots : public slots::SlotAccess {
public:
    explicit WindowSlots(const forms::Window& window);
    slots::Picture picture(slots::SlotId id) const override;
    slots::SharedPicture shared_picture(slots::SlotId id) const override;
    bool filled(slots::SlotId id) const override;
    void set_picture(slots::SlotId id, slots::Picture bytes) override;
    void set_enabled(slots::SlotId id, bool enabled) override;

    // The next picture written to this slot shows this preview, made for
    // it away from the GUI thread, instead of being decoded here.
    void show_made(slots::SlotId id, forms::Preview made) { made_.emplace(id, std::move(made)); }

private:
    forms::PictureBox* box(slots::SlotId id) const { return boxes_[static_cast<std::size_t>(id)]; }
    std::array<forms::PictureBox*, slots::kSlots.size()> boxes_{};
    std::optional<std::pair<slots::SlotId, forms::Preview>> made_;
};

// MainWindow created: 拖放对象1 to 图片框1 through 拖放对象6 to 图片框6, in
// this order. A binding that fails leaves its slot without drops.
void bind_drop_targets(forms::EventArgs& event);

// FilesDropped of 拖放对象N: the dropped text, unchanged, read as a file into
// the slot of that drop target, 图片框N. The read and the decode for the box
// run away from the GUI thread, so that the windows keep answering a slow
// or dead share; the user's input waits meanwhile (forms/input_hold.h), so
// the picture is set and the household rule has run before the next click,
// key or drop, as if the whole drop were one step.
void fill_slot_from_drop(forms::EventArgs& event);

// 按钮3, "清空": all six pictures emptied; no enabled flag changes.
void clear_slots(forms::EventArgs& event);

// Whether a window can carry `slots`: every slot row names a picture box and
// a drop target of the window, no two rows share either, and every drop the
// window hands to fill_slot_from_drop comes from a slot's drop target. The
// program static_asserts it for MainWindow and the slot table.
constexpr std::optional<forms::LayoutProblem> check_slots(const forms::WindowTable& w,
                                                          std::span<const slots::SlotInfo> slots) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const slots::SlotInfo& s = slots[i];
        const forms::Control* box = forms::find_control(w, s.picture_box);
        if (!box || box->kind != forms::Kind::PictureBox)
            return forms::LayoutProblem{"slot's picture box is not a picture box of the window", s.picture_box};
        const forms::Component* target = forms::find_component(w, s.drop_target);
        if (!target || target->kind != forms::ComponentKind::DropTarget)
            return forms::LayoutProblem{"slot's drop target is not a drop target of the window", s.drop_target};
        for (std::size_t j = 0; j < i; ++j) {
            if (slots[j].picture_box == s.picture_box)
                return forms::LayoutProblem{"picture box of two slots", s.picture_box};
            if (slots[j].drop_target == s.drop_target)
                return forms::LayoutProblem{"drop target of two slots", s.drop_target};
        }
    }
    for (const forms::Binding& b : w.events) {
        if (b.handler != &fill_slot_from_drop) continue;
        bool found = false;
        for (const slots::SlotInfo& s : slots) found |= b.event == forms::Event::FilesDropped && s.drop_target == b.source;
        if (!found) return forms::LayoutProblem{"slot handler bound to no slot's drop", b.source};
    }
    return std::nullopt;
}

}  // namespace tovalin::app
