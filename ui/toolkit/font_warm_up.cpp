/*
 * Lists the font families once on a worker thread and discards the result.
 */
#include "ui/toolkit/font_warm_up.h"

#include "core/task/thread.h"

#include <QFontDatabase>
#include <QStringList>

cFontWarmUp::cFontWarmUp() : thread_(createThread()) {
    thread_->setRunnable(this);
    if (!thread_->start()) {
        thread_->release();
        // Nulled so the destructor does not release the thread a second time.
        thread_ = nullptr;
    }
}

cFontWarmUp::~cFontWarmUp() {
    if (thread_)
        thread_->release();
}

void cFontWarmUp::run() {
    (void)QFontDatabase::families();
}
