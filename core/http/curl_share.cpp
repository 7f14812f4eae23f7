/*
 * Makes one libcurl share handle on first demand and gives libcurl one mutex for each kind of
 * shared data, reached again through the user data pointer.
 */
#include "core/http/curl_share.h"

namespace qv::http {

cCurlShare::cCurlShare() = default;

CURLSH* cCurlShare::handle() {
    // A failed attempt uses up made_ too, so the handle then stays null for the life of this
    // object.
    std::call_once(made_, [this] { make(); });
    return share_;
}

void cCurlShare::make() {
    share_ = curl().shareInit();
    if (!share_)
        return;
    curl().shareSetopt(share_, CURLSHOPT_LOCKFUNC, &cCurlShare::lock);
    curl().shareSetopt(share_, CURLSHOPT_UNLOCKFUNC, &cCurlShare::unlock);
    curl().shareSetopt(share_, CURLSHOPT_USERDATA, this);
    curl().shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl().shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl().shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

cCurlShare::~cCurlShare() {
    // libcurl may call lock and unlock during cleanup; locks_ still exists here, as members are
    // destroyed after this body.
    if (share_)
        curl().shareCleanup(share_);
}

void cCurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<cCurlShare*>(self)->locks_[data].lock();
}

void cCurlShare::unlock(CURL*, curl_lock_data data, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<cCurlShare*>(self)->locks_[data].unlock();
}

} // namespace qv::http
