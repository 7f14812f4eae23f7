#pragma once

#include "core/export.h"

#include <cstdint>

class cList;
class cStream;
class cStreamMemory;
class sValue;

namespace qv::json {
class cReader;
}

// One table entry; the table owns both the key and the value.
struct sKeyValue {
    char* key;
    sValue* value;
};

// A keyed collection of values, kept sorted by key in unsigned byte order (so lookups are binary
// searches and JSON lists keys in byte order); keys are unique. A top-level table (owner null) belongs
// to whoever created it and is ended with release(); a table held by a Table value belongs to that
// value. Getters never fail: a missing key or an unsuitable type gives the caller's default. Pointers
// returned by getters stay valid until the entry is replaced or removed, or the table is cleared or
// destroyed. Used by one thread at a time.
class QV_API cTable {
public:
    int capacity;
    int count;
    sKeyValue* entries;
    sValue* owner;        // the Table value holding this table, or null
    cStreamMemory* cache; // the text of the last toJson(), created on first use

    cTable();
    explicit cTable(sValue* owner);
    cTable(const cTable& other);
    // A table read from trusted binary bytes, as read(const unsigned char*).
    explicit cTable(const unsigned char* bytes);
    cTable& operator=(const cTable&) = delete;
    virtual ~cTable();

    void release() { delete this; }

    void clear();
    void reserve(int n);
    // Finds the entry for the first len bytes of key (len -1: up to its terminator), inserting one with
    // a null value when there is none.
    sKeyValue* fetch(const char* key, int len = -1);
    [[nodiscard]] sValue* find(const char* key) const;
    // Stores value under key, releasing what was there; the table takes ownership of value.
    void addValue(const char* key, sValue* value);

    // Store a scalar, replacing a value of another type, and flag a change only when the payload
    // really differs.
    void addBool(const char* key, bool value);
    void addByte(const char* key, uint8_t value);
    void addShort(const char* key, int16_t value);
    void addInt(const char* key, int32_t value);
    void addInt64(const char* key, int64_t value);
    void addFloat(const char* key, float value);
    void addDouble(const char* key, double value);
    void addString(const char* key, const char* text, int n = -1);
    void addData(const char* key, const void* bytes, int size);
    void addData(const char* key, cStream* stream, int offset, int size);
    void addVector(const char* key, const double* elements, int count);
    // Return the nested container under key, creating an empty one unless one is there already.
    cTable* addTable(const char* key);
    cList* addList(const char* key);

    [[nodiscard]] bool getBool(const char* key, bool def = false) const;
    [[nodiscard]] uint8_t getByte(const char* key, uint8_t def = 0) const;
    [[nodiscard]] int16_t getShort(const char* key, int16_t def = 0) const;
    [[nodiscard]] int32_t getInt(const char* key, int32_t def = 0) const;
    [[nodiscard]] int64_t getInt64(const char* key, int64_t def = 0) const;
    [[nodiscard]] float getFloat(const char* key, float def = 0) const;
    [[nodiscard]] double getDouble(const char* key, double def = 0) const;
    [[nodiscard]] const char* getString(const char* key, const char* def = nullptr) const;
    [[nodiscard]] const void* getData(const char* key, int* size = nullptr) const;
    [[nodiscard]] cTable* getTable(const char* key) const;
    [[nodiscard]] cList* getList(const char* key) const;

    void remove(const char* key);
    [[nodiscard]] cTable* clone() const;
    void copy(const cTable& other);
    void clearFlag(int bits);

    // JSON text. The writers return the number of bytes the stream accepted. formatted selects the
    // indented form (writeJsonFormatted(stream, 0, 0)).
    int writeJson(cStream* stream, bool formatted = false) const;
    int writeJsonFormatted(cStream* stream, int firstIndent, int indent) const;
    // The text stays valid until the next toJson(), clear() or the table's destruction.
    const char* toJson(bool formatted = false);
    // encoding "utf8" means path is UTF-8. False only when the file cannot be opened.
    [[nodiscard]] bool saveJson(const char* path, bool formatted = false,
                                const char* encoding = "utf8") const;

    // Read one JSON object into this table: keys from the text are added or replace existing entries,
    // other entries stay. True when a complete object was read; otherwise the table is emptied. n -1
    // means the text's length; the text is read in place, not copied.
    [[nodiscard]] bool fromJson(const char* text, int n = -1);
    [[nodiscard]] bool loadJson(const char* path, const char* encoding = "utf8");
    // The same from any stream, read forward in blocks of at most 1023 bytes from its position.
    [[nodiscard]] bool readJson(cStream* stream);

    // The binary form: a varint entry count, then per entry in key order the key size K (key length +
    // 1, one byte), the key and its terminator, and the value record. Keys longer than kMaxBinaryKey
    // bytes have no binary form: the writers leave those entries out.
    static constexpr int kMaxBinaryKey = 126;
    // Stream writer; with non-zero flags only the entries whose values carry any of the bits are
    // written, recursively. Returns the bytes written.
    int write(cStream* stream, int flags) const;
    // Stream reader, merging into this table: entries absent from the stream keep their values, a
    // nested table merges the same way, any other value is replaced. Needs a stream that can tell() and
    // seek() from the start. Damaged input (an unknown type, a key size of 0 or over 127, a count or size
    // past what the stream still holds, nesting past the limit) stops the read and returns -1; entries
    // merged before the damage stay. Otherwise returns the bytes read.
    int read(cStream* stream, int flags);
    // Buffer forms. The buffer reader takes TRUSTED bytes (written by write() in this process or a file
    // the program wrote itself): it does not check sizes against the buffer. The table is emptied first.
    // The writer needs binarySize() bytes.
    unsigned char* write(unsigned char* out) const;
    const unsigned char* read(const unsigned char* in);
    [[nodiscard]] int binarySize(int flags = 0) const;
    // True when at least one byte was written / read.
    bool save(cStream* stream, int flags);
    bool load(cStream* stream, int flags);
    // Whole files (flags 0); load merges like read(). False when the file cannot be opened, and for load
    // also when nothing could be read.
    bool save(const char* path, const char* encoding = "utf8") const;
    bool load(const char* path, const char* encoding = "utf8");

private:
    friend class qv::json::cReader;

    int lowerBound(const char* key, int len, bool& found) const;
    // Takes over n sorted, unique entries (an array of exactly n in tree memory) whose keys all lie in
    // keyBlock, one block of tree memory of blockSize bytes, which the table frees once (a block that
    // several tables share counts each of them as a holder); the table must be empty. A reader of many
    // small tables saves an allocation per key this way, and tables with the same keys share them.
    void adopt(sKeyValue* array, int n, char* keyBlock, int blockSize);
    void freeKey(char* key) const;

    char* keyBlock_ = nullptr; // keys of adopted entries; other keys are allocated one by one
    int keyBlockSize_ = 0;
};

[[nodiscard]] QV_API cTable* createTable();
