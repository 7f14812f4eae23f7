#pragma once

#include "core/export.h"
#include "core/string/string.h"

// Formatting of language texts, whose printf conversions a server may have replaced: a catalogue's
// "languages" table can change any text, so a text is used as a format only when its conversions are
// exactly the arguments the caller passes. UI thread only, like the language object.

// One argument of a language text: a whole number for %d or %i, or a text for %s. Texts are borrowed
// for the call.
struct QV_API sTextArg {
    sTextArg(int value) : number(value) {}
    sTextArg(long long value) : number(value) {}
    sTextArg(const char* value) : text(value ? value : ""), isText(true) {}
    sTextArg(const cString& value) : text(value.buffer), isText(true) {}

    long long number = 0;
    const char* text = nullptr;
    bool isText = false;
};

// The current language's text for id formatted with the count arguments, when its conversions match
// them one for one in kind and order. Accepted conversions: %d and %i (numbers), %s (texts), with the
// flags C defines for them ('-', '+', ' ', and '0' for numbers), a width and a precision of at most
// kMaxFormatWidth, and %% for a percent sign; anything else (%n, '#', positional or '*' forms, length
// modifiers, other letters, a lone % at the end) makes the text unusable. An unusable text is replaced
// by the built-in table's text for id (in the current language, else in English), formatted under the
// same check; "" when that does not fit either.
[[nodiscard]] QV_API cString formatLanguageText(const char* id, const sTextArg* args, int count);

// formatText("IDS_STATUS_UPDATING", percent, name)
template <class... A>
[[nodiscard]] cString formatText(const char* id, const A&... args) {
    const sTextArg list[] = {sTextArg(args)..., sTextArg(0)};
    return formatLanguageText(id, list, static_cast<int>(sizeof...(A)));
}

// The widest field or precision a language text may ask for.
constexpr int kMaxFormatWidth = 64;
