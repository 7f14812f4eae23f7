// Arbitrary bytes into the JSON reader, in place and through a stream; what it accepts must write out
// and read back to the same tree, in the compact and in the indented form.

#include "fuzz_check.h"

#include "core/stream/stream_memory.h"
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
    // Text in memory is read in place; a stream goes through the reader's window. Both must agree.
    tTable table(createTable());
    const bool accepted = table->fromJson(reinterpret_cast<const char*>(data), static_cast<int>(size));
    tTable viaStream(createTable());
    std::unique_ptr<cStreamMemory, cStreamRelease> stream(createMemoryStreamFromBuffer(
        reinterpret_cast<char*>(const_cast<uint8_t*>(data)), static_cast<int>(size)));
    QV_FUZZ_CHECK(viaStream->readJson(stream.get()) == accepted);
    if (!accepted) {
        QV_FUZZ_CHECK(table->count == 0 && viaStream->count == 0);
        return 0;
    }
    QV_FUZZ_CHECK(qv::test::sameTree(*table, *viaStream));
    for (bool formatted : {false, true}) {
        const std::string text = table->toJson(formatted);
        tTable back(createTable());
        QV_FUZZ_CHECK(back->fromJson(text.c_str()));
        QV_FUZZ_CHECK(qv::test::sameTree(*table, *back));
    }
    return 0;
}
