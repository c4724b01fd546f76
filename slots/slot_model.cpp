// SPDX-License-Identifier: GPL-3.0-or-later
#include "slot_model.h"

namespace tovalin::slots {

// OuterPair wins even when 图片框5 is filled too; with all three household slots empty the result is
// NoChange, so emptying the last filled one leaves the flags as they were.
Exclusion household_exclusion(const SlotAccess& s) {
    // The bottom slot is looked at only when the top one is empty.
    if (s.filled(SlotId::Box4) || s.filled(SlotId::Box6)) return Exclusion::OuterPair;
    if (s.filled(SlotId::Box5)) return Exclusion::MiddleOnly;
    return Exclusion::NoChange;
}

void apply(SlotAccess& s, Exclusion outcome) {
    if (outcome == Exclusion::NoChange) return;
    // OuterPair enables 图片框4 and 图片框6 and disables 图片框5; MiddleOnly does the reverse.
    const bool outer = outcome == Exclusion::OuterPair;
    s.set_enabled(SlotId::Box4, outer);
    s.set_enabled(SlotId::Box5, !outer);
    s.set_enabled(SlotId::Box6, outer);
}

void drop_on_slot(SlotAccess& s, SlotId id, const std::string& text, const FileReader& read) {
    take_picture(s, id, read(text));
}

void take_picture(SlotAccess& s, SlotId id, Picture bytes) {
    s.set_picture(id, std::move(bytes));
    // The rule runs after set_picture so the new bytes count; a card slot never touches any
    // enabled flag.
    if (info(id).group == SlotGroup::HouseholdGroup) apply(s, household_exclusion(s));
}

void clear(SlotAccess& s) {
    for (const SlotInfo& slot : kSlots) s.set_picture(slot.id, {});
}

}  // namespace tovalin::slots
