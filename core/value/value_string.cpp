#include "core/value/value_string.h"

#include "core/string/string_core.h"

#include <cstdlib>
#include <cstring>

sValueString::sValueString(sValue* parent) : sValue(eValueType::String, parent) {}

sValueString::sValueString(const sValueString& other)
    : sValue(other), size(other.size),
      text(other.text ? qv::strcore::dupUnits(other.text, other.size - 1) : nullptr) {}

sValueString::~sValueString() {
    std::free(text);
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
    char* fresh = qv::strcore::dupUnits(source, length);
    std::free(text);
    text = fresh;
    size = length + 1;
    addFlagToParent(FLAG_CHANGED);
}
