#pragma once

#include "core/export.h"

#include <cstdint>

class cStream;
class cTable;
class sValue;

namespace qv::json {
class cReader;
}

// An ordered list of values of any types. Ownership and threading as for cTable. Indexes outside
// 0..count-1 are answered safely: getters give 0 or null, remove() does nothing, and an insertion
// index outside 0..count-1 appends.
class QV_API cList {
public:
    int capacity;
    int count;
    sValue** items;
    sValue* owner; // the List value holding this list, or null

    cList();
    explicit cList(sValue* owner);
    cList(const cList& other);
    cList& operator=(const cList&) = delete;
    virtual ~cList();

    void release() { delete this; }

    [[nodiscard]] int getCount() const { return count; }
    void clear();
    void reserve(int n);
    // Inserts value at index (below 0 or past the end: appends); the list takes ownership.
    void addValue(sValue* value, int index = -1);
    void addBool(bool value, int index = -1);
    void addByte(uint8_t value, int index = -1);
    void addShort(int16_t value, int index = -1);
    void addInt(int32_t value, int index = -1);
    void addInt64(int64_t value, int index = -1);
    void addFloat(float value, int index = -1);
    void addDouble(double value, int index = -1);
    void addString(const char* text, int index = -1);
    cTable* addTable(int index = -1);
    cList* addList(int index = -1);

    [[nodiscard]] sValue* get(int index) const;
    // The first payload byte of a scalar item, as a truth value; false for other items.
    [[nodiscard]] bool getBool(int index) const;
    // Numeric conversions as for cTable; 0 for items that are not numbers.
    [[nodiscard]] uint8_t getByte(int index) const;
    [[nodiscard]] int16_t getShort(int index) const;
    [[nodiscard]] int32_t getInt(int index) const;
    [[nodiscard]] int64_t getInt64(int index) const;
    [[nodiscard]] float getFloat(int index) const;
    [[nodiscard]] double getDouble(int index) const;
    // Null when the item is not of the asked type.
    [[nodiscard]] const char* getString(int index) const;
    [[nodiscard]] cTable* getTable(int index) const;
    [[nodiscard]] cList* getList(int index) const;

    void remove(int index);
    [[nodiscard]] cList* clone() const;
    void copy(const cList& other);
    void clearFlag(int bits);

    int writeJson(cStream* stream, bool formatted = false) const;
    int writeJsonFormatted(cStream* stream, int firstIndent, int indent) const;

    // The binary form: a varint item count, then each item's value record. Forms, flags and failures as
    // for cTable, except that reading replaces the list's items.
    int write(cStream* stream, int flags) const;
    int read(cStream* stream, int flags);
    unsigned char* write(unsigned char* out) const;
    const unsigned char* read(const unsigned char* in);
    [[nodiscard]] int binarySize(int flags = 0) const;

private:
    friend class qv::json::cReader;

    // Takes over an array of exactly n items in tree memory; the list must be empty.
    void adopt(sValue** array, int n);
};

[[nodiscard]] QV_API cList* createList();
