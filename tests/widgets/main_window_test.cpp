// SPDX-License-Identifier: GPL-3.0-or-later
// MainWindow as it is built, against its table: every control's place,
// size, parent, text, font and stacking, the window's own settings, the
// keyboard, and how its frames and Chinese text come out on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWhatsThis>
#include <set>

#include "app/main_window.h"
#include "fixture.h"
#include "forms/controls.h"
#include "forms/picture_box.h"
#include "forms/runtime_error.h"
#include "print/printer.h"
#include "print/progress_window.h"
#include "slots/drop_target.h"

namespace tovalin::test {
namespace {

using forms::Kind;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A text's Chinese characters and punctuation.
QString chinese_of(const QString& text) {
    QString chinese;
    for (QChar c : text)
        if (c.unicode() >= 0x3000) chinese += c;
    return chinese;
}

// The faces that draw a text in a font, as Qt lays it out.
QStringList faces_of(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
    faces.removeDuplicates();
    return faces;
}

// Faces whose Han characters take their Simplified Chinese forms: the one
// of fonts-noto-cjk, which the tests install, and the one a machine may
// have under the name the layouts use.
const QStringList simplified_chinese_faces{"Noto Sans CJK SC", "SimHei", "黑体"};

class MainWindowTest : public WithMainWindow<> {
protected:
    QWidget* widget(std::string_view name) const { return window->control<QWidget>(name); }
};

TEST_F(MainWindowTest, EveryControlIsWhereItsRowSays) {
    for (const forms::Control& row : app::main_window_controls) {
        SCOPED_TRACE(std::string(row.name));
        QWidget* w = widget(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), qs(row.name));
        EXPECT_EQ(w->parentWidget(), row.parent.empty() ? window.data() : widget(row.parent));
        EXPECT_EQ(w->geometry(), QRect(row.place.x, row.place.y, row.size.width, row.size.height));
        EXPECT_EQ(w->mapTo(window, QPoint(0, 0)), QPoint(row.in_window.x, row.in_window.y));
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isEnabled());
        switch (row.kind) {
            case Kind::Button: {
                auto* b = qobject_cast<forms::Button*>(w);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->text(), qs(row.text));
                EXPECT_FALSE(b->isDefault());
                EXPECT_FALSE(b->autoDefault());
                break;
            }
            case Kind::Label: {
                auto* l = qobject_cast<QLabel*>(w);
                ASSERT_NE(l, nullptr);
                EXPECT_EQ(l->text(), qs(row.text));
                EXPECT_EQ(l->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
                EXPECT_FALSE(l->wordWrap());
                break;
            }
            case Kind::GroupBox: {
                auto* g = qobject_cast<QGroupBox*>(w);
                ASSERT_NE(g, nullptr);
                EXPECT_EQ(g->title(), qs(row.text));
                break;
            }
            case Kind::PictureBox: {
                auto* p = qobject_cast<forms::PictureBox*>(w);
                ASSERT_NE(p, nullptr);
                EXPECT_FALSE(p->has_picture());
                EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
                break;
            }
        }
    }
}

TEST_F(MainWindowTest, ButtonsResolveToABoldChineseFaceAtTheirPixelSize) {
    for (const forms::Control& row : app::main_window_controls) {
        SCOPED_TRACE(std::string(row.name));
        const QFontInfo info(widget(row.name)->font());
        if (row.font.is_default()) {
            // The desktop's font, whatever face draws its Chinese.
            const QFont desktop = QApplication::font();
            const QFont font = widget(row.name)->font();
            EXPECT_EQ(font.pointSizeF(), desktop.pointSizeF());
            EXPECT_EQ(font.pixelSize(), desktop.pixelSize());
            EXPECT_EQ(font.weight(), desktop.weight());
            EXPECT_EQ(font.italic(), desktop.italic());
            continue;
        }
        // What fontconfig actually handed back, not what was asked for.
        EXPECT_TRUE(QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::SimplifiedChinese))
            << info.family().toStdString();
        EXPECT_TRUE(info.bold());
        EXPECT_FALSE(info.italic());
        EXPECT_EQ(info.pixelSize(), row.font.pixel_size);
    }
    EXPECT_EQ(QFontInfo(widget("按钮1")->font()).pixelSize(), 21);
    EXPECT_EQ(QFontInfo(widget("按钮5")->font()).pixelSize(), 14);
}

TEST_F(MainWindowTest, EarlierRowsLieOnTopOfLaterOnes) {
    // Qt keeps siblings bottom first.
    std::set<QWidget*> parents;
    for (const forms::Control& row : app::main_window_controls) parents.insert(widget(row.name)->parentWidget());
    for (QWidget* parent : parents) {
        SCOPED_TRACE(parent->objectName().toStdString());
        QStringList expected, actual;
        for (const forms::Control& row : app::main_window_controls)
            if (widget(row.name)->parentWidget() == parent) expected.prepend(qs(row.name));
        for (QObject* child : parent->children())
            if (child->isWidgetType() && expected.contains(child->objectName())) actual << child->objectName();
        EXPECT_EQ(actual, expected);
    }
    // And what the mouse finds: the slots and print buttons, not the group
    // boxes drawn behind them.
    for (std::string_view name : {"图片框1", "图片框6", "按钮1", "按钮2", "按钮5", "银行卡"}) {
        SCOPED_TRACE(std::string(name));
        QWidget* w = widget(name);
        EXPECT_EQ(window->childAt(w->mapTo(window, w->rect().center())), w);
    }
}

TEST_F(MainWindowTest, WindowSettings) {
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Tovalin  by：Quessel Pendrick专用"));
    // The outer size, whatever frame the platform draws (offscreen: 2 pixels).
    EXPECT_EQ(window->frameGeometry().size(), QSize(340, 490));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_EQ(window->parentWidget(), nullptr);  // its own taskbar button

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->frameGeometry().topLeft(),
              screen.topLeft() + QPoint((screen.width() - 340) / 2, (screen.height() - 490) / 2));

    const QList<QSize> sizes = window->windowIcon().availableSizes();
    for (int s : {16, 32, 48}) EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
}

TEST_F(MainWindowTest, GroupCaptionsAreCentredOverTheirFrames) {
    for (std::string_view name : {"分组框1", "分组框2"}) {
        SCOPED_TRACE(std::string(name));
        auto* g = window->control<QGroupBox>(name);
        QStyleOptionGroupBox option;
        option.initFrom(g);
        option.text = g->title();
        option.textAlignment = g->alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
        EXPECT_GT(label.width(), 0);
        EXPECT_LE(std::abs(label.center().x() * 2 - g->width()), 2) << label.x() << " " << label.width();
    }
    EXPECT_TRUE(window->control<QGroupBox>("分组框3")->title().isEmpty());
}

TEST_F(MainWindowTest, ControlsInTheDefaultFontFollowTheDesktops) {
    const QFont desktop = QApplication::font();
    QFont larger = desktop;
    larger.setPointSizeF(desktop.pointSizeF() * 2);
    // Qt tells the widgets of a new application font by a posted event.
    QApplication::setFont(larger);
    QCoreApplication::processEvents();
    const QFont label = widget("银行卡")->font();
    const QFont caption = widget("分组框1")->font();
    const QFont button = widget("按钮1")->font();
    QApplication::setFont(desktop);
    QCoreApplication::processEvents();
    EXPECT_EQ(label.pointSizeF(), larger.pointSizeF());
    EXPECT_EQ(caption.pointSizeF(), larger.pointSizeF());
    EXPECT_EQ(QFontInfo(button).pixelSize(), 21);
    EXPECT_EQ(widget("银行卡")->font().pointSizeF(), desktop.pointSizeF());
}

// Fontconfig picks the face for Han characters by the locale's language,
// and the Japanese one under C or English; the build runs this test under
// several locales.
TEST_F(MainWindowTest, ChineseIsDrawnInSimplifiedForms) {
    auto expect_simplified = [](const QString& text, const QFont& font) {
        const QString chinese = chinese_of(text);
        if (chinese.isEmpty()) return;
        const QStringList faces = faces_of(chinese, font);
        SCOPED_TRACE(text.toStdString() + " in " + faces.join(", ").toStdString());
        EXPECT_FALSE(faces.isEmpty());
        for (const QString& face : faces) EXPECT_TRUE(simplified_chinese_faces.contains(face));
    };
    for (const forms::Control& row : app::main_window_controls) expect_simplified(qs(row.text), widget(row.name)->font());

    print::ProgressWindow progress(QStringLiteral("打印"), QStringLiteral("打印机 上的 端口"), {}, window);
    for (auto* label : progress.findChildren<QLabel*>()) expect_simplified(label->text(), label->font());
    for (auto* button : progress.findChildren<QPushButton*>()) expect_simplified(button->text(), button->font());
    const auto box = forms::make_runtime_error_box(0, "分配 4294967296 字节内存失败!");
    for (auto* label : box->findChildren<QLabel*>()) expect_simplified(label->text(), label->font());

    // Latin letters and digits stay in the desktop's face, unless that is a
    // Chinese or Japanese face itself.
    const QString desktop = QFontInfo(QApplication::font()).family();
    if (!QFontDatabase::writingSystems(desktop).contains(QFontDatabase::SimplifiedChinese)) {
        EXPECT_EQ(QFontInfo(widget("分组框1")->font()).family().toStdString(), desktop.toStdString());
    }
}

// The captions of the two groups sit in the top edge of their etched
// frames, which runs whole on either side of them: the labels just below
// the captions leave it alone.
TEST_F(MainWindowTest, GroupFramesRunWholeBesideTheirCaptions) {
    const QImage shot = rendered(*window);
    const QRgb dark = window->palette().color(QPalette::Dark).rgb();
    const QRgb light = window->palette().color(QPalette::Light).rgb();
    for (std::string_view name : {"分组框1", "分组框2"}) {
        SCOPED_TRACE(std::string(name));
        auto* g = window->control<QGroupBox>(name);
        const QRect box(g->mapTo(window, QPoint(0, 0)), g->size());
        // The top edge: the first dark row down the box, beside the caption.
        int top = box.top();
        while (top < box.bottom() && shot.pixel(box.left() + 2, top) != dark) ++top;
        ASSERT_LT(top, box.top() + 20);
        EXPECT_EQ(shot.pixel(box.left() + 2, top + 1), light);  // etched
        EXPECT_EQ(shot.pixel(box.right() - 2, top + 1), light);

        // Along it, dark but for the caption's gap, centred; the caption's
        // own strokes may cross the row there.
        int gap_left = box.right(), gap_right = box.left();
        for (int x = box.left(); x < box.right(); ++x) {
            if (shot.pixel(x, top) == dark) continue;
            gap_left = std::min(gap_left, x);
            gap_right = std::max(gap_right, x);
        }
        const int caption = g->fontMetrics().horizontalAdvance(g->title());
        const int gap = gap_right - gap_left + 1;
        EXPECT_GE(gap, caption);
        EXPECT_LE(gap, caption + g->fontMetrics().height()) << gap_left << " to " << gap_right;
        EXPECT_LE(std::abs(gap_left + gap_right - box.left() - box.right()), 3);

        // The caption's text crosses the edge's row.
        int text_top = box.bottom(), text_bottom = box.top();
        for (int y = box.top(); y < box.top() + 20; ++y)
            for (int x = gap_left; x <= gap_right; ++x)
                if (qGray(shot.pixel(x, y)) < 96) {
                    text_top = std::min(text_top, y);
                    text_bottom = std::max(text_bottom, y);
                }
        EXPECT_LT(text_top, top);
        EXPECT_GT(text_bottom, top);
    }
}

// The window manager draws the progress window's caption in a title bar
// as wide as the window, beside an icon and buttons: openbox, under which
// the end-to-end tests run, wants some 100 pixels for those.
TEST_F(MainWindowTest, TheProgressWindowHasRoomForItsCaption) {
    for (const QString& destination : {QStringLiteral("a.prn"), QStringLiteral("打印机 上的 cups-pdf:/")}) {
        SCOPED_TRACE(destination.toStdString());
        print::ProgressWindow progress(QStringLiteral("打印"), destination, {}, window);
        const int caption = progress.fontMetrics().horizontalAdvance(progress.windowTitle());
        EXPECT_GE(progress.width(), caption + 100) << "caption " << caption;
        // And the form still fits.
        EXPECT_GE(progress.width(), progress.layout()->minimumSize().width());
    }
}

TEST_F(MainWindowTest, NonVisualComponentsExist) {
    auto* printer = window->control<print::Printer>("打印机1");
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(printer->job_name().isEmpty());
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "拖放对象" + std::to_string(i);
        EXPECT_NE(window->control<slots::DropTarget>(name), nullptr) << name;
    }
}

TEST_F(MainWindowTest, TabGoesRoundTheFiveButtons) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    widget("按钮1")->setFocus();
    QStringList forward, backward;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(forward, QStringList({"按钮2", "按钮3", "按钮4", "按钮5", "按钮1"}));
    EXPECT_EQ(backward, QStringList({"按钮5", "按钮4", "按钮3", "按钮2", "按钮1"}));
}

TEST_F(MainWindowTest, EnterAndF1DoNothingEscapeCloses) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    widget("按钮1")->setFocus();
    QSignalSpy clicks(window->control<forms::Button>("按钮1"), &QPushButton::clicked);
    QTest::keyClick(widget("按钮1"), Qt::Key_Return);
    QTest::keyClick(widget("按钮1"), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(widget("按钮1"), Qt::Key_F1);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());

    // Closing destroys the window; the loop ends with nothing left loaded.
    QTimer::singleShot(0, [this] { QTest::keyClick(widget("按钮1"), Qt::Key_Escape); });
    run_guarded();
    EXPECT_FALSE(window);
    EXPECT_EQ(runtime().window("MainWindow"), nullptr);
}

}  // namespace
}  // namespace tovalin::test
