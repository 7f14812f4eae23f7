// QvSetup, the desktop installer: Qt and the interface's services, the main window (which starts the
// engine), the loop, and the teardown in order: the engine stops before the window goes.

#include "setup/qvsetup.h"
#include "ui/app_services.h"
#include "ui/dlg_main.h"
#include "ui/screenshot_hook.h"
#include "ui/toolkit/style_sheet.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>

namespace {

// The default font of the values: its families in order (a CJK-capable one among them) and pixel size.
void applyDefaultFont(QApplication& application) {
    QJsonObject classes;
    QString error;
    if (!qv::ui::loadValues(QStringLiteral("classes"), classes, error))
        return;
    const QJsonObject font = classes.value(QStringLiteral("font")).toObject();
    QStringList families;
    for (const QJsonValue& family : font.value(QStringLiteral("families")).toArray())
        families << family.toString();
    QFont chosen = QApplication::font();
    if (!families.isEmpty())
        chosen.setFamilies(families);
    if (const int size = font.value(QStringLiteral("size")).toInt(); size > 0)
        chosen.setPixelSize(size);
    application.setFont(chosen);
}

} // namespace

int main(int argc, char* argv[]) {
    // Fractional scales as the screen says (125 %, 150 %), not rounded to whole ones.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    cAppServices services;

    const qv::ui::sStyleSheet sheet = qv::ui::loadStyleSheet();
    if (sheet.ok())
        application.setStyleSheet(sheet.sheet);
    else
        qWarning("QvSetup: the style sheet could not be made: %s", qPrintable(sheet.error));
    applyDefaultFont(application);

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
