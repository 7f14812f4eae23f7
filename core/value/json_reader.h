#pragma once

// The streaming JSON reader behind cTable::fromJson and cTable::loadJson. Internal to qvcore.
//
// It pulls bytes from any stream through a 1024-byte window (one byte of look-back, 1023 fresh bytes
// per fill), so a file is never held whole; text already in memory is read in place. It builds values
// as it reads, from an arena for the whole document. Lenient where the format of our own files and
// server replies needs it (trailing commas, a list drops a malformed element), strict elsewhere (one
// object per document, numbers end at a delimiter, no byte-order mark). \u escapes become UTF-8; an
// escaped surrogate pair becomes its one character, a lone half its own three bytes. Whatever the
// bytes, it never reads outside its input, and nesting deeper than kMaxDepth fails the document instead
// of exhausting the stack.

#include <cstring>
#include <memory>
#include <vector>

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
    // Reads n bytes of text in memory in place, with the same results as a stream over them.
    cReader(const char* text, int n);
    ~cReader();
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
        const int c = data_[pos_++];
        if (pos_ == fill_)
            refill();
        return c;
    }
    void stepBack() { --pos_; }
    // The next byte that is no whitespace, or kEnd. Compact text has no space between tokens, so the
    // next byte is usually the answer; it is taken here, where the callers can inline it.
    int skipSpace() {
        if (pos_ < fill_ - 1) {
            const int c = data_[pos_];
            if (c > ' ' || (c != ' ' && (c < '\t' || c > '\r'))) {
                ++pos_;
                return c;
            }
        }
        return skipSpaceSlowly();
    }
    int skipSpaceSlowly();

    bool readObject(cTable& table, sValue* owner, int depth);
    sValue* readValue(sValue* parent, int depth);
    bool readText();
    bool readTextSlowly(const unsigned char* plainEnd);
    sValue* readString(sValue* parent);
    sValue* readNumber(sValue* parent);
    sValue* readList(sValue* parent, int depth);
    sValue* readLiteral(sValue* parent);
    sValue* readTable(sValue* parent, int depth);

    // Working memory of a read (defined with the reader): the members and items gathered per nesting
    // depth and the text being read.
    struct sLevel;
    struct sScratch;
    class cText;
    sScratch* acquireScratch();
    sLevel& level(int depth);
    // The length of the text just read: a zero byte ends it, as it ends every text of the tree.
    int textLength() const {
        return static_cast<int>(textHasZero_ ? strnlen(textData_, textSize_) : textSize_);
    }
    static void releasePending(sLevel& level);
    static void install(cTable& table, sLevel& level);

    cStream* stream_;
    std::unique_ptr<sScratch> ownScratch_; // when this thread's scratch is in use already
    sScratch* scratch_;
    std::vector<std::unique_ptr<sLevel>>& levels_;
    cText& text_;
    // The bytes take() reads: the window, or a caller's text until it is used up.
    const unsigned char* data_;
    unsigned char window_[kWindow];
    int fill_ = 1;
    int pos_ = 1;
    // Set when nesting passed kMaxDepth: the whole document fails, even inside a forgiving list.
    bool tooDeep_ = false;
    // The last text read: in text_, or where it stands in the input when it needed no undoing. Valid
    // until the next byte is taken.
    const char* textData_ = nullptr;
    size_t textSize_ = 0;
    bool textHasZero_ = false; // it holds a zero byte, where it ends
};

} // namespace qv::json
