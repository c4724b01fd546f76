// SPDX-License-Identifier: GPL-3.0-or-later
// Printing into a file: the dialogs answered as a user would, the PDF
// rasterised and every rectangle measured on the sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include "print/page_layout.h"
#include "print/print_command.h"
#include "print/printer.h"
#include "print_fixture.h"
#include "support/exif.h"
#include "support/magick.h"
#include "support/ycck.h"

namespace tovalin::test {
namespace {

using print::PageRect;
using slots::SlotGroup;
using slots::SlotId;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

std::string convert_colour(Rgb c) {
    return "'xc:rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")'";
}

// A solid picture, so that its edges on paper are easy to find.
slots::Picture solid(const TempDir& dir, Rgb colour, const std::string& size, const std::string& name) {
    return make_with_convert("-size " + size + " " + convert_colour(colour), dir / name);
}

void print_into(print::Printer& printer, const slots::SlotAccess& board, SlotGroup group,
                const std::filesystem::path& file) {
    ModalAnswers answers;
    answer_print_to_file(answers, file);
    print::print_group(printer, board, group);
}

// Every file under `dir`, as paths relative to it.
std::set<std::string> files_under(const std::filesystem::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (!entry.is_directory()) files.insert(std::filesystem::relative(entry.path(), dir).string());
    return files;
}

const print::PageLayout& layout_of(SlotGroup g) {
    return g == SlotGroup::CardGroup ? print::kCardLayout : print::kHouseholdLayout;
}

// A file has no unprintable border: every picture lands where the layout
// puts it from the sheet's corner, at its true size, filling its rectangle
// whatever its own proportions (a tiny one is scaled up, a tall one
// stretched wide).
TEST(PrintToFile, EveryPictureLandsAtTrueSizeWhereTheLayoutPutsIt) {
    struct Fill {
        std::size_t position;
        Rgb colour;
        std::string size;
    };
    struct Row {
        const char* name;
        SlotGroup group;
        std::vector<Fill> fills;
    };
    const Row rows[] = {
        {"cards", SlotGroup::CardGroup, {{0, kRed, "300x200"}, {1, kGreen, "100x300"}, {2, kBlue, "4x4"}}},
        {"household outer pair", SlotGroup::HouseholdGroup, {{0, kRed, "640x480"}, {2, kBlue, "143x105"}}},
        {"household middle alone", SlotGroup::HouseholdGroup, {{1, kGreen, "3000x100"}}},
    };
    TempDir dir;
    double worst_mm = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        slots::SlotBoard board;
        const auto ids = slots::slots_of(row.group);
        for (const Fill& f : row.fills)
            board.set_picture(ids[f.position], solid(dir, f.colour, f.size, "p" + std::to_string(f.position) + ".png"));
        const auto out = dir / (std::string(row.name) + ".prn");
        print::Printer printer;
        print_into(printer, board, row.group, out);

        ASSERT_EQ(pdf_pages(out), 1);
        // A viewer's print dialog opens on this file at 100 %.
        EXPECT_EQ(viewer_print_scaling(out), "/None");
        const Raster page = rasterise(out);
        // A4 as the PDF has it, 595 x 842 pt, at 600 dpi.
        EXPECT_EQ(page.width, 4959);
        EXPECT_EQ(page.height, 7017);
        for (const Fill& f : row.fills) {
            SCOPED_TRACE(f.position);
            const auto box = find_colour(page, f.colour);
            ASSERT_TRUE(box);
            const double error = edge_error_mm(*box, expected_box(layout_of(row.group)[f.position], 0, 0));
            EXPECT_LE(error, kOnePixelMm);
            worst_mm = std::max(worst_mm, error);
            EXPECT_GE(box->count, box->area() * 999 / 1000) << "the rectangle is not filled";
        }
        // Nothing else was drawn: only the pictures' colours and white.
        long long coloured = 0;
        for (const Fill& f : row.fills) coloured += find_colour(page, f.colour)->count;
        const auto white = find_colour(page, {255, 255, 255}, 0);
        ASSERT_TRUE(white);
        EXPECT_GE(white->count + coloured, static_cast<long long>(page.width) * page.height * 998 / 1000);
    }
    std::cout << "largest edge error printing to a file: " << worst_mm << " mm\n";
    RecordProperty("edge_error_mm", std::to_string(worst_mm));
}

// The household exclusion keeps the middle slot and the outer pair apart;
// filled behind its back, the later picture covers the earlier one.
TEST(PrintToFile, WhereHouseholdRectanglesOverlapTheLaterPictureCovers) {
    TempDir dir;
    slots::SlotBoard board;
    board.set_picture(SlotId::Box4, solid(dir, kRed, "300x200", "top.png"));
    board.set_picture(SlotId::Box5, solid(dir, kGreen, "300x200", "middle.png"));
    board.set_picture(SlotId::Box6, solid(dir, kBlue, "300x200", "bottom.png"));
    print::Printer printer;
    print_into(printer, board, SlotGroup::HouseholdGroup, dir / "overlap.prn");
    const Raster page = rasterise(dir / "overlap.prn");

    const auto& l = print::kHouseholdLayout;
    // The top picture keeps only what lies above the middle one, the middle
    // one only what lies above the bottom one, and they meet without a gap;
    // the bottom one is whole.
    const auto red = find_colour(page, kRed), green = find_colour(page, kGreen), blue = find_colour(page, kBlue);
    ASSERT_TRUE(red && green && blue);
    const auto top_edges = [](const Box& b) { return Box{b.left, b.top, b.right, b.top + 1, 0}; };
    EXPECT_LE(edge_error_mm(top_edges(*red), expected_box({l[0].x, l[0].y, l[0].w, 0}, 0, 0)), kOnePixelMm);
    EXPECT_LE(edge_error_mm(*green, expected_box({l[1].x, l[1].y, l[1].w, l[2].y - l[1].y}, 0, 0)), kOnePixelMm);
    EXPECT_LE(edge_error_mm(*blue, expected_box(l[2], 0, 0)), kOnePixelMm);
    EXPECT_EQ(red->bottom, green->top);
    EXPECT_EQ(green->bottom, blue->top);
    for (const Box* b : {&*red, &*green, &*blue}) EXPECT_EQ(b->count, b->area());
}

// What goes into the document: a JPEG as its file holds it, and every
// other picture lossless (a scan's fine print must not pick up JPEG
// ringing), never enlarged (the page scales a small one), and no side
// denser than 600 ppi on paper (2022 x 1276 for a card).
TEST(PrintToFile, JpegsGoInAsTheyAreOtherPicturesLosslessNeverEnlargedAndAtMost600Ppi) {
    TempDir dir;
    slots::SlotBoard board;
    board.set_picture(SlotId::Box1, make_with_convert("-size 300x200 pattern:checkerboard", dir / "small.png"));
    board.set_picture(SlotId::Box2, solid(dir, kGreen, "4400x3000", "large.png"));
    board.set_picture(SlotId::Box3, make_with_convert("-size 1000x2000 xc:blue -quality 90", dir / "tall.jpg"));
    print::Printer printer;
    print_into(printer, board, SlotGroup::CardGroup, dir / "embedded.prn");

    // pdfimages -list: page num type width height color comp bpc enc ...;
    // "image" in the enc column is Flate, "jpeg" would be DCT.
    std::istringstream list(run("pdfimages -list " + quoted((dir / "embedded.prn").string())));
    std::vector<std::string> images;
    std::string line;
    std::getline(list, line);
    std::getline(list, line);
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, color, comp, bpc, enc;
        fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
        if (type == "image") images.push_back(width + "x" + height + " " + enc);
    }
    // The JPEG goes in as its file holds it, byte for byte, at its own size.
    const std::vector<std::string> expected{"300x200 image", "2022x1276 image", "1000x2000 jpeg"};
    EXPECT_EQ(images, expected);
    const auto jpeg = board.picture(SlotId::Box3), printed = read_file(dir / "embedded.prn");
    EXPECT_NE(std::search(printed.begin(), printed.end(), jpeg.begin(), jpeg.end()), printed.end());
}

// Every kind of picture shows as a viewer shows the file. A JPEG that goes
// in as it is: turned or mirrored by its EXIF orientation, every one of
// them; CMYK and YCCK as Adobe writes them, in their own colours; grey
// and progressive ones too. Any other picture decoded and compressed
// losslessly:
// transparency over white, 16-bit and palette PNGs, BMP, GIF, grey. Each
// rectangle is held against ImageMagick's upright reading of the file,
// flattened on white, a quarter of the way in from each corner: a wrong
// turn or mirror swaps colours there, an inverted CMYK or a lost channel
// changes them.
TEST(PrintToFile, PicturesShowAsAViewerShowsThem) {
    TempDir dir;
    // Four colours, one to a quarter, so that each of the eight
    // orientations puts them in another order.
    const std::string quarters_drawn =
        "-size 400x240 xc:red -fill blue -draw 'rectangle 200,0 399,119' -fill lime -draw 'rectangle 0,120 199,239' "
        "-fill yellow -draw 'rectangle 200,120 399,239'";
    const auto quarters = make_with_convert(quarters_drawn + " -quality 95", dir / "quarters.jpg");
    struct Kind {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Kind> kinds;
    for (int orientation = 1; orientation <= 8; ++orientation)
        kinds.push_back({"orientation " + std::to_string(orientation), with_exif(quarters, orientation, orientation % 2)});
    kinds.push_back({"Adobe CMYK", make_with_convert("-size 400x240 xc:'rgb(30,160,90)' -colorspace CMYK -quality 95",
                                                     dir / "cmyk.jpg")});
    // Quarters in inks that any conversion to RGB shows alike: a green of
    // cyan, yellow and black, mid grey, white (no ink) and dark grey.
    kinds.push_back({"Adobe YCCK", adobe_ycck_jpeg(400, 240, [](int x, int y) {
                         using Inks = std::array<std::uint8_t, 4>;
                         if (y < 120) return x < 200 ? Inks{207, 0, 111, 95} : Inks{0, 0, 0, 128};
                         return x < 200 ? Inks{0, 0, 0, 0} : Inks{0, 0, 0, 220};
                     })});
    kinds.push_back({"progressive grey", make_with_convert("-size 400x240 gradient:white-black -colorspace Gray -interlace JPEG",
                                                           dir / "grey.jpg")});
    kinds.push_back({"PNG, half transparent",
                     make_with_convert(quarters_drawn + " -alpha set -channel A -evaluate set 50% +channel -define png:color-type=6",
                                       dir / "alpha.png")});
    kinds.push_back({"PNG, 16-bit", make_with_convert(quarters_drawn + " -define png:bit-depth=16 -define png:color-type=2", dir / "deep.png")});
    kinds.push_back({"PNG, palette", make_with_convert(quarters_drawn + " -define png:color-type=3", dir / "palette.png")});
    kinds.push_back({"PNG, grey", make_with_convert("-size 400x240 gradient:white-black -colorspace Gray", dir / "grey.png")});
    kinds.push_back({"BMP", make_with_convert(quarters_drawn + " -define bmp:format=bmp3", dir / "quarters.bmp")});
    kinds.push_back({"GIF", make_with_convert(quarters_drawn, dir / "quarters.gif")});

    for (std::size_t first = 0; first < kinds.size(); first += 3) {
        slots::SlotBoard board;
        std::vector<std::filesystem::path> files;
        for (std::size_t i = 0; i < 3 && first + i < kinds.size(); ++i) {
            const auto file = dir / ("p" + std::to_string(first + i));
            write_file(file, kinds[first + i].bytes);
            files.push_back(file);
            board.set_picture(slots::kSlots[i].id, kinds[first + i].bytes);
        }
        print::Printer printer;
        const auto out = dir / ("kinds" + std::to_string(first) + ".prn");
        print_into(printer, board, SlotGroup::CardGroup, out);
        const Raster page = rasterise(out);
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(kinds[first + i].name);
            const picture::Bitmap upright = magick_decode(files[i], "-auto-orient -background white -alpha remove");
            const Expected place = expected_box(print::kCardLayout[i], 0, 0);
            for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
                const std::uint8_t* want = upright.row(static_cast<int>(fy * upright.height)) + 4 * static_cast<int>(fx * upright.width);
                const int x = static_cast<int>(place.left + fx * (place.right - place.left));
                const int y = static_cast<int>(place.top + fy * (place.bottom - place.top));
                EXPECT_TRUE(is_colour(page, x, y, {want[2], want[1], want[0]}, 40))
                    << "at " << fx << ", " << fy << ": printed " << int(page.at(x, y)[0]) << "," << int(page.at(x, y)[1]) << ","
                    << int(page.at(x, y)[2]) << ", the file shows " << int(want[2]) << "," << int(want[1]) << "," << int(want[0]);
            }
        }
    }
}

// Empty slots and slots whose bytes are no picture print nothing: one blank
// page, no message.
TEST(PrintToFile, AGroupWithNothingToDrawGivesOneBlankPage) {
    TempDir dir;
    slots::SlotBoard board;
    board.set_picture(SlotId::Box2, {'G', 'I', 'F', '8', '9', 'a', 0});  // 7 bytes
    board.set_picture(SlotId::Box3, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    print::Printer printer;
    print_into(printer, board, SlotGroup::CardGroup, dir / "blank.prn");
    ASSERT_EQ(pdf_pages(dir / "blank.prn"), 1);
    const Raster page = rasterise(dir / "blank.prn");
    const auto white = find_colour(page, {255, 255, 255}, 0);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->count, static_cast<long long>(page.width) * page.height);
}

// Transparency goes over white, whatever the picture's colour under it:
// half-transparent red becomes pink, fully transparent black stays white.
TEST(PrintToFile, TransparentPicturesPrintOverWhite) {
    TempDir dir;
    slots::SlotBoard board;
    board.set_picture(SlotId::Box1, make_with_convert("-size 300x200 xc:'rgba(255,0,0,0.5)'", dir / "half.png"));
    board.set_picture(SlotId::Box2, make_with_convert("-size 300x200 xc:'rgba(0,0,0,0)'", dir / "clear.png"));
    print::Printer printer;
    print_into(printer, board, SlotGroup::CardGroup, dir / "alpha.prn");
    const Raster page = rasterise(dir / "alpha.prn");

    // trunc(a/255 * c + (1 - a/255) * 255) with a = 128: 255, 127, 127.
    const auto pink = find_colour(page, {255, 127, 127}, 2);
    ASSERT_TRUE(pink);
    EXPECT_LE(edge_error_mm(*pink, expected_box(print::kCardLayout[0], 0, 0)), kOnePixelMm);
    EXPECT_GE(pink->count, pink->area() * 999 / 1000);
    const auto white = find_colour(page, {255, 255, 255}, 0);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->count + pink->count, static_cast<long long>(page.width) * page.height);
}

// Cancelling either dialog prints nothing and shows nothing; the next
// command starts over with the print dialog, and no command changes a slot.
TEST(PrintToFile, CancelPrintsNothingAndTheNextCommandStartsOver) {
    TempDir dir;
    slots::SlotBoard board;
    board.set_picture(SlotId::Box2, solid(dir, kGreen, "300x200", "middle.png"));
    const slots::Picture before = board.picture(SlotId::Box2);
    const auto out = dir / "out.prn";
    print::Printer printer;
    {
        ModalAnswers answers;
        answers.then<QPrintDialog>([](QPrintDialog* d) {
            choose_print_to_file(d);
            d->reject();
        });
        print::print_group(printer, board, SlotGroup::CardGroup);
    }
    {
        ModalAnswers answers;
        accept_print_to_file(answers)
            .then<QFileDialog>([](QFileDialog* d) { d->reject(); });
        print::print_group(printer, board, SlotGroup::CardGroup);
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(printer.is_open());
    EXPECT_EQ(progress_window(), nullptr);

    print_into(printer, board, SlotGroup::CardGroup, out);
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(find_colour(rasterise(out), kGreen));
    EXPECT_EQ(board.picture(SlotId::Box2), before);
    EXPECT_TRUE(board.enabled(SlotId::Box2));
}

// The save dialog proposes Output.prn among print files and asks before it
// replaces one; "No" leaves the file as it was.
TEST(PrintToFile, TheSaveDialogAsksBeforeReplacingAFile) {
    TempDir dir;
    slots::SlotBoard board;
    board.set_picture(SlotId::Box1, solid(dir, kRed, "300x200", "top.png"));
    const auto out = dir / "existing.prn";
    write_file(out, {'k', 'e', 'e', 'p'});
    print::Printer printer;
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        bool asked = false;
        ModalAnswers answers;
        accept_print_to_file(answers)
            .then<QFileDialog>([&](QFileDialog* d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("打印到文件"));
                EXPECT_EQ(d->nameFilters(), (QStringList{QStringLiteral("打印输出文件 (*.prn)"), QStringLiteral("所有文件 (*.*)")}));
                EXPECT_EQ(d->defaultSuffix(), QStringLiteral("prn"));
                EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
                ASSERT_EQ(d->selectedFiles().size(), 1);
                EXPECT_EQ(QFileInfo(d->selectedFiles().first()).fileName(), QStringLiteral("Output.prn"));
                choose_file(d, out);
                static_cast<QDialog*>(d)->accept();
            })
            .then<QMessageBox>([&](QMessageBox* box) {
                asked = true;
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        if (!replace) answers.then<QFileDialog>([](QFileDialog* d) { d->reject(); });
        print::print_group(printer, board, SlotGroup::CardGroup);
        EXPECT_TRUE(asked);
        if (!replace) {
            EXPECT_EQ(read_file(out), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
        } else {
            ASSERT_EQ(pdf_pages(out), 1);
            EXPECT_TRUE(find_colour(rasterise(out), kRed));
        }
    }
}

// While the job is open its progress window says what goes where, and the
// program's other windows take no input, without being disabled; afterwards
// they take input again. "中止打印" ends the job at once and nothing is
// printed: no output file, and a file of that name stays as it was.
TEST(PrintToFile, TheProgressWindowBlocksOtherWindowsAndAbortPrintsNothing) {
    TempDir dir;
    WatchedBoard board;
    board.set_picture(SlotId::Box1, solid(dir, kRed, "300x200", "top.png"));
    board.set_picture(SlotId::Box2, solid(dir, kGreen, "300x200", "middle.png"));
    // Large enough that the job is still making the page when the click
    // arrives.
    board.set_picture(SlotId::Box3, solid(dir, kBlue, "6000x4000", "bottom.png"));

    QWidget other;  // stands for the main window
    other.setWindowTitle(QStringLiteral("other"));
    auto* button = new QPushButton(QStringLiteral("click"), &other);
    button->resize(100, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    const auto out = dir / "aborted.prn";
    bool seen = false;
    board.on_read = [&](SlotId id) {
        if (id == SlotId::Box1) {
            seen = true;
            QWidget* progress = progress_window();
            ASSERT_NE(progress, nullptr);
            const std::vector<std::pair<QString, QString>> rows{
                {QStringLiteral("打印作业名："), QStringLiteral("打印")},
                {QStringLiteral("打印目的："), QStringLiteral("aborted.prn")},
                {QStringLiteral("已打印份数："), QStringLiteral("1")},
                {QStringLiteral("当前页号："), QStringLiteral("1")},
            };
            EXPECT_EQ(form_rows(progress), rows);
            auto* abort = progress->findChild<QPushButton*>();
            ASSERT_NE(abort, nullptr);
            EXPECT_EQ(abort->text(), QStringLiteral("中止打印"));
            // A real click through the window system on the other window.
            QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 20));
            EXPECT_EQ(clicks, 0);
            EXPECT_TRUE(other.isEnabled());
        }
        if (id == SlotId::Box3) {
            // Pressed now, it takes effect as soon as the job's loop runs.
            QWidget* progress = progress_window();
            ASSERT_NE(progress, nullptr);
            QMetaObject::invokeMethod(progress->findChild<QPushButton*>(), "click", Qt::QueuedConnection);
        }
    };
    print::Printer printer;
    print_into(printer, board, SlotGroup::CardGroup, out);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(printer.is_open());
    EXPECT_EQ(progress_window(), nullptr);
    // The page may still be in the making when the job has ended: it must
    // come to nothing, then too.
    QTest::qWait(1500);
    EXPECT_EQ(files_under(dir.path()), (std::set<std::string>{"top.png", "middle.png", "bottom.png"}));

    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(clicks, 1);
}

// Each command starts from a fresh printer: portrait and the paper back to
// the printer's own default, the copies and the file choice of the last
// dialog preset.
TEST(PrintToFile, EachDialogStartsFromPortraitWithTheCopiesAcceptedLast) {
    TempDir dir;
    slots::SlotBoard board;
    print::Printer printer;
    {
        ModalAnswers answers;
        answers
            .then<QPrintDialog>([](QPrintDialog* d) {
                choose_print_to_file(d);
                set_copies(d, 3);
                d->printer()->setPageOrientation(QPageLayout::Landscape);
                d->printer()->setPageSize(QPageSize(QPageSize::A5));
                d->accept();
            })
            .then<QFileDialog>([&](QFileDialog* d) {
                choose_file(d, dir / "first.prn");
                static_cast<QDialog*>(d)->accept();
            });
        print::print_group(printer, board, SlotGroup::CardGroup);
    }
    EXPECT_EQ(printer.choice().copies, 3);
    EXPECT_TRUE(printer.choice().to_file);
    const QPrinter fresh(QPrinter::HighResolution);
    ModalAnswers answers;
    answers.then<QPrintDialog>([&](QPrintDialog* d) {
        EXPECT_EQ(d->printer()->pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_TRUE(d->printer()->pageLayout().pageSize().isEquivalentTo(fresh.pageLayout().pageSize()));
        EXPECT_EQ(shown_copies(d), 3);
        EXPECT_EQ(chosen_printer(d), QStringLiteral("Print to File (PDF)"));
        EXPECT_FALSE(d->testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(d->testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_TRUE(d->testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(page_choices(d), QStringList{QStringLiteral("printAll")});
        d->reject();
    });
    print::print_group(printer, board, SlotGroup::HouseholdGroup);
}

}  // namespace
}  // namespace tovalin::test

namespace tovalin::test {
namespace {

// An environment variable set for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// "Print to File (PDF)" leads to one question for the file, the program's
// save dialog, which starts in the user's documents folder (else the home
// folder) and writes nothing but the file chosen there: not the print
// dialog's own ~/<job name>.pdf, which it would otherwise create, remove
// and ask about replacing, and not Qt's settings.
TEST(PrintToFile, TheFileIsAskedForOnceAndProposedWhereTheUserCanWrite) {
    TempDir home;
    // Caches stay where they were (fontconfig makes one in a new home when a
    // dialog needs a font): only what the print command writes is looked at.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* old_home = std::getenv("HOME");
    const ScopedEnv cache_env("XDG_CACHE_HOME",
                              cache ? std::string(cache) : std::string(old_home ? old_home : "/tmp") + "/.cache");
    const ScopedEnv home_env("HOME", home.path().string());
    const ScopedEnv config_env("XDG_CONFIG_HOME", (home / ".config").string());
    const std::vector<std::uint8_t> kept{'k', 'e', 'p', 't'};
    write_file(home / "打印.pdf", kept);
    slots::SlotBoard board;
    print::Printer printer;
    for (const std::string folder : {"", "Documents"}) {
        SCOPED_TRACE(folder.empty() ? "home" : folder);
        if (!folder.empty()) std::filesystem::create_directory(home / folder);
        const auto proposed_folder = folder.empty() ? home.path() : home / folder;
        ModalAnswers answers;
        answers
            .then<QPrintDialog>([](QPrintDialog* d) {
                choose_print_to_file(d);
                for (const char* name : {"filename", "fileBrowser"}) {
                    auto* field = d->findChild<QWidget*>(QString::fromLatin1(name));
                    ASSERT_TRUE(field) << name;
                    EXPECT_FALSE(field->isVisibleTo(d)) << name;
                }
                d->accept();
            })
            .then<QFileDialog>([&](QFileDialog* d) {
                EXPECT_EQ(d->directory().absolutePath().toStdString(), proposed_folder.string());
                // Accepted as proposed, as a user would.
                static_cast<QDialog*>(d)->accept();
            });
        print::print_group(printer, board, SlotGroup::CardGroup);
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(pdf_pages(proposed_folder / "Output.prn"), 1);
    }
    EXPECT_EQ(read_file(home / "打印.pdf"), kept);
    EXPECT_EQ(files_under(home.path()), (std::set<std::string>{"打印.pdf", "Output.prn", "Documents/Output.prn"}));
}

// A small file system of the test's own, which it can fill or make
// read-only; only root can mount one.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directories(at_);
        mounted_ = std::system(("mount -t tmpfs -o size=128k tmpfs " + quoted(at_.string()) + " 2>/dev/null").c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) std::system(("umount " + quoted(at_.string())).c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    void fill() {
        std::FILE* f = std::fopen((at_ / "filler").c_str(), "wb");
        const std::vector<char> block(4096, 'x');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        if (f) std::fclose(f);
    }
    void make_read_only() { std::system(("mount -o remount,ro " + quoted(at_.string())).c_str()); }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// When the output file cannot be written, whether the disk is full or its
// folder turned read-only after it was chosen, a file of that name is left
// exactly as it was, nothing else is left behind, the failure is said once
// over the window the dialogs belonged to, and the next print starts over.
TEST(PrintToFile, AFileThatCannotBeWrittenIsSaidOnceAndChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    struct Case {
        const char* name;
        bool fill_first;
        bool read_only_after_dialog;
        const char* reason;
    };
    const Case cases[] = {
        {"disk full", true, false, "No space left on device"},
        {"folder made read-only after the dialog", false, true, "Read-only file system"},
    };
    TempDir dir;
    slots::SlotBoard board;
    board.set_picture(SlotId::Box1, solid(dir, kRed, "300x200", "top.png"));
    QWidget window;
    print::Printer printer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(dir / "disk");
        if (!disk.mounted()) GTEST_SKIP() << "could not mount a tmpfs";
        const auto out = dir / "disk" / "Output.prn";
        const std::vector<std::uint8_t> old(2000, 'o');
        write_file(out, old);
        if (c.fill_first) disk.fill();
        const auto before = files_under(dir / "disk");
        QString said;
        int boxes = 0;
        ModalAnswers answers;
        accept_print_to_file(answers)
            .then<QFileDialog>([&](QFileDialog* d) {
                choose_file(d, out);
                if (c.read_only_after_dialog) disk.make_read_only();
                static_cast<QDialog*>(d)->accept();
            })
            .then<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); })  // replace it
            .then<QMessageBox>([&](QMessageBox* box) {
                ++boxes;
                said = box->text();
                EXPECT_EQ(box->parentWidget(), &window);
                box->accept();
            });
        print::print_group(printer, board, SlotGroup::CardGroup, &window);
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(boxes, 1);
        EXPECT_TRUE(said.contains(QString::fromStdString(out.string()))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.reason))) << said.toStdString();
        EXPECT_EQ(read_file(out), old);
        EXPECT_EQ(files_under(dir / "disk"), before);
        EXPECT_FALSE(printer.is_open());
    }
    // The next print command starts over and writes its file.
    ModalAnswers answers;
    answer_print_to_file(answers, dir / "next.prn");
    print::print_group(printer, board, SlotGroup::CardGroup, &window);
    EXPECT_EQ(pdf_pages(dir / "next.prn"), 1);
}

}  // namespace
}  // namespace tovalin::test
