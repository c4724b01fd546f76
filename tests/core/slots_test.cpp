// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>

#include "slots/drop_rules.h"
#include "slots/file_read.h"
#include "slots/slot_model.h"
#include "support/magick.h"

using namespace tovalin::slots;
using tovalin::test::TempDir;
using tovalin::test::write_file;

namespace {

// What the household rule does to the three enabled flags, for every content.
TEST(HouseholdExclusion, FullTable) {
    // Each row's f4, f5 and f6 say what Box4, Box5 and Box6 should be after apply: U expects the
    // flag the slot started with, E expects enabled and D expects disabled.
    enum Flag { U, E, D };  // unchanged, enabled, disabled
    struct Row {
        bool top, middle, bottom;
        Exclusion outcome;
        Flag f4, f5, f6;
    };
    // The eight rows cover every mix of filled slots among 4, 5 and 6. No picture gives NoChange,
    // the middle alone gives MiddleOnly, and any other mix, even the middle beside an outer slot,
    // gives OuterPair, which enables 4 and 6 and disables 5.
    const Row rows[] = {
        {false, false, false, Exclusion::NoChange, U, U, U},  {false, true, false, Exclusion::MiddleOnly, D, E, D},
        {true, false, false, Exclusion::OuterPair, E, D, E},  {false, false, true, Exclusion::OuterPair, E, D, E},
        {true, false, true, Exclusion::OuterPair, E, D, E},   {true, true, false, Exclusion::OuterPair, E, D, E},
        {false, true, true, Exclusion::OuterPair, E, D, E},   {true, true, true, Exclusion::OuterPair, E, D, E},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.top << r.middle << r.bottom);
        for (bool start : {true, false}) {  // "unchanged" must show whatever the flags were
            SlotBoard board;
            // The whole household group starts at one value, so a U flag shows whether apply left
            // that slot alone.
            for (SlotId id : slots_of(SlotGroup::HouseholdGroup)) board.set_enabled(id, start);
            // The one-byte picture stands for any content; only whether a slot is filled is being
            // tested.
            if (r.top) board.set_picture(SlotId::Box4, {1});
            if (r.middle) board.set_picture(SlotId::Box5, {1});
            if (r.bottom) board.set_picture(SlotId::Box6, {1});
            const Exclusion outcome = household_exclusion(board);
            EXPECT_EQ(outcome, r.outcome);
            apply(board, outcome);
            // For U the expected flag is the start value; otherwise it is true only for E.
            auto expect = [&](Flag f, SlotId id) { EXPECT_EQ(board.enabled(id), f == U ? start : f == E); };
            expect(r.f4, SlotId::Box4);
            expect(r.f5, SlotId::Box5);
            expect(r.f6, SlotId::Box6);
        }
    }
}


// The two arrays hold the expected state of all six slots after the step, with index 0 for slot 1.
struct Step {
    const char* what;  // "drop N name" or "clear"
    std::array<bool, 6> enabled;
    std::array<bool, 6> filled;
};

// All steps run on one board, so each expectation depends on every step before it.
void run_steps(const std::vector<Step>& steps) {
    // The files a drop can name; any other name reads as nothing.
    const std::map<std::string, Picture> files = {{"a.jpg", {0xFF, 0xD8}}, {"b.png", {0x89}}, {"text.txt", {'h', 'i'}}};
    // Unknown names give an empty Picture. The test treats an empty Picture as an unreadable drop,
    // while text.txt, being non-empty, fills a slot like a picture does.
    const FileReader read = [&files](const std::string& path) {
        const auto it = files.find(path);
        return it == files.end() ? Picture{} : it->second;
    };
    SlotBoard board;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string w = s.what;
        if (w == "clear") {
            clear(board);
        } else {
            // This parse handles only single-digit slot numbers with one space each side. For
            // "drop 5 a.jpg", w[5] is '5', so n is 4, and the name is "a.jpg" from index 7 onward.
            const int n = w[5] - '1';
            drop_on_slot(board, static_cast<SlotId>(n), w.substr(7), read);
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(board.enabled(static_cast<SlotId>(i)), s.enabled[static_cast<std::size_t>(i)]) << "slot " << i + 1;
            EXPECT_EQ(board.filled(static_cast<SlotId>(i)), s.filled[static_cast<std::size_t>(i)]) << "slot " << i + 1;
        }
    }
}

constexpr std::array<bool, 6> kAll{true, true, true, true, true, true};
constexpr std::array<bool, 6> kNone{};

// Dropping on slot 2 leaves the flags open, since only slots 4 to 6 follow the household rule.
// Once slot 5 is filled alone, 4 and 6 close, and they stay closed after a clear and a new drop on
// 5.
TEST(SlotModes, MiddleFirstStaysMiddleOnlyAfterClear) {
    run_steps({
        {"drop 5 missing.jpg", kAll, kNone},  // all open: an unreadable drop changes no flag
        {"drop 2 a.jpg", kAll, {false, true, false, false, false, false}},
        {"drop 5 a.jpg", {true, true, true, false, true, false}, {false, true, false, false, true, false}},
        {"clear", {true, true, true, false, true, false}, kNone},
        {"drop 5 b.png", {true, true, true, false, true, false}, {false, false, false, false, true, false}},
    });
}

// Filling 6 closes 5. Emptying the outer slots one by one leaves 5 closed, because an empty group
// gives NoChange. Slot 1 is outside the group, so its filling and emptying never touch the flags.
TEST(SlotModes, OuterFirstKeepsTheOuterPair) {
    run_steps({
        {"drop 6 text.txt", {true, true, true, true, false, true}, {false, false, false, false, false, true}},
        {"drop 4 a.jpg", {true, true, true, true, false, true}, {false, false, false, true, false, true}},
        {"drop 6 missing", {true, true, true, true, false, true}, {false, false, false, true, false, false}},
        {"drop 4 missing", {true, true, true, true, false, true}, kNone},  // all empty: no change, 5 stays disabled
        {"drop 1 a.jpg", {true, true, true, true, false, true}, {true, false, false, false, false, false}},
        {"drop 1 missing", {true, true, true, true, false, true}, kNone},  // an unreadable drop empties a slot
    });
}

TEST(WholeFileRead, RegularFilesOnly) {
    TempDir dir;
    const Picture bytes = {0, 1, 2, 0xFF, 'x'};
    write_file(dir / "picture.jpg", bytes);
    write_file(dir / "empty", {});
    // Under POSIX, opening a FIFO for reading waits for a writer, so this entry checks that the
    // read returns empty rather than waiting.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    // The link points at the regular file, and it is expected to read the same bytes as the file
    // itself.
    ASSERT_EQ(symlink((dir / "picture.jpg").c_str(), (dir / "link").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = (dir / "sock").string();
    // The copy stops one byte short of sun_path, so the zero-initialized last byte ends the
    // string.
    sock_path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    // Binding creates a socket file at the path, giving one more kind of non-regular entry in the
    // directory.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    EXPECT_EQ(read_whole_file((dir / "picture.jpg").string()), bytes);
    EXPECT_EQ(read_whole_file((dir / "link").string()), bytes);
    // Each of these reads as empty, and at once: the FIFO has no writer.
    for (const char* name : {"empty", "fifo", "folder", "sock", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_whole_file((dir / name).string()).empty());
    }
    EXPECT_TRUE(read_whole_file("").empty());
    // /dev/zero is a character device with endless content, and it is expected to read as empty.
    EXPECT_TRUE(read_whole_file("/dev/zero").empty());
    // The text of a two-item drop ends each path with CRLF (see FilesDroppedText), so such text
    // must name no file.
    EXPECT_TRUE(read_whole_file((dir / "picture.jpg").string() + "\r\n").empty());  // a two-item drop's text
    close(sock);

    // Read, never written: the file is unchanged, modification time included.
    struct stat before {}, after {};
    // Only the nanosecond part of the modification time and the size are compared before and after
    // the read.
    stat((dir / "picture.jpg").c_str(), &before);
    read_whole_file((dir / "picture.jpg").string());
    stat((dir / "picture.jpg").c_str(), &after);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_size, after.st_size);
}

TEST(DropRules, FilesDroppedText) {
    // A single path comes back bare, with no line end.
    EXPECT_EQ(files_dropped_text({"/home/u/id card.jpg"}), "/home/u/id card.jpg");
    // Two or more paths each get a trailing CRLF, and a directory path is handled like any other.
    EXPECT_EQ(files_dropped_text({"/a.jpg", "/b.png"}), "/a.jpg\r\n/b.png\r\n");
    EXPECT_EQ(files_dropped_text({"/a.jpg", "/home/u/scans"}), "/a.jpg\r\n/home/u/scans\r\n");
    EXPECT_EQ(files_dropped_text({"/home/u/scans"}), "/home/u/scans");
}

// The effect by held keys and what the source allows, and what the source
// is told of it: never a move, so that it keeps its file.
TEST(DropRules, EffectByKeysAndAllowedActionsAndWhatTheSourceIsTold) {
    // Only the files kind is set, so this drag is acceptable.
    const DragKinds files{.files = true};
    struct Row {
        Keys keys;
        Actions allowed;
        Effect effect, told;
    };
    // The Actions fields are copy, move and link, in that order.
    const Actions all{true, true, true}, copy{true, false, false}, move{false, true, false}, link{false, false, true},
        move_link{false, true, true}, copy_move{true, true, false};
    // clang-format off
    const Row rows[] = {
    //   keys               allowed    effect        told
        {{},                all,       Effect::Copy, Effect::Copy},
        {{},                move_link, Effect::Move, Effect::Link},
        {{},                move,      Effect::Move, Effect::None},
        {{},                link,      Effect::Link, Effect::Link},
        {{},                {},        Effect::None, Effect::None},
        {{.shift = true},   all,       Effect::Move, Effect::Copy},
        {{.shift = true},   copy_move, Effect::Move, Effect::Copy},
        {{.shift = true},   move_link, Effect::Move, Effect::Link},
        {{.shift = true},   copy,      Effect::None, Effect::None},
        {{.ctrl = true},    all,       Effect::Copy, Effect::Copy},
        {{.ctrl = true},    move,      Effect::None, Effect::None},
        {{true, true},      all,       Effect::None, Effect::None},
        {{true, true},      link,      Effect::None, Effect::None},
    };
    // clang-format on
    for (const Row& r : rows) {
        // The row's message lists the keys and then the three allowed flags as digits, so a
        // failure names its row.
        SCOPED_TRACE(testing::Message() << "shift " << r.keys.shift << " ctrl " << r.keys.ctrl << " allowed "
                                        << r.allowed.copy << r.allowed.move << r.allowed.link);
        // With no keys, copy is chosen if allowed, then move, then link. Shift asks for move and
        // ctrl for copy; if that action is not allowed the result is None, and both keys together
        // give None.
        EXPECT_EQ(drop_effect(files, r.keys, r.allowed), r.effect);
        // A move is never passed on: the source is told copy if copy is allowed, else link if
        // allowed, else none. Copy and Link are told as they are.
        EXPECT_EQ(told_effect(r.effect, r.allowed), r.told);
        EXPECT_EQ(drop_effect(DragKinds{}, r.keys, r.allowed), Effect::None);  // nothing acceptable: always none
    }
}

TEST(DropRules, KindsAndTheEventsOfARelease) {
    // With the same uri-list format, the two counts decide the kind: 1 and 0 give files, while 0
    // and 2 give a link.
    EXPECT_EQ(classify({"text/uri-list"}, 1, 0), (DragKinds{.files = true}));
    EXPECT_EQ(classify({"text/uri-list"}, 0, 2), (DragKinds{.link = true}));
    // A charset parameter on text/plain still counts as text.
    EXPECT_EQ(classify({"text/plain;charset=utf-8", "text/html"}, 0, 0), (DragKinds{.text = true, .html = true}));
    EXPECT_EQ(classify({"_NETSCAPE_URL"}, 0, 0), (DragKinds{.link = true}));
    EXPECT_EQ(classify({"text/x-moz-url", "text/plain"}, 0, 0), (DragKinds{.text = true, .link = true}));
    // Image formats alone make no acceptable kind.
    EXPECT_FALSE(classify({"image/png", "application/x-qt-image"}, 0, 0).acceptable());

    using E = DropEvent;
    EXPECT_EQ(drop_events({.text = true}), (std::vector<E>{E::Text}));
    EXPECT_EQ(drop_events({.text = true, .html = true}), (std::vector<E>{E::Html}));  // text beside HTML is not raised
    // Events come in the order Html, Link, FilesDropped.
    EXPECT_EQ(drop_events({true, true, true, true}), (std::vector<E>{E::Html, E::Link, E::FilesDropped}));
    EXPECT_EQ(drop_events({.text = true, .files = true}), (std::vector<E>{E::Text, E::FilesDropped}));
}

}  // namespace
