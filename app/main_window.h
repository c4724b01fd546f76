// SPDX-License-Identifier: GPL-3.0-or-later
// MainWindow, row for row as it is laid out: the window's settings, its
// sixteen controls topmost first, its non-visual components, its Tab round
// and the events it handles.
#pragma once

#include <array>
#include <string_view>

#include "app/handlers.h"
#include "app/slot_handlers.h"
#include "forms/check.h"
#include "forms/layout.h"

namespace tovalin::app {

using forms::Binding;
using forms::Component;
using forms::ComponentKind;
using forms::Control;
using forms::Event;
using forms::Font;
using forms::Kind;

// Both fonts are bold 黑体. Size 21 is for the two print buttons and the clear button; size 14 is
// for the two small buttons in 分组框3.
inline constexpr Font kHeiti21{"黑体", 21, true};
// In the table below, "place" is relative to the parent and "in window" is that place plus the
// parent's own position. For example, 按钮5 sits at {162, 8} inside 分组框3, which is at {4, 397}, so
// it lands at {166, 405}. 户口簿 sits at {64, 14} inside 分组框2 at {167, 0}, so it lands at {231, 14}.
// A control with no parent has the same value in both columns.
inline constexpr Font kHeiti14{"黑体", 14, true};

// clang-format off
inline constexpr std::array main_window_controls{
//          name        kind              parent      place        in window    size          text                      font
    Control{"按钮5",    Kind::Button,     "分组框3",  {162,   8}, {166, 405}, {157,  22},  "使用说明",                kHeiti14},
    Control{"按钮4",    Kind::Button,     "分组框3",  {162,  35}, {166, 432}, {157,  22},  "赞助作者",                kHeiti14},
    Control{"按钮3",    Kind::Button,     "分组框3",  {  2,   7}, {  6, 404}, {157,  50},  "清空",                    kHeiti21},
    Control{"户口簿",   Kind::Label,      "分组框2",  { 64,  14}, {231,  14}, { 90,  16},  "户口簿"},
    Control{"银行卡",   Kind::Label,      "分组框1",  { 18,  14}, { 22,  14}, {136,  16},  "身份证、银行卡、社保卡"},
    Control{"按钮2",    Kind::Button,     "",         {171, 335}, {171, 335}, {150,  56},  "打印",                    kHeiti21},
    Control{"按钮1",    Kind::Button,     "",         {  7, 335}, {  7, 335}, {150,  56},  "打印",                    kHeiti21},
    Control{"图片框6",  Kind::PictureBox, "",         {171, 235}, {171, 235}, {150,  90},  ""},
    Control{"图片框5",  Kind::PictureBox, "",         {171, 135}, {171, 135}, {150,  90},  ""},
    Control{"图片框4",  Kind::PictureBox, "",         {171,  35}, {171,  35}, {150,  90},  ""},
    Control{"图片框3",  Kind::PictureBox, "",         {  7, 235}, {  7, 235}, {150,  90},  ""},
    Control{"图片框2",  Kind::PictureBox, "",         {  7, 135}, {  7, 135}, {150,  90},  ""},
    Control{"图片框1",  Kind::PictureBox, "",         {  7,  35}, {  7,  35}, {150,  90},  ""},
    Control{"分组框1",  Kind::GroupBox,   "",         {  4,   0}, {  4,   0}, {158, 400},  "8.56*5.4"},
    Control{"分组框2",  Kind::GroupBox,   "",         {167,   0}, {167,   0}, {158, 400},  "14.3*10.5"},
    Control{"分组框3",  Kind::GroupBox,   "",         {  4, 397}, {  4, 397}, {321,  60},  ""},
};

// These components have no place or size. 打印机1 is looked up by name when a print button is
// clicked. Each drop target is tied to a picture box once MainWindow is created, through
// bind_drop_targets, and each is bound in the events table to fill_slot_from_drop.
inline constexpr std::array main_window_components{
    Component{"打印机1",   ComponentKind::Printer},
    Component{"拖放对象1", ComponentKind::DropTarget},
    Component{"拖放对象2", ComponentKind::DropTarget},
    Component{"拖放对象3", ComponentKind::DropTarget},
    Component{"拖放对象4", ComponentKind::DropTarget},
    Component{"拖放对象5", ComponentKind::DropTarget},
    Component{"拖放对象6", ComponentKind::DropTarget},
};

// The Tab round covers the five buttons only, in number order, while the controls table lists them
// from 按钮5 down. Picture boxes, labels and group boxes are not in the round.
inline constexpr std::array<std::string_view, 5> main_window_tab_order{"按钮1", "按钮2", "按钮3", "按钮4", "按钮5"};

// Every event the program handles on this window; nothing else has a handler.
inline constexpr std::array main_window_events{
//          source     event           handler
    Binding{"MainWindow", Event::Created,  bind_drop_targets},
    Binding{"按钮1",   Event::Clicked, print_card_group},
    Binding{"按钮2",   Event::Clicked, print_household_group},
    Binding{"按钮3",   Event::Clicked, clear_slots},
    Binding{"按钮4",   Event::Clicked, open_sponsor_window},
    Binding{"按钮5",   Event::Clicked, open_guide_window},
    Binding{"拖放对象1", Event::FilesDropped, fill_slot_from_drop},
    Binding{"拖放对象2", Event::FilesDropped, fill_slot_from_drop},
    Binding{"拖放对象3", Event::FilesDropped, fill_slot_from_drop},
    Binding{"拖放对象4", Event::FilesDropped, fill_slot_from_drop},
    Binding{"拖放对象5", Event::FilesDropped, fill_slot_from_drop},
    Binding{"拖放对象6", Event::FilesDropped, fill_slot_from_drop},
};
// clang-format on

inline constexpr forms::WindowTable main_window{
    .settings =
        {
            .name = "MainWindow",
            .caption = "Tovalin  by：Quessel Pendrick专用",
            .outer = {340, 490},
            // Every control whole, with the margin the left ones have on
            // the right and below too, under a frame taller than 28.
            .least_client = {330, 462},
            .minimise_box = true,
            .maximise_box = false,
            .owned = false,
            .escape_closes = true,
            .icon = ":/icon",
            .background = "",
            .background_mode = picture::BackgroundMode::Centre,
        },
    .controls = main_window_controls,
    .components = main_window_components,
    .tab_order = main_window_tab_order,
    .picture_boxes = {.background = {128, 160, 128}, .mode = picture::BoxMode::Centre, .animate = true},
    .events = main_window_events,
};

// check_layout gives an empty optional when the table keeps every layout rule. A table that breaks
// one therefore stops the build, instead of showing a misplaced control at run time.
static_assert(!forms::check_layout(main_window), "MainWindow's table breaks a layout rule");
// Ties slots::kSlots to this table. Each slot's picture box and drop target must exist here with
// the right kind, none may serve two slots, and every binding to fill_slot_from_drop must be a
// FilesDropped of some slot's drop target. Renaming a drop target in the components but not in the
// slot table fails the build.
static_assert(!check_slots(main_window, slots::kSlots), "the slot table and MainWindow's table do not fit");

}  // namespace tovalin::app
