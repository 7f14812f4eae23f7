/*
 * Exercises install records on a test machine: how they are saved, loaded, given a path and
 * matched to a product. The tests write a record through the save function or as hand-made JSON in
 * a scratch file, load it into a second record and compare the fields. Loading is expected to
 * filter what it reads, so a record can load and still lack entries its text held. A load that
 * returns false has to leave the caller's record as it was, which two tests show by presetting the
 * version.
 */
#include "setup/install_record.h"

#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Copies the list into standard strings, so one comparison covers length, order and text, and a
// mismatch prints readably.
std::vector<std::string> texts(const std::vector<cString>& list) {
    std::vector<std::string> out;
    for (const cString& text : list)
        out.emplace_back(text.buffer);
    return out;
}

class InstallRecordTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test writes records on a
    // machine that did not come up.
    void SetUp() override { ASSERT_EQ(machine.fault(), ""); }

    cTestMachine machine;
};

TEST_F(InstallRecordTest, RecordsRoundTripWithTheirFilesInOrder) {
    sInstallRecord record;
    record.version = "1.2";
    record.entry = "/opt/SketchUp/SketchUp 2023/SketchUp";
    record.location = "/home/u/.config/SketchUp/SketchUp 2023/SketchUp/Plugins";
    // The order is deliberately unsorted: by bytes "pkg.rb" would come first, since '.' is below
    // '/'. Sorting on save or load would therefore fail the last check.
    record.files = {cString("pkg/"), cString("pkg/a.rb"), cString("pkg.rb")};
    const cString path = installRecordPath(1010, "sketchup", "SketchUp 2023");
    EXPECT_EQ(std::string(path.buffer),
              machine.roaming("qelvo/qelvo/install/1010-sketchup/SketchUp 2023/install.json"));
    ASSERT_TRUE(saveInstallRecord(path.buffer, record));
    sInstallRecord back;
    ASSERT_TRUE(loadInstallRecord(path.buffer, back));
    EXPECT_STREQ(back.version.buffer, "1.2");
    EXPECT_STREQ(back.entry.buffer, record.entry.buffer);
    EXPECT_STREQ(back.location.buffer, record.location.buffer);
    EXPECT_EQ(texts(back.files), (std::vector<std::string>{"pkg/", "pkg/a.rb", "pkg.rb"}));
}

TEST_F(InstallRecordTest, WhatARecordLacksOrShouldNotHoldStaysOut) {
    struct Case {
        const char* what;
        const char* text; // null: no file
        bool loads;
        const char* location;
        std::vector<std::string> files;
    };
    // In the last case two of seven elements survive. The parent path, the absolute path, the
    // drive path, the number and the bare string are each skipped without ending the read, as
    // "pkg/a.rb" after them still arrives.
    const Case cases[] = {
        {"no file", nullptr, false, "", {}},
        {"not JSON", "{\"version\":", false, "", {}},
        {"entry without location", R"({"version":"1.0","entry":"/opt/x/x"})", true, "", {}},
        {"paths that leave the plug-in folder are dropped",
         R"({"version":"1.0","files":[{"path":"pkg/"},{"path":"../../.bashrc"},{"path":"/etc/passwd"},
             {"path":"C:x"},{"path":7},"pkg/b.rb",{"path":"pkg/a.rb"}]})",
         true,
         "",
         {"pkg/", "pkg/a.rb"}},
    };
    for (const Case& c : cases) {
        const std::string path = machine.scratch("record.json");
        // All cases share one path, so the previous case's file has to go or a case without text
        // would load it.
        std::filesystem::remove(std::filesystem::u8path(path));
        if (c.text)
            cTestMachine::touch(path, c.text);
        sInstallRecord record;
        // Tells a failed load, which keeps this value, from a successful one, which replaces it
        // with "1.0".
        record.version = "untouched";
        EXPECT_EQ(loadInstallRecord(path.c_str(), record), c.loads) << c.what;
        EXPECT_STREQ(record.version.buffer, c.loads ? "1.0" : "untouched") << c.what;
        EXPECT_STREQ(record.location.buffer, c.location) << c.what;
        EXPECT_EQ(texts(record.files), c.files) << c.what;
    }
}

// A folder's entry that carries a digest (a record edited by hand, or damaged) reads as the folder it
// is, with the empty check, and the record writes back as it was read.
TEST_F(InstallRecordTest, AFolderEntryReadsWithTheEmptyCheckWhateverItCarries) {
    const std::string path = machine.scratch("record.json");
    cTestMachine::touch(path, R"({"version":"1.0","files":[{"path":"pkg/a.rb","sha256":"ab","size":2},
        {"path":"pkg/","sha256":"00","size":1}]})");
    sInstallRecord record;
    ASSERT_TRUE(loadInstallRecord(path.c_str(), record));
    // Checks run parallel to files: index 0 belongs to "pkg/a.rb", index 1 to "pkg/".
    ASSERT_EQ(record.checks.size(), 2u);
    EXPECT_EQ(record.checks[0].size, 2);
    // The empty check has size -1, not 0, which a real file of no bytes could have.
    EXPECT_EQ(record.checks[1].size, -1);
    EXPECT_STREQ(record.checks[1].sha256.buffer, "");
    ASSERT_TRUE(saveInstallRecord(path.c_str(), record));
    sInstallRecord back;
    ASSERT_TRUE(loadInstallRecord(path.c_str(), back));
    EXPECT_EQ(texts(back.files), texts(record.files));
    EXPECT_STREQ(back.checks[1].sha256.buffer, "");
    EXPECT_STREQ(back.checks[0].sha256.buffer, "ab");
}

TEST_F(InstallRecordTest, RowNamesThatWouldLeaveTheirFolderHaveNoRecord) {
    // A refused name gives an empty path, not a cleaned-up one, and the backslash and drive forms
    // are refused on every platform.
    for (const char* name : {"../x", "..", "", "a/b", "a\\b", "C:"}) {
        EXPECT_STREQ(installRecordPath(1, "sketchup", name).buffer, "") << name;
        EXPECT_STREQ(sharedInstallRecordPath(name).buffer, "") << name;
    }
    EXPECT_STREQ(installRecordPath(1, "../sketchup", "SketchUp 2023").buffer, "");
    sInstallRecord record;
    // Saving to an empty path fails, so a refused name passed straight on from the path function
    // writes nothing.
    EXPECT_FALSE(saveInstallRecord("", record));
}

// Two products for the same host version keep their own records; a record from before products had
// folders of their own still counts for the product whose root folder holds its files.
TEST_F(InstallRecordTest, ProductsSharingARowNameKeepTheirOwnRecords) {
    sInstallRecord first;
    first.version = "1.0";
    first.files = {cString("tessel/"), cString("tessel/main.rb")};
    sInstallRecord second;
    second.version = "2.0";
    second.files = {cString("other/"), cString("other/main.rb")};
    // The two paths differ only in the product number, "1010-sketchup" against "1020-sketchup".
    ASSERT_TRUE(saveInstallRecord(installRecordPath(1010, "sketchup", "SketchUp 2023").buffer, first));
    ASSERT_TRUE(saveInstallRecord(installRecordPath(1020, "sketchup", "SketchUp 2023").buffer, second));
    sInstallRecord read;
    ASSERT_TRUE(loadProductInstallRecord(1010, "sketchup", "tessel", "SketchUp 2023", read));
    EXPECT_STREQ(read.version.buffer, "1.0");
    ASSERT_TRUE(loadProductInstallRecord(1020, "sketchup", "other", "SketchUp 2023", read));
    EXPECT_STREQ(read.version.buffer, "2.0");

    sInstallRecord legacy;
    legacy.version = "0.9";
    legacy.files = {cString("tessel/"), cString("tessel/old.rb")};
    // The shared path depends on the row name alone. The 2022 row has no record of either
    // product's own, so both lookups below depend on this one.
    ASSERT_TRUE(saveInstallRecord(sharedInstallRecordPath("SketchUp 2022").buffer, legacy));
    EXPECT_TRUE(loadProductInstallRecord(1010, "sketchup", "tessel", "SketchUp 2022", read));
    EXPECT_STREQ(read.version.buffer, "0.9");
    // Replaces the "0.9" just read; otherwise a lookup that filled the record before rejecting it
    // would go unnoticed.
    read.version = "kept";
    EXPECT_FALSE(loadProductInstallRecord(1020, "sketchup", "other", "SketchUp 2022", read))
        << "another product's files are not this product's install";
    EXPECT_STREQ(read.version.buffer, "kept");
}

} // namespace
