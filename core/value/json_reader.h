#pragma once

// The streaming JSON reader behind cTable::fromJson and cTable::loadJson. Internal to qvcore.
//
// It pulls bytes from any stream through a 1024-byte window (one byte of look-back, 1023 fresh bytes
// per fill), so a file is never held whole, and builds values as it reads. Lenient where the format
// of our own files and server replies needs it (trailing commas, a list drops a malformed element),
// strict elsewhere (one object per document, numbers end at a delimiter, no byte-order mark). Whatever
// the bytes, it never reads outside its window, and nesting deeper than kMaxDepth fails the document
// instead of exhausting the stack.

#include <string>

class cStream;
class cTable;
class cList;
class sValue;

namespace qv::json {

// Objects and lists nested in each other, counted together.
constexpr int kMaxDepth = 512;

// One parse over one stream, on one thread.
class cReader {
public:
    explicit cReader(cStream* stream);
    cReader(const cReader&) = delete;
    cReader& operator=(const cReader&) = delete;

    // Reads one object into target (merging: keys it already holds and the text lacks stay). On failure
    // the target is emptied.
    bool readDocument(cTable& target);

private:
    static constexpr int kWindow = 1024;
    // Characters of a number kept for its conversion; the rest are checked and dropped.
    static constexpr int kNumberKept = 31;
    static constexpr int kEnd = -1;

    bool atEnd() const { return pos_ >= fill_; }
    void refill();
    int take() {
        if (pos_ >= fill_)
            return 0xFF;
        const int c = window_[pos_++];
        if (pos_ == fill_)
            refill();
        return c;
    }
    void stepBack() { --pos_; }
    int skipSpace();

    bool readObject(cTable& table, sValue* owner, int depth);
    sValue* readValue(sValue* parent, int depth);
    bool readText();
    sValue* readString(sValue* parent);
    sValue* readNumber(sValue* parent);
    sValue* readList(sValue* parent, int depth);
    sValue* readLiteral(sValue* parent);
    sValue* readTable(sValue* parent, int depth);

    cStream* stream_;
    unsigned char window_[kWindow];
    int fill_ = 1;
    int pos_ = 1;
    // Set when nesting passed kMaxDepth: the whole document fails, even inside a forgiving list.
    bool tooDeep_ = false;
    std::string text_;
};

} // namespace qv::json
