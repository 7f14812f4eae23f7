#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

class cTable;

namespace qv::bench {

// A download catalogue such as an installer fetches: deterministic, so that every run and both writers
// see the same data. Doubles have at most six significant digits and a fractional part, so that our
// writer's "%g" form and RapidJSON's shortest round-trip form print them the same; strings hold no
// control bytes other than \n and \t, whose escapes the two writers spell alike.
struct sVersion {
    std::string version;
    int64_t size = 0;
    std::string md5;
    std::string date;
    std::string url;
    std::string changelog;
};

struct sProduct {
    int32_t id = 0;
    int64_t appid = 0;
    std::string name;
    std::string description;
    std::string icon;
    std::string url;
    double price = 0;
    double rating = 0;
    bool flags = false;
    std::vector<std::string> tags;
    std::vector<sVersion> versions;
    std::vector<int32_t> hosts;
};

struct sCatalogue {
    int32_t code = 0;
    std::string msg;
    std::vector<sProduct> data;
};

// The catalogue the JSON benchmarks share: about 20 MB of compact JSON, large enough that the text does
// not fit in the caches, as with a real catalogue download.
constexpr int kCatalogueProducts = 7300;
constexpr uint64_t kCatalogueSeed = 20240611;

[[nodiscard]] sCatalogue makeCatalogue(int products, uint64_t seed);

// The same tree in both libraries, keys in unsigned byte order (the order our tables keep), so that both
// writers serialise identical text. Both add the members in that order too, so that each tree lies in
// memory as it is written; a tree built in another order is written in key order all the same, and then
// walks its memory out of order. The caller releases the table.
[[nodiscard]] cTable* buildTable(const sCatalogue& catalogue);
void buildDocument(const sCatalogue& catalogue, rapidjson::Document& document);

} // namespace qv::bench
