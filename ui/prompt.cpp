/*
 * Sends each question to one process-wide slot: an installed handler answers it, otherwise the
 * message box does, and setPromptHandler swaps what the slot holds.
 */
#include "ui/prompt.h"

#include "ui/toolkit/message_box.h"

namespace qv::ui {
namespace {
tPromptHandler& handler() {
    static tPromptHandler installed;
    return installed;
}
} // namespace

int prompt(QWidget* owner, const QString& text, const QString& caption, unsigned type,
           const QString& details) {
    if (handler())
        return handler()(owner, text, caption, type, details);
    return showMessageBox(owner, text, caption, type, details);
}

tPromptHandler setPromptHandler(tPromptHandler replacement) {
    // A moved-from std::function has no specified value, so the slot is refilled at once.
    tPromptHandler before = std::move(handler());
    handler() = std::move(replacement);
    return before;
}

} // namespace qv::ui
