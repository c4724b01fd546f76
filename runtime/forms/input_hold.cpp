// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/input_hold.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <deque>

#include "frames/title_bar.h"

namespace tovalin::forms {

namespace {

bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease: return true;
        default: return false;
    }
}

bool is_escape(const QEvent& e) {
    if (e.type() != QEvent::KeyPress && e.type() != QEvent::KeyRelease) return false;
    const auto& key = static_cast<const QKeyEvent&>(e);
    return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier;
}

// A pointer event over the title bar a window draws itself.
bool on_own_title_bar(QObject* receiver, const QEvent& e) {
    if (!e.isSinglePointEvent()) return false;
    const QPoint at = static_cast<const QSinglePointEvent&>(e).position().toPoint();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != receiver) continue;
        for (QWidget* w = top->childAt(at); w; w = w->parentWidget())
            if (qobject_cast<frames::TitleBar*>(w)) return true;
    }
    return false;
}

// One per application, made with the first hold and destroyed with the
// application object.
class Gate : public QObject {
public:
    static Gate& instance() {
        if (!the_gate) {
            the_gate = new Gate(qApp);
            qApp->installEventFilter(the_gate);
        }
        return *the_gate;
    }
    // Null once the application object has gone, and before the first hold.
    static Gate* existing() { return the_gate; }

    bool closed() const { return holds_ > 0 || !held_.empty() || step_due_; }

    void hold() {
        if (!closed()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++holds_;
    }

    void release() {
        if (--holds_ == 0) step_soon();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (!closed()) return false;
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(e);
                drag->setDropAction(Qt::IgnoreAction);
                drag->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(e);
                drop->setDropAction(Qt::IgnoreAction);
                drop->ignore();
                return true;
            }
            case QEvent::ShortcutOverride:
                // The key is the focus widget's own for now: no shortcut
                // acts on it. Its press comes next and waits with the rest.
                if (!e->spontaneous() || is_escape(*e)) return false;
                e->accept();
                return true;
            default: break;
        }
        // Only what the platform delivers to a window is held; what is
        // handed on later is sent by this gate, not spontaneous, and passes.
        if (!is_user_input(e->type()) || !e->spontaneous() || !receiver->isWindowType()) return false;
        if (is_escape(*e) || on_own_title_bar(receiver, *e)) return false;
        if (e->type() == QEvent::MouseMove && !held_.empty() && held_.back().event->type() == QEvent::MouseMove &&
            held_.back().receiver == receiver &&
            static_cast<QMouseEvent&>(*held_.back().event).buttons() == static_cast<QMouseEvent*>(e)->buttons()) {
            held_.back().event.reset(e->clone());  // only where the pointer went last
            return true;
        }
        held_.push_back({receiver, std::unique_ptr<QEvent>(e->clone())});
        return true;
    }

private:
    explicit Gate(QObject* parent) : QObject(parent) {}

    void step_soon() {
        if (step_due_) return;
        step_due_ = true;
        QMetaObject::invokeMethod(this, [this] { step(); }, Qt::QueuedConnection);
    }

    // Hands on one held event. The next step is due before this one is sent:
    // an event that opens a modal window runs a loop of its own, and the
    // events after it then reach their windows in that loop, where Qt keeps
    // them from the windows the modal one blocks, as it would have had they
    // come then.
    void step() {
        step_due_ = false;
        if (holds_ > 0) return;  // a new hold began: the rest waits for it
        if (held_.empty()) {
            QGuiApplication::restoreOverrideCursor();
            return;
        }
        Held next = std::move(held_.front());
        held_.pop_front();
        step_soon();
        if (next.receiver) QCoreApplication::sendEvent(next.receiver, next.event.get());
    }

    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    static inline QPointer<Gate> the_gate;
    int holds_ = 0;
    std::deque<Held> held_;
    bool step_due_ = false;
};

}  // namespace

InputHoldToken::InputHoldToken() { Gate::instance().hold(); }
InputHoldToken::~InputHoldToken() {
    if (Gate* gate = Gate::existing()) gate->release();
}

std::shared_ptr<InputHoldToken> hold_user_input() { return std::make_shared<InputHoldToken>(); }

bool user_input_held() {
    const Gate* gate = Gate::existing();
    return gate && gate->closed();
}

}  // namespace tovalin::forms
