#pragma once

#include "core/task/message_port.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

class QEventLoop;
class QObject;
class cWakeReceiver;

// The UI thread's message port over Qt's event loop: posted messages run on the thread whose loop the
// port is bound to, so the foundation's tick (cAsyncManager) runs inside Qt's loop between widget events.
//
// Messages wait in a queue of our own under a std::mutex; Qt only carries a wake-up to the UI thread, at
// most one outstanding, and each wake-up runs one message and re-arms while more wait, so a burst of
// messages never starves input and paint events. quit() ends the innermost run() once the messages
// posted before it are done; QCoreApplication::exit ends run() too.
//
// Threads: post and quit from any thread; run, runUntil and bind on the UI thread (run and runUntil
// return at once elsewhere). Made, installed with setMessagePort and destroyed on the UI thread, after the
// async manager stopped; the port owns nothing that is posted to it. A QCoreApplication must exist while
// messages are to run.
class cQtMessagePort final : public cMessagePort {
public:
    cQtMessagePort();
    ~cQtMessagePort() override;
    cQtMessagePort(const cQtMessagePort&) = delete;
    cQtMessagePort& operator=(const cQtMessagePort&) = delete;

    bool post(tHandler handler, void* context) override;
    void quit() override;
    void run() override;
    bool runUntil(tCondition condition, void* context, int timeoutMs) override;
    void bind() override;

    // Installs this port (setMessagePort) and takes it out again on destruction when it is still the
    // installed one.
    void install();

private:
    using tMessage = std::pair<tHandler, void*>;

    // Under mutex_: asks the UI thread's loop to run one message.
    void wakeLocked();
    // UI thread: runs the oldest message and re-arms while more wait.
    void runOne();
    static void onWake(void* port);
    [[nodiscard]] bool onUiThread();
    static void onQuit(void* context);

    std::mutex mutex_;
    std::deque<tMessage> queue_;
    bool wakePending_ = false;
    bool closed_ = false;
    // Under mutex_. Lives in the UI thread; Qt delivers the wake-ups to it there. Replaced only by bind(),
    // deleted only after it was taken out here.
    cWakeReceiver* receiver_ = nullptr;
    // UI thread only: the loops of run(), innermost last, and a quit that found none running.
    std::vector<QEventLoop*> loops_;
    bool quitPending_ = false;
    bool installed_ = false;
};
