#pragma once

#include "core/export.h"
#include "core/string/string.h"
#include "core/string/unicode_string.h"
#include "core/value/table.h"

class cLanguage;

// One language: its texts by string id.
struct QV_API sLanguage {
    int index = 0;  // its position when it was created
    cString code;   // as the table header or file name gives it, for example zh-CN
    cString name;   // display name; empty until a table or file names it
    cTable strings; // string id -> String value holding the UTF-8 text
};

// Told when the current language changes; called on the UI thread, in registration order.
class QV_API cLanguageHandler {
public:
    virtual void onLanguageChanged(cLanguage* language) = 0;

protected:
    virtual ~cLanguageHandler() = default;
};

// The program's languages, one current language and the listeners to its changes. One object for the
// whole process (gLanguage, getLanguage()), used on the UI thread only. Lookups never fail: an unknown
// id or language gives an empty text.
class QV_API cLanguage {
public:
    // Deletes every language, forgets the current one and unregisters every handler.
    virtual void clear() = 0;
    // Returns the handler's position when it is registered already, else the new number of handlers.
    virtual int addHandler(cLanguageHandler* handler) = 0;
    // Returns the number of handlers after removing the first registration.
    virtual int removeHandler(cLanguageHandler* handler) = 0;
    // Loads the "*.json" language files of dir/subdir, then selects preferred (or the system locale).
    virtual void loadFolder(const char* dir, const char* subdir, const char* preferred) = 0;
    // Merges a CSV language table, then selects preferred (or the system locale when it is empty).
    virtual void loadCsv(const char* text, int length, const char* preferred) = 0;
    // Merges a CSV language table: new languages are appended, texts added or replaced; the current
    // language stays.
    virtual void parseCsv(const char* text, int length) = 0;
    // Finds the first language whose code starts with code (ASCII case folded), else with code cut at
    // its first '-' (en-US finds en-WW). True when one was found; it is then current.
    virtual bool selectLanguage(const char* code) = 0;
    virtual bool selectIndex(int index) = 0;
    // The text for id in the language found by code's part before its first '-'; "" when none.
    virtual const char* getString(const char* code, const char* id) = 0;
    // The current language's text for id; "" when there is none. Valid until that text changes.
    virtual const char* getString(const char* id) = 0;
    virtual cUnicodeString getStringW(const char* code, const char* id) = 0;
    virtual cUnicodeString getStringW(const char* id) = 0;
    virtual int getCount() = 0;
    // The language at index (0..getCount()-1), or null outside that range.
    virtual sLanguage* getItem(int index) = 0;
    // The current language's index, or -1.
    virtual int getCurrentIndex() = 0;
    // The current language's code, or "".
    virtual const char* getCurrentCode() = 0;

protected:
    virtual ~cLanguage() = default;
};

QV_API extern cLanguage* const gLanguage;
[[nodiscard]] QV_API cLanguage* getLanguage();
