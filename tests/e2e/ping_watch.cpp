// SPDX-License-Identifier: GPL-3.0-or-later
// Pings a window the way a desktop does to tell whether it hangs, and says
// how long the window took to answer:
//   ping_watch WINDOW SECONDS
// Every 50 ms a _NET_WM_PING goes to WINDOW (a WM_PROTOCOLS client
// message); the window answers by sending it back to the root window, with
// the event mask StructureNotify | SubstructureRedirect, which is why this
// selects StructureNotify on the root. After SECONDS it prints
//   pings N answered M median_ms A longest_ms B
// where a ping still unanswered counts with its age at the end. Exit 0, or
// 2 when the server cannot be reached.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::string(name).size()), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ping_watch WINDOW SECONDS\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const double seconds = std::atof(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "ping_watch: no X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), ping = atom(c, "_NET_WM_PING");

    std::map<std::uint32_t, Clock::time_point> pending;
    std::vector<double> waits;
    std::uint32_t serial = 1;
    const Clock::time_point start = Clock::now(), end = start + std::chrono::duration_cast<Clock::duration>(
                                                                   std::chrono::duration<double>(seconds));
    Clock::time_point next_ping = start;
    std::size_t sent = 0;
    while (Clock::now() < end) {
        const Clock::time_point now = Clock::now();
        if (now >= next_ping) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = window;
            e.type = protocols;
            e.data.data32[0] = ping;
            e.data.data32[1] = serial;  // the timestamp, which the answer carries back
            e.data.data32[2] = window;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
            xcb_flush(c);
            pending[serial++] = now;
            ++sent;
            next_ping += std::chrono::milliseconds(50);
        }
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        const int wait_ms = std::max(1, static_cast<int>(ms(next_ping - Clock::now())));
        poll(&p, 1, wait_ms);
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                if (m->type == protocols && m->data.data32[0] == ping) {
                    auto it = pending.find(m->data.data32[1]);
                    if (it != pending.end()) {
                        waits.push_back(ms(Clock::now() - it->second));
                        pending.erase(it);
                    }
                }
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(c)) break;
    }
    const std::size_t answered = waits.size();
    const Clock::time_point stop = Clock::now();
    for (const auto& [serial_of, at] : pending) waits.push_back(ms(stop - at));
    std::sort(waits.begin(), waits.end());
    const double median = waits.empty() ? 0 : waits[waits.size() / 2];
    const double longest = waits.empty() ? 0 : waits.back();
    std::printf("pings %zu answered %zu median_ms %.0f longest_ms %.0f\n", sent, answered, median, longest);
    xcb_disconnect(c);
    return 0;
}
