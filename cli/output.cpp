#include "cli/output.h"

#include <cstdio>

void cOutput::line(const char* text) {
    if (json_)
        return;
    std::fputs(text ? text : "", stdout);
    std::fputc('\n', stdout);
}

int cOutput::finish(const sOutcome& outcome) {
    if (outcome.failed()) {
        std::fflush(stdout);
        std::fprintf(stderr, "qvsetupcli: %s\n", outcome.reason.buffer);
        if (json_) {
            document_->clear();
            document_->addString("error", outcome.reason.buffer);
            document_->addInt("code", outcome.code);
        }
    }
    if (json_) {
        std::fputs(document_->toJson(true), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return outcome.code;
}
