#include "core/http/curl_transfer.h"

#include "core/stream/stream.h"
#include "core/value/list.h"

#include <climits>
#include <cstring>

namespace qv::http {

namespace {

std::mutex gInitMutex;
bool gInitialised = false;

size_t discardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

size_t sendNothing(char*, size_t, size_t, void*) {
    return 0;
}

size_t appendText(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<sTextSink*>(context);
    const size_t bytes = size * count;
    if (sink->text->size() + bytes > sink->limit)
        return 0; // libcurl ends the transfer with a write error
    sink->text->append(data, bytes);
    return bytes;
}

size_t writeStream(char* data, size_t size, size_t count, void* context) {
    auto* stream = static_cast<cStream*>(context);
    const size_t bytes = size * count;
    if (bytes > static_cast<size_t>(INT_MAX))
        return 0;
    const int written = stream->write(data, static_cast<int>(bytes));
    return written > 0 ? static_cast<size_t>(written) : 0;
}

size_t readStream(char* buffer, size_t size, size_t count, void* context) {
    auto* stream = static_cast<cStream*>(context);
    const size_t wanted = size * count;
    const int asked = wanted > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(wanted);
    const int got = stream->read(buffer, asked);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

} // namespace

bool initialiseCurl() {
    std::lock_guard<std::mutex> lock(gInitMutex);
    if (!gInitialised)
        gInitialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return gInitialised;
}

cCurlShare::cCurlShare() : share_(curl_share_init()) {
    if (!share_)
        return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &cCurlShare::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &cCurlShare::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

cCurlShare::~cCurlShare() {
    if (share_)
        curl_share_cleanup(share_);
}

void cCurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<cCurlShare*>(self)->locks_[data].lock();
}

void cCurlShare::unlock(CURL*, curl_lock_data data, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<cCurlShare*>(self)->locks_[data].unlock();
}

cCurlTransfer::cCurlTransfer() {
    if (initialiseCurl())
        easy_.reset(curl_easy_init());
}

void cCurlTransfer::addHeaders(const cList* headers) {
    if (!headers)
        return;
    for (int i = 0; i < headers->getCount(); ++i) {
        const char* line = headers->getString(i);
        if (line)
            addHeader(line);
    }
}

void cCurlTransfer::addHeader(const char* line) {
    curl_slist* grown = curl_slist_append(headers_.get(), line);
    if (grown) {
        (void)headers_.release();
        headers_.reset(grown);
    }
}

void cCurlTransfer::prepare(const char* url, const sTransferSettings& settings) {
    CURL* easy = easy_.get();
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_URL, url ? url : "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings.caBundle && *settings.caBundle)
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caBundle);
    // An address from a server reply must never read a local file or speak another protocol, and a
    // request that began encrypted is never redirected to plain text.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    const bool secure = url && std::strncmp(url, "https:", 6) == 0;
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectSeconds));
    if (settings.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stallSeconds));
    }
    // Signals cannot serve a process with several threads doing transfers.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (settings.share)
        curl_easy_setopt(easy, CURLOPT_SHARE, settings.share);
    // libcurl's defaults would read the body from standard input and write the reply to standard output.
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &sendNothing);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardBody);
}

void cCurlTransfer::setMethod(int method) {
    CURL* easy = easy_.get();
    switch (method) {
    case 1:
        curl_easy_setopt(easy, CURLOPT_POST, 0L);
        break;
    case 2:
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        sendEmptyBody();
        break;
    case 3:
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(0));
        break;
    case 4:
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    default:
        break;
    }
}

void cCurlTransfer::sendEmptyBody() {
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDS, "");
}

void cCurlTransfer::sendStream(cStream* stream, long long size) {
    curl_easy_setopt(easy_.get(), CURLOPT_READFUNCTION, &readStream);
    curl_easy_setopt(easy_.get(), CURLOPT_READDATA, stream);
    curl_easy_setopt(easy_.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
}

void cCurlTransfer::receiveInto(std::string* text, size_t limit) {
    text->reserve(kReplyReserveBytes);
    textSink_ = {text, limit};
    curl_easy_setopt(easy_.get(), CURLOPT_WRITEFUNCTION, &appendText);
    curl_easy_setopt(easy_.get(), CURLOPT_WRITEDATA, &textSink_);
}

void cCurlTransfer::receiveInto(cStream* stream) {
    curl_easy_setopt(easy_.get(), CURLOPT_WRITEFUNCTION, &writeStream);
    curl_easy_setopt(easy_.get(), CURLOPT_WRITEDATA, stream);
}

void cCurlTransfer::setTimeout(unsigned seconds) {
    curl_easy_setopt(easy_.get(), CURLOPT_TIMEOUT, static_cast<long>(seconds));
}

void cCurlTransfer::followRedirects(bool follow) {
    curl_easy_setopt(easy_.get(), CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
}

long cCurlTransfer::perform() {
    if (curl_easy_perform(easy_.get()) != CURLE_OK)
        return 0;
    long code = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

} // namespace qv::http
