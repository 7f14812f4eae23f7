// QvSetup, the desktop installer: Qt and the interface's services, the main window (which starts the
// engine), the loop, and the teardown in order: the engine stops before the window goes.

#include "setup/qvsetup.h"
#include "ui/app_services.h"
#include "ui/dlg_main.h"
#include "ui/language_look.h"
#include "ui/screenshot_hook.h"
#include "ui/toolkit/font_warm_up.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char* argv[]) {
    // Fractional scales as the screen says (125 %, 150 %), not rounded to whole ones.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    // Read while the window is built; the first text measured waits for whatever is left of it.
    cFontWarmUp fonts;
    cAppServices services;

    // Before any window, so the windows are built under the sheet; it follows the language from the
    // engine's first selection on.
    cLanguageLook look(application);
    if (!look.error().isEmpty())
        qWarning("QvSetup: the style sheet could not be made: %s", qPrintable(look.error()));
    gLanguage->addHandler(&look);

    int status = 0;
    {
        cDlgMain window;
        services.dialogHook().setParentWidget(&window);
        // The screen the program was started on: where the pointer is.
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        window.init();
        {
            // Inert unless the screenshot script or the start-up benchmark asks for it; it hands the
            // engine's events back to the window before the window goes.
            cScreenshotHook screenshots(&window);
            window.centreOn(screen);
            window.show();
            window.centreOn(screen);
            status = application.exec();
            gQvSetup.shutdown();
        }
        services.dialogHook().setParentWidget(nullptr);
    }
    // Non-zero only when a screenshot or benchmark run could not do what it was asked.
    return status;
}
