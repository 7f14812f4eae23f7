#pragma once

#include "ui/toolkit/qt_dialog_hook.h"
#include "ui/toolkit/qt_message_port.h"

// What the interface puts under the engine before it starts: the compiled-in resources, the message
// port that runs the foundation's tick inside Qt's loop, and the Qt dialogs behind cUtil's dialogs.
//
// Threads: UI thread. One object, made in the entry function after the QApplication and before the
// engine starts (gQvSetup.init starts the async manager, which binds the port to this thread); destroyed
// after the engine shut down, which takes port and hook out again.
class cAppServices {
public:
    cAppServices();
    ~cAppServices() = default;
    cAppServices(const cAppServices&) = delete;
    cAppServices& operator=(const cAppServices&) = delete;

    [[nodiscard]] cQtMessagePort& messagePort() { return port_; }
    [[nodiscard]] cQtDialogHook& dialogHook() { return dialogs_; }

private:
    cQtMessagePort port_;
    cQtDialogHook dialogs_;
};
