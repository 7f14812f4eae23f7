#pragma once

#include "core/value/value.h"

// A text value. size counts the terminator (text length + 1) and is 0 while the value was never set.
class QV_API sValueString final : public sValue {
public:
    static constexpr eValueType kValueType = eValueType::String;

    int size = 0;

private:
    // The text lives in this value's own allocation, right after it. Kept here, in the room the
    // pointer's alignment leaves after size, rather than last: a string value takes 40 bytes, not 48.
    bool inlineText_ = false;

public:
    char* text = nullptr; // owned, zero-terminated; null while never set

    explicit sValueString(sValue* parent = nullptr);
    sValueString(const sValueString& other);
    ~sValueString() override;

    [[nodiscard]] sValue* clone() const override;
    // Stores n bytes of text (n -1: up to its terminator; a null text stores an empty one) and flags a
    // change, unless the same text is stored already. A zero byte ends the text early.
    void setValue(const char* text, int n = -1);
    [[nodiscard]] const char* getText() const { return text ? text : ""; }
    [[nodiscard]] int getLength() const { return size > 0 ? size - 1 : 0; }

    // Takes over a malloc'd buffer of n bytes whose last byte is its terminator; no change flag.
    void takeText(char* bytes, int n);
    // A value holding a copy of length bytes of text in the same allocation as itself, for readers
    // that make many values at once: one allocation instead of two. No change flag beyond creation.
    [[nodiscard]] static sValueString* createWithText(sValue* parent, const char* text, int length);

private:
    void freeText();
};
static_assert(sizeof(sValueString) <= 40 || sizeof(void*) != 8);
