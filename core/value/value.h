#pragma once

#include "core/base/owner.h"
#include "core/export.h"

#include <cstddef>

class cStream;

// The type of a value; the numbers are stored in the binary form of a tree.
enum class eValueType : unsigned char {
    Null = 0,
    Bool = 1,
    Byte = 2,
    Short = 3,
    Int = 4,
    Int64 = 5,
    Float = 6,
    Double = 7,
    Vector = 8,
    String = 9,
    Data = 10,
    Table = 11,
    List = 12,
};

// One typed value of a value tree; the base class is also the null value. Values live inside
// cTable and cList containers, which own them; parent points (without owning) at the Table or List
// value whose container holds this value, and is null directly under a top-level container.
// A tree is used by one thread at a time.
class QV_API sValue {
public:
    // Flag bit set on every value when created and on a value and all its ancestors when a setter
    // really changes it. The other bits are free for callers.
    // An enumerator rather than a static constant: MinGW does not export inline static data members of
    // a DLL class.
    enum : int { FLAG_CHANGED = 2 };

    eValueType type;
    int flags;
    sValue* parent;

    sValue(eValueType type, sValue* parent) : type(type), flags(FLAG_CHANGED), parent(parent) {}
    // Copies type and flags; the copy has no parent.
    sValue(const sValue& other);
    sValue& operator=(const sValue&) = delete;
    virtual ~sValue();

    // A new deep copy with no parent; the caller owns it.
    [[nodiscard]] virtual sValue* clone() const;
    void addFlag(int bits) { flags |= bits; }
    // Table and List values clear the bits through their whole subtree.
    virtual void clearFlag(int bits);
    [[nodiscard]] bool hasFlag(int bits) const { return (flags & bits) != 0; }
    // Sets the bits here and on every ancestor up to the top.
    void addFlagToParent(int bits);

    // Writes compact JSON; returns the number of bytes the stream accepted.
    int writeJson(cStream* stream) const;

    // The binary value record: the type byte, then the payload (little-endian numbers; varint sizes;
    // a table or list body for containers). Table and List values pass flags on to their container's
    // filter. The stream reader reads the record into this value, which must be of the record's type,
    // and returns the bytes read or -1 for damaged input (see cTable::read). The buffer reader takes
    // trusted bytes and returns the position after the record, or null for an unknown type.
    int write(cStream* stream, int flags) const;
    int read(cStream* stream, int flags);
    unsigned char* write(unsigned char* out) const;
    const unsigned char* read(const unsigned char* in);
    [[nodiscard]] int binarySize(int flags = 0) const;

    // Varints: unsigned base 128, low group first; only 0..INT_MAX. The buffer forms return the
    // position after the number; the stream forms the bytes transferred (the reader -1 for a varint that
    // is cut short, longer than 5 bytes or past INT_MAX).
    static unsigned char* writeLength(unsigned char* out, int n);
    static int writeLength(cStream* stream, int n);
    static const unsigned char* readLength(const unsigned char* in, int& n);
    static int readLength(cStream* stream, int& n);

    void release() { delete this; }

    // Values come from the tree memory of the library (an arena while a reader builds a tree, else the
    // heap), and sizes are not passed on: a value may be larger than its class.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // A new empty value of the given type, or null for a type outside 1..12.
    [[nodiscard]] static sValue* create(eValueType type, sValue* parent);
    // Bytes per element of a Vector of that type: 0 for null, 8 for types 8 to 12.
    [[nodiscard]] static int elementSize(eValueType type);
};

// Deleter for holding a value, table or list in a std::unique_ptr (the library's one releasing deleter).
using sValueRelease = sRelease;
