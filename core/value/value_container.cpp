#include "core/value/value_container.h"

#include "core/value/list.h"
#include "core/value/table.h"

sValueTable::sValueTable(sValue* parent) : sValue(eValueType::Table, parent), table(new cTable(this)) {}

sValueTable::sValueTable(const sValueTable& other) : sValue(other), table(new cTable(this)) {
    table->copy(*other.table);
}

sValueTable::~sValueTable() {
    delete table;
}

sValue* sValueTable::clone() const {
    return new sValueTable(*this);
}

void sValueTable::clearFlag(int bits) {
    sValue::clearFlag(bits);
    table->clearFlag(bits);
}

sValueList::sValueList(sValue* parent) : sValue(eValueType::List, parent), list(new cList(this)) {}

sValueList::sValueList(const sValueList& other) : sValue(other), list(new cList(this)) {
    list->copy(*other.list);
}

sValueList::~sValueList() {
    delete list;
}

sValue* sValueList::clone() const {
    return new sValueList(*this);
}

void sValueList::clearFlag(int bits) {
    sValue::clearFlag(bits);
    list->clearFlag(bits);
}
