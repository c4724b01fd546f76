// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/slot_handlers.h"

#include <QPointer>

#include "forms/background.h"
#include "forms/input_hold.h"
#include "forms/picture_box.h"
#include "forms/window.h"
#include "slots/drop_target.h"
#include "slots/file_read.h"

namespace tovalin::app {

// boxes_ starts all null. A slot whose box is not found stays null, and the methods below then
// treat it as empty: no picture, not filled, and writes ignored.
WindowSlots::WindowSlots(const forms::Window& window) {
    // The array is indexed by the slot's id, so each id must be below kSlots.size().
    for (const slots::SlotInfo& slot : slots::kSlots)
        boxes_[static_cast<std::size_t>(slot.id)] = window.control<forms::PictureBox>(slot.picture_box);
}

slots::Picture WindowSlots::picture(slots::SlotId id) const {
    const forms::PictureBox* b = box(id);
    return b ? b->picture() : slots::Picture{};
}

slots::SharedPicture WindowSlots::shared_picture(slots::SlotId id) const {
    const forms::PictureBox* b = box(id);
    return b ? b->shared_picture() : nullptr;
}

bool WindowSlots::filled(slots::SlotId id) const {
    const forms::PictureBox* b = box(id);
    return b && b->has_picture();
}

void WindowSlots::set_picture(slots::SlotId id, slots::Picture bytes) {
    forms::PictureBox* b = box(id);
    if (!b) return;
    // A preview left by show_made is used only by the next write to that same slot, then dropped.
    // A write to another slot decodes as usual and leaves the preview waiting.
    if (made_ && made_->first == id) {
        b->set_picture(std::move(bytes), std::move(made_->second));
        made_.reset();
    } else {
        b->set_picture(std::move(bytes));
    }
}

void WindowSlots::set_enabled(slots::SlotId id, bool enabled) {
    // The box's disabled property: a disabled box takes no mouse, keyboard
    // or drop input, and paints as it did.
    if (forms::PictureBox* b = box(id)) b->setEnabled(enabled);
}

void bind_drop_targets(forms::EventArgs& event) {
    for (const slots::SlotInfo& slot : slots::kSlots) {
        auto* target = event.window.control<slots::DropTarget>(slot.drop_target);
        auto* picture_box = event.window.control<forms::PictureBox>(slot.picture_box);
        if (target && picture_box) target->bind(*picture_box);
    }
}

namespace {

// What a dropped file comes to away from the GUI thread.
struct Taken {
    slots::Picture bytes;
    forms::Preview preview;
};

}  // namespace

void fill_slot_from_drop(forms::EventArgs& event) {
    const slots::SlotInfo* slot = slots::slot_of_drop_target(event.source);
    auto* box = slot ? event.window.control<forms::PictureBox>(slot->picture_box) : nullptr;
    // Drops from a source that is no slot's drop target, or drops that carry no text, are ignored.
    if (!box || !event.text) return;
    // Everything the job needs, as values: the path and the box's sizes.
    std::function<Taken()> take = [path = *event.text, request = box->preview_request()] {
        // Runs away from the GUI thread. It reads the whole file, then makes the preview from
        // those same bytes with the sizes captured at the drop, so the box is never touched here.
        Taken taken{slots::read_whole_file(path), {}};
        taken.preview = request.make(taken.bytes);
        return taken;
    };
    std::function<void(Taken)> set = [window = QPointer<forms::Window>(&event.window), id = slot->id,
                                      held = forms::hold_user_input()](Taken taken) {
        // QPointer goes null if the window was destroyed during the read; the result is then
        // discarded.
        if (!window) return;
        WindowSlots boxes(*window);
        // The preview is queued before take_picture, so a write take_picture makes to this slot
        // shows it instead of decoding on the GUI thread.
        boxes.show_made(id, std::move(taken.preview));
        slots::take_picture(boxes, id, std::move(taken.bytes));
    };
    forms::run_in_background(event.window, std::move(take), std::move(set));
}

void clear_slots(forms::EventArgs& event) {
    WindowSlots boxes(event.window);
    slots::clear(boxes);
}

}  // namespace tovalin::app
