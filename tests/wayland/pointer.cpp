// SPDX-License-Identifier: GPL-3.0-or-later
// A pointer for a compositor that has none: a client of the wlroots
// virtual-pointer protocol, or of KWin's fake-input protocol where that is
// offered, that moves and presses as a hand does, reading one command a
// line from stdin:
//   move X Y        absolute place, in the compositor's layout coordinates
//   down / up       the left button
//   key CODE        a key pressed and released, by its Linux input code
//                   (Esc is 1); KWin only (sway has wtype for keys)
//   sleep MS
// It ends at the end of its input.
//   pointer WIDTH HEIGHT      the layout's size, to which X and Y refer
//
// The protocols' interfaces are written out here by their wire signatures
// (opcodes in the protocols' order); libwayland needs nothing else to send
// requests, and none of these interfaces has events.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const wl_interface* no_types[8] = {};

const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},          // 0
    {"motion_absolute", "uuuuu", no_types},  // 1
    {"button", "uuu", no_types},          // 2
    {"axis", "uuf", no_types},            // 3
    {"frame", "", no_types},              // 4
    {"axis_source", "u", no_types},       // 5
    {"axis_stop", "uu", no_types},        // 6
    {"axis_discrete", "uufi", no_types},  // 7
    {"destroy", "", no_types},            // 8
};
const wl_interface virtual_pointer = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, nullptr};

const wl_interface* create_types[] = {&wl_seat_interface, &virtual_pointer};
const wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},  // 0
};
const wl_interface pointer_manager = {"zwlr_virtual_pointer_manager_v1", 1, 1, manager_requests, 0, nullptr};

// KWin's org_kde_kwin_fake_input (version 4).
const wl_message fake_input_requests[] = {
    {"authenticate", "ss", no_types},               // 0
    {"pointer_motion", "ff", no_types},             // 1
    {"button", "uu", no_types},                     // 2
    {"axis", "uf", no_types},                       // 3
    {"touch_down", "2uff", no_types},               // 4
    {"touch_motion", "2uff", no_types},             // 5
    {"touch_up", "2u", no_types},                   // 6
    {"touch_cancel", "2", no_types},                // 7
    {"touch_frame", "2", no_types},                 // 8
    {"pointer_motion_absolute", "3ff", no_types},   // 9
    {"keyboard_key", "4uu", no_types},              // 10
};
const wl_interface fake_input = {"org_kde_kwin_fake_input", 4, 11, fake_input_requests, 0, nullptr};
enum : std::uint32_t { kFakeAuthenticate = 0, kFakeButton = 2, kFakeMotionAbsolute = 9, kFakeKey = 10 };

enum : std::uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kDestroy = 8 };
constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* fake = nullptr;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, pointer_manager.name) == 0)
        g->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &pointer_manager, 1));
    else if (std::strcmp(interface, fake_input.name) == 0)
        g->fake = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fake_input, 4));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

std::uint32_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pointer WIDTH HEIGHT < commands\n");
        return 2;
    }
    const auto width = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "pointer: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &g);
    wl_display_roundtrip(display);
    if (!g.manager && !g.fake) {
        std::fprintf(stderr, "pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    wl_proxy* pointer = nullptr;
    if (g.manager)
        pointer = wl_proxy_marshal_flags(g.manager, 0, &virtual_pointer, 1, 0, g.seat, nullptr);
    else
        wl_proxy_marshal_flags(g.fake, kFakeAuthenticate, nullptr, 4, 0, "tests", "drives the program under test");

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "move") {
            double x = 0, y = 0;
            in >> x >> y;
            if (pointer) {
                const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
                wl_proxy_marshal_flags(pointer, kMotionAbsolute, nullptr, 1, 0, now_ms(), ux, uy, width, height);
                wl_proxy_marshal_flags(pointer, kFrame, nullptr, 1, 0);
            } else {
                wl_proxy_marshal_flags(g.fake, kFakeMotionAbsolute, nullptr, 4, 0, wl_fixed_from_double(x),
                                       wl_fixed_from_double(y));
            }
        } else if (command == "down" || command == "up") {
            const std::uint32_t state = command == "down" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                          : WL_POINTER_BUTTON_STATE_RELEASED;
            if (pointer) {
                wl_proxy_marshal_flags(pointer, kButton, nullptr, 1, 0, now_ms(), kLeftButton, state);
                wl_proxy_marshal_flags(pointer, kFrame, nullptr, 1, 0);
            } else {
                wl_proxy_marshal_flags(g.fake, kFakeButton, nullptr, 4, 0, kLeftButton, state);
            }
        } else if (command == "key") {
            std::uint32_t code = 0;
            in >> code;
            if (pointer) {
                std::fprintf(stderr, "pointer: no keys on this compositor\n");
                return 2;
            }
            wl_proxy_marshal_flags(g.fake, kFakeKey, nullptr, 4, 0, code, 1u);
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            wl_proxy_marshal_flags(g.fake, kFakeKey, nullptr, 4, 0, code, 0u);
        } else if (command == "sleep") {
            int ms = 0;
            in >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (!command.empty()) {
            std::fprintf(stderr, "pointer: unknown command '%s'\n", command.c_str());
            return 2;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "pointer: the compositor went away\n");
            return 1;
        }
    }
    if (pointer) wl_proxy_marshal_flags(pointer, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
