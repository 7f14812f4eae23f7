#pragma once

#include "core/value/value.h"

class cStream;

// A byte buffer value.
class QV_API sValueData final : public sValue {
public:
    static constexpr eValueType kValueType = eValueType::Data;

    int size = 0;
    unsigned char* data = nullptr; // owned; size bytes

    explicit sValueData(sValue* parent = nullptr);
    sValueData(const sValueData& other);
    ~sValueData() override;

    [[nodiscard]] sValue* clone() const override;
    // Copies the bytes and flags a change, unless the same bytes are stored already.
    void setValue(const void* bytes, int n);
    // Replaces the bytes with up to n bytes read from the stream at offset, and flags a change. A short
    // read keeps only the bytes that arrived.
    void setValue(cStream* stream, int offset, int n);
};
