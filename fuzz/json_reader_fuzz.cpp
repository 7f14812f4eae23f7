// Arbitrary bytes into the JSON reader; what it accepts must write out and read back to the same tree,
// in the compact and in the indented form.

#include "fuzz_check.h"

#include "core/value/table.h"
#include "core/value/value.h"
#include "support/value_trees.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using tTable = std::unique_ptr<cTable, sValueRelease>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    tTable table(createTable());
    if (!table->fromJson(reinterpret_cast<const char*>(data), static_cast<int>(size))) {
        QV_FUZZ_CHECK(table->count == 0);
        return 0;
    }
    for (bool formatted : {false, true}) {
        const std::string text = table->toJson(formatted);
        tTable back(createTable());
        QV_FUZZ_CHECK(back->fromJson(text.c_str()));
        QV_FUZZ_CHECK(qv::test::sameTree(*table, *back));
    }
    return 0;
}
