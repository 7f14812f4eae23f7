#pragma once

#include "core/string/string.h"
#include "core/string/unicode_string.h"
#include "core/value/table.h"

// One version of a product that the server offers: what it is called, where its package and its update
// log come from, and the log's texts once read. Owned by its product; used on the UI thread, and read
// (never changed) by the product's install task on the worker.
class cVersion {
public:
    // Takes "version", "filename", "url", "logname2", "logurl2" and "sha256" from one entry of an update
    // reply's "versions" (missing keys give empty texts). False, and the version is not to be offered,
    // when a cache file name it gives is not a single path part: the names become files in the
    // download cache and must not reach outside it. A version without a log names no log file.
    [[nodiscard]] bool loadFromTable(const cTable& entry);

    // Reads an update log (UTF-8, one "<language code>" header line before each language's lines) into
    // logs; a section read earlier under the same code is replaced. A missing file reads as empty.
    void parseLog(const char* path);
    // The log text for a language code, or "" when the log has no such section.
    [[nodiscard]] cUnicodeString getLog(const char* languageCode) const;

    cString version;
    cString filename; // the package's file name in the download cache
    cString url;      // where the package is downloaded from
    cString logname2; // the update log's file name in the download cache; "" without a log
    cString logurl2;  // where the update log is downloaded from
    cString sha256;   // the package's SHA-256 as hex, when the server gives one
    cTable logs;      // the update log's texts, "logdata_<language code>" -> text
};
