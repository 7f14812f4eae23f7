#pragma once

#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value.h"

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

private:
    // The table lives inside the value: one allocation per nested table instead of two.
    alignas(cTable) unsigned char storage_[sizeof(cTable)];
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

private:
    alignas(cList) unsigned char storage_[sizeof(cList)];
};
