#include "ui/toolkit/line_breaks.h"

namespace qv::ui {

namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

// The closing parenthesis for an opening one, or 0.
char16_t closerOf(QChar c) {
    if (c == u'(')
        return u')';
    if (c == u'\uFF08') // full-width, as Chinese texts write it
        return u'\uFF09';
    return 0;
}

} // namespace

QString keepParenthesesTogether(const QString& text) {
    QString result = text;
    qsizetype open = -1;
    char16_t closer = 0;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result[i];
        if (const char16_t next = closerOf(c)) {
            // The innermost group counts; an unclosed outer one joins nothing.
            open = i;
            closer = next;
        } else if (open >= 0 && c == closer) {
            if (i - open - 1 <= kMaxJoinedGroup) {
                for (qsizetype j = open + 1; j < i; ++j) {
                    if (result[j] == u' ')
                        result[j] = kNoBreakSpace;
                }
            }
            open = -1;
        } else if (c == u'\n') {
            open = -1;
        }
    }
    return result;
}

} // namespace qv::ui
