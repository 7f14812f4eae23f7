#pragma once

#include "core/export.h"

// The UI thread's message port: work posted from any thread, run one message at a time on the thread
// that runs the loop (cUtil::doMessageLoop). The foundation has its own port; a user interface may
// install one that posts into its toolkit's event loop instead.
class QV_API cMessagePort {
public:
    using tHandler = void (*)(void* context);

    // Any thread. False when the port no longer takes messages.
    virtual bool post(tHandler handler, void* context) = 0;
    // Any thread: the running loop returns once the messages posted before are done.
    virtual void quit() = 0;
    // The loop: runs messages on the calling thread until quit().
    virtual void run() = 0;

protected:
    virtual ~cMessagePort() = default;
};

// The installed port, or the foundation's own when none was installed.
[[nodiscard]] QV_API cMessagePort* getMessagePort();
// Installs a port (null: back to the foundation's own). The caller keeps ownership; the port must
// outlive its use.
QV_API void setMessagePort(cMessagePort* port);
