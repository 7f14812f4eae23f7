#pragma once

#include <string>
#include <vector>

namespace qv::demo {

// One offered version: its package folder (zipped at start) and its update-log file.
struct sDemoVersion {
    std::string version;
    std::string package; // folder below packages/, also the zip's name without ".zip"
    std::string log;     // file below logs/
};

// One plug-in row of a product.
struct sDemoPlugin {
    std::string name;
    std::string icon;
    std::string exec;
};

struct sDemoProduct {
    int appid = 0;
    std::string platform;
    std::string root;
    std::string name; // string ids of the language table
    std::string desc;
    std::string icon;
    std::string help;
    std::vector<sDemoVersion> versions;
    std::vector<sDemoPlugin> plugins;
};

// The catalogue folder read once: products/*.json in file-name order, languages.csv, and the names of
// packages/ and logs/ they refer to. Plain data, read-only after loading, so any thread may read it.
struct sDemoCatalogue {
    std::string folder;
    std::string languages; // CSV text
    std::vector<sDemoProduct> products;
};

// False (with a reason) when a file is missing or not valid, or when a product names a package folder
// or log file that is not a single plain name inside the catalogue.
bool loadCatalogue(const std::string& folder, sDemoCatalogue& out, std::string& error);

// A name that is safe as one path component: not empty, not "." or "..", no separator, no control byte.
bool isPlainName(const std::string& name);

} // namespace qv::demo
