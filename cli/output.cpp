#include "cli/output.h"

#include "core/util/util.h"

void cOutput::line(const char* text) {
    if (json_)
        return;
    // Through the console's own text where the output is one, so Chinese names show in any code page.
    cUtil::writeText(1, (cString(text ? text : "") + "\n").buffer);
}

int cOutput::finish(const sOutcome& outcome) {
    if (outcome.failed()) {
        cUtil::writeText(2, cString::format("qvsetupcli: %s\n", outcome.reason.buffer).buffer);
        if (json_) {
            if (!keepDocument_)
                document_->clear();
            document_->addString("error", outcome.reason.buffer);
            document_->addInt("code", outcome.code);
        }
    }
    if (json_)
        cUtil::writeText(1, (cString(document_->toJson(true)) + "\n").buffer);
    return outcome.code;
}
