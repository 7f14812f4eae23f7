#include "setup/qvsetup.h"

#include "core/task/async_manager.h"
#include "setup/qvsetup_event.h"

cQvSetup gQvSetup;

void cQvSetup::shutdown() {
    getAsyncMgr()->stop();
    products.clear();
    servers.clear();
}

cProduct* cQvSetup::getCurrentProduct() const {
    return current >= 0 && current < static_cast<int>(products.size())
               ? products[static_cast<size_t>(current)].get()
               : nullptr;
}

void cQvSetup::setCurrentProduct(int index) {
    if (index == current)
        return;
    current = index;
    if (event)
        event->onProductChanged(getCurrentProduct());
}
