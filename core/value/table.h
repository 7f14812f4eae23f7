#pragma once

#include "core/export.h"

#include <cstdint>

class cList;
class cStream;
class cStreamMemory;
class sValue;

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
    bool saveJson(const char* path, bool formatted = false, const char* encoding = "utf8") const;

private:
    int lowerBound(const char* key, int len, bool& found) const;
};

[[nodiscard]] QV_API cTable* createTable();
