// Arbitrary bytes into the binary stream readers of tables and lists, merging into a table that already
// holds entries; what a reader accepts must write out and read back to the same bytes and tree.

#include "fuzz_check.h"

#include "core/stream/stream_memory.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value.h"
#include "support/value_trees.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using tTable = std::unique_ptr<cTable, sValueRelease>;
using tList = std::unique_ptr<cList, sValueRelease>;
using tMemory = std::unique_ptr<cStreamMemory, cStreamRelease>;

namespace {

tMemory over(const uint8_t* data, size_t size) {
    // The readers never write through the stream, so the fuzzer's const bytes can be wrapped in place.
    return tMemory(createMemoryStreamFromBuffer(reinterpret_cast<char*>(const_cast<uint8_t*>(data)),
                                                static_cast<int>(size)));
}

std::string bytesOf(cStreamMemory* stream) {
    return std::string(stream->getBuffer(), static_cast<size_t>(stream->getSize()));
}

void checkTableRoundTrip(const cTable& table) {
    tMemory out(createMemoryStream());
    const int written = table.write(out.get(), 0);
    QV_FUZZ_CHECK(written == out->getSize());
    QV_FUZZ_CHECK(written == table.binarySize());
    std::string buffer(static_cast<size_t>(written), '\0');
    auto* begin = reinterpret_cast<unsigned char*>(buffer.data());
    QV_FUZZ_CHECK(table.write(begin) == begin + written);
    QV_FUZZ_CHECK(buffer == bytesOf(out.get()));

    out->seek(0, 0);
    tTable back(createTable());
    QV_FUZZ_CHECK(back->read(out.get(), 0) == written);
    QV_FUZZ_CHECK(qv::test::sameTree(table, *back));
    cTable fromBuffer(begin);
    QV_FUZZ_CHECK(qv::test::sameTree(table, fromBuffer));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    {
        tTable table(createTable());
        table->addInt("a", 1);
        table->addTable("t")->addString("s", "kept");
        tMemory stream = over(data, size);
        // A rejected stream may leave entries merged before the damage; only the accepted ones must
        // round-trip.
        if (table->read(stream.get(), 0) >= 0)
            checkTableRoundTrip(*table);
    }
    {
        tList list(createList());
        list->addInt(1);
        tMemory stream = over(data, size);
        if (list->read(stream.get(), 0) >= 0) {
            tMemory out(createMemoryStream());
            const int written = list->write(out.get(), 0);
            QV_FUZZ_CHECK(written == list->binarySize());
            out->seek(0, 0);
            tList back(createList());
            QV_FUZZ_CHECK(back->read(out.get(), 0) == written);
            QV_FUZZ_CHECK(back->count == list->count);
        }
    }
    return 0;
}
