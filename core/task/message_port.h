#pragma once

#include "core/export.h"

#include <type_traits>

// The UI thread's message port: work posted from any thread, run one message at a time on the thread
// that runs the loop (cUtil::doMessageLoop). The foundation has its own port; a user interface may
// install one that posts into its toolkit's event loop instead.
class QV_API cMessagePort {
public:
    using tHandler = void (*)(void* context);
    using tCondition = bool (*)(void* context);

    // Any thread. False when the port no longer takes messages.
    virtual bool post(tHandler handler, void* context) = 0;
    // Any thread: the running loop returns once the messages posted before are done.
    virtual void quit() = 0;
    // The loop: runs messages on the calling thread until quit().
    virtual void run() = 0;
    // Runs messages on the calling thread until condition(context) holds (asked before the first and
    // after every message) or timeoutMs have passed (negative: no limit); returns whether it held.
    // For tests and the command-line front end, which have no loop of their own to return to.
    virtual bool runUntil(tCondition condition, void* context, int timeoutMs) = 0;
    // Makes the calling thread the one that runs the port's messages. The foundation's port then
    // refuses to run them on any other thread (run and runUntil return at once there).
    virtual void bind() = 0;

protected:
    virtual ~cMessagePort() = default;
};

// The installed port, or the foundation's own when none was installed.
[[nodiscard]] QV_API cMessagePort* getMessagePort();
// Installs a port (null: back to the foundation's own). The caller keeps ownership; the port must
// outlive its use.
QV_API void setMessagePort(cMessagePort* port);

// runUntil with any callable as the condition.
template <typename tPredicate>
bool runMessagesUntil(cMessagePort* port, tPredicate&& predicate, int timeoutMs) {
    using tCallable = std::remove_reference_t<tPredicate>;
    return port->runUntil(
        [](void* context) { return static_cast<bool>((*static_cast<tCallable*>(context))()); },
        const_cast<void*>(static_cast<const void*>(&predicate)), timeoutMs);
}
