/*
 * Initialises the compiled-in resources, then installs message port and dialog hook.
 */
#include "ui/app_services.h"

#include "ui/toolkit/resource_init.h"

cAppServices::cAppServices() {
    initUiResources();
    port_.install();
    dialogs_.install();
}
