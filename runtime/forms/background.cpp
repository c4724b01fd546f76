// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/background.h"

#include <QMetaObject>
#include <QPointer>
#include <mutex>
#include <system_error>
#include <thread>

namespace tovalin::forms::detail {

namespace {

// The way back from a job to the GUI thread. The relay lives on the GUI
// thread as a child of the job's context; the job posts to it under the
// lock, and the relay clears the pointer under the same lock when it goes,
// so that a job never posts to a destroyed object. Shared by the job's
// thread and the GUI thread, and only read or written under `lock`.
struct WayBack {
    std::mutex lock;
    QObject* relay = nullptr;
};

class Relay : public QObject {
public:
    Relay(QObject& context, std::function<void()> done, std::shared_ptr<WayBack> way_back)
        : QObject(&context), done_(std::move(done)), way_back_(std::move(way_back)) {
        const std::lock_guard<std::mutex> guard(way_back_->lock);
        way_back_->relay = this;
    }

    ~Relay() override {
        const std::lock_guard<std::mutex> guard(way_back_->lock);
        way_back_->relay = nullptr;
    }

    // On the GUI thread, once the job has ended: `done` runs, and goes with
    // whatever it holds as soon as it has run.
    void deliver(bool finished) {
        std::function<void()> done = std::move(done_);
        done_ = nullptr;
        deleteLater();
        if (finished && done) done();
    }

private:
    std::function<void()> done_;
    std::shared_ptr<WayBack> way_back_;
};

void hand_back(const std::shared_ptr<WayBack>& way_back, bool finished) {
    const std::lock_guard<std::mutex> guard(way_back->lock);
    if (QObject* relay = way_back->relay)
        QMetaObject::invokeMethod(
            relay, [relay, finished] { static_cast<Relay*>(relay)->deliver(finished); }, Qt::QueuedConnection);
}

}  // namespace

void run_in_background(QObject& context, std::function<void()> work, std::function<void()> done) {
    auto way_back = std::make_shared<WayBack>();
    new Relay(context, std::move(done), way_back);
    auto job = [work = std::move(work), way_back]() noexcept {
        bool finished = true;
        try {
            work();
        } catch (...) {
            finished = false;
        }
        hand_back(way_back, finished);
    };
    try {
        // Detached: see the header for why no one waits for it.
        std::thread(job).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, late rather than never.
        job();
    }
}

}  // namespace tovalin::forms::detail
