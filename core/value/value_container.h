#pragma once

#include "core/value/value.h"

class cTable;
class cList;

// A value holding a nested table. The table belongs to the value: its owner is this value, it dies
// with it, and callers never release it themselves.
class QV_API sValueTable final : public sValue {
public:
    static constexpr eValueType kValueType = eValueType::Table;

    cTable* table;

    explicit sValueTable(sValue* parent = nullptr);
    sValueTable(const sValueTable& other);
    ~sValueTable() override;

    [[nodiscard]] sValue* clone() const override;
    void clearFlag(int bits) override;
};

// A value holding a nested list, owned like sValueTable's table.
class QV_API sValueList final : public sValue {
public:
    static constexpr eValueType kValueType = eValueType::List;

    cList* list;

    explicit sValueList(sValue* parent = nullptr);
    sValueList(const sValueList& other);
    ~sValueList() override;

    [[nodiscard]] sValue* clone() const override;
    void clearFlag(int bits) override;
};
