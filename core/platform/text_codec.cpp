/*
 * Converts whole texts between 8-bit encodings and UTF-16 by giving the codec a sink that writes
 * straight into the result string.
 */
#include "core/platform/text_codec.h"

#include <cstring>

namespace qv::platform {

namespace {

// Appends to a standard string; its size follows the units added once the conversion is done.
template <class Unit>
class cStdSink final : public cUnitSink<Unit> {
public:
    explicit cStdSink(std::basic_string<Unit>& text) : text_(text), used_(text.size()) {}
    // Cuts off room that was asked for but not filled: on an empty string, room(10) then added(4)
    // leaves 10 units, trimmed here to 4.
    ~cStdSink() { text_.resize(used_); }
    cStdSink(const cStdSink&) = delete;
    cStdSink& operator=(const cStdSink&) = delete;

    Unit* room(int n) override {
        // Growing may move the text, so a pointer from an earlier call must not be kept.
        if (text_.size() < used_ + static_cast<size_t>(n))
            text_.resize(used_ + static_cast<size_t>(n));
        return text_.data() + used_;
    }
    void added(int n) override { used_ += static_cast<size_t>(n); }

private:
    std::basic_string<Unit>& text_;
    size_t used_;
};

} // namespace

std::basic_string<qvwchar> toUtf16(eCodePage page, const char* text) {
    std::basic_string<qvwchar> result;
    if (text) {
        cStdSink<qvwchar> sink(result);
        decodeToUtf16(page, text, static_cast<int>(std::strlen(text)), sink);
    }
    return result;
}

std::basic_string<qvwchar> toUtf16(eCodePage page, const std::string& text) {
    std::basic_string<qvwchar> result;
    {
        // The inner block destroys the sink, and so trims result, before the return can move it
        // out.
        cStdSink<qvwchar> sink(result);
        // Passing size() keeps zero bytes inside the text.
        decodeToUtf16(page, text.data(), static_cast<int>(text.size()), sink);
    }
    return result;
}

std::string fromUtf16(eCodePage page, const qvwchar* text) {
    std::string result;
    if (text) {
        int n = 0;
        while (text[n])
            ++n;
        cStdSink<char> sink(result);
        encodeFromUtf16(page, text, n, sink);
    }
    return result;
}

} // namespace qv::platform
