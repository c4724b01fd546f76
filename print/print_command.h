// SPDX-License-Identifier: GPL-3.0-or-later
// The print command of one print button.
#pragma once

#include "slots/slot_model.h"

class QWidget;

namespace tovalin::print {

class Printer;

// The name of every job, in the spooler and in the progress window.
inline constexpr char kJobName[] = "打印";

// The whole command: job name, begin, then the group's slots top to bottom,
// each read afresh, decoded for its rectangle and drawn; then end. It reads
// the slots and never changes them.
void print_group(Printer& printer, const slots::SlotAccess& slots, slots::SlotGroup group, QWidget* parent = nullptr);

}  // namespace tovalin::print
