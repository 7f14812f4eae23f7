/*
 * Builds a table or list inside the bytes of the value that owns it, so both share one lifetime. A
 * copy starts with an empty container in its own storage and then fills it from the source's, and
 * clearing flags covers the value first and then its container.
 */
#include "core/value/value_container.h"

#include "core/value/list.h"
#include "core/value/table.h"

#include <new>

sValueTable::sValueTable(sValue* parent)
    : sValue(eValueType::Table, parent), table(new (storage_) cTable(this)) {}

sValueTable::sValueTable(const sValueTable& other) : sValue(other), table(new (storage_) cTable(this)) {
    table->copy(*other.table);
}

sValueTable::~sValueTable() {
    // The container was made by placement new, so its destructor is called by hand; the bytes go
    // with the value.
    table->~cTable();
}

sValue* sValueTable::clone() const {
    return new sValueTable(*this);
}

void sValueTable::clearFlag(int bits) {
    sValue::clearFlag(bits);
    table->clearFlag(bits);
}

sValueList::sValueList(sValue* parent) : sValue(eValueType::List, parent), list(new (storage_) cList(this)) {}

sValueList::sValueList(const sValueList& other) : sValue(other), list(new (storage_) cList(this)) {
    list->copy(*other.list);
}

sValueList::~sValueList() {
    list->~cList();
}

sValue* sValueList::clone() const {
    return new sValueList(*this);
}

void sValueList::clearFlag(int bits) {
    sValue::clearFlag(bits);
    list->clearFlag(bits);
}
