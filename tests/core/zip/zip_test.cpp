#include "core/zip/zip.h"

#include "core/base/owner.h"
#include "core/util/util.h"

#include "support/env.h"
#include "support/held_file.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kUtf8Flag = 0x0800;
// "Version made by" of a Unix system, and a symbolic link's st_mode in the external attributes.
constexpr unsigned long kMadeByUnix = (3ul << 8) | 30;
constexpr unsigned long kLinkAttributes = 0120777ul << 16;

using cZipPtr = cOwner<cZip>;

cZipPtr openForReading(const std::string& path) {
    cZipPtr zip(createZip());
    EXPECT_TRUE(zip->open(path.c_str(), "rb")) << path;
    return zip;
}

// One entry of an archive the test builds. Without raw the entry is deflated by minizip; with it,
// data is stored as given and the sizes and CRC are declared as given, which is how damaged entries
// are made.
struct sEntry {
    struct sRaw {
        int method;         // 0 stored, Z_DEFLATED for data that is already raw deflate
        uLong declaredSize; // uncompressed size written into the headers
        uLong declaredCrc;
    };

    sEntry(std::string entryName, std::string entryData, unsigned long entryFlags = kUtf8Flag)
        : name(std::move(entryName)), data(std::move(entryData)), flags(entryFlags) {}

    std::string name;
    std::string data;
    unsigned long flags;
    unsigned long madeBy = 0;
    unsigned long attributes = 0;
    const char* password = nullptr;
    std::optional<sRaw> raw;
};

uLong crcOf(const std::string& data) {
    return crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

// Raw deflate of data; cut bytes are dropped from the end, so the stream breaks off.
std::string rawDeflate(const std::string& data, size_t cut = 0) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out - cut);
    deflateEnd(&stream);
    return out;
}

void writeArchive(const std::string& path, const std::vector<sEntry>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const sEntry& entry : entries) {
        zip_fileinfo info{};
        info.external_fa = entry.attributes;
        const bool raw = entry.raw.has_value();
        const int method = raw ? entry.raw->method : Z_DEFLATED;
        const uLong crc = entry.password ? crcOf(entry.data) : 0;
        ASSERT_EQ(zipOpenNewFileInZip4_64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          method, raw ? 0 : 6, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                          entry.password, crc, entry.madeBy, entry.flags, 0),
                  ZIP_OK)
            << entry.name;
        const auto size = static_cast<unsigned>(entry.data.size());
        ASSERT_TRUE(size == 0 || zipWriteInFileInZip(archive, entry.data.data(), size) == ZIP_OK);
        const int closed =
            raw ? zipCloseFileInZipRaw(archive, entry.raw->declaredSize, entry.raw->declaredCrc)
                : zipCloseFileInZip(archive);
        ASSERT_EQ(closed, ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string bytesOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Everything below folder, relative, in order; folders end with '/' and links with '@'. Links are
// listed, never entered.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(fs::symlink_status(folder)))
        return out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // '/'-separated on every system, as the expectations are written.
        const std::u8string relative = it->path().lexically_relative(folder).generic_u8string();
        std::string item(relative.begin(), relative.end());
        if (it->is_symlink())
            item += '@';
        else if (it->is_directory())
            item += '/';
        out.push_back(item);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The names directly in folder, in order.
std::vector<std::string> children(const fs::path& folder) {
    std::vector<std::string> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        out.push_back(bytesOf(entry.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}

struct sProgress {
    std::string filename;
    int total;
    int processed;
    void* param;
};

class cProgressLog {
public:
    void onProgress(sZipArgs* args, void* param) {
        calls.push_back({args->filename, args->total, args->processed, param});
    }
    // A new delegate for one extractAll call; the caller releases it.
    cDelegate<sZipArgs>* delegate() {
        return new cMemberDelegate<cProgressLog, sZipArgs>(this, &cProgressLog::onProgress);
    }

    std::vector<sProgress> calls;
};

class ZipTest : public ::testing::Test {
protected:
    std::string archivePath() const { return temp.file("package.zip"); }
    fs::path dest() const { return temp.path() / "dest"; }

    cTempDir temp;
};

// ---- opening and closing ----

TEST_F(ZipTest, OpenAcceptsOnlyTheTwoModesAndOneArchiveAtATime) {
    writeArchive(archivePath(), {{"a.txt", "a"}});
    for (const char* mode : {"r", "w", "rb+", "wb+", "", "RB"}) {
        cZipPtr zip(createZip());
        EXPECT_FALSE(zip->open(archivePath().c_str(), mode)) << mode;
    }
    cZipPtr zip(createZip());
    ASSERT_TRUE(zip->open(archivePath().c_str(), "rb"));
    EXPECT_FALSE(zip->open(archivePath().c_str(), "rb"));
    zip->close();
    zip->close();
    EXPECT_TRUE(zip->open(archivePath().c_str(), "rb"));
}

TEST_F(ZipTest, OpenForReadingRefusesMissingAndForeignFiles) {
    cZipPtr zip(createZip());
    EXPECT_FALSE(zip->open(temp.file("missing.zip").c_str(), "rb"));
    EXPECT_STREQ(zip->lastError(), "not found");
    writeFile(temp.path() / "text.zip", std::string(400, 'x'));
    EXPECT_FALSE(zip->open(temp.file("text.zip").c_str(), "rb"));
    EXPECT_STREQ(zip->lastError(), "no central directory was found in it");
    zip->close();
}

TEST_F(ZipTest, NothingIsExtractedOrAddedWithoutTheMatchingArchiveOpen) {
    writeFile(temp.path() / "source.txt", "s");
    cZipPtr zip(createZip());
    EXPECT_FALSE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_FALSE(zip->extractFile(bytesOf(dest() / "a.txt").c_str(), "a.txt"));
    EXPECT_FALSE(zip->addFile("s.txt", temp.file("source.txt").c_str()));

    writeArchive(archivePath(), {{"a.txt", "a"}});
    ASSERT_TRUE(zip->open(archivePath().c_str(), "rb"));
    EXPECT_FALSE(zip->addFile("s.txt", temp.file("source.txt").c_str()));
    zip->close();

    ASSERT_TRUE(zip->open(temp.file("new.zip").c_str(), "wb"));
    EXPECT_FALSE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_FALSE(fs::exists(dest()));
}

// ---- extraction ----

TEST_F(ZipTest, ExtractAllMakesFoldersAndReportsEveryEntryInOrder) {
    writeArchive(archivePath(), {{"docs/", ""}, {"docs/a.txt", "alpha"}, {"b.txt", "beta"}});
    cZipPtr zip = openForReading(archivePath());
    cProgressLog log;
    const cOwner<cDelegate<sZipArgs>> delegate(log.delegate());
    int param = 0;
    // A trailing separator on the destination names the same folder.
    ASSERT_TRUE(zip->extractAll((bytesOf(dest()) + "/").c_str(), &param, delegate.get()));

    EXPECT_EQ(tree(dest()), (std::vector<std::string>{"b.txt", "docs/", "docs/a.txt"}));
    EXPECT_EQ(readFile(dest() / "docs" / "a.txt"), "alpha");
    EXPECT_EQ(readFile(dest() / "b.txt"), "beta");
    ASSERT_EQ(log.calls.size(), 3u);
    const char* names[] = {"docs/", "docs/a.txt", "b.txt"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log.calls[i].filename, names[i]);
        EXPECT_EQ(log.calls[i].total, 3);
        EXPECT_EQ(log.calls[i].processed, i + 1);
        EXPECT_EQ(log.calls[i].param, &param);
    }
}

TEST_F(ZipTest, ExtractAllMakesFoldersThatNoEntryNamesAndWritesEmptyAndLargeFiles) {
    // Larger than the copy buffer, so that it takes more than one chunk.
    std::string large(5 * 1024 * 1024, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 2654435761u) >> 13);
    writeArchive(archivePath(), {{"x/y/z/deep.bin", large}, {"x/empty.txt", ""}, {"./x/./dot.txt", "d"}});
    cZipPtr zip = openForReading(archivePath());
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(tree(dest()), (std::vector<std::string>{"x/", "x/dot.txt", "x/empty.txt", "x/y/", "x/y/z/",
                                                      "x/y/z/deep.bin"}));
    EXPECT_EQ(readFile(dest() / "x" / "y" / "z" / "deep.bin"), large);
    EXPECT_EQ(fs::file_size(dest() / "x" / "empty.txt"), 0u);
}

TEST_F(ZipTest, ArchiveLargerThanTheReadWindowsExtractsWhole) {
    // A central directory of about 400 KB and data of about 1.5 MB: reading moves between the two and
    // across the edges of the 256 KB read windows many times.
    std::vector<sEntry> entries;
    const std::string longPart(120, 'n');
    for (int i = 0; i < 2000; ++i) {
        std::string data(200 + i % 700, '\0');
        for (size_t k = 0; k < data.size(); ++k)
            data[k] = static_cast<char>((i * 7919 + k * 104729) % 251);
        entries.emplace_back("f" + std::to_string(i % 20) + "/" + longPart + std::to_string(i) + ".bin",
                             data);
    }
    writeArchive(archivePath(), entries);
    ASSERT_GT(fs::file_size(archivePath()), 3 * 262144u);
    cZipPtr zip = openForReading(archivePath());
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    for (const sEntry& entry : entries)
        ASSERT_EQ(readFile(dest() / entry.name), entry.data) << entry.name;
    // A lookup walks the whole directory; the last entry is found, the first one after it again.
    for (const size_t index : {entries.size() - 1, size_t{0}}) {
        const fs::path single = temp.path() / "single.bin";
        ASSERT_TRUE(zip->extractFile(bytesOf(single).c_str(), entries[index].name.c_str()));
        EXPECT_EQ(readFile(single), entries[index].data);
    }
}

TEST_F(ZipTest, EmptyArchiveIsFalseAndCreatesNothing) {
    writeArchive(archivePath(), {});
    // minizip does not find an end record that starts the file, so it refuses the bare empty archive
    // at open; behind a few bytes of prefix (a self-extractor's stub, say) it opens.
    const std::string prefixed = temp.file("prefixed.zip");
    writeFile(prefixed, "stub" + readFile(archivePath()));
    for (const std::string& path : {archivePath(), prefixed}) {
        SCOPED_TRACE(path);
        cZipPtr zip(createZip());
        const bool opened = zip->open(path.c_str(), "rb");
        EXPECT_TRUE(opened || path == archivePath());
        cProgressLog log;
        const cOwner<cDelegate<sZipArgs>> delegate(log.delegate());
        EXPECT_FALSE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, delegate.get()));
        EXPECT_FALSE(fs::exists(dest()));
        EXPECT_TRUE(log.calls.empty());
    }
}

// Gives the entry named name the compression method method in its local and central headers, where the
// name starts 30 and 46 bytes after the signature and the method stands 8 and 10 bytes after it.
void setMethod(const std::string& archive, const std::string& name, int method) {
    std::string bytes = readFile(archive);
    int patched = 0;
    for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        for (const auto& [signature, nameAt, methodAt] : {std::tuple{std::string("PK\x03\x04", 4), 30, 8},
                                                          std::tuple{std::string("PK\x01\x02", 4), 46, 10}}) {
            if (at >= static_cast<size_t>(nameAt) && bytes.compare(at - nameAt, 4, signature) == 0) {
                bytes[at - nameAt + methodAt] = static_cast<char>(method);
                ++patched;
            }
        }
    }
    ASSERT_EQ(patched, 2);
    writeFile(archive, bytes);
}

TEST_F(ZipTest, EncryptedEntriesAreSkippedWithoutProgress) {
    sEntry secret{"secret.txt", "hidden"};
    secret.password = "pw";
    secret.flags |= 1;
    writeArchive(archivePath(), {secret, {"plain.txt", "open"}});
    cZipPtr zip = openForReading(archivePath());
    cProgressLog log;
    const cOwner<cDelegate<sZipArgs>> delegate(log.delegate());
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, delegate.get()));
    EXPECT_EQ(tree(dest()), std::vector<std::string>{"plain.txt"});
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].filename, "plain.txt");
    EXPECT_EQ(log.calls[0].total, 2);
    EXPECT_EQ(log.calls[0].processed, 1);
    EXPECT_FALSE(zip->extractFile(bytesOf(dest() / "s.txt").c_str(), "secret.txt"));
    EXPECT_STREQ(zip->lastError(), "secret.txt: encrypted, which is not supported");

    // An archive of nothing but unreadable entries extracts nothing, which is a failure.
    zip->close();
    writeArchive(archivePath(), {secret});
    ASSERT_TRUE(zip->open(archivePath().c_str(), "rb"));
    EXPECT_FALSE(zip->extractAll(bytesOf(temp.path() / "other").c_str(), nullptr, nullptr));
    EXPECT_STREQ(zip->lastError(),
                 "no entry could be extracted (secret.txt: encrypted, which is not supported)");

    // So is one of a compression method this side does not read.
    zip->close();
    sEntry method{"m.bin", "data"};
    method.raw = sEntry::sRaw{0, 4, crcOf("data")};
    writeArchive(archivePath(), {method});
    setMethod(archivePath(), "m.bin", 12);
    ASSERT_TRUE(zip->open(archivePath().c_str(), "rb"));
    EXPECT_FALSE(zip->extractAll(bytesOf(temp.path() / "other").c_str(), nullptr, nullptr));
    EXPECT_STREQ(zip->lastError(),
                 "no entry could be extracted (m.bin: compression method 12 is not supported)");
    EXPECT_FALSE(zip->extractFile(bytesOf(temp.path() / "m.bin").c_str(), "m.bin"));
    EXPECT_STREQ(zip->lastError(), "m.bin: compression method 12 is not supported");
}

// Wine cannot make links ("Function not implemented"); Windows can.
constexpr const char* kWineMakesNoLinks = "Wine cannot create symbolic links";

TEST_F(ZipTest, DestinationThatIsALinkIsFollowed) {
    const fs::path real = temp.path() / "real";
    fs::create_directory(real);
    std::error_code linkError;
    fs::create_directory_symlink(real, dest(), linkError);
    if (linkError && qv::test::runningUnderWine())
        GTEST_SKIP() << kWineMakesNoLinks;
    ASSERT_FALSE(linkError) << linkError.message();
    writeArchive(archivePath(), {{"sub/a.txt", "a"}});
    cZipPtr zip = openForReading(archivePath());
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(readFile(real / "sub" / "a.txt"), "a");
}

TEST_F(ZipTest, ExtractFileFindsTheEntryIgnoringAsciiCase) {
    writeArchive(archivePath(), {{"docs/", ""}, {"Docs/Read Me.TXT", "found"}, {"other.txt", "no"}});
    cZipPtr zip = openForReading(archivePath());
    const fs::path target = temp.path() / "out" / "nested" / "readme.txt";
    ASSERT_TRUE(zip->extractFile(bytesOf(target).c_str(), "dOCS/read me.txt"));
    EXPECT_EQ(readFile(target), "found");
    EXPECT_EQ(tree(temp.path() / "out"), (std::vector<std::string>{"nested/", "nested/readme.txt"}));
}

TEST_F(ZipTest, ExtractFileOfAMissingNameIsFalseAndCreatesNothing) {
    writeArchive(archivePath(), {{"a.txt", "a"}, {"folder/b.txt", "b"}});
    cZipPtr zip = openForReading(archivePath());
    // Near misses: a prefix, a longer name, another folder.
    for (const char* name : {"a", "a.txt2", "b.txt", "folder", "folder/"}) {
        EXPECT_FALSE(zip->extractFile(bytesOf(temp.path() / "out" / "x.txt").c_str(), name)) << name;
        EXPECT_FALSE(fs::exists(temp.path() / "out")) << name;
    }
}

TEST_F(ZipTest, AnsiNamesAreWrittenUnderTheirUtf8Form) {
    // Windows reads such names in the system's ANSI code page, which a test cannot change for itself
    // (scripts/test-windows runs Wine in code page 936); elsewhere the override stands for it.
    constexpr unsigned kGbkCodePage = 936;
    if (qv::test::ansiCodePage() != 0 && qv::test::ansiCodePage() != kGbkCodePage)
        GTEST_SKIP() << "the ANSI code page is " << qv::test::ansiCodePage() << ", not GBK's "
                     << kGbkCodePage;
    const cScopedEnv codePage("QVSETUP_ANSI_CODEPAGE", "GBK");
    // "中文/乗.txt" in GBK without the UTF-8 flag. The second byte of 乗 is 0x5C, a backslash, so the
    // name must be converted before it is split into folders.
    const std::string gbk = "\xd6\xd0\xce\xc4/\x81\x5c.txt";
    const std::string utf8 = "中文/乗.txt";
    sEntry entry{gbk, "gbk"};
    entry.flags = 0;
    writeArchive(archivePath(), {entry, {"ascii.txt", "plain", 0}});
    cZipPtr zip = openForReading(archivePath());
    cProgressLog log;
    const cOwner<cDelegate<sZipArgs>> delegate(log.delegate());
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, delegate.get()));
    EXPECT_EQ(tree(dest()), (std::vector<std::string>{"ascii.txt", "中文/", utf8}));
    EXPECT_EQ(readFile(dest() / fs::u8path(utf8)), "gbk");
    // The delegate sees the name as stored.
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].filename, gbk);

    // Looked up by name, the entry answers to its UTF-8 form.
    const fs::path single = temp.path() / "single.txt";
    ASSERT_TRUE(zip->extractFile(bytesOf(single).c_str(), utf8.c_str()));
    EXPECT_EQ(readFile(single), "gbk");
}

TEST_F(ZipTest, ExistingFilesAreReplacedWhole) {
    fs::create_directories(dest());
    writeFile(dest() / "b.txt", "an older and much longer text");
    writeArchive(archivePath(), {{"b.txt", "new"}});
    cZipPtr zip = openForReading(archivePath());
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(readFile(dest() / "b.txt"), "new");
    ASSERT_TRUE(zip->extractFile(bytesOf(dest() / "b.txt").c_str(), "b.txt"));
    EXPECT_EQ(tree(dest()), std::vector<std::string>{"b.txt"});
}

TEST_F(ZipTest, ReadOnlyTargetStopsExtractionWithFalse) {
    fs::create_directories(dest());
    writeFile(dest() / "b.txt", "keep");
    // No write permission at all, which even the superuser respects here.
    fs::permissions(dest() / "b.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    writeArchive(archivePath(), {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    cZipPtr zip = openForReading(archivePath());
    EXPECT_FALSE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(readFile(dest() / "a.txt"), "a");
    EXPECT_EQ(readFile(dest() / "b.txt"), "keep");
    EXPECT_EQ(tree(dest()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(zip->extractFile(bytesOf(dest() / "b.txt").c_str(), "b.txt"));
    EXPECT_EQ(readFile(dest() / "b.txt"), "keep");
}

TEST_F(ZipTest, AFolderWhereAFileGoesFailsTheEntry) {
    fs::create_directories(dest() / "a.txt");
    writeArchive(archivePath(), {{"a.txt", "a"}});
    cZipPtr zip = openForReading(archivePath());
    EXPECT_FALSE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(tree(dest()), std::vector<std::string>{"a.txt/"});
}

// ---- hostile archives: nothing may land outside the destination ----

struct sHostileCase {
    const char* description;
    // The entry's name; "{outside}" stands for the sibling folder's absolute path, with "/" or "\".
    std::string name;
    bool link = false;           // stored as a Unix symbolic link to the sibling folder
    const char* nulAt = nullptr; // this character of the name becomes a NUL byte in the archive
    // Made before extracting: dest/sub as a link to the sibling folder, and dest/file.txt as a link to a
    // file in it.
    bool linkedSubfolder = false;
    bool linkedFile = false;
    // extractFile refuses the entry on its name alone, whatever the destination path.
    bool refusedByName = true;
};

std::string withOutside(std::string name, const fs::path& outside, bool backslashes) {
    std::string path = bytesOf(outside);
    if (backslashes)
        std::replace(path.begin(), path.end(), '/', '\\');
    const size_t at = name.find("{outside}");
    if (at != std::string::npos)
        name.replace(at, 9, path);
    return name;
}

// Replaces the one marker byte in every copy of the name (local and central headers) by a NUL.
void plantNul(const std::string& archive, const std::string& name, char marker) {
    std::string bytes = readFile(archive);
    std::string withNul = name;
    std::replace(withNul.begin(), withNul.end(), marker, '\0');
    int replaced = 0;
    for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1), ++replaced)
        bytes.replace(at, name.size(), withNul);
    ASSERT_EQ(replaced, 2);
    writeFile(archive, bytes);
}

TEST_F(ZipTest, HostileEntriesFailAndWriteNothingOutsideTheDestination) {
    const std::vector<sHostileCase> cases = {
        {"parent folder", "../x"},
        {"parent folder after a folder", "a/../../x"},
        {"parent folder, backslashes", "a\\..\\..\\x"},
        {"parent folder at the end of a folder entry", "a/../../"},
        {"absolute path", "{outside}/x"},
        {"absolute path, backslashes", "{outside}\\x"},
        {"drive-relative", "C:x"},
        {"drive-absolute", "C:\\x"},
        {"dots that Windows reads as a parent folder", "a/.../x"},
        {"dots and spaces", "a/. ./x"},
        {"stored symbolic link", "link", true},
        {"NUL inside the name", "ok.txt@.png", false, "@"},
        {"folder below the destination that links outside", "sub/x", false, nullptr, true, false, false},
        {"file below the destination that links outside", "file.txt", false, nullptr, false, true, false},
    };
    std::vector<std::string> notRun;
    for (const sHostileCase& test : cases) {
        SCOPED_TRACE(test.description);
        const cTempDir root;
        const fs::path destination = root.path() / "dest";
        const fs::path outside = root.path() / "outside";
        fs::create_directories(destination);
        fs::create_directories(outside);
        std::error_code linkError;
        if (test.linkedSubfolder)
            fs::create_directory_symlink(outside, destination / "sub", linkError);
        if (test.linkedFile) {
            writeFile(outside / "victim.txt", "keep");
            fs::create_symlink(outside / "victim.txt", destination / "file.txt", linkError);
        }
        if (linkError && qv::test::runningUnderWine()) {
            notRun.emplace_back(test.description);
            continue;
        }
        ASSERT_FALSE(linkError) << linkError.message();
        const bool backslashes = test.name.find('\\') != std::string::npos;
        const std::string name = withOutside(test.name, outside, backslashes);
        sEntry hostile{name, test.link ? bytesOf(outside) : "payload"};
        if (test.link) {
            hostile.madeBy = kMadeByUnix;
            hostile.attributes = kLinkAttributes;
        }
        const std::string archive = root.file("hostile.zip");
        // An ordinary entry follows: extraction must stop before it.
        writeArchive(archive, {hostile, {"after.txt", "after"}});
        if (test.nulAt)
            plantNul(archive, name, *test.nulAt);
        const std::vector<std::string> destinationBefore = tree(destination);

        cZipPtr zip = openForReading(archive);
        EXPECT_FALSE(zip->extractAll(bytesOf(destination).c_str(), nullptr, nullptr));
        EXPECT_EQ(tree(destination), destinationBefore);
        EXPECT_EQ(tree(outside),
                  test.linkedFile ? std::vector<std::string>{"victim.txt"} : std::vector<std::string>{});
        if (test.linkedFile) {
            EXPECT_EQ(readFile(outside / "victim.txt"), "keep");
        }
        // Nothing next to the destination either ("../x" would land there).
        EXPECT_EQ(children(root.path()), (std::vector<std::string>{"dest", "hostile.zip", "outside"}));

        if (test.refusedByName && !test.nulAt) {
            const fs::path single = root.path() / "single" / "out.txt";
            EXPECT_FALSE(zip->extractFile(bytesOf(single).c_str(), name.c_str()));
            EXPECT_FALSE(fs::exists(root.path() / "single"));
        }
    }
    // Every other case ran; a failure among them still fails the test.
    if (!notRun.empty()) {
        std::string names;
        for (const std::string& description : notRun)
            names += (names.empty() ? "" : ", ") + description;
        GTEST_SKIP() << kWineMakesNoLinks << ", so these cases did not run: " << names;
    }
}

// Windows opens a device for "CON" or "nul.txt" and trims "name." to "name": there such entries would
// write somewhere other than the file named, so they fail; elsewhere they are ordinary names.
TEST_F(ZipTest, NamesWindowsReadsAsSomethingElseFailThereOnly) {
    const bool windows = cUtil::getPathSeparator() == '\\';
    for (const char* name : {"CON", "sub/nul.txt", "COM1.log", "trailing.", "sub/trailing "}) {
        SCOPED_TRACE(name);
        const cTempDir root;
        const fs::path destination = root.path() / "dest";
        const std::string archive = root.file("names.zip");
        writeArchive(archive, {{name, "payload"}, {"after.txt", "after"}});
        cZipPtr zip = openForReading(archive);
        EXPECT_EQ(zip->extractAll(bytesOf(destination).c_str(), nullptr, nullptr), !windows);
        if (windows) {
            EXPECT_FALSE(fs::exists(destination / "after.txt"));
            EXPECT_EQ(
                std::string(zip->lastError()).rfind(std::string(name) + ": refused, a name reserved", 0), 0u)
                << zip->lastError();
        } else {
            EXPECT_EQ(readFile(destination / name), "payload");
        }
    }
}

// ---- why a call failed ----

struct sReasonCase {
    const char* description;
    std::vector<sEntry> entries; // after an entry "good.txt"
    // Makes what stands in the way, below the test's folder; may be empty.
    std::function<void(const fs::path& root)> prepare;
    std::string destination; // relative to the test's folder
    // The entry extractFile is asked for and where it goes (relative to the test's folder); no call
    // when empty.
    std::string entry;
    std::string target;
    std::vector<std::string> words; // each in lastError() after either call
};

sEntry storedEntry(const char* name, const std::string& data, int method, uLong declaredSize,
                   uLong declaredCrc) {
    sEntry entry{name, data};
    entry.raw = sEntry::sRaw{method, declaredSize, declaredCrc};
    return entry;
}

sEntry linkEntry(const char* name) {
    sEntry entry{name, "/etc"};
    entry.madeBy = kMadeByUnix;
    entry.attributes = kLinkAttributes;
    return entry;
}

TEST_F(ZipTest, AFailureSaysWhichEntryAndWhy) {
    const std::string text = "the stored text";
    const auto size = static_cast<uLong>(text.size());
    const std::vector<sReasonCase> cases = {
        {"a name outside the destination",
         {{"../x", "payload"}},
         nullptr,
         "dest",
         "../x",
         "single.txt",
         {"../x: refused, it would be written outside the destination folder"}},
        {"a stored link",
         {linkEntry("link")},
         nullptr,
         "dest",
         "link",
         "single.txt",
         {"link: refused, it is stored as a symbolic link"}},
        {"a wrong CRC",
         {storedEntry("bad.txt", text, 0, size, crcOf(text) ^ 1)},
         nullptr,
         "dest",
         "bad.txt",
         "single.txt",
         {"bad.txt: damaged, CRC mismatch"}},
        {"data shorter than stated",
         {storedEntry("bad.txt", text, 0, size + 10, crcOf(text))},
         nullptr,
         "dest",
         "bad.txt",
         "single.txt",
         {"bad.txt: damaged, its data ends before its stated size"}},
        {"deflated data that is corrupt",
         {storedEntry("bad.txt", "\xff\xff\xff\xff", Z_DEFLATED, size, 0)},
         nullptr,
         "dest",
         "bad.txt",
         "single.txt",
         {"bad.txt: damaged, its deflated data is corrupt"}},
        {"a read-only target",
         {{"b.txt", "b"}},
         [](const fs::path& root) {
             // No write permission at all, which even the superuser respects here.
             writeFile(root / "dest" / "b.txt", "keep");
             fs::permissions(root / "dest" / "b.txt",
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "dest",
         "b.txt",
         "dest/b.txt",
         {"b.txt: could not replace ", "b.txt: read-only"}},
        {"a folder where a file goes",
         {{"a.txt", "a"}},
         [](const fs::path& root) { fs::create_directories(root / "dest" / "a.txt"); },
         "dest",
         "a.txt",
         "dest/a.txt",
         {"a.txt: a folder is at ", "a.txt, where the file goes"}},
        {"a file where a folder goes",
         {{"sub/a.txt", "a"}},
         [](const fs::path& root) { writeFile(root / "dest" / "sub", "file"); },
         "dest",
         "",
         "",
         {"sub/a.txt: a file is at ", "sub, where a folder goes"}},
        {"a destination below a file",
         {{"a.txt", "a"}},
         [](const fs::path& root) { writeFile(root / "blocker", "file"); },
         "blocker/dest",
         "a.txt",
         "blocker/dest/a.txt",
         {"could not create the folder ", "blocker"}},
    };
    for (const sReasonCase& test : cases) {
        SCOPED_TRACE(test.description);
        const cTempDir root;
        fs::create_directories(root.path() / "dest");
        if (test.prepare)
            test.prepare(root.path());
        std::vector<sEntry> entries = {{"good.txt", "good"}};
        entries.insert(entries.end(), test.entries.begin(), test.entries.end());
        writeArchive(root.file("reasons.zip"), entries);
        cZipPtr zip = openForReading(root.file("reasons.zip"));

        EXPECT_FALSE(zip->extractAll(bytesOf(root.path() / test.destination).c_str(), nullptr, nullptr));
        std::vector<std::string> reasons = {zip->lastError()};
        if (!test.entry.empty()) {
            EXPECT_FALSE(zip->extractFile(bytesOf(root.path() / test.target).c_str(), test.entry.c_str()));
            reasons.emplace_back(zip->lastError());
        }
        for (const std::string& reason : reasons) {
            for (const std::string& word : test.words)
                EXPECT_NE(reason.find(word), std::string::npos) << word << " in " << reason;
        }
        // A call that succeeds leaves no reason behind.
        ASSERT_TRUE(zip->extractFile(bytesOf(root.path() / "good-copy.txt").c_str(), "good.txt"));
        EXPECT_STREQ(zip->lastError(), "");
    }
}

// Windows keeps a file that a running program holds open from being written or replaced: extraction
// fails on it, says so, and leaves the file whole.
TEST_F(ZipTest, AFileHeldOpenByAnotherProgramStopsExtractionWithItsReason) {
    if (cUtil::getPathSeparator() != '\\')
        GTEST_SKIP() << "only Windows keeps an open file from being replaced";
    fs::create_directories(dest());
    writeFile(dest() / "b.txt", "keep");
    writeArchive(archivePath(), {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    const cHeldFile held(dest() / "b.txt");
    ASSERT_TRUE(held.held());
    cZipPtr zip = openForReading(archivePath());
    EXPECT_FALSE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    const std::string all = zip->lastError();
    EXPECT_FALSE(zip->extractFile(bytesOf(dest() / "b.txt").c_str(), "b.txt"));
    for (const std::string& reason : {all, std::string(zip->lastError())}) {
        EXPECT_EQ(reason.rfind("b.txt: could not replace ", 0), 0u) << reason;
        EXPECT_NE(reason.find("in use by another program"), std::string::npos) << reason;
    }
    EXPECT_EQ(readFile(dest() / "b.txt"), "keep");
    // No temporary file either.
    EXPECT_EQ(tree(dest()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// ---- damaged entries: no partial file, no temporary file ----

struct sDamagedCase {
    const char* description;
    sEntry::sRaw raw;
    std::string data; // the bytes stored
};

TEST_F(ZipTest, DamagedEntriesFailAndLeaveNoFileBehind) {
    const std::string text = "the quick brown fox jumps over the lazy dog, again and again and again";
    const std::vector<sDamagedCase> cases = {
        {"stored, wrong CRC", {0, static_cast<uLong>(text.size()), crcOf(text) ^ 1}, text},
        {"deflated, wrong CRC",
         {Z_DEFLATED, static_cast<uLong>(text.size()), crcOf(text) ^ 1},
         rawDeflate(text)},
        {"stored, data shorter than stated", {0, static_cast<uLong>(text.size() + 100), crcOf(text)}, text},
        {"deflated, stream ends before the stated size",
         {Z_DEFLATED, static_cast<uLong>(text.size() + 100), crcOf(text)},
         rawDeflate(text)},
        {"deflated, stream cut off",
         {Z_DEFLATED, static_cast<uLong>(text.size()), crcOf(text)},
         rawDeflate(text, 8)},
    };
    for (const sDamagedCase& test : cases) {
        SCOPED_TRACE(test.description);
        for (const bool targetExists : {false, true}) {
            SCOPED_TRACE(targetExists ? "over an existing file" : "new file");
            const cTempDir root;
            const fs::path destination = root.path() / "dest";
            fs::create_directories(destination / "sub");
            if (targetExists)
                writeFile(destination / "sub" / "bad.txt", "old");
            sEntry damaged{"sub/bad.txt", test.data};
            damaged.raw = test.raw;
            writeArchive(root.file("damaged.zip"), {{"good.txt", "good"}, damaged});
            const std::vector<std::string> expected =
                targetExists ? std::vector<std::string>{"good.txt", "sub/", "sub/bad.txt"}
                             : std::vector<std::string>{"good.txt", "sub/"};

            cZipPtr zip = openForReading(root.file("damaged.zip"));
            EXPECT_FALSE(zip->extractAll(bytesOf(destination).c_str(), nullptr, nullptr));
            EXPECT_EQ(tree(destination), expected);
            EXPECT_FALSE(zip->extractFile(bytesOf(destination / "sub" / "bad.txt").c_str(), "sub/bad.txt"));
            EXPECT_EQ(tree(destination), expected);
            if (targetExists) {
                EXPECT_EQ(readFile(destination / "sub" / "bad.txt"), "old");
            }
        }
    }
}

TEST_F(ZipTest, CentralDirectoryThatBreaksOffFailsExtraction) {
    writeArchive(archivePath(), {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    // The second central-directory record loses its signature, so the directory ends early.
    std::string bytes = readFile(archivePath());
    const std::string signature("PK\x01\x02", 4);
    const size_t first = bytes.find(signature);
    const size_t second = bytes.find(signature, first + 1);
    ASSERT_NE(second, std::string::npos);
    bytes[second + 2] = 'X';
    writeFile(archivePath(), bytes);

    cZipPtr zip = openForReading(archivePath());
    EXPECT_FALSE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(tree(dest()), std::vector<std::string>{"a.txt"});
}

// ---- zip64 sizes ----

TEST_F(ZipTest, SizesEscapedIntoTheZip64FieldAreRead) {
    // As Info-ZIP's "zip -fz" writes even small files: the central directory's uncompressed sizes are
    // 0xFFFFFFFF with the real ones in a zip64 extra field, the local headers escape both sizes.
    const std::string fixture = std::string(QV_SOURCE_DIR) + "/tests/core/zip/data/zip64-sizes.zip";
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + " of a text that zip deflates\n";
    cZipPtr zip = openForReading(fixture);
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(tree(dest()), (std::vector<std::string>{"b.txt", "docs/", "docs/a.txt"}));
    EXPECT_EQ(readFile(dest() / "docs" / "a.txt"), text);
    EXPECT_EQ(readFile(dest() / "b.txt"), "stored\n");
    const fs::path single = temp.path() / "single.txt";
    ASSERT_TRUE(zip->extractFile(bytesOf(single).c_str(), "DOCS/A.TXT"));
    EXPECT_EQ(readFile(single), text);
}

void put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// How one entry's sizes are written; the entry is the only one in its archive.
struct sZip64Case {
    const char* description;
    bool deflated;
    bool escapeSize;       // the central directory's uncompressed size is 0xFFFFFFFF
    bool escapeCompressed; // and its compressed size
    bool extracts;
    bool localEscaped = true;   // the local header escapes both sizes, with both in a zip64 field
    int centralValues = -1;     // values in the central zip64 field; -1 for one per escaped size
    int64_t firstValueSkew = 0; // added to the first value of that field
    bool zip64End = false;      // the directory's place is in a zip64 end record, the end record escapes it
};

// The archive written byte by byte, as no library writes the damaged forms.
std::string zip64Archive(const sZip64Case& test, const std::string& name, const std::string& text) {
    const std::string data = test.deflated ? rawDeflate(text) : text;
    const uint64_t method = test.deflated ? Z_DEFLATED : 0;
    const uint64_t crc = crcOf(text);
    std::string local;
    if (test.localEscaped) {
        put(local, 1, 2);
        put(local, 16, 2);
        put(local, text.size(), 8);
        put(local, data.size(), 8);
    }
    std::vector<uint64_t> values;
    if (test.escapeSize)
        values.push_back(text.size());
    if (test.escapeCompressed)
        values.push_back(data.size());
    if (test.centralValues >= 0)
        values.resize(static_cast<size_t>(test.centralValues), 0);
    if (!values.empty())
        values[0] += static_cast<uint64_t>(test.firstValueSkew);
    std::string central;
    if (!values.empty() || test.centralValues == 0) {
        put(central, 1, 2);
        put(central, values.size() * 8, 2);
        for (const uint64_t value : values)
            put(central, value, 8);
    }
    const uint64_t escape = 0xFFFFFFFF;
    std::string out;
    put(out, 0x04034b50, 4);
    put(out, 45, 2); // version needed: zip64
    put(out, 0, 2);  // flags
    put(out, method, 2);
    put(out, 0, 2);    // time
    put(out, 0x21, 2); // 1980-01-01
    put(out, crc, 4);
    put(out, test.localEscaped ? escape : data.size(), 4);
    put(out, test.localEscaped ? escape : text.size(), 4);
    put(out, name.size(), 2);
    put(out, local.size(), 2);
    out += name + local + data;
    const size_t directory = out.size();
    put(out, 0x02014b50, 4);
    put(out, 45, 2); // made by
    put(out, 45, 2); // needed
    put(out, 0, 2);
    put(out, method, 2);
    put(out, 0, 2);
    put(out, 0x21, 2);
    put(out, crc, 4);
    put(out, test.escapeCompressed ? escape : data.size(), 4);
    put(out, test.escapeSize ? escape : text.size(), 4);
    put(out, name.size(), 2);
    put(out, central.size(), 2);
    out.append(2 + 2 + 2 + 4 + 4, '\0'); // comment length, disk, attributes, local header at 0
    out += name + central;
    const size_t directorySize = out.size() - directory;
    if (test.zip64End) {
        const size_t record = out.size();
        put(out, 0x06064b50, 4);
        put(out, 44, 8); // the record's length after this field
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4 + 4);
        put(out, 1, 8);
        put(out, 1, 8);
        put(out, directorySize, 8);
        put(out, directory, 8);
        put(out, 0x07064b50, 4); // the locator
        put(out, 0, 4);
        put(out, record, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 2 + 2);
    put(out, test.zip64End ? 0xFFFF : 1, 2);
    put(out, test.zip64End ? 0xFFFF : 1, 2);
    put(out, test.zip64End ? escape : directorySize, 4);
    put(out, test.zip64End ? escape : directory, 4);
    put(out, 0, 2);
    return out;
}

TEST_F(ZipTest, Zip64SizesAreReadWhereverEscapedAndCheckedAgainstTheData) {
    const std::vector<sZip64Case> cases = {
        {"size escaped, stored", false, true, false, true},
        {"size escaped, deflated", true, true, false, true},
        {"compressed size escaped, stored", false, false, true, true},
        {"compressed size escaped, deflated", true, false, true, true},
        {"both escaped, deflated", true, true, true, true},
        {"only the local header escapes", true, false, false, true},
        // minizip compares the local header's sizes with the central directory's 32-bit fields.
        {"central directory escapes, local header does not", true, true, true, false, false},
        {"escaped without a zip64 field", true, true, false, false, true, 0},
        {"both escaped, one value in the field", true, true, true, false, true, 1},
        {"zip64 size larger than the data", true, true, false, false, true, -1, 100},
        {"zip64 size smaller than the data", true, true, false, false, true, -1, -10},
        {"zip64 size larger than the stored data", false, true, false, false, true, -1, 100},
        {"zip64 compressed size cuts the stream", true, false, true, false, true, -1, -8},
        {"zip64 compressed size past the end of the file", false, false, true, false, true, -1, 1000},
        {"zip64 end record", true, true, true, true, true, -1, 0, true},
    };
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "zip64 entry line " + std::to_string(i) + "\n";
    for (const sZip64Case& test : cases) {
        SCOPED_TRACE(test.description);
        const cTempDir root;
        const fs::path destination = root.path() / "dest";
        writeFile(root.path() / "z.zip", zip64Archive(test, "z.txt", text));
        cZipPtr zip = openForReading(root.file("z.zip"));
        EXPECT_EQ(zip->extractAll(bytesOf(destination).c_str(), nullptr, nullptr), test.extracts);
        EXPECT_EQ(zip->extractFile(bytesOf(root.path() / "single.txt").c_str(), "z.txt"), test.extracts);
        if (test.extracts) {
            EXPECT_EQ(readFile(destination / "z.txt"), text);
            EXPECT_EQ(readFile(root.path() / "single.txt"), text);
        } else {
            // The destination folder may have been made; nothing is in it, nor beside the archive.
            EXPECT_EQ(tree(destination), std::vector<std::string>{});
            std::vector<std::string> beside = children(root.path());
            std::erase(beside, "dest");
            EXPECT_EQ(beside, std::vector<std::string>{"z.zip"});
        }
    }
}

// ---- writing ----

std::vector<std::string> readBack(const std::string& path, std::vector<unz_file_info64>& infos) {
    std::vector<std::string> names;
    unzFile archive = unzOpen64(path.c_str());
    EXPECT_NE(archive, nullptr);
    if (!archive)
        return names;
    for (int step = unzGoToFirstFile(archive); step == UNZ_OK; step = unzGoToNextFile(archive)) {
        unz_file_info64 info{};
        char name[512];
        EXPECT_EQ(unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        names.emplace_back(name);
        infos.push_back(info);
    }
    unzClose(archive);
    return names;
}

TEST_F(ZipTest, WrittenArchiveHoldsDeflatedEntriesWithUtf8Names) {
    const std::string repeated(20000, 'z');
    writeFile(temp.path() / "one.txt", repeated);
    writeFile(temp.path() / "two.bin", "two");
    // An existing file at the archive's path is replaced.
    writeFile(temp.path() / "made.zip", "not an archive");
    cZipPtr zip(createZip());
    ASSERT_TRUE(zip->open(temp.file("made.zip").c_str(), "wb"));
    ASSERT_TRUE(zip->addFile("文档/说明.txt", temp.file("one.txt").c_str()));
    ASSERT_TRUE(zip->addFile("two.bin", temp.file("two.bin").c_str()));
    zip->close();

    std::vector<unz_file_info64> infos;
    EXPECT_EQ(readBack(temp.file("made.zip"), infos), (std::vector<std::string>{"文档/说明.txt", "two.bin"}));
    ASSERT_EQ(infos.size(), 2u);
    for (const unz_file_info64& info : infos) {
        EXPECT_EQ(info.compression_method, static_cast<uLong>(Z_DEFLATED));
        EXPECT_EQ(info.flag & kUtf8Flag, kUtf8Flag);
    }
    EXPECT_EQ(infos[0].uncompressed_size, repeated.size());
    EXPECT_LT(infos[0].compressed_size, 200u);

    // And it extracts to the same bytes.
    ASSERT_TRUE(zip->open(temp.file("made.zip").c_str(), "rb"));
    ASSERT_TRUE(zip->extractAll(bytesOf(dest()).c_str(), nullptr, nullptr));
    EXPECT_EQ(readFile(dest() / fs::u8path("文档/说明.txt")), repeated);
    EXPECT_EQ(readFile(dest() / "two.bin"), "two");
}

TEST_F(ZipTest, AddFileOfAMissingSourceOrOverlongNameAddsNoEntryAndTheArchiveGoesOn) {
    writeFile(temp.path() / "real.txt", "real");
    fs::create_directory(temp.path() / "folder");
    cZipPtr zip(createZip());
    ASSERT_TRUE(zip->open(temp.file("made.zip").c_str(), "wb"));
    EXPECT_FALSE(zip->addFile("missing.txt", temp.file("missing.txt").c_str()));
    EXPECT_EQ(std::string(zip->lastError()), temp.file("missing.txt") + " could not be read: not found");
    EXPECT_FALSE(zip->addFile("folder", temp.file("folder").c_str()));
    EXPECT_EQ(std::string(zip->lastError()), temp.file("folder") + " is a folder");
    const std::string overlong(0x10000, 'n');
    EXPECT_FALSE(zip->addFile(overlong.c_str(), temp.file("real.txt").c_str()));
    EXPECT_NE(std::string(zip->lastError()).find("65535"), std::string::npos);
    EXPECT_TRUE(zip->addFile("real.txt", temp.file("real.txt").c_str()));
    EXPECT_STREQ(zip->lastError(), "");
    zip->close();

    std::vector<unz_file_info64> infos;
    EXPECT_EQ(readBack(temp.file("made.zip"), infos), std::vector<std::string>{"real.txt"});
}

} // namespace
