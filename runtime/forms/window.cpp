// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/window.h"

#include <QApplication>
#include <QCommonStyle>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/owned.h"
#include "forms/picture_box.h"
#include "frames/frames.h"
#include "frames/title_bar.h"
#include "print/printer.h"
#include "slots/drop_target.h"

namespace tovalin::forms {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

Qt::WindowFlags frame_flags(const WindowSettings& s) {
    // A fixed frame with a title bar, a system menu and a close box; the
    // minimise and maximise boxes as the settings say.
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint;
    if (s.minimise_box) f |= Qt::WindowMinimizeButtonHint;
    if (s.maximise_box) f |= Qt::WindowMaximizeButtonHint;
    return f;
}

// Each file of the folder is one size of the icon. A file named by its
// size ("16.png") is not opened until that size is wanted; others are read
// to learn theirs.
QIcon icon_from(std::string_view folder) {
    QIcon icon;
    if (folder.empty()) return icon;
    const QDir dir(qs(folder));
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        bool named_by_size = false;
        const int side = QFileInfo(file).completeBaseName().toInt(&named_by_size);
        icon.addFile(dir.filePath(file), named_by_size ? QSize(side, side) : QSize());
    }
    return icon;
}

// The etched frame with its caption set into the top edge, whatever the
// desktop's style: some styles put the caption above the frame, where the
// labels that the layouts place just below the caption cover the frame's
// top edge. One for the whole program, gone with the application.
QStyle* etched_frame_style() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new QCommonStyle;
        style->setParent(qApp);
    }
    return style;
}

// Qt shows the program's name in a title bar whose title is empty; a
// space shows nothing.
QString title_for(std::string_view caption) { return caption.empty() ? QStringLiteral(" ") : qs(caption); }

std::vector<std::uint8_t> read_resource(std::string_view path) {
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

}  // namespace

Window::Window(Runtime& runtime, const WindowTable& table, QWidget* owner)
    : QWidget(table.settings.owned ? owner : nullptr), runtime_(runtime), table_(table) {
    const WindowSettings& s = table.settings;
    setObjectName(qs(s.name));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title_for(s.caption));
    setWindowIcon(icon_from(s.icon));
    // Its controls in the default GUI font take it from the window.
    setFont(gui_font());
    if (const frames::FrameRule& frame = frames::rule_for(frames::desktop()); frame.own_title_bar) {
        // The compositor draws no frame and Qt's stock one ignores the
        // settings (a maximise box on every window, a long caption cut
        // short): the window draws its own, inside its outer size.
        // (Qt drops the frameless hint when any title-bar hint is given.)
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        own_frame_ = frame.margins;
        title_bar_ = new frames::TitleBar(qs(s.caption), s.minimise_box, s.maximise_box, this);
    } else {
        setWindowFlags(frame_flags(s));
    }
    // The client area is the outer size until the frame is known (show_centred).
    set_client_size(QSize(s.outer.width, s.outer.height));
    if (!s.background.empty()) background_ = read_resource(s.background);
    build_controls();
}

Window::~Window() = default;

void Window::build_controls() {
    // Group boxes first, so that every control's parent exists when it is made.
    for (const bool groups : {true, false}) {
        for (const Control& c : table_.controls) {
            if ((c.kind == Kind::GroupBox) != groups) continue;
            QWidget* parent = c.parent.empty() ? this : static_cast<QWidget*>(find(c.parent));
            QWidget* w = nullptr;
            switch (c.kind) {
                case Kind::Button: {
                    auto* b = new Button(qs(c.text), parent);
                    // Enter does nothing here: no button is a default button.
                    b->setAutoDefault(false);
                    b->setDefault(false);
                    w = b;
                    break;
                }
                case Kind::Label: {
                    auto* l = new QLabel(qs(c.text), parent);
                    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                    l->setWordWrap(false);
                    l->setAutoFillBackground(true);  // over the window's face colour
                    w = l;
                    break;
                }
                case Kind::GroupBox: {
                    auto* g = new QGroupBox(qs(c.text), parent);
                    g->setAlignment(Qt::AlignHCenter);
                    g->setStyle(etched_frame_style());
                    w = g;
                    break;
                }
                case Kind::PictureBox: w = new PictureBox(table_.picture_boxes, parent); break;
            }
            w->setObjectName(qs(c.name));
            // Controls in the default GUI font keep following the desktop's.
            if (!c.font.is_default()) w->setFont(font_for(c.font));
            // Controls of the window itself sit in its client area.
            const QPoint origin = c.parent.empty() ? client_rect().topLeft() : QPoint();
            w->setGeometry(origin.x() + c.place.x, origin.y() + c.place.y, c.size.width, c.size.height);
            w->setFocusPolicy(c.kind == Kind::Button ? Qt::ClickFocus : Qt::NoFocus);
            named_.emplace(c.name, w);
        }
    }
    // Stacking: the first row of a parent ends up on top of the later ones.
    for (auto it = table_.controls.rbegin(); it != table_.controls.rend(); ++it)
        static_cast<QWidget*>(find(it->name))->raise();
    // The Tab key's round.
    QWidget* previous = nullptr;
    for (std::string_view name : table_.tab_order) {
        auto* w = static_cast<QWidget*>(find(name));
        w->setFocusPolicy(Qt::StrongFocus);
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    for (const Control& c : table_.controls) static_cast<QWidget*>(find(c.name))->setVisible(true);

    for (const Component& c : table_.components) {
        QObject* o = nullptr;
        switch (c.kind) {
            case ComponentKind::Printer: o = new print::Printer(this); break;
            case ComponentKind::DropTarget:
                // The program listens only to FilesDropped.
                o = new slots::DropTarget(
                    [this, source = c.name](slots::DropEvent event, std::string& text) {
                        if (event == slots::DropEvent::FilesDropped) raise_event(Event::FilesDropped, source, &text);
                    },
                    this);
                break;
        }
        o->setObjectName(qs(c.name));
        named_.emplace(c.name, o);
    }
    for (const Binding& b : table_.events) {
        if (b.event != Event::Clicked) continue;
        auto* button = control<Button>(b.source);
        connect(button, &QPushButton::clicked, this, [this, source = b.source] { raise_event(Event::Clicked, source); });
    }
}

QObject* Window::find(std::string_view name) const {
    const auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
}

void Window::raise_event(Event event, std::string_view source, std::string* text) {
    EventArgs args{runtime_, *this, source, text};
    for (const Binding& b : table_.events)
        if (b.event == event && b.source == source) b.handler(args);
}

void Window::set_client_size(QSize size) {
    size = size.grownBy(own_frame_);
    if (!table_.settings.maximise_box) return setFixedSize(size);
    // Desktops on Linux maximise only windows that they may also resize,
    // so a window with a maximise box is given a least size, its own, and
    // no greatest one.
    setMinimumSize(size);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size);
}

void Window::fit(const QMargins& frame) {
    const WindowSettings& s = table_.settings;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The frame goes in the middle of the whole primary display, whatever
    // panels it has.
    const frames::Placement p = frames::place(screen ? screen->geometry() : QRect(), QSize(s.outer.width, s.outer.height),
                                              QSize(s.least_client.width, s.least_client.height), frame);
    set_client_size(p.client.size());
    // The client area is placed rather than the frame (the widget is the
    // client area unless the window draws its own frame), as Qt's idea of
    // the frame may not be the window manager's yet.
    if (screen) setGeometry(QRect(own_frame_.isNull() ? p.client.topLeft() : p.outer.topLeft(), size()));
}

void Window::show_centred() {
    const frames::Desktop desktop = frames::desktop();
    bool late = false;
    const QMargins frame = own_frame_.isNull() ? frames::expected_frame(*this, &late) : own_frame_;
    fit(frame);
    if (table_.settings.owned) keep_off_taskbar(*this);
    // On Wayland the invisible owner is nothing the compositor knows of, so
    // a window hanging from it would stand alone, and a tiling compositor
    // would tile it over the whole screen whatever its size. It is made a
    // child of the window it was opened from instead, which such a
    // compositor floats at the window's own size.
    if (table_.settings.owned && frames::is_wayland(desktop)) {
        // The active window when there is one; focus may not have come back
        // from a window just closed, so else the program's standing window.
        QWidget* opener = QApplication::activeWindow();
        if (!opener || opener == this)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* standing = qobject_cast<Window*>(w);
                    standing && standing != this && !standing->table().settings.owned && standing->isVisible()) {
                    opener = standing;
                    break;
                }
        if (opener && opener != this && opener->windowHandle()) {
            winId();
            windowHandle()->setTransientParent(opener->windowHandle());
        }
    }
    show();
    // A window manager that says nothing of its frame before it manages the
    // window sets it as it maps it, before the window's first paint: the
    // window is fitted to it then.
    if (late)
        frames::on_frame_set(*this, [this, frame](QMargins set) {
            if (set != frame) fit(set);
        });
    // Where the toolkit draws the frame, it knows its size only now.
    if (frames::rule_for(desktop).known == frames::Known::Toolkit && windowHandle()) {
        const QMargins drawn = windowHandle()->frameMargins();
        if (drawn != frame) fit(drawn);
    }
}

void Window::keyPressEvent(QKeyEvent* event) {
    if (table_.settings.escape_closes && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Enter, F1 and the rest mean nothing to the window.
    event->ignore();
}

void Window::resizeEvent(QResizeEvent* event) {
    if (title_bar_) title_bar_->setGeometry(0, 0, width(), frames::kOwnTitleBarHeight);
    QWidget::resizeEvent(event);
}

bool Window::event(QEvent* event) {
    // The desktop's font changed: the window follows it.
    if (event->type() == QEvent::ApplicationFontChange) setFont(gui_font());
    return QWidget::event(event);
}

void Window::changeEvent(QEvent* event) {
    if (title_bar_ && event->type() == QEvent::ActivationChange) title_bar_->update();
    QWidget::changeEvent(event);
}

void Window::paintEvent(QPaintEvent* event) {
    if (!own_frame_.isNull()) {
        QPainter frame(this);
        frame.setPen(palette().color(QPalette::Dark));
        frame.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (background_.empty()) return QWidget::paintEvent(event);
    const QSize client = client_rect().size();
    if (!background_preview_.made_for(client, devicePixelRatioF())) {
        const QColor face = palette().color(QPalette::Window);
        const picture::Rgb b{static_cast<std::uint8_t>(face.red()), static_cast<std::uint8_t>(face.green()),
                             static_cast<std::uint8_t>(face.blue())};
        background_preview_ = preview_as_background(background_, table_.settings.background_mode, client,
                                                    devicePixelRatioF(), b, screen() ? screen()->depth() : 32);
    }
    QPainter painter(this);
    painter.translate(client_rect().topLeft());
    if (!background_preview_.empty()) draw_preview(painter, background_preview_, background_preview_.still);
}

}  // namespace tovalin::forms
