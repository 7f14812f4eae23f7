/*
 * Reads resources embedded in the program into strings, giving out the language table as raw text
 * and the server list as a parsed table.
 */
#include "setup/builtin_resources.h"

#include "core/base/owner.h"
#include "core/stream/stream.h"
#include "core/util/util.h"
#include "core/value/table.h"

namespace {

std::string resourceText(const char* name, const char* type) {
    const cOwner<cStream> stream(cUtil::getResource(nullptr, name, type));
    if (!stream)
        return {};
    std::string text(static_cast<size_t>(stream->getSize()), '\0');
    const int read = stream->read(text.data(), static_cast<int>(text.size()));
    // A short read cuts the text to the bytes that arrived; a failed one leaves it empty, which
    // builtinServerTable() treats as no resource.
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return text;
}

} // namespace

std::string builtinLanguageTable() {
    return resourceText("CSV_LANGUAGES", "CSV");
}

cTable* builtinServerTable() {
    const std::string json = resourceText("JSON_SERVERS", "JSON");
    if (json.empty())
        return nullptr;
    cOwner<cTable> table(createTable());
    if (!table->fromJson(json.c_str(), static_cast<int>(json.size())))
        return nullptr;
    return table.release();
}
