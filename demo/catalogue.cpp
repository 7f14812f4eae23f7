/*
 * Loads a catalogue folder into one in-memory structure and stops at the first thing wrong, with
 * the reason in error. loadCatalogue() keeps the language table as raw text, gathers the product
 * JSON files and has loadProduct() turn each into a product. The package folder and log file
 * behind each version must exist by then, as loadProduct() looks for them on disk.
 */
#include "demo/catalogue.h"

#include "core/base/owner.h"
#include "core/value/list.h"
#include "core/value/table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::demo {

namespace {

using tTable = cOwner<cTable>;

std::string text(const cTable* table, const char* key) {
    const char* value = table->getString(key, "");
    // Building a std::string from a null pointer is undefined, so null becomes empty text here.
    return value ? value : "";
}

bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    // An empty file sets the fail bit on bytes, not on in, and so still counts as read.
    bytes << in.rdbuf();
    out = bytes.str();
    return true;
}

bool loadProduct(const std::filesystem::path& path, const std::string& folder, sDemoProduct& product,
                 std::string& error) {
    tTable table(createTable());
    if (!table->loadJson(path.string().c_str(), "utf8")) {
        error = path.string() + ": not a JSON object";
        return false;
    }
    product.appid = table->getInt("appid", 0);
    product.platform = text(table.get(), "platform");
    product.root = text(table.get(), "root");
    product.name = text(table.get(), "name");
    product.desc = text(table.get(), "desc");
    product.icon = text(table.get(), "icon");
    product.help = text(table.get(), "help");
    if (const cList* versions = table->getList("versions")) {
        for (int i = 0; i < versions->getCount(); ++i) {
            const cTable* entry = versions->getTable(i);
            if (!entry)
                continue;
            // A missing package gives an empty name, and packages/ joined with that is the
            // packages folder itself, which would pass the directory test; isPlainName() has to
            // come first.
            sDemoVersion version{text(entry, "version"), text(entry, "package"), text(entry, "log")};
            // Only names inside the catalogue are served; a name is never a path.
            if (!isPlainName(version.package) || !isPlainName(version.log) ||
                !std::filesystem::is_directory(std::filesystem::path(folder) / "packages" /
                                               version.package) ||
                !std::filesystem::is_regular_file(std::filesystem::path(folder) / "logs" / version.log)) {
                error = path.string() + ": version " + version.version + " names a missing package or log";
                return false;
            }
            product.versions.push_back(version);
        }
    }
    if (const cList* plugins = table->getList("plugins")) {
        for (int i = 0; i < plugins->getCount(); ++i) {
            // Rows without a table are dropped, so an index into plugins can differ from the row's
            // index in the JSON list.
            if (const cTable* entry = plugins->getTable(i))
                product.plugins.push_back({text(entry, "name"), text(entry, "icon"), text(entry, "exec")});
        }
    }
    return true;
}

} // namespace

bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, a UTF-8 byte such as 0xC3 is -61 where char is signed, falls below
        // 0x20 and gets an accented name refused.
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

bool loadCatalogue(const std::string& folder, sDemoCatalogue& out, std::string& error) {
    namespace fs = std::filesystem;
    // Reset first, so loading twice does not append; after a failure out holds what was loaded up
    // to then.
    out = sDemoCatalogue{};
    out.folder = folder;
    if (!readFile(fs::path(folder) / "languages.csv", out.languages)) {
        error = folder + "/languages.csv: cannot be read";
        return false;
    }
    std::vector<fs::path> files;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "products", failure)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    }
    if (failure) {
        error = folder + "/products: " + failure.message();
        return false;
    }
    // Directory order is unspecified. Sorting compares text, so 10.json comes before 9.json.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        sDemoProduct product;
        if (!loadProduct(file, folder, product, error))
            return false;
        out.products.push_back(std::move(product));
    }
    return true;
}

} // namespace qv::demo
