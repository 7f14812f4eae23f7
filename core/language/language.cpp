/*
 * Holds the program's text tables, one per language, and tells handlers when the current language
 * changes. Texts come from JSON files or a CSV table, are stored by string id, and are looked up
 * by language code or in the current language. Loading ends by selecting a language, whereas
 * parseCsv() alone leaves the selection as it is. A second, separate instance serves the embedded
 * table through builtinText().
 */
#include "core/language/language.h"

#include "core/base/owner.h"
#include "core/language/builtin_text.h"
#include "core/platform/system.h"
#include "core/stream/stream.h"
#include "core/string/array.h"
#include "core/string/string_list.h"
#include "core/util/util.h"
#include "core/value/value_string.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The range from tab to carriage return covers codes 9 to 13. Bytes of multi-byte UTF-8 characters
// never match, so trimming cannot cut into one.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The fields of one trimmed CSV line: separated by commas, whitespace before a field skipped, a field
// starting with a double quote running to the next one (commas kept; bytes after the closing quote up
// to the comma ignored; a missing closing quote takes the rest of the line), every value trimmed.
std::vector<cString> splitFields(const char* line, const char* end) {
    // For example, the line a, "b,c" x, d gives the three fields a, b,c and d. The result has at
    // least one field, since an empty rest still adds an empty one: "a," gives a and an empty
    // field.
    std::vector<cString> fields;
    const char* p = line;
    for (;;) {
        while (p < end && isSpace(*p))
            ++p;
        cString field;
        bool last = false;
        // A doubled quote is no escape: "a""b",c gives a and then c, because the field closes at
        // the second quote and the bytes up to the comma are dropped.
        if (p < end && *p == '"') {
            const char* close =
                static_cast<const char*>(std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1)));
            if (!close) {
                field = cString(p + 1, static_cast<int>(end - p - 1));
                last = true;
            } else {
                field = cString(p + 1, static_cast<int>(close - p - 1));
                const char* comma =
                    static_cast<const char*>(std::memchr(close, ',', static_cast<size_t>(end - close)));
                last = !comma;
                p = comma ? comma + 1 : end;
            }
        } else {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
            field = cString(p, static_cast<int>((comma ? comma : end) - p));
            last = !comma;
            p = comma ? comma + 1 : end;
        }
        // Quoted values are trimmed too, so quotes protect commas but not spaces at the ends.
        field.trim();
        fields.push_back(field);
        if (last)
            return fields;
    }
}

// Owns its language objects and deletes them, but only borrows its handlers. current_ is null or
// points at an object in languages_.
class cLanguageImp final : public cLanguage {
public:
    ~cLanguageImp() override { deleteLanguages(); }

    void clear() override {
        // Handlers are not told that the current language is gone.
        deleteLanguages();
        handlers_.clear();
    }

    int addHandler(cLanguageHandler* handler) override {
        for (int i = 0; i < handlers_.count; ++i) {
            if (handlers_.items[i] == handler)
                return i;
        }
        return handlers_.append(handler);
    }

    int removeHandler(cLanguageHandler* handler) override {
        for (int i = 0; i < handlers_.count; ++i) {
            if (handlers_.items[i] == handler)
                return handlers_.remove(i, 1);
        }
        return handlers_.count;
    }

    void loadFolder(const char* dir, const char* subdir, const char* preferred) override {
        // The folder and file names are joined with the platform's separator.
        const char separator = qv::platform::separator();
        const std::string folder = std::string(dir ? dir : "") + separator + (subdir ? subdir : "");
        cArray<cString, int> files;
        cUtil::findFilesU8(files, folder.c_str(), "*.json", true, false, false, separator);
        for (int i = 0; i < files.count; ++i) {
            auto* language = new sLanguage();
            language->index = i;
            // The file name supplies the code: zh-CN.json becomes zh-CN.
            language->code = cUtil::getFileNameWithoutExt(files.items[i].buffer);
            const std::string path = folder + files.items[i].buffer;
            if (language->strings.loadJson(path.c_str(), "utf8"))
                language->name = language->strings.getString("NAME", "");
            // A file that fails to load is still added, with an empty name, so it counts as a
            // language and can be selected.
            languages_.append(language);
        }
        selectPreferred(preferred);
    }

    void loadCsv(const char* text, int length, const char* preferred) override {
        parseCsv(text, length);
        selectPreferred(preferred);
    }

    void parseCsv(const char* text, int length) override {
        if (!text)
            return;
        // The text ends at its terminator or at length, whichever comes first.
        const char* end =
            text + (length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length)));
        const char* p = text;
        // Skips a UTF-8 byte order mark. Left in place, it would hide an opening quote at the
        // start of the first header cell.
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        // Field k of a row belongs to columns[k - 1], as field 0 is the string id. The pointers
        // stay good while languages_ grows, because each language is its own heap object.
        std::vector<sLanguage*> columns;
        bool header = true;
        // Lines are cut at the newline before quotes are looked at, so a quoted field cannot span
        // two lines.
        while (p < end) {
            const char* lineEnd =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!lineEnd)
                lineEnd = end;
            const char* first = p;
            const char* last = lineEnd;
            // Moves on to the next line before the trimming, so that skipping a blank line still
            // makes progress.
            p = lineEnd < end ? lineEnd + 1 : end;
            while (first < last && isSpace(*first))
                ++first;
            // This also drops the carriage return of a CRLF line end.
            while (last > first && isSpace(last[-1]))
                --last;
            // Blank lines are skipped before the header too, which makes the first line with
            // content the header.
            if (first == last)
                continue;
            const std::vector<cString> fields = splitFields(first, last);
            if (header) {
                header = false;
                for (size_t k = 1; k < fields.size(); ++k)
                    columns.push_back(languageFor(fields[k]));
                continue;
            }
            // Safe to index, as splitFields() returns at least one field.
            const cString& id = fields[0];
            // A short row leaves the remaining languages untouched, and surplus fields are
            // ignored. With the header id,en,de the row X,Hi sets only en, while X,Hi, also stores
            // an empty text for de.
            for (size_t k = 1; k < fields.size() && k <= columns.size(); ++k) {
                sLanguage* language = columns[k - 1];
                // The first name that is not empty stays, so a later table cannot rename a
                // language, though its IDS_NAME text is still replaced below.
                if (id == "IDS_NAME" && language->name.length == 0)
                    language->name = fields[k];
                language->strings.addString(id.buffer, fields[k].buffer, fields[k].length);
            }
        }
    }

    bool selectLanguage(const char* code) override {
        // The full code goes first so that an exact region wins. With zh-TW and zh-CN loaded in
        // that order, zh-CN finds itself here, while the short form zh would stop at zh-TW.
        sLanguage* found = findByCode(code, false);
        if (!found)
            found = findByCode(code, true);
        if (!found)
            return false;
        // Selecting the language that is already current succeeds as well, without telling the
        // handlers.
        makeCurrent(found);
        return true;
    }

    bool selectIndex(int index) override {
        if (index < 0 || index >= languages_.count)
            return false;
        makeCurrent(languages_.items[index]);
        return true;
    }

    const char* getString(const char* code, const char* id) override {
        // Only the short form is tried, unlike in selectLanguage(): asking for zh-CN reads from
        // the first language whose code starts with zh.
        const sLanguage* language = findByCode(code, true);
        return language ? language->strings.getString(id, "") : "";
    }

    const char* getString(const char* id) override {
        return current_ ? current_->strings.getString(id, "") : "";
    }

    cUnicodeString getStringW(const char* code, const char* id) override {
        return cUtil::utf8ToUnicode(getString(code, id));
    }

    cUnicodeString getStringW(const char* id) override { return cUtil::utf8ToUnicode(getString(id)); }

    int getCount() override { return languages_.count; }

    sLanguage* getItem(int index) override {
        return index >= 0 && index < languages_.count ? languages_.items[index] : nullptr;
    }

    int getCurrentIndex() override { return current_ ? current_->index : -1; }

    const char* getCurrentCode() override { return current_ ? current_->code.buffer : ""; }

private:
    void deleteLanguages() {
        for (int i = 0; i < languages_.count; ++i)
            delete languages_.items[i];
        languages_.clear();
        // The object it pointed to may just have been deleted, and lookups treat null as no
        // current language.
        current_ = nullptr;
    }

    sLanguage* languageFor(const cString& code) {
        for (int i = 0; i < languages_.count; ++i) {
            if (languages_.items[i]->code.compare(code, true) == 0)
                return languages_.items[i];
        }
        auto* language = new sLanguage();
        // The count before the append is the position the new language will take.
        language->index = languages_.count;
        language->code = code;
        languages_.append(language);
        return language;
    }

    // shortForm: the code cut at its first '-'. An empty code never matches.
    sLanguage* findByCode(const char* code, bool shortForm) {
        cString wanted(code);
        if (shortForm) {
            const int dash = wanted.find('-', 0);
            if (dash >= 0)
                wanted.remove(dash, -1);
        }
        // Tested after the cut, since a code such as "-US" is empty only then. An empty prefix
        // would fit whichever language comes first.
        if (wanted.length == 0)
            return nullptr;
        for (int i = 0; i < languages_.count; ++i) {
            // The stored code must start with the wanted one, not the reverse: en finds en-US, but
            // en-US in full does not find en.
            if (languages_.items[i]->code.startWith(wanted.buffer, true))
                return languages_.items[i];
        }
        return nullptr;
    }

    void makeCurrent(sLanguage* language) {
        if (language == current_)
            return;
        // Set before the handlers run, so one that looks up a text gets the new language.
        current_ = language;
        // A handler may register or remove (and delete) handlers while it is told. The copy fixes who
        // is told of this change; each is looked up afresh before the call, so one removed meanwhile
        // is skipped, and one added meanwhile hears only later changes.
        const cArray<cLanguageHandler*, int> handlers = handlers_;
        for (int i = 0; i < handlers.count; ++i) {
            if (isRegistered(handlers.items[i]))
                handlers.items[i]->onLanguageChanged(this);
        }
    }

    bool isRegistered(const cLanguageHandler* handler) const {
        for (int i = 0; i < handlers_.count; ++i) {
            if (handlers_.items[i] == handler)
                return true;
        }
        return false;
    }

    // The result of the selection is dropped: when nothing matches, the earlier current language
    // stays, or none if there was none.
    void selectPreferred(const char* preferred) {
        if (preferred && *preferred)
            selectLanguage(preferred);
        else
            selectLanguage(cUtil::getLocaleU8().buffer);
    }

    cArray<sLanguage*, int> languages_;
    sLanguage* current_ = nullptr;
    cArray<cLanguageHandler*, int> handlers_;
};

cLanguageImp& instance() {
    // Built on the first call, which the initialiser of gLanguage below makes at the latest.
    static cLanguageImp language;
    return language;
}

} // namespace

// Filled in during static initialisation and null until then, which getLanguage() would pass on as
// well.
cLanguage* const gLanguage = &instance();

namespace qv::language {

const char* builtinText(const char* code, const char* id) {
    // A private copy of the embedded table that no server text ever merges into; read on first use and
    // never destroyed, so a text formatted during exit still finds it.
    static cLanguageImp* const builtin = [] {
        auto* table = new cLanguageImp();
        const cOwner<cStream> stream(cUtil::getResource(nullptr, "CSV_LANGUAGES", "CSV"));
        // Without the resource the table stays empty for the whole run, and lookups in it give "".
        if (stream) {
            std::string text(static_cast<size_t>(stream->getSize()), '\0');
            const int got = stream->read(text.data(), static_cast<int>(text.size()));
            // parseCsv() rather than loadCsv(), because this table needs no current language: its
            // callers name one with each lookup. The count read, not the buffer's size, bounds the
            // text.
            table->parseCsv(text.data(), got);
        }
        return table;
    }();
    return builtin->getString(code, id);
}

} // namespace qv::language

cLanguage* getLanguage() {
    return gLanguage;
}
