/*
 * Converts whole texts between code pages and UTF-16, letting the platform codec write directly
 * into the result string through a small sink.
 */
#include "core/string/string_codec.h"

#include "core/string/string_core.h"

#include <cstring>

namespace qv::strcodec {

namespace {

// Lets the codec append to a string of the library; the string stays terminated after every step.
template <class S>
class cStringSink final : public platform::cUnitSink<strcore::tChar<S>> {
public:
    // Holds a reference only, so the string must outlive the sink.
    explicit cStringSink(S& text) : text_(text) {}

    strcore::tChar<S>* room(int n) override {
        // Reserves behind the present text; the pointer is formed afterwards because reserving can
        // move the buffer.
        text_.reserve(strcore::grownLength(text_.length, n));
        return text_.buffer + text_.length;
    }
    void added(int n) override {
        // Only units reported here join the text. The terminator fits because reserve() allocates
        // one unit beyond the capacity.
        text_.length += n;
        text_.buffer[text_.length] = 0;
    }

private:
    S& text_;
};

} // namespace

cUnicodeString toUnicode(platform::eCodePage page, const char* text, int n) {
    cUnicodeString result;
    cStringSink<cUnicodeString> sink(result);
    platform::decodeToUtf16(page, text, n < 0 ? static_cast<int>(std::strlen(text)) : n, sink);
    return result;
}

cString fromUnicode(platform::eCodePage page, const qvwchar* text, int n) {
    if (n < 0) {
        n = 0;
        while (text[n])
            ++n;
    }
    cString result;
    cStringSink<cString> sink(result);
    platform::encodeFromUtf16(page, text, n, sink);
    return result;
}

} // namespace qv::strcodec
