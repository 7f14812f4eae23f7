// cUtil's path and name functions: text only, no file-system access.

#include "core/util/util.h"

#include "core/platform/file_names.h"
#include "core/platform/files.h"
#include "core/util/text_forms.h"

#include <cstring>

namespace {

// One pass, reading at r and writing at w <= r. The writing position never moves before the start of
// the buffer, whatever the input ("./x", "../x" at the very start simply lose what is not there).
template <class C>
int normalise(C* path, C separator) {
    if (!path)
        return 0;
    // The state names what was read last. Characters are copied as they come and taken back once a
    // later one completes a pattern, so "a/.." with no separator after it stays as it is.
    enum class eState { Start, OneDot, TwoDot, Percent, PercentDigit };
    eState state = eState::Start;
    int value = 0;
    int w = 0;
    auto back = [&w](int n) { w = w > n ? w - n : 0; };
    for (int r = 0;; ++r) {
        C ch = path[r];
        if (ch == 0)
            break;
        if (ch == '/' || ch == '\\')
            ch = separator;
        switch (state) {
        case eState::Start:
            path[w++] = ch;
            if (ch == '.')
                state = eState::OneDot;
            else if (ch == '%')
                state = eState::Percent;
            break;
        case eState::OneDot:
            if (ch == '.') {
                state = eState::TwoDot;
            } else {
                state = eState::Start;
                // In "a/./b" the second slash finds w at 3; going back 2 drops "/." and the slash
                // is written at 1, which gives "a/b".
                if (ch == separator)
                    back(2);
            }
            path[w++] = ch;
            break;
        case eState::TwoDot:
            state = eState::Start;
            if (ch == separator) {
                back(3);
                // The zero hides the separator before the dots, so that the search goes on to the
                // one before it. In "a/b/../c" w goes from 6 to 3, the search stops at 1 and "a/c"
                // results; without the zero, "b" would stay.
                path[w] = 0;
                while (w > 0 && path[w] != separator)
                    --w;
            }
            path[w++] = ch;
            break;
        case eState::Percent:
            state = eState::Start;
            if (qv::util::escapeDigit(ch) >= 0) {
                value = qv::util::escapeDigit(ch);
                state = eState::PercentDigit;
            }
            path[w++] = ch;
            break;
        case eState::PercentDigit:
            state = eState::Start;
            if (qv::util::escapeDigit(ch) >= 0) {
                // The percent sign and first digit are already written, so both give way to the
                // decoded character: digits worth 4 and 1 give 65, 'A'. The state is Start again,
                // so a decoded percent sign opens no further escape.
                back(2);
                path[w++] = static_cast<C>(value * 16 + qv::util::escapeDigit(ch));
            } else {
                path[w++] = ch;
            }
            break;
        }
    }
    path[w] = 0;
    return w;
}

// The position just after the last backslash, else after the last slash, else 0.
template <class C>
int nameStart(const C* path, int length) {
    // A backslash wins even when a slash follows it: in "a\b/c" the name starts at 2.
    for (int i = length - 1; i >= 0; --i) {
        if (path[i] == '\\')
            return i + 1;
    }
    for (int i = length - 1; i >= 0; --i) {
        if (path[i] == '/')
            return i + 1;
    }
    return 0;
}

int lastDot(const cString& name) {
    return name.rfind('.');
}

} // namespace

int cUtil::formPath(char* path, char separator) {
    return normalise(path, separator);
}

int cUtil::formPath(qvwchar* path, qvwchar separator) {
    return normalise(path, separator);
}

cString cUtil::getFileName(const char* path) {
    const cString text(path);
    return text.substr(nameStart(text.buffer, text.length), -1);
}

cUnicodeString cUtil::getFileNameW(const qvwchar* path) {
    const cUnicodeString text(path);
    const int start = nameStart(text.buffer, text.length);
    return cUnicodeString(text.buffer + start, text.length - start);
}

cString cUtil::getFileNameWithoutExt(const char* path) {
    const cString name = getFileName(path);
    // The last dot alone counts: "a.tar.gz" gives "a.tar", and a name that starts with its only
    // dot gives an empty text.
    const int dot = lastDot(name);
    return dot < 0 ? name : name.substr(0, dot);
}

cString cUtil::getFileExt(const char* path) {
    const cString name = getFileName(path);
    const int dot = lastDot(name);
    return dot < 0 ? cString("", 0) : name.substr(dot + 1, -1);
}

cString cUtil::getFileDir(const char* path) {
    const cString text(path);
    int cut = text.rfind('/');
    if (cut < 0)
        cut = text.rfind('\\');
    // Without a separator the whole text comes back, not an empty one; the separator itself is not
    // part of the result.
    return cut < 0 ? text : text.substr(0, cut);
}

cStringList cUtil::splitCommandLine(const char* text) {
    cStringList arguments;
    arguments.reserve(4);
    cString current;
    bool quoted = false;
    auto emit = [&] {
        // Empty arguments are dropped, so runs of whitespace add nothing, and neither does a pair
        // of quotes with nothing between them.
        if (current.length > 0)
            arguments.append(current.buffer, current.length);
        current.clear();
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            // An opening quote does not end the argument before it, but a closing one does: a"b
            // c"d gives "ab c" and "d".
            if (quoted)
                emit();
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || (c >= '\t' && c <= '\r'))) {
            emit();
        } else {
            current.append(c);
        }
    }
    // The end of the text closes the last argument, even inside an open quote.
    emit();
    return arguments;
}

char cUtil::getPathSeparator() {
    return qv::platform::separator();
}

bool cUtil::isWindowsReservedNameU8(const char* name) {
    return name && qv::platform::isWindowsReservedName(name);
}

bool cUtil::isReservedNameU8(const char* name) {
    return name && qv::platform::isReservedName(name);
}
