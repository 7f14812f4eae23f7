#include "cli/progress_display.h"

#include "core/util/util.h"

namespace {

// The bar's width and the most columns of status text drawn after it, so that the line fits an
// ordinary terminal and '\r' can redraw it (a wrapped line could not be).
constexpr int kBarColumns = 20;
constexpr int kMaxTextColumns = 50;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The code point of the UTF-8 sequence at text[start, end); malformed bytes read as themselves.
unsigned codePoint(const char* text, int start, int end) {
    const auto lead = static_cast<unsigned char>(text[start]);
    const int length = end - start;
    if (length == 1)
        return lead;
    unsigned value = lead & (0x7Fu >> length);
    for (int i = start + 1; i < end; ++i)
        value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
    return value;
}

// East Asian wide and full-width characters take two terminal columns (the status texts hold some,
// such as the full-width colon, in every language).
int columnsOf(unsigned c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
    return wide ? 2 : 1;
}

// The end of the UTF-8 sequence that starts at start.
int nextCharacter(const cString& text, int start) {
    int next = start + 1;
    while (next < text.length && isContinuationByte(text.buffer[next]))
        ++next;
    return next;
}

int columnsOf(const cString& text) {
    int columns = 0;
    for (int i = 0; i < text.length;) {
        const int next = nextCharacter(text, i);
        columns += columnsOf(codePoint(text.buffer, i, next));
        i = next;
    }
    return columns;
}

// text cut to at most columns terminal columns (UTF-8 sequences kept whole), ending in "..." when cut.
cString fitColumns(const cString& text, int columns, int& used) {
    used = columnsOf(text);
    if (used <= columns)
        return text;
    constexpr int kEllipsisColumns = 3;
    used = 0;
    int end = 0;
    while (end < text.length) {
        const int next = nextCharacter(text, end);
        const int width = columnsOf(codePoint(text.buffer, end, next));
        if (used + width > columns - kEllipsisColumns)
            break;
        used += width;
        end = next;
    }
    cString cut = text.substr(0, end);
    cut += "...";
    used += kEllipsisColumns;
    return cut;
}

} // namespace

void cProgressDisplay::show(int percent, const char* subject, const cString& text) {
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    switch (mode_) {
    case kQuiet:
        return;
    case kTerminal:
        drawTerminalLine(percent, text);
        return;
    case kLines: {
        const bool newSubject = lastSubject_.compare(subject ? subject : "") != 0;
        const bool finished = percent == 100 && lastPercent_ != 100;
        lastSubject_ = subject ? subject : "";
        lastPercent_ = percent;
        if (newSubject || finished) {
            cUtil::writeText(1, (text + "\n").buffer);
        }
        return;
    }
    }
}

void cProgressDisplay::drawTerminalLine(int percent, const cString& text) {
    cString line("\r[");
    const int filled = percent * kBarColumns / 100;
    for (int i = 0; i < kBarColumns; ++i)
        line += i < filled ? '#' : '-';
    line += "] ";
    int textColumns = 0;
    line += fitColumns(text, kMaxTextColumns, textColumns);
    const int columns = kBarColumns + 3 + textColumns;
    // Blank out what is left of a longer line drawn before.
    for (int i = columns; i < drawnColumns_; ++i)
        line += ' ';
    drawnColumns_ = columns;
    cUtil::writeText(1, line.buffer);
}

void cProgressDisplay::clear() {
    lastSubject_.clear();
    lastPercent_ = -1;
    if (mode_ != kTerminal || drawnColumns_ == 0)
        return;
    cString blank("\r");
    for (int i = 0; i < drawnColumns_; ++i)
        blank += ' ';
    blank += '\r';
    cUtil::writeText(1, blank.buffer);
    drawnColumns_ = 0;
}
