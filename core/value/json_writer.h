#pragma once

// JSON text of value trees, compact or indented. Internal to qvcore: the public entry points are
// sValue::writeJson and the writeJson/toJson/saveJson members of cTable and cList.

class cList;
class cStream;
class cTable;
class sValue;

namespace qv::json {

// Collects the text in a local buffer and hands it to the stream in large blocks, since the stream
// behind it may be a file or a virtual memory stream for which per-token calls would dominate. Into a
// memory stream of its own buffer, it writes straight into that buffer instead, so the text is not
// copied a second time. One writer serves one top-level call on one thread.
class cWriter {
public:
    explicit cWriter(cStream* stream);
    cWriter(const cWriter&) = delete;
    cWriter& operator=(const cWriter&) = delete;

    void value(const sValue& value);
    void table(const cTable& table);
    void list(const cList& list);
    void tableIndented(const cTable& table, int firstIndent, int indent);
    void listIndented(const cList& list, int firstIndent, int indent);

    // Hands over what is still buffered; returns the bytes the stream accepted in all.
    int finish();

private:
    static constexpr int kBufferSize = 16384;
    // The longest single token written without a room check (a number or an escape).
    static constexpr int kTokenRoom = 64;

    // Hands over what is buffered and makes room for n more bytes where it can (in the local buffer at
    // most its size).
    void flush(int n);
    // Keeps what was written into the memory stream's room.
    void keepDirect();
    void reserveToken();
    void put(const char* text, int n);
    void put(char c);
    void spaces(int n);
    void string(const char* text, int n);
    void key(const char* text);
    // The escape of one byte that needs it (a quote, a backslash or a control character).
    void escaped(unsigned char c);
    void scalar(const sValue& value);
    void vector(const sValue& value);
    void data(const unsigned char* bytes, int n);
    void integer(long long n);
    void real(double d);

    cStream* stream_;
    // Where the text goes: local_, or room in the memory stream's own buffer (direct_).
    char* buffer_;
    int capacity_;
    int used_ = 0;
    int accepted_ = 0;
    bool direct_ = false;
    char local_[kBufferSize];
};

} // namespace qv::json
