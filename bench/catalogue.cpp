/*
 * Generates a synthetic product catalogue from a seed and turns it into two equal trees, a cTable
 * and a RapidJSON document. makeCatalogue passes one generator by reference down through
 * makeProduct, makeVersion and the small helpers, so a draw added, removed or moved changes
 * everything generated after it. buildTable and buildDocument only read the finished catalogue and
 * draw nothing. They must stay in step: a member added to one needs the same key, value and
 * position in the other.
 */
#include "catalogue.h"

#include "core/value/list.h"
#include "core/value/table.h"

#include <cstdio>

namespace qv::bench {

namespace {

// SplitMix64: tiny, fast and the same on every platform and standard library, unlike the distributions
// of <random>, so the catalogue's bytes do not depend on the toolchain.
class cRandom {
public:
    explicit cRandom(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        // The state steps by an odd constant and wraps modulo 2^64, so it visits every 64-bit
        // value before repeating and a seed of 0 works like any other. The lines below only
        // scramble a copy; the state itself stays a plain counter.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A value in lo..hi inclusive.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // For 30, the draws 0 to 29 out of 0 to 99 succeed; 0 never succeeds and 100 always does.
    bool chance(int percent) { return range(0, 99) < percent; }

    // N is deduced from the array, so a word list can grow without a count to update, though a new
    // length changes which items a given seed picks.
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[next() % N];
    }

private:
    uint64_t state_;
};

const char* const kWords[] = {
    "fast",     "secure",  "download", "manager", "player",   "editor",  "viewer",    "converter",
    "backup",   "cleaner", "driver",   "update",  "network",  "office",  "document",  "image",
    "video",    "audio",   "archive",  "browser", "terminal", "remote",  "desktop",   "screen",
    "capture",  "record",  "sync",     "cloud",   "storage",  "monitor", "optimizer", "compress",
    "password", "vault",   "reader",   "writer",  "studio",   "toolkit", "portable",  "lite",
};

// Chinese product vocabulary, so that strings carry multi-byte UTF-8 as real catalogues do.
const char* const kChinese[] = {
    "安装", "下载", "管理器", "播放器", "浏览器", "输入法", "安全", "压缩", "工具",   "办公",
    "视频", "音乐", "游戏",   "助手",   "桌面",   "更新",   "修复", "优化", "稳定性", "性能",
    "新增", "功能", "界面",   "支持",   "系统",   "文件",   "网络", "加速", "驱动",   "备份",
};

// Fragments that need escapes in JSON: quotes, backslashes, newlines and tabs; '/' needs none.
const char* const kEscaped[] = {
    "\"quoted\"", "C:\\Program Files\\App", "\n", "\t", "a/b", "\\\\server\\share", "\"", "50%",
};

const char* const kTags[] = {
    "free", "trial", "open-source", "64-bit", "32-bit", "portable", "推荐", "热门", "精品",
    "必备", "new",   "beta",        "stable", "装机",   "官方",     "绿色", "ads",  "no-ads",
};

// Takes one draw per digit and keeps its low four bits, so an md5 made here is 32 random digits
// and not the digest of any data.
std::string hex(cRandom& random, int digits) {
    static const char kHexDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < digits; ++i)
        text += kHexDigits[random.next() & 15];
    return text;
}

// Mixed ASCII and Chinese running text, with an occasional fragment that needs escaping.
std::string sentence(cRandom& random, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
        // One draw settles the kind of piece: 0 to 49 an English word, 50 to 91 a Chinese one, 92
        // to 95 a fragment to escape, 96 to 99 a full-width comma.
        const int kind = random.range(0, 99);
        if (kind < 50) {
            // Only English words get a space in front, and not at the start of the text: "fast",
            // "下载", "secure" become "fast下载 secure".
            if (!text.empty())
                text += ' ';
            text += random.pick(kWords);
        } else if (kind < 92) {
            text += random.pick(kChinese);
        } else if (kind < 96) {
            text += random.pick(kEscaped);
        } else {
            text += "，";
        }
    }
    return text;
}

// Prices in whole cents below 1000, never a whole number, so they print with at most five significant
// digits and a fractional part in both number forms.
double price(cRandom& random) {
    int cents = random.range(1, 99999);
    // A whole amount is moved up by 1 to 99 cents, which cannot reach the next whole one: 1200
    // with a draw of 37 gives 12.37, and the largest case, 99900 plus 99, still stays below 1000.
    if (cents % 100 == 0)
        cents += random.range(1, 99);
    return cents / 100.0;
}

sVersion makeVersion(cRandom& random, int id) {
    // Shared by all the formatted fields, so each result is copied into its string before the next
    // snprintf overwrites it.
    char buffer[160];
    sVersion version;
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", random.range(1, 12), random.range(0, 30),
                  random.range(0, 99), random.range(1000, 9999));
    version.version = buffer;
    // Widened before the multiplication because 4200000 * 1024 is 4300800000, more than 32 bits
    // hold; the extra 0 to 1023 bytes keep sizes from all being multiples of 1024.
    version.size = static_cast<int64_t>(random.range(100, 4200000)) * 1024 + random.range(0, 1023);
    version.md5 = hex(random, 32);
    // Days stop at 28 so that the date exists in every month, February included.
    std::snprintf(buffer, sizeof buffer, "20%02d-%02d-%02d", random.range(15, 24), random.range(1, 12),
                  random.range(1, 28));
    version.date = buffer;
    // The temporary string from hex lives until the end of the full expression, so its c_str()
    // stays valid while snprintf reads it.
    std::snprintf(buffer, sizeof buffer, "https://dl.example.com/files/%d/%d/setup_%s_%s.exe", id % 97, id,
                  version.version.c_str(), hex(random, 8).c_str());
    version.url = buffer;
    const int items = random.range(1, 6);
    for (int i = 0; i < items; ++i) {
        std::snprintf(buffer, sizeof buffer, "%d. ", i + 1);
        version.changelog += buffer;
        version.changelog += sentence(random, random.range(6, 24));
        // Newlines separate the items and none follows the last: three items hold two.
        if (i + 1 < items)
            version.changelog += '\n';
    }
    return version;
}

sProduct makeProduct(cRandom& random, int index) {
    char buffer[160];
    sProduct product;
    product.id = 100000 + index;
    // Each index owns a block of 7919 numbers and the draw stays inside it, so appids rise with
    // the index and never repeat: index 1 falls in 20000007919 to 20000015837. All of them need 64
    // bits.
    product.appid = 20000000000ll + static_cast<int64_t>(index) * 7919 + random.range(0, 7918);
    product.name = sentence(random, random.range(1, 4));
    product.description = sentence(random, random.range(20, 90));
    std::snprintf(buffer, sizeof buffer, "https://img.example.com/icons/%d/%s.png", product.id % 1000,
                  hex(random, 16).c_str());
    product.icon = buffer;
    std::snprintf(buffer, sizeof buffer, "https://www.example.com/soft/%d.html?from=catalogue&lang=zh-CN",
                  product.id);
    product.url = buffer;
    product.price = price(random);
    // One decimal between 1.1 and 4.9, never whole, for the same reason as prices.
    int rating = random.range(11, 49);
    // 20, 30 and 40 become 21, 31 and 41, so 4.0 turns into 4.1.
    if (rating % 10 == 0)
        ++rating;
    product.rating = rating / 10.0;
    product.flags = random.chance(30);
    // Tags are drawn independently, so one product can carry the same tag twice.
    const int tags = random.range(2, 8);
    for (int i = 0; i < tags; ++i)
        product.tags.emplace_back(random.pick(kTags));
    const int versions = random.range(1, 6);
    for (int i = 0; i < versions; ++i)
        product.versions.push_back(makeVersion(random, product.id));
    const int hosts = random.range(1, 10);
    for (int i = 0; i < hosts; ++i)
        product.hosts.push_back(random.range(1, 65535));
    return product;
}

// Passing the allocator makes RapidJSON copy the bytes, so the document does not depend on the
// catalogue's strings staying alive. The explicit length counts bytes, not characters: "安装" is 6.
rapidjson::Value text(const std::string& value, rapidjson::Document::AllocatorType& allocator) {
    return rapidjson::Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

} // namespace

sCatalogue makeCatalogue(int products, uint64_t seed) {
    cRandom random(seed);
    sCatalogue catalogue;
    catalogue.code = 0;
    catalogue.msg = "success: 目录已更新";
    // The count must not be negative, since the cast would turn it into a huge size and reserve
    // would throw.
    catalogue.data.reserve(static_cast<size_t>(products));
    for (int i = 0; i < products; ++i)
        catalogue.data.push_back(makeProduct(random, i));
    return catalogue;
}

cTable* buildTable(const sCatalogue& catalogue) {
    cTable* root = createTable();
    root->addInt("code", catalogue.code);
    cList* data = root->addList("data");
    data->reserve(static_cast<int>(catalogue.data.size()));
    for (const sProduct& product : catalogue.data) {
        // Children are created inside their parent and then filled through the returned pointer,
        // the reverse of buildDocument, which fills a value first and attaches it afterwards.
        cTable* item = data->addTable();
        item->addInt64("appid", product.appid);
        item->addString("description", product.description.c_str(),
                        static_cast<int>(product.description.size()));
        item->addBool("flags", product.flags);
        cList* hosts = item->addList("hosts");
        for (int32_t host : product.hosts)
            hosts->addInt(host);
        item->addString("icon", product.icon.c_str(), static_cast<int>(product.icon.size()));
        item->addInt("id", product.id);
        item->addString("name", product.name.c_str(), static_cast<int>(product.name.size()));
        item->addDouble("price", product.price);
        item->addDouble("rating", product.rating);
        cList* tags = item->addList("tags");
        // Tags go in without a length, which is enough because they come from the literals in
        // kTags and hold no zero byte.
        for (const std::string& tag : product.tags)
            tags->addString(tag.c_str());
        item->addString("url", product.url.c_str(), static_cast<int>(product.url.size()));
        cList* versions = item->addList("versions");
        for (const sVersion& version : product.versions) {
            cTable* entry = versions->addTable();
            entry->addString("changelog", version.changelog.c_str(),
                             static_cast<int>(version.changelog.size()));
            entry->addString("date", version.date.c_str(), static_cast<int>(version.date.size()));
            entry->addString("md5", version.md5.c_str(), static_cast<int>(version.md5.size()));
            entry->addInt64("size", version.size);
            entry->addString("url", version.url.c_str(), static_cast<int>(version.url.size()));
            entry->addString("version", version.version.c_str(), static_cast<int>(version.version.size()));
        }
    }
    // Added after the whole data list because "msg" sorts behind "code" and "data".
    root->addString("msg", catalogue.msg.c_str(), static_cast<int>(catalogue.msg.size()));
    return root;
}

// Members are added in unsigned byte order of their keys, the order in which our tables list them, as
// buildTable adds them.
void buildDocument(const sCatalogue& catalogue, rapidjson::Document& document) {
    // Every nested value must use the document's own allocator, which owns the memory they end up
    // in.
    auto& allocator = document.GetAllocator();
    // Replaces whatever the document held with an empty object, so members of an earlier build do
    // not linger.
    document.SetObject();
    // Keys given as string literals are stored by reference and not copied, which holds because
    // literals live as long as the program.
    document.AddMember("code", catalogue.code, allocator);
    rapidjson::Value data(rapidjson::kArrayType);
    data.Reserve(static_cast<rapidjson::SizeType>(catalogue.data.size()), allocator);
    for (const sProduct& product : catalogue.data) {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("appid", product.appid, allocator);
        item.AddMember("description", text(product.description, allocator), allocator);
        item.AddMember("flags", product.flags, allocator);
        rapidjson::Value hosts(rapidjson::kArrayType);
        for (int32_t host : product.hosts)
            hosts.PushBack(host, allocator);
        item.AddMember("hosts", hosts, allocator);
        item.AddMember("icon", text(product.icon, allocator), allocator);
        item.AddMember("id", product.id, allocator);
        item.AddMember("name", text(product.name, allocator), allocator);
        item.AddMember("price", product.price, allocator);
        item.AddMember("rating", product.rating, allocator);
        rapidjson::Value tags(rapidjson::kArrayType);
        for (const std::string& tag : product.tags)
            tags.PushBack(text(tag, allocator), allocator);
        item.AddMember("tags", tags, allocator);
        item.AddMember("url", text(product.url, allocator), allocator);
        rapidjson::Value versions(rapidjson::kArrayType);
        for (const sVersion& version : product.versions) {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("changelog", text(version.changelog, allocator), allocator);
            entry.AddMember("date", text(version.date, allocator), allocator);
            entry.AddMember("md5", text(version.md5, allocator), allocator);
            entry.AddMember("size", version.size, allocator);
            entry.AddMember("url", text(version.url, allocator), allocator);
            entry.AddMember("version", text(version.version, allocator), allocator);
            // PushBack and AddMember move the value and leave the source null, so entry must be
            // complete by now, and each pass starts with a new one.
            versions.PushBack(entry, allocator);
        }
        item.AddMember("versions", versions, allocator);
        data.PushBack(item, allocator);
    }
    document.AddMember("data", data, allocator);
    document.AddMember("msg", text(catalogue.msg, allocator), allocator);
}

} // namespace qv::bench
