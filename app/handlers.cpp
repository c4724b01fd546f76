// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/handlers.h"

#include "app/slot_handlers.h"
#include "forms/runtime.h"
#include "forms/window.h"
#include "print/print_command.h"
#include "print/printer.h"

namespace tovalin::app {

namespace {

// Shared by both print buttons. The group picks which slots go to 打印机1. The slots are read through
// a WindowSlots built at the click from the window's picture boxes.
void print(forms::EventArgs& event, slots::SlotGroup group) {
    auto* printer = event.window.control<print::Printer>("打印机1");
    // If the window has no 打印机1, the click does nothing.
    if (!printer) return;
    const WindowSlots boxes(event.window);
    print::print_group(*printer, boxes, group, &event.window);
}

}  // namespace

void print_card_group(forms::EventArgs& event) { print(event, slots::SlotGroup::CardGroup); }

void print_household_group(forms::EventArgs& event) { print(event, slots::SlotGroup::HouseholdGroup); }

// The second argument true loads the window modal. start passes false when it loads MainWindow.
void open_sponsor_window(forms::EventArgs& event) { event.runtime.load("SponsorWindow", true); }

void open_guide_window(forms::EventArgs& event) { event.runtime.load("GuideWindow", true); }

}  // namespace tovalin::app
