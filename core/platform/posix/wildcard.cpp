#include "core/platform/posix/wildcard.h"

namespace qv::platform {

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character after the one at text (a lead byte and its continuation bytes).
const char* nextCharacter(const char* text) {
    ++text;
    while (*text && isContinuation(*text))
        ++text;
    return text;
}

} // namespace

bool wildcardMatch(const char* pattern, const char* name) {
    // Greedy matching that, on a mismatch, lets the last '*' take one more character and tries again;
    // earlier stars never need to, so the cost stays within pattern length times name length.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            while (*pattern == '*')
                ++pattern;
            starPattern = pattern;
            starName = name;
        } else if (*pattern == '?') {
            ++pattern;
            name = nextCharacter(name);
        } else if (*pattern && *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            starName = nextCharacter(starName);
            pattern = starPattern;
            name = starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

} // namespace qv::platform
