/*
 * Stores text either in a separate malloc buffer or directly behind the object in one block, with
 * inlineText_ telling which. Each replacement goes through freeText, which frees only a separate
 * buffer; a copied value gets a separate one even when its source is inline.
 */
#include "core/value/value_string.h"

#include "core/string/string_core.h"
#include "core/value/value_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

sValueString::sValueString(sValue* parent) : sValue(eValueType::String, parent) {}

sValueString::sValueString(const sValueString& other)
    : sValue(other), size(other.size),
      text(other.text ? qv::strcore::dupUnits(other.text, other.size - 1) : nullptr) {}

sValueString::~sValueString() {
    freeText();
}

// Leaves size as it was, so a caller that goes on using the value must set it.
void sValueString::freeText() {
    if (!inlineText_)
        std::free(text);
    inlineText_ = false;
    text = nullptr;
}

void sValueString::takeText(char* bytes, int n) {
    freeText();
    text = bytes;
    size = bytes ? n : 0;
}

sValueString* sValueString::createWithText(sValue* parent, const char* source, int length) {
    // One byte is added for the terminator: a length of 5 asks for the object plus 6 bytes, and
    // size becomes 6.
    void* block = qv::value::allocate(sizeof(sValueString) + static_cast<size_t>(length) + 1);
    auto* value = ::new (block) sValueString(parent);
    value->text = reinterpret_cast<char*>(value + 1);
    std::memcpy(value->text, source, static_cast<size_t>(length));
    value->text[length] = 0;
    value->size = length + 1;
    value->inlineText_ = true;
    return value;
}

sValue* sValueString::clone() const {
    return new sValueString(*this);
}

void sValueString::setValue(const char* source, int n) {
    if (!source) {
        source = "";
        n = 0;
    }
    // Never reads past a terminator, whatever n says.
    const int length = n < 0 ? static_cast<int>(std::strlen(source))
                             : static_cast<int>(strnlen(source, static_cast<size_t>(n)));
    if (text && size == length + 1 && std::memcmp(text, source, static_cast<size_t>(length)) == 0)
        return;
    // Copied before the old text is freed, because source may point into that text.
    char* fresh = qv::strcore::dupUnits(source, length);
    freeText();
    text = fresh;
    size = length + 1;
    addFlagToParent(FLAG_CHANGED);
}
