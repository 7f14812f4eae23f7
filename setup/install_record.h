#pragma once

#include "core/string/string.h"

#include <cstdint>
#include <vector>

// What an installed file was when it was placed, so an uninstall can tell a file the user has changed
// since (kept) from ours (removed). Records written before these were kept have none: size -1.
struct sFileCheck {
    int64_t size = -1;
    cString sha256; // lower-case hex
};

// What one install put where, kept on disk per product and plug-in row so that an update or an
// uninstall knows the installed version and can remove exactly those files. Plain data; the functions
// below may run on any thread, one at a time per record file.
struct sInstallRecord {
    cString version;
    cString entry;    // the host executable at install time; "" when the record has none
    cString location; // the plug-in folder at install time; "" when the record has none
    // Relative to location, '/' separators, folders ending in '/', in the order they were written.
    std::vector<cString> files;
    // One per entry of files when the record has them (folders get the empty check); empty otherwise.
    std::vector<sFileCheck> checks;
    // The job that wrote the record, so recovery after a crash can tell whether that job got as far as
    // its record; "" in records written before jobs had ids.
    cString job;
};

// The record of a product's row: <roaming>/qelvo/qelvo/install/<appid>-<platform>/<row>/install.json.
// Rows of two products may carry the same name, so each product keeps its own. "" when the platform
// or the row name is not a single path part.
[[nodiscard]] cString installRecordPath(int appid, const char* platform, const char* rowName);
// Where records were kept before products had folders of their own: one per row name,
// <roaming>/qelvo/qelvo/install/<row>/install.json; "" for a name that is not a single path part.
[[nodiscard]] cString sharedInstallRecordPath(const char* rowName);

// The record as its file holds it: formatted JSON, UTF-8.
[[nodiscard]] cString installRecordText(const sInstallRecord& record);
// Reads a record. False when the file is missing or not a JSON object; then out is untouched. A file
// path that would leave the plug-in folder ("../x", "/etc/x", "C:x") is dropped, so an uninstall never
// reaches outside it.
[[nodiscard]] bool loadInstallRecord(const char* path, sInstallRecord& out);
// Writes a record, formatted, creating its folders; it replaces the old one atomically, so a crash
// leaves either. False, with why (when not null) saying what the system answered, when it cannot be
// written.
[[nodiscard]] bool saveInstallRecord(const char* path, const sInstallRecord& record, cString* why = nullptr);

// The record of a product's row: its own, else a shared one whose files all lie in the product's root
// folder (so a record written before products had their own folders is still found, and another
// product's is not). False when neither is there.
[[nodiscard]] bool loadProductInstallRecord(int appid, const char* platform, const char* root,
                                            const char* rowName, sInstallRecord& out);
// The shared record of a row name when it is there and its files all lie in root (so it is this
// product's); "" otherwise.
[[nodiscard]] cString sharedRecordOfProduct(const char* root, const char* rowName);
