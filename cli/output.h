#pragma once

#include "cli/exit_code.h"
#include "core/base/owner.h"
#include "core/string/string.h"
#include "core/value/table.h"

// Where a command's result goes: readable lines on standard output, or (--json) one JSON document
// built up during the command and written when it ends. Failures always say one line on standard
// error too. UI thread only; owns the document.
class cOutput {
public:
    explicit cOutput(bool json) : json_(json), document_(createTable()) {}

    [[nodiscard]] bool json() const { return json_; }
    // The JSON document's top-level object, filled by the command in either mode (only --json shows it).
    cTable& document() { return *document_; }
    // A line of readable output; nothing in --json mode.
    void line(const char* text);
    void line(const cString& text) { line(text.buffer); }
    // Ends the run: a failure's reason goes to standard error as "qvsetupcli: <reason>" and, in --json
    // mode, the document becomes {"error": reason, "code": code}; then the document is written.
    // Returns the exit code.
    int finish(const sOutcome& outcome);
    // A command of several results (update --all) keeps its document on failure: the error and code are
    // added to it, beside each result.
    void keepDocumentOnFailure() { keepDocument_ = true; }

private:
    bool json_;
    bool keepDocument_ = false;
    cOwner<cTable> document_;
};
