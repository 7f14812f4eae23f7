// The interface tests need one QApplication for the whole binary. Without a platform chosen they run
// offscreen, so test discovery at build time needs no display either. Windows always has a desktop, and
// its build runs them on Windows' own platform plug-in (under Wine the offscreen one hangs).

#include "ui/toolkit/resource_init.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
#if !defined(_WIN32)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication application(argc, argv);
    initUiResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
