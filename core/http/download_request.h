#pragma once

// Internal to qvcore.

#include "core/http/http.h"
#include "core/http/reply_headers.h"
#include "core/http/request.h"

#include <string>

namespace qv::http {

// downloadAsync and resumeDownloadAsync: the reply body streamed into the caller's stream (never closed
// or released here), with a report per chunk or per new whole percent of the caller's size. An attempt
// cut off for a passing cause is followed by another, which asks only for the rest (Range, If-Range)
// when the file came with a validator. Threads as cRequest.
class cDownloadRequest final : public cRequest {
public:
    // from and validator: what the stream holds of the file already (resumeDownloadAsync); 0 and "" for
    // a fresh download.
    cDownloadRequest(sTransferSettings settings, cStream* stream, int size, int from, std::string validator,
                     cDelegate<sDownloadArgs>* onProgress, cDelegate<sDownloadArgs>* onSuccess,
                     cDelegate<sDownloadArgs>* onError);

    void work(cTask* task, cTable* args) override;
    void report(const sTaskArgs& report, void* userData) override;
    void complete(cTable* args, void* userData) override;

private:
    // One attempt: the status it ended with, its transfer's reason in reason ("" on success) and whether
    // another attempt may help in retry.
    long attempt(int number, std::string& reason, bool& retry);
    static size_t collectHeader(char* data, size_t size, size_t count, void* self);
    static size_t writeChunk(char* data, size_t size, size_t count, void* self);
    // At the first chunk of an attempt: length, validator, and whether the body continues the stream
    // (a 206 from where it was asked) or starts the file over (a 200); false when it fits neither.
    bool readHeaders();
    // Sets the stream back to the file's first byte: what it held is to be written anew.
    void startOver();

    sDelegates<sDownloadArgs> delegates_;
    cStream* const stream_;
    const int size_;
    const int from_;
    const std::string givenValidator_;
    // Worker state of the transfer.
    cReplyHeaders headers_;
    bool headersRead_ = false;
    bool namesKept_ = false; // "filename" and "mime" are stored once, so reports never see them move
    int asked_ = 0;          // where the current attempt's Range begins; 0: the whole file
    int fileStart_ = 0;      // the stream position of the file's first byte
    sDownloadArgs record_{};
    cTask* task_ = nullptr;
    cTable* args_ = nullptr;
    cCurlTransfer* transfer_ = nullptr;
};

} // namespace qv::http
