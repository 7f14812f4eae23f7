#include "ui/toolkit/dpi_scale.h"

namespace qv::ui {

int scaleFromDpi(int dpi) {
    if (dpi <= 0)
        return 0;
    // In 64 bits so an absurd DPI from a broken screen report cannot overflow.
    return static_cast<int>(static_cast<long long>(dpi) * 100 / kBaseDpi);
}

int normalizeScale(int percent) {
    int chosen = kSupportedScales[0];
    for (const int scale : kSupportedScales) {
        if (scale <= percent)
            chosen = scale;
    }
    return chosen;
}

int normalizedScaleForDpi(int dpi) {
    return normalizeScale(scaleFromDpi(dpi));
}

} // namespace qv::ui
