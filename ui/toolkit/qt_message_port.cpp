#include "ui/toolkit/qt_message_port.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// While runUntil waits, the condition is also asked this often, so a condition that a widget event (not
// a posted message) makes true is seen without a message arriving.
constexpr int kConditionPollMs = 10;

// The event that carries a wake-up.
QEvent::Type wakeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

// Lives in the UI thread and runs the port's next message whenever Qt delivers an event to it. It never
// reads the event: the event is made on the posting thread and handed over under Qt's own lock, which
// ThreadSanitizer cannot see, so our code touching it would look like a race. The only events it gets
// are the wake-ups (and its own deletion, when a spare run of the port is harmless); the port is
// detached first when the receiver outlives it.
class cWakeReceiver final : public QObject {
public:
    cWakeReceiver(void (*onWake)(void*), void* port) : onWake_(onWake), port_(port) {}

    // Any thread: no wake-up reaches the port after this.
    void detach() { port_.store(nullptr, std::memory_order_release); }

protected:
    bool event(QEvent* event) override {
        if (void* port = port_.load(std::memory_order_acquire))
            onWake_(port);
        return QObject::event(event);
    }

private:
    void (*const onWake_)(void*);
    std::atomic<void*> port_;
};

cQtMessagePort::cQtMessagePort() : receiver_(new cWakeReceiver(&cQtMessagePort::onWake, this)) {}

void cQtMessagePort::onWake(void* port) {
    static_cast<cQtMessagePort*>(port)->runOne();
}

cQtMessagePort::~cQtMessagePort() {
    if (installed_ && getMessagePort() == this)
        setMessagePort(nullptr);
    cWakeReceiver* receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        queue_.clear();
        receiver = receiver_;
        receiver_ = nullptr;
    }
    if (receiver)
        receiver->detach();
    // Wake-ups still queued in Qt die with their receiver.
    if (receiver) {
        if (receiver->thread() == QThread::currentThread())
            delete receiver;
        else
            receiver->deleteLater();
    }
}

void cQtMessagePort::install() {
    installed_ = true;
    setMessagePort(this);
}

bool cQtMessagePort::post(tHandler handler, void* context) {
    if (!handler)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !receiver_)
        return false;
    queue_.emplace_back(handler, context);
    if (!wakePending_)
        wakeLocked();
    return true;
}

void cQtMessagePort::wakeLocked() {
    wakePending_ = true;
    // Under our lock, so the receiver cannot be deleted between the check and the call. Qt takes its own
    // post lock inside; nothing holds that one while taking ours.
    QCoreApplication::postEvent(receiver_, new QEvent(wakeEventType()));
}

void cQtMessagePort::runOne() {
    tMessage message;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A wake-up that reached a receiver replaced by bind() belongs to no loop any more.
        if (!receiver_ || receiver_->thread() != QThread::currentThread())
            return;
        if (queue_.empty()) {
            wakePending_ = false;
            return;
        }
        message = queue_.front();
        queue_.pop_front();
        if (queue_.empty())
            wakePending_ = false;
        else
            wakeLocked();
    }
    // Without the lock: the handler may post, and may run a nested loop that runs further messages.
    message.first(message.second);
}

void cQtMessagePort::quit() {
    // Through the queue, so the messages posted before run first.
    (void)post(&cQtMessagePort::onQuit, this);
}

void cQtMessagePort::onQuit(void* context) {
    auto* self = static_cast<cQtMessagePort*>(context);
    if (self->loops_.empty())
        self->quitPending_ = true;
    else
        self->loops_.back()->quit();
}

bool cQtMessagePort::onUiThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return receiver_ && receiver_->thread() == QThread::currentThread();
}

void cQtMessagePort::run() {
    if (!onUiThread())
        return;
    if (quitPending_) {
        quitPending_ = false;
        return;
    }
    QEventLoop loop;
    loops_.push_back(&loop);
    loop.exec();
    loops_.pop_back();
}

bool cQtMessagePort::runUntil(tCondition condition, void* context, int timeoutMs) {
    if (!onUiThread())
        return false;
    QElapsedTimer clock;
    clock.start();
    // Keeps the wait below from sleeping longer than the poll interval when nothing arrives.
    QTimer poll;
    poll.start(kConditionPollMs);
    for (;;) {
        if (condition(context))
            return true;
        if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void cQtMessagePort::bind() {
    cWakeReceiver* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ || (receiver_ && receiver_->thread() == QThread::currentThread()))
            return;
        old = receiver_;
        receiver_ = new cWakeReceiver(&cQtMessagePort::onWake, this);
        // A wake-up in flight went to the old receiver and dies with it; ask again on the new one.
        wakePending_ = false;
        if (!queue_.empty())
            wakeLocked();
    }
    if (old) {
        old->detach();
        old->deleteLater();
    }
}
