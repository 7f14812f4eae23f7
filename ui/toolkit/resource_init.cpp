#include "ui/toolkit/resource_init.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initCompiledResources() {
#ifdef QV_HAVE_UI_QRC
    Q_INIT_RESOURCE(ui);
#endif
#ifdef QV_UI_PNG_IMAGES
    Q_INIT_RESOURCE(png_images);
#endif
}

void initUiResources() {
    initCompiledResources();
}
