#include "core/http/curl_share.h"

namespace qv::http {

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

} // namespace qv::http
