// SPDX-License-Identifier: GPL-3.0-or-later
// The forms runtime on small windows of its own: loading, the created
// event, modal loads, the end of the loop, events and properties.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "fixture.h"
#include "forms/controls.h"
#include "forms/picture_box.h"
#include "slots/drop_target.h"

namespace tovalin::test {
namespace {

// Each test starts from an empty log, so counts such as probe_created and probe_clicks begin at
// zero, and ends by deleting any of the four windows still loaded, so the next test loads them
// afresh; a window that is not loaded gives null, and deleting null does nothing.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { log() = {}; }
    void TearDown() override {
        for (const char* name : {"Probe", "Dialog", "Other", "Backdrop"}) delete runtime().window(name);
    }
};

// The log flags are set by Probe's created handler. They therefore describe the moment it ran:
// every control already existed and was shown, while the window itself was still hidden.
TEST_F(RuntimeTest, CreatedComesAfterEveryControlAndBeforeTheWindowIsShown) {
    ASSERT_TRUE(runtime().load("Probe"));
    EXPECT_EQ(log().probe_created, 1);
    EXPECT_TRUE(log().all_controls_existed);
    EXPECT_TRUE(log().window_was_hidden);
    EXPECT_TRUE(log().controls_were_shown);
    EXPECT_TRUE(runtime().window("Probe")->isVisible());
}

// A second load of a loaded window returns true and hands back the same object. It does not raise
// created again (probe_created stays 1), and it restores the window from minimised.
TEST_F(RuntimeTest, LoadingALoadedWindowOnlyBringsItBack) {
    ASSERT_TRUE(runtime().load("Probe"));
    forms::Window* first = runtime().window("Probe");
    first->showMinimized();
    ASSERT_TRUE(runtime().load("Probe"));
    EXPECT_EQ(runtime().window("Probe"), first);
    EXPECT_EQ(log().probe_created, 1);
    EXPECT_FALSE(first->isMinimized());
}

// Each failed load returns false and leaves no window registered under its name. It also leaves no
// extra top-level widget: at most one may exist, the owner.
TEST_F(RuntimeTest, WindowsThatCannotBeBuiltAreNotLoaded) {
    for (const char* name : {"NoSuchWindow", "Broken"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(runtime().load(name));
        EXPECT_EQ(runtime().window(name), nullptr);
    }
    EXPECT_TRUE(QApplication::topLevelWidgets().size() <= 1);  // the owner, never shown
}

TEST_F(RuntimeTest, AModalLoadWaitsAndKeepsTheOtherWindowsFromInput) {
    ASSERT_TRUE(runtime().load("Probe"));
    forms::Window* probe = runtime().window("Probe");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(probe));
    auto* open = probe->control<forms::Button>("按钮1");
    auto* count = probe->control<forms::Button>("按钮2");

    bool checked = false;
    // The timer must be queued before click(open). The modal load runs its own event loop, and
    // only that loop can fire the timer while load has not returned. The lambda must close the
    // dialog with Escape, or click(open) would never return.
    QTimer::singleShot(0, [&] {
        // Inside the modal load: the dialog is up, the load has not returned.
        forms::Window* dialog = runtime().window("Dialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        EXPECT_EQ(dialog->parentWidget(), &runtime().owner());
        EXPECT_EQ(log().entries.back(), "open Dialog");
        // This click on Probe's counting button is swallowed while the dialog is modal, so
        // probe_clicks stays 0.
        click(count);
        EXPECT_EQ(log().probe_clicks, 0);
        // Kept from input, not drawn greyed out.
        EXPECT_TRUE(probe->isEnabled());
        EXPECT_TRUE(count->isEnabled());
        checked = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    click(open);
    EXPECT_TRUE(checked);
    // The order shows the dialog destroyed before its load hands back true. The dialog is gone by
    // the time the modal load returns.
    EXPECT_EQ(log().entries,
              (std::vector<std::string>{"Probe created", "open Dialog", "Dialog destroyed", "Dialog load returned true"}));
    EXPECT_EQ(runtime().window("Dialog"), nullptr);

    // Input is back, and the next click makes a fresh dialog.
    click(count);
    EXPECT_EQ(log().probe_clicks, 1);
    // The second opening needs its own timer to close the dialog, or the click would not return.
    // dialog_created reaching 2 shows a new window was built rather than the old one reused.
    QTimer::singleShot(0, [] { runtime().window("Dialog")->close(); });
    click(open);
    EXPECT_EQ(log().dialog_created, 2);
}

TEST_F(RuntimeTest, TheLoopEndsWhenTheLastLoadedWindowIsGone) {
    runtime().run();  // nothing loaded: returns at once

    ASSERT_TRUE(runtime().load("Probe"));
    ASSERT_TRUE(runtime().load("Other"));
    bool running_after_first = false;
    // Closing Other leaves Probe loaded, so the loop must still be running when this check runs 10
    // ms later from inside it. Closing Probe then ends the loop and lets run_guarded return.
    QTimer::singleShot(0, [&] {
        runtime().window("Other")->close();
        QTimer::singleShot(10, [&] {
            running_after_first = runtime().window("Other") == nullptr && runtime().window("Probe") != nullptr;
            runtime().window("Probe")->close();
        });
    });
    run_guarded();
    EXPECT_TRUE(running_after_first);
    EXPECT_EQ(runtime().window("Probe"), nullptr);
}

TEST_F(RuntimeTest, FilesDroppedComesFromItsDropTargetWithTheTextByReference) {
    ASSERT_TRUE(runtime().load("Probe"));
    forms::Window* probe = runtime().window("Probe");
    std::string text = "/home/someone/户口簿.jpg";
    // The text goes in by pointer. The handler logs it and writes back "changed by the handler",
    // which the caller sees.
    probe->raise_event(forms::Event::FilesDropped, "拖放对象1", &text);
    EXPECT_EQ(log().entries.back(), "拖放对象1 dropped /home/someone/户口簿.jpg");
    EXPECT_EQ(text, "changed by the handler");

    // A real drop on the control the target is bound to raises the same.
    auto* target = probe->control<slots::DropTarget>("拖放对象1");
    auto* box = probe->control<QWidget>("图片框1");
    ASSERT_TRUE(target && box);
    ASSERT_TRUE(target->bind(*box));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/home/someone/身份证.jpg")});
    // The drag-enter is sent before the drop, as in a real drag. Both carry a local file URL, and
    // the target reports its path.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
    EXPECT_EQ(log().entries.back(), "拖放对象1 dropped /home/someone/身份证.jpg");
}

TEST_F(RuntimeTest, DisabledControlsTakeNoInput) {
    ASSERT_TRUE(runtime().load("Probe"));
    forms::Window* probe = runtime().window("Probe");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(probe));
    QWidget* button = probe->control<QWidget>("按钮2");
    button->setEnabled(false);
    click(button);
    EXPECT_EQ(log().probe_clicks, 0);
    button->setEnabled(true);
    click(button);
    EXPECT_EQ(log().probe_clicks, 1);
}

// Changing either the vector read back or the one passed in leaves the stored bytes as they were.
// Setting an empty vector clears the picture.
TEST_F(RuntimeTest, ValuesReadAreCopies) {
    ASSERT_TRUE(runtime().load("Probe"));
    forms::Window* probe = runtime().window("Probe");
    auto* box = probe->control<forms::PictureBox>("图片框1");
    std::vector<std::uint8_t> bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    box->set_picture(bytes);
    std::vector<std::uint8_t> read = box->picture();
    EXPECT_EQ(read, bytes);
    read[0] = 'N';
    bytes[1] = 'O';
    EXPECT_EQ(box->picture(), (std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
    box->set_picture(std::vector<std::uint8_t>{});
    EXPECT_FALSE(box->has_picture());
    EXPECT_TRUE(box->picture().empty());
}

TEST_F(RuntimeTest, BackgroundPictureIsCentredAndFitted) {
    ASSERT_TRUE(runtime().load("Backdrop"));
    forms::Window* w = runtime().window("Backdrop");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The offscreen platform's frame is 2 pixels all round, which leaves
    // 196 x 96 of the 200 x 100: the 400 x 100 picture goes in at 196 x 49,
    // 23 rows down.
    ASSERT_EQ(w->frameGeometry().size(), QSize(200, 100));
    ASSERT_EQ(w->size(), QSize(196, 96));
    // The scale is the smaller ratio: min(196/400, 96/100) = 0.49, giving 400 x 0.49 = 196 wide
    // and 100 x 0.49 = 49 high. (96 - 49) / 2 = 23.5 truncates to 23, so rows 23 to 71 hold the
    // picture.
    const QImage shot = rendered(*w);
    const QRgb face = w->palette().color(QPalette::Window).rgb();
    const QRgb picture = qRgb(0xC0, 0, 0);
    for (int y = 0; y < 96; ++y) {
        SCOPED_TRACE(y);
        const QRgb want = y >= 23 && y < 72 ? picture : face;
        // The left edge, middle and right edge are checked, so a picture row must span the whole
        // width.
        for (int x : {0, 98, 195}) ASSERT_EQ(shot.pixel(x, y), want) << x;
    }
}

TEST_F(RuntimeTest, ButtonTextWrapsOntoMoreLines) {
    // The caption cannot fit on one line at a 21-pixel font in 157 pixels. If it wraps, the dark
    // rows span more than one line's height.
    forms::Button button(QString::fromUtf8("身份证银行卡社保卡户口簿使用说明"));
    QFont font = button.font();
    font.setPixelSize(21);
    button.setFont(font);
    button.resize(157, 80);
    const QImage shot = rendered(button);
    // Rows holding text, told from the button face by their darkness.
    int first = -1, last = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 8; x < shot.width() - 8; ++x)
            if (qGray(shot.pixel(x, y)) < 80) {
                if (first < 0) first = y;
                last = y;
            }
    ASSERT_GE(first, 0);
    EXPECT_GT(last - first, 30) << "one line of 21-pixel text is about 24 rows";
}

}  // namespace
}  // namespace tovalin::test
