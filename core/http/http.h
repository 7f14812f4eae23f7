#pragma once

#include "core/export.h"
#include "core/string/string.h"
#include "core/task/delegate.h"

class cList;
class cStream;
class cTable;
class cTask;

// Request methods, passed as a byte or an int; other values leave the transfer as a GET. POST and PUT
// send the request's body (an empty one for the kinds without a body), GET and DELETE send none.
enum eHttpMethod : int { HTTP_GET = 1, HTTP_POST = 2, HTTP_PUT = 3, HTTP_DELETE = 4 };

// Follow redirects (flags of download and downloadAsync).
constexpr int HTTP_FOLLOW_REDIRECTS = 1;

// The record of every download report, and of its success or error call. The texts point into the
// request and stay valid while the request lives (through its last call); they are null until the
// first data arrives. Only the body of a 200 reaches the stream: an error page never does.
struct sDownloadArgs {
    const char* filename;
    const char* mime;
    cStream* stream; // the caller's; never closed or released by the client
    // The reply's Content-Length, 0 when absent; for a resumed download the whole file's size (what the
    // stream will hold at the end), when the server says it.
    int total;
    // Bytes of the file the stream holds so far: those written by this request, and for a resumed
    // download the part it held before.
    int received;
    int percent; // the whole percent last reported, when the caller gave a size
    int code;    // the final HTTP status (0 when none arrived); 0 in progress reports
    // Why the request failed, pointing into the request like the texts above; null in progress reports
    // and on success.
    const char* error;
    // Where this request's bytes began in the file: 0, or what a resumed download held already.
    int start;
    // What the server said identifies this version of the file: its ETag when strong, else its
    // Last-Modified; "" when it gave neither (or one longer than this). A later resumeDownloadAsync
    // hands it back, so only the same file is continued.
    char validator[128];
};

struct sUploadArgs {
    cStream* stream;
    int total; // the stream's size at the start
    int sent;  // bytes read from the stream so far
    int code;  // the final HTTP status (0 when none arrived); 0 in progress reports
    // Why the request failed, valid during the call; null in progress reports and on success.
    const char* error;
};

struct sResponseArgs {
    int code;            // HTTP status, 0 when no response arrived
    const char* content; // the body, null when there is none; valid during the call
    int length;
    const char* error; // why the request failed, valid during the call; null on success
};

// HTTP and HTTPS requests. The blocking kinds run on the calling thread; the Async kinds run as a task
// on the task system's worker and call their delegates on the UI thread. Each Async kind owns the
// delegates it is given (any may be null) from the call on and releases them all after its completion
// call, or when its task is dropped unrun. Header lists are cLists of complete header lines without
// line ends; they stay the caller's. Timeouts are whole seconds, 0 for none.
class QV_API cHttp {
public:
    virtual ~cHttp() = default;

    // The reply body as received (also for error statuses and failed transfers).
    [[nodiscard]] virtual cString get(const char* url, cList* headers, unsigned timeout) = 0;
    // Posts body (text); without caller headers it is sent as JSON.
    [[nodiscard]] virtual cString post(const char* url, const char* body, cList* headers,
                                       unsigned timeout) = 0;
    // Streams the reply body into stream, reporting each chunk (size < 1) or each new whole percent of
    // size. Success only on status 200. The timeout is recorded, not applied: downloads may be long.
    // A transfer cut off for a passing cause is tried again (see cHttpCURL::retries); one that had
    // received bytes continues where it broke off when the server serves ranges of the same file.
    virtual cTask* downloadAsync(const char* url, int method, cList* headers, cStream* stream,
                                 unsigned timeout, int flags, int size, void* userData,
                                 cDelegate<sDownloadArgs>* onProgress, cDelegate<sDownloadArgs>* onSuccess,
                                 cDelegate<sDownloadArgs>* onError) = 0;
    // True on status 200, 201 or 204; only the body of those reaches the stream.
    [[nodiscard]] virtual bool download(const char* url, int method, cList* headers, cStream* stream,
                                        unsigned timeout, int flags) = 0;
    // Sends the stream from its current position as the request body, always as a PUT (the method code
    // is recorded only). Success only on 200.
    virtual cTask* uploadAsync(const char* url, int method, cList* headers, cStream* stream, void* userData,
                               cDelegate<sUploadArgs>* onProgress, cDelegate<sUploadArgs>* onSuccess,
                               cDelegate<sUploadArgs>* onError) = 0;
    // Sends the whole stream; true on status 200, 201 or 204.
    [[nodiscard]] virtual bool upload(const char* url, int method, cList* headers, cStream* stream,
                                      unsigned timeout) = 0;
    // The reply in memory; success on 200 and 204. onProgress is never called.
    virtual cTask* requestAsync(const char* url, int method, cList* headers, void* userData,
                                cDelegate<sResponseArgs>* onProgress, cDelegate<sResponseArgs>* onSuccess,
                                cDelegate<sResponseArgs>* onError) = 0;
    // Posts body as compact JSON ("{}" when null). onResponse gets the parsed reply table (valid during
    // the call) on status 200 or 204 with a JSON object; otherwise onError gets a table (valid during the
    // call) with "code", the HTTP status (0 when none arrived), and "error", why the request failed.
    // A request that fails for a passing cause is sent again (see cHttpCURL::retries): the API's
    // requests only ask.
    virtual cTask* postJsonAsync(const char* url, cTable* body, unsigned timeout, void* userData,
                                 cDelegate<cTable>* onResponse, cDelegate<cTable>* onError) = 0;
    // (After the eight operations above, whose order is kept.)
    // downloadAsync continued: stream holds the first `from` bytes of the file at url, as it was served
    // with validator (sDownloadArgs::validator of that earlier download), and stands right after them.
    // Only the rest is asked for (Range, If-Range); when the server sends the whole file instead (it
    // changed, or serves no ranges) the stream is set back `from` bytes and filled from there. Success
    // (status 200 or 206) means the stream holds the whole file. With from 0 or no validator this is
    // downloadAsync with size 0.
    virtual cTask* resumeDownloadAsync(const char* url, cList* headers, cStream* stream, int from,
                                       const char* validator, int flags, void* userData,
                                       cDelegate<sDownloadArgs>* onProgress,
                                       cDelegate<sDownloadArgs>* onSuccess,
                                       cDelegate<sDownloadArgs>* onError) = 0;
};

// One transfer attempt as the client made it, for a request log: method, address (without user name,
// password or query, which may carry secrets), the final status (0 when none arrived), bytes received,
// time taken and why it failed ("" when it did not). The texts are valid during the call only.
struct sRequestRecord {
    const char* method;
    const char* url;
    int status;
    long long bytes;
    int milliseconds;
    const char* error;
    int attempt; // 1 for the first try of a request, 2 for its first retry, ...
};

// The library's client: background requests go to the task system's default queue.
QV_API extern cHttp* const gHttp;
[[nodiscard]] QV_API cHttp* getHttp();
