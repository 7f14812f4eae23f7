// cUtil's QR symbols on libqrencode.

#include "core/util/util.h"

#include <qrencode.h>

#include <memory>

namespace {

struct QRcodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// The smallest symbol version offered; the encoder grows it as the text needs.
constexpr int minimumVersion = 2;

} // namespace

bool cUtil::qrEncode(const char* text, int level, unsigned char*& matrix, int& width) {
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    if (!text || level < 0 || level > 3)
        return false;
    std::unique_ptr<QRcode, QRcodeFree> code(
        QRcode_encodeString(text, minimumVersion, levels[level], QR_MODE_8, 1));
    if (!code || code->width <= 0 || !code->data)
        return false;
    const int size = code->width * code->width;
    auto* modules = new unsigned char[size];
    // Bit 0 of each encoder byte is the module's colour; the other bits describe its role.
    for (int i = 0; i < size; ++i)
        modules[i] = code->data[i] & 1;
    matrix = modules;
    width = code->width;
    return true;
}
