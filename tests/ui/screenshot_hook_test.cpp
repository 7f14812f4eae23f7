/*
 * Checks how the screenshot hook places itself between the engine and the window's event sink,
 * what it saves and when it ends the program. The fixture fills the global gQvSetup with two
 * products and a recording sink; each test sets the environment variables before it makes the
 * hook. The tests then play the engine by calling gQvSetup.event, or show the window, and run the
 * event loop until the hook quits it.
 */
#include "ui/screenshot_hook.h"

#include "setup/qvsetup.h"
#include "support/env.h"
#include "support/recording_sink.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Long enough for any machine; only a hook that never quits waits this long.
constexpr int kLoopGuardMs = 20000;

// A catalogue of two products, as after the catalogue reply, with the recording sink as the window's
// event sink; all of it is taken back after each test.
class ScreenshotHookTest : public ::testing::Test {
protected:
    // The sink has to be in place before a test makes its hook, because the hook takes over
    // gQvSetup.event and is expected to hand the same sink back. Two products mean that two update
    // answers are needed.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        gQvSetup.products.push_back(std::make_unique<cProduct>());
        gQvSetup.products.push_back(std::make_unique<cProduct>());
        gQvSetup.event = &sink_;
        window_.resize(kWidth, kHeight);
        window_.show();
    }
    // Runs after the test's own hook is gone and before sink_ is destroyed, so the global is not
    // left pointing at a dead object.
    void TearDown() override {
        gQvSetup.products.clear();
        gQvSetup.event = nullptr;
    }

    // Runs the application's loop until something calls QCoreApplication::exit, as the program's loop
    // runs; the exit status, or -1 when nothing did.
    static int runUntilExit() {
        // Ends a loop that nothing else quits; -1 tells that apart from the hook's own 0. The
        // timer is local, so a run that ends early takes it along.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        guard.start(kLoopGuardMs);
        return QCoreApplication::exec();
    }

    std::string picture() const { return folder_.filePath(QStringLiteral("shot.png")).toStdString(); }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    QTemporaryDir folder_;
    cRecordingSink sink_;
    QWidget window_;
};

TEST_F(ScreenshotHookTest, WithoutItsVariablesTheHookStaysOutOfTheWay) {
    cScopedEnv noShot("QVSETUP_SCREENSHOT", nullptr);
    cScopedEnv noExit("QVSETUP_EXIT_WHEN_SHOWN", nullptr);
    cScreenshotHook hook(&window_);
    EXPECT_EQ(gQvSetup.event, &sink_);
    // Gives the window a repaint, after which the hook must still not have taken the sink.
    window_.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(gQvSetup.event, &sink_);
}

TEST_F(ScreenshotHookTest, SavesTheWindowOnceEveryProductHasAnsweredAndPassesEveryEventOn) {
    cScopedEnv shot("QVSETUP_SCREENSHOT", picture().c_str());
    cScopedEnv noLog("QVSETUP_SCREENSHOT_LOG", nullptr);
    cScopedEnv noMessage("QVSETUP_SCREENSHOT_MESSAGE", nullptr);
    {
        cScreenshotHook hook(&window_);
        ASSERT_EQ(gQvSetup.event, &hook);
        cProduct* product = gQvSetup.products[0].get();
        gQvSetup.event->onProductChanged(product);
        gQvSetup.event->onPluginListChanged();
        gQvSetup.event->onDownloadProgress(nullptr, 0.5f);
        gQvSetup.event->onShowUpdateLog(product);
        gQvSetup.event->onInstallProgress(nullptr, 3);
        gQvSetup.event->onUninstallProgress(nullptr, 4);
        // An answer with an error counts as an answer too: together with the successful one
        // further down it makes the two that set off the picture.
        gQvSetup.event->onUpdateChecked(1);
        // One product of two has answered: nothing is saved yet.
        QCoreApplication::processEvents();
        // The second pass gives work queued during the first its turn, so a picture taken too
        // early would show up in the check below.
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(picture())));
        gQvSetup.event->onUpdateChecked(0);
        EXPECT_EQ(runUntilExit(), 0);

        EXPECT_EQ(sink_.changed, std::vector<cProduct*>{product});
        EXPECT_EQ(sink_.pluginListChanges, 1);
        ASSERT_EQ(sink_.downloads.size(), 1u);
        EXPECT_FLOAT_EQ(sink_.downloads[0].second, 0.5f);
        EXPECT_EQ(sink_.logsShown, std::vector<cProduct*>{product});
        EXPECT_EQ(sink_.installs, (std::vector<std::pair<cPlugin*, int>>{{nullptr, 3}}));
        EXPECT_EQ(sink_.uninstalls, (std::vector<std::pair<cPlugin*, int>>{{nullptr, 4}}));
        EXPECT_EQ(sink_.updateChecks, (std::vector<int>{1, 0}));
    }
    // Gone, the hook hands the engine's sink back to the window.
    EXPECT_EQ(gQvSetup.event, &sink_);
    const QImage saved(QString::fromStdString(picture()));
    ASSERT_FALSE(saved.isNull());
    // The image is in device pixels: at a ratio of 2 it is 640 by 400 and divides back to 320 by
    // 200.
    EXPECT_EQ(saved.size() / saved.devicePixelRatio(), QSize(kWidth, kHeight));
}

TEST_F(ScreenshotHookTest, SavesTheMessageBoxThatClearingTheCacheShowsAndClosesIt) {
    cScopedEnv shot("QVSETUP_SCREENSHOT", picture().c_str());
    cScopedEnv message("QVSETUP_SCREENSHOT_MESSAGE", "1");
    cScopedEnv noLog("QVSETUP_SCREENSHOT_LOG", nullptr);
    // Differs from the window's size, so the size of the saved picture tells which of the two was
    // taken.
    constexpr QSize kBoxSize(150, 90);
    auto* clear = new QPushButton(QStringLiteral("clear"), &window_);
    clear->setObjectName(QStringLiteral("btn_clear_cache"));
    // Stays -1 unless the button is clicked, and nothing in this test clicks it. exec() blocks in
    // a loop of its own, so Rejected shows that the box was opened and then closed again.
    int answer = -1;
    QObject::connect(clear, &QPushButton::clicked, &window_, [&] {
        QDialog box(&window_);
        box.setFixedSize(kBoxSize);
        answer = box.exec();
    });
    cScreenshotHook hook(&window_);
    gQvSetup.event->onUpdateChecked(0);
    gQvSetup.event->onUpdateChecked(0);
    EXPECT_EQ(runUntilExit(), 0);
    EXPECT_EQ(answer, QDialog::Rejected);
    const QImage saved(QString::fromStdString(picture()));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size() / saved.devicePixelRatio(), kBoxSize);
}

TEST_F(ScreenshotHookTest, ReportsTheFirstPaintOnStandardOutputAndQuits) {
    cScopedEnv noShot("QVSETUP_SCREENSHOT", nullptr);
    cScopedEnv exitWhenShown("QVSETUP_EXIT_WHEN_SHOWN", "1");
    // SetUp has shown the window already; hiding it lets the hook be there before the show that
    // counts.
    window_.hide();
    cScreenshotHook hook(&window_);
    // Without a screenshot to take, the hook leaves the engine's sink alone.
    EXPECT_EQ(gQvSetup.event, &sink_);
    ::testing::internal::CaptureStdout();
    window_.show();
    // Kept in a variable so that the captured output is fetched, and standard output restored,
    // before the checks report anything.
    const int status = runUntilExit();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "shown\n");
    EXPECT_EQ(status, 0);
}

} // namespace
