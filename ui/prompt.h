#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every question and notice the windows put to the user goes through prompt(), which shows the themed
// message box (showMessageBox) and returns the id of the button pressed (IDOK, IDCANCEL, IDRETRY ...).
// Tests put a scripted answerer in its place, so no modal loop runs under test.
//
// Threads: UI thread only.

namespace qv::ui {

// details: the technical words behind a failure, shown under the box's Details button ("" for none).
using tPromptHandler = std::function<int(QWidget* owner, const QString& text, const QString& caption,
                                         unsigned type, const QString& details)>;

int prompt(QWidget* owner, const QString& text, const QString& caption, unsigned type,
           const QString& details = QString());

// Replaces the message box (an empty handler puts it back); returns the handler it replaced.
tPromptHandler setPromptHandler(tPromptHandler handler);

} // namespace qv::ui
