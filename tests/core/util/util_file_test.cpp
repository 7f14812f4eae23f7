/*
 * Checks cUtil's file and folder calls on real files, with each test working inside its own
 * cTempDir. Paths go in as UTF-8 through u8(), and the results are confirmed with std::filesystem
 * or by reading the file back. Much of it concerns what must stay untouched: existing
 * destinations, the targets of symbolic links, and the source of a copy that fails. Link tests are
 * built outside Windows, while the sharing cases of the in-use test are built on Windows.
 */
#include "core/util/util.h"

#include "support/held_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders first, because opening a stream does not. The temporary stream
// closes at the end of its statement, so the content is on hand for the next call.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Copies the texts in array order, so a comparison with the result checks order and duplicates as
// well.
std::vector<std::string> found(const cArray<cString, int>& out) {
    std::vector<std::string> items;
    for (int i = 0; i < out.count; ++i)
        items.emplace_back(out.items[i].buffer);
    return items;
}

// The UTF-8 text of a path, whatever the platform's narrow encoding.
std::string u8(const fs::path& path) {
    // In C++20 u8string() returns char8_t text, which does not convert to std::string, so the
    // bytes are copied one by one.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(UtilFileTest, FindFilesSkipsSvnAndKeepsOrder) {
    cTempDir dir;
    writeFile(dir.path() / "zh.json", "{}");
    writeFile(dir.path() / "en.json", "{}");
    writeFile(dir.path() / "readme.txt", "");
    writeFile(dir.path() / ".svn" / "x.json", "{}");
    writeFile(dir.path() / "sub" / "de.json", "{}");
    writeFile(dir.path() / "sub" / "deeper" / "fr.json", "{}");

    cArray<cString, int> out;
    // The three flags ask for files, for folders and for a search of subfolders, in that order.
    // Results are relative to the searched folder and start with the separator passed last,
    // whatever the platform's own is.
    cUtil::findFilesU8(out, u8(dir.path()).c_str(), "*.json", true, false, false, '\\');
    // zh.json was created first but is expected second, so the order does not come from creation.
    EXPECT_EQ(found(out), (std::vector<std::string>{"\\en.json", "\\zh.json"}));

    cArray<cString, int> all;
    // An entry placed beforehand shows that results are appended.
    all.append("kept");
    cUtil::findFilesU8(all, u8(dir.path()).c_str(), "*.json;*.txt", true, false, true, '/');
    EXPECT_EQ(found(all), (std::vector<std::string>{"kept", "/en.json", "/zh.json", "/sub/de.json",
                                                    "/sub/deeper/fr.json", "/readme.txt"}))
        << "the array is not cleared; each pattern runs depth first; nothing under .svn";

    cArray<cString, int> folders;
    // With folders requested, a wholly empty pattern lists each of them, unlike the empty pieces
    // of a list, which FindFilesPatterns expects to be skipped. The .svn folder is left out here
    // too.
    cUtil::findFilesU8(folders, u8(dir.path()).c_str(), "", false, true, true, '\\');
    EXPECT_EQ(found(folders), (std::vector<std::string>{"\\sub", "\\sub\\deeper"}));
}

// Only '*' and '?' are wildcards, as on Windows; '?' is one character however many bytes it takes; an
// empty piece of a pattern list is skipped, not read as "*".
TEST(UtilFileTest, FindFilesPatterns) {
    struct Case {
        const char* patterns;
        std::vector<std::string> expected;
    };
    // Each expected list is in byte order, to match the sorted result: '1' comes before '['. Read
    // as a character class, "a[1].txt" would match a1.txt instead. "?.txt" has to match a name
    // whose single character takes two UTF-8 bytes.
    const Case cases[] = {
        {"a[1].txt", {"/a[1].txt"}},
        {"a?.txt", {"/a1.txt"}},
        {"a*", {"/a1.txt", "/a[1].txt"}},
        {"?.txt", {"/\xC3\xA9.txt"}},
        {"*.json;", {"/x.json"}},
        {";*.json", {"/x.json"}},
        {";", {}},
#if !defined(_WIN32)
        {"b\\*", {"/b\\c.txt"}},
#endif
    };
    cTempDir dir;
    // The cast to char8_t makes the path constructor read the bytes as UTF-8, not in the
    // platform's narrow encoding.
    for (const char* name : {"a[1].txt", "a1.txt", "\xC3\xA9.txt", "x.json"})
        writeFile(dir.path() / fs::path(reinterpret_cast<const char8_t*>(name)), "");
#if !defined(_WIN32)
    // A backslash is an ordinary name character on POSIX but a separator on Windows, so this file
    // and its case exist just here.
    writeFile(dir.path() / "b\\c.txt", "");
    // A decoy: if the backslash in the pattern were dropped, "b*" would match this file as well.
    writeFile(dir.path() / "bc.txt", "");
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patterns);
        cArray<cString, int> out;
        cUtil::findFilesU8(out, u8(dir.path()).c_str(), c.patterns, true, false, false, '/');
        std::vector<std::string> sorted = found(out);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, c.expected);
    }
    // findFileU8 returns the full path, not one relative to the folder, and takes brackets
    // literally too.
    EXPECT_EQ(std::string(cUtil::findFileU8(u8(dir.path()).c_str(), "a[1].txt", false).buffer),
              u8(dir.path() / "a[1].txt"));
}

TEST(UtilFileTest, MakeSureDirExists) {
    cTempDir dir;
    const std::string file = u8(dir.path() / "x" / "y" / "file.txt");
    EXPECT_TRUE(cUtil::makeSureDirExistsU8(file.c_str()));
    EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));
    EXPECT_FALSE(fs::exists(dir.path() / "x" / "y" / "file.txt")) << "the last part is a file name";
    EXPECT_TRUE(cUtil::makeSureDirExistsU8(file.c_str())) << "also when it exists already";
    // A trailing separator marks the last part as a folder, so q is created as well.
    const std::string folder = u8(dir.path() / "p" / "q") + "/";
    EXPECT_TRUE(cUtil::makeSureDirExistsU8(folder.c_str()));
    EXPECT_TRUE(fs::is_directory(dir.path() / "p" / "q"));
    // A regular file stands where a folder is needed, so nothing can be created below it and the
    // call must report failure.
    writeFile(dir.path() / "blocker", "");
    EXPECT_FALSE(cUtil::makeSureDirExistsU8(u8(dir.path() / "blocker" / "z" / "f").c_str()));
}

// The destination is named with a trailing separator and must not exist yet. The content of src
// lands directly in it, as copy/a.txt and not copy/src/a.txt.
TEST(UtilFileTest, CopyDirectoryNeedsANewDestination) {
    cTempDir dir;
    writeFile(dir.path() / "src" / "a.txt", "A");
    writeFile(dir.path() / "src" / "inner" / "b.txt", "B");
    fs::create_directories(dir.path() / "taken");

    EXPECT_FALSE(
        cUtil::copyDirectoryU8(u8(dir.path() / "src").c_str(), (u8(dir.path() / "taken") + "/").c_str()));
    EXPECT_TRUE(fs::is_empty(dir.path() / "taken")) << "nothing is copied into an existing folder";

    ASSERT_TRUE(
        cUtil::copyDirectoryU8(u8(dir.path() / "src").c_str(), (u8(dir.path() / "copy") + "/").c_str()));
    EXPECT_TRUE(fs::exists(dir.path() / "copy" / "a.txt"));
    EXPECT_TRUE(fs::exists(dir.path() / "copy" / "inner" / "b.txt"));
}

// The flag permits removing content. Without it a folder that still holds anything is refused and
// left whole, while an empty one can go.
TEST(UtilFileTest, DeleteDirectory) {
    cTempDir dir;
    writeFile(dir.path() / "full" / "a.txt", "A");
    writeFile(dir.path() / "full" / "sub" / "b.txt", "B");
    EXPECT_FALSE(cUtil::deleteDirectoryU8(u8(dir.path() / "full").c_str(), false));
    EXPECT_TRUE(fs::exists(dir.path() / "full" / "a.txt")) << "without recursion nothing is removed";
    EXPECT_TRUE(cUtil::deleteDirectoryU8(u8(dir.path() / "full").c_str(), true));
    EXPECT_FALSE(fs::exists(dir.path() / "full"));
    fs::create_directories(dir.path() / "empty");
    EXPECT_TRUE(cUtil::deleteDirectoryU8(u8(dir.path() / "empty").c_str(), false));
}

#if !defined(_WIN32)
// A link inside a tree is copied or removed as a link; what it points at is never copied or touched.
TEST(UtilFileTest, SymbolicLinksAreNeverFollowed) {
    cTempDir dir;
    writeFile(dir.path() / "outside" / "precious.txt", "keep me");
    writeFile(dir.path() / "tree" / "own.txt", "mine");
    // One link to a folder and one to a file, since a copy or delete that follows links could go
    // wrong with either.
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "tree" / "link");
    fs::create_symlink(dir.path() / "outside" / "precious.txt", dir.path() / "tree" / "file-link");

    ASSERT_TRUE(
        cUtil::copyDirectoryU8(u8(dir.path() / "tree").c_str(), (u8(dir.path() / "copy") + "/").c_str()));
    // is_symlink looks at the entry itself; exists would follow the link and also be true for a
    // copied folder.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "copy" / "link"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "copy" / "file-link"));

    cArray<cString, int> out;
    cUtil::findFilesU8(out, u8(dir.path() / "tree").c_str(), "*.txt", true, false, true, '/');
    // The file link does not appear because its own name, file-link, does not match "*.txt";
    // precious.txt would appear if the folder link were searched.
    EXPECT_EQ(found(out), (std::vector<std::string>{"/own.txt"})) << "no search through the folder link";

    EXPECT_TRUE(cUtil::deleteDirectoryU8(u8(dir.path() / "tree").c_str(), true));
    EXPECT_TRUE(cUtil::deleteDirectoryU8(u8(dir.path() / "copy").c_str(), true));
    // Checked after both deletions, because the copy holds links to the same outside folder as the
    // tree.
    EXPECT_TRUE(fs::exists(dir.path() / "outside" / "precious.txt"));

    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "alias");
    EXPECT_TRUE(cUtil::deleteDirectoryU8(u8(dir.path() / "alias").c_str(), true));
    // exists follows links, but the target is still there, as the next check shows, so false here
    // means the link itself is gone.
    EXPECT_FALSE(fs::exists(dir.path() / "alias"));
    EXPECT_TRUE(fs::exists(dir.path() / "outside" / "precious.txt"))
        << "a linked folder is unlinked, not emptied";
}

// A linked folder named by the caller is not followed either, and trailing separators (which make POSIX
// resolve the link) change nothing: a search finds nothing, a copy copies nothing, a delete removes the
// link alone.
TEST(UtilFileTest, ANamedFolderLinkIsNeverFollowed) {
    for (const char* suffix : {"", "/", "//"}) {
        SCOPED_TRACE(std::string("link") + suffix);
        cTempDir dir;
        writeFile(dir.path() / "outside" / "precious.txt", "keep me");
        fs::create_directory_symlink(dir.path() / "outside", dir.path() / "link");
        // The suffix is added to the text, after the path is built, so that the separators reach
        // the call exactly as written.
        const std::string link = u8(dir.path() / "link") + suffix;

        EXPECT_STREQ(cUtil::findFileU8(link.c_str(), "precious.txt", false).buffer, "");
        cArray<cString, int> out;
        cUtil::findFilesU8(out, link.c_str(), "*", true, true, true, '/');
        EXPECT_EQ(found(out), std::vector<std::string>{});

        // Success here does not prove that something was copied: the linked source counts as
        // having nothing to list.
        EXPECT_TRUE(cUtil::copyDirectoryU8(link.c_str(), (u8(dir.path() / "copy") + "/").c_str()))
            << "a source that cannot be listed copies nothing";
        EXPECT_FALSE(fs::exists(dir.path() / "copy" / "precious.txt"));

        EXPECT_TRUE(cUtil::deleteDirectoryU8(link.c_str(), true));
        // Asked without the suffix, since a trailing separator would make the system resolve the
        // link instead of looking at it.
        EXPECT_FALSE(fs::is_symlink(dir.path() / "link"));
        EXPECT_TRUE(fs::exists(dir.path() / "outside" / "precious.txt"));
    }
}
#endif

TEST(UtilFileTest, FilesAndTimes) {
    cTempDir dir;
    // The accented name shows that the path survives both encodings: saving goes through the ANSI
    // form, and later calls use the UTF-8 text.
    const std::string path = dir.file("d\xC3\xA9j\xC3\xA0.txt");
    // saveTextFile takes a path in the ANSI code page.
    ASSERT_TRUE(cUtil::saveTextFile(cUtil::utf8ToAnsi(path.c_str()).buffer, "caf\xC3\xA9\r\n"));
    EXPECT_TRUE(cUtil::isFileExistU8(path.c_str()));
    EXPECT_STREQ(cUtil::loadTextFile(path.c_str(), "utf8").buffer, "caf\xC3\xA9\r\n");
    EXPECT_STREQ(cUtil::loadTextFile(u8(dir.path() / "missing").c_str(), "utf8").buffer, "");
    // Three ASCII letters, two bytes for the accented one, and CR LF make 7, so neither a byte
    // order mark nor a line-end conversion changed the file.
    EXPECT_EQ(cUtil::getFileSizeU8(path.c_str()), 7);

    int size = -1;
    int64_t time = 0;
    bool isFolder = true;
    ASSERT_TRUE(cUtil::getFileInfoU8(path.c_str(), &size, &time, &isFolder));
    EXPECT_EQ(size, 7);
    EXPECT_FALSE(isFolder);
    // Set back to -1 so that a size written for the folder would be noticed.
    size = -1;
    ASSERT_TRUE(cUtil::getFileInfoU8(u8(dir.path()).c_str(), &size, &time, &isFolder));
    EXPECT_TRUE(isFolder);
    EXPECT_EQ(size, -1) << "a folder's size is left alone";

    const int64_t written = 1600000000;
    // The arguments are creation, access and write time. The 0 leaves creation alone, and access
    // and write differ by 5 seconds so that swapping them would fail the checks below.
    ASSERT_TRUE(cUtil::setFileTimeU8(path.c_str(), 0, written + 5, written));
    int64_t creation = -1;
    int64_t access = -1;
    int64_t write = -1;
    ASSERT_TRUE(cUtil::getFileTimeU8(path.c_str(), &creation, &access, &write));
    EXPECT_EQ(write, written);
    EXPECT_EQ(access, written + 5);
    // Creation was not set above, so its exact value is unknown and the check asks just for a
    // positive one.
    EXPECT_GT(creation, 0);
    ASSERT_TRUE(cUtil::setFileTimeU8(path.c_str(), 0, 0, 0)) << "times of 0 are left unchanged";
    // Null output pointers are allowed for times the caller does not want.
    ASSERT_TRUE(cUtil::getFileTimeU8(path.c_str(), nullptr, nullptr, &write));
    EXPECT_EQ(write, written);
    EXPECT_FALSE(cUtil::getFileTimeU8(u8(dir.path() / "missing").c_str(), nullptr, nullptr, &write));
    EXPECT_FALSE(cUtil::setFileTimeU8(u8(dir.path() / "missing").c_str(), 1, 1, 1));

    const std::string copy = u8(dir.path() / "copy.txt");
    EXPECT_TRUE(cUtil::copyFileU8(path.c_str(), copy.c_str(), false));
    EXPECT_FALSE(cUtil::copyFileU8(path.c_str(), copy.c_str(), false))
        << "an existing file is kept without overwrite";
    EXPECT_TRUE(cUtil::copyFileU8(path.c_str(), copy.c_str(), true));
    const std::string moved = u8(dir.path() / "moved.txt");
    EXPECT_TRUE(cUtil::renameFile(copy.c_str(), moved.c_str(), false));
    // This succeeds without overwrite because the rename above really moved copy.txt away. It also
    // recreates the file, so that the next rename meets an existing destination.
    EXPECT_TRUE(cUtil::copyFileU8(path.c_str(), copy.c_str(), false));
    EXPECT_FALSE(cUtil::renameFile(copy.c_str(), moved.c_str(), false));
    // The refused rename must have left copy.txt in place, or this one would have no source.
    EXPECT_TRUE(cUtil::renameFile(copy.c_str(), moved.c_str(), true));
    EXPECT_TRUE(cUtil::deleteFileU8(moved.c_str()));
    EXPECT_FALSE(cUtil::isFileExistU8(moved.c_str()));
    // Deleting a file that is already gone reports failure.
    EXPECT_FALSE(cUtil::deleteFileU8(moved.c_str()));

    EXPECT_TRUE(cUtil::createDirectory(u8(dir.path() / "one").c_str()));
    EXPECT_FALSE(cUtil::createDirectory(u8(dir.path() / "one").c_str())) << "it exists";
    // Just one level is created, so a missing parent is a failure, unlike in makeSureDirExistsU8.
    EXPECT_FALSE(cUtil::createDirectory(u8(dir.path() / "no" / "parent").c_str()));
}

// A file is in use when another handle on it shares neither write nor delete access: either stops the
// file being written over, replaced or removed, as a running host's loaded plug-in is. POSIX opens lock
// nothing.
TEST(UtilFileTest, FileInUse) {
    cTempDir dir;
    const fs::path file = dir.path() / "plugin.ms";
    writeFile(file, "loaded");
    EXPECT_FALSE(cUtil::isFileInUseU8(u8(file).c_str()));
    // A missing file counts as not in use, so false does not tell that the file exists.
    EXPECT_FALSE(cUtil::isFileInUseU8(u8(dir.path() / "missing.ms").c_str()));
#if defined(_WIN32)
    struct Case {
        const char* name;
        DWORD share;
        bool inUse;
    };
    // The second case shares writing but not deletion, so a check that tried write access alone
    // would miss it. With everything shared, an open handle is no obstacle.
    const Case cases[] = {
        {"held against writing", FILE_SHARE_READ, true},
        {"held against deleting", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"held sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handle closes at the end of each round, so cases do not add up, and none is left
        // open for the check after the loop.
        const std::unique_ptr<void, decltype(&CloseHandle)> held(
            CreateFileW(file.wstring().c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            &CloseHandle);
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null check would
        // miss it.
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(cUtil::isFileInUseU8(u8(file).c_str()), c.inUse);
    }
#else
    // Stays open during the check below, which expects false even so.
    const cHeldFile held(file);
    ASSERT_TRUE(held.held());
    EXPECT_FALSE(cUtil::isFileInUseU8(u8(file).c_str()));
#endif
    EXPECT_FALSE(cUtil::isFileInUseU8(u8(file).c_str())) << "once every handle is closed";
}

// Copying a file over itself under another name must not cut it short: it fails and the source keeps
// its bytes.
TEST(UtilFileTest, CopyFileOntoItselfFailsAndKeepsTheSource) {
    struct Case {
        const char* name;
        // Creates the second name for the source. It is null when source and destination are the
        // same path and nothing needs creating.
        void (*make)(const fs::path& source, const fs::path& destination);
    };
    // Comparing path texts catches just the first case; the others reach the same file under a
    // different name. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Case cases[] = {
        {"the same path", nullptr},
        {"a hard link", [](const fs::path& s, const fs::path& d) { fs::create_hard_link(s, d); }},
#if !defined(_WIN32)
        {"a symbolic link", [](const fs::path& s, const fs::path& d) { fs::create_symlink(s, d); }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cTempDir dir;
        const fs::path source = dir.path() / "source.txt";
        writeFile(source, "precious");
        const fs::path destination = c.make ? dir.path() / "other.txt" : source;
        if (c.make)
            c.make(source, destination);
        // Overwriting is allowed, so the refusal cannot come from the destination merely existing.
        // Opening the destination for writing would already have emptied the source.
        EXPECT_FALSE(cUtil::copyFileU8(u8(source).c_str(), u8(destination).c_str(), true));
        EXPECT_STREQ(cUtil::loadTextFile(u8(source).c_str(), "utf8").buffer, "precious");
    }
}

#if !defined(_WIN32)
// A link at the destination is replaced by the copy; the file it pointed at is left alone.
TEST(UtilFileTest, CopyFileReplacesALinkAtTheDestination) {
    cTempDir dir;
    writeFile(dir.path() / "source.txt", "new");
    writeFile(dir.path() / "elsewhere.txt", "untouched");
    fs::create_symlink(dir.path() / "elsewhere.txt", dir.path() / "destination.txt");
    const std::string destination = u8(dir.path() / "destination.txt");

    // Without overwrite a link counts as an existing destination, and the copy is refused.
    EXPECT_FALSE(cUtil::copyFileU8(u8(dir.path() / "source.txt").c_str(), destination.c_str(), false));
    ASSERT_TRUE(cUtil::copyFileU8(u8(dir.path() / "source.txt").c_str(), destination.c_str(), true));
    // Reading "new" through the path would also work if the copy had gone through the link, so
    // this check and the one on elsewhere.txt are both needed.
    EXPECT_FALSE(fs::is_symlink(destination));
    EXPECT_STREQ(cUtil::loadTextFile(destination.c_str(), "utf8").buffer, "new");
    EXPECT_STREQ(cUtil::loadTextFile(u8(dir.path() / "elsewhere.txt").c_str(), "utf8").buffer, "untouched");
    // The three entries are the source, the former link target and the destination.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
        << "no temporary copy is left beside it";
}
#endif

TEST(UtilFileTest, FindFile) {
    cTempDir dir;
    writeFile(dir.path() / "a" / "b" / "target.ini", "");
    const std::string root = u8(dir.path());
    // The file lies two folders down, so the search must miss it unless subfolders are included.
    EXPECT_STREQ(cUtil::findFileU8(root.c_str(), "target.ini", false).buffer, "");
    EXPECT_EQ(std::string(cUtil::findFileU8(root.c_str(), "target.ini", true).buffer),
              u8(dir.path() / "a" / "b" / "target.ini"));
    // A folder can be found by name just like a file.
    EXPECT_EQ(std::string(cUtil::findFileU8(root.c_str(), "a", false).buffer), u8(dir.path() / "a"));
    // No match gives an empty string, so callers test the text and not a pointer.
    EXPECT_STREQ(cUtil::findFileU8(root.c_str(), "nothing", true).buffer, "");
}

} // namespace
