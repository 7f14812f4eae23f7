// QvSetup, the desktop installer. For now the program brings up Qt and the interface's services and
// exits again; the main window joins here.

#include "ui/app_services.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    cAppServices services;
    return 0;
}
