/*
 * Appends log entries to a file that is opened anew for each one, so no handle is kept between
 * calls. request() flattens a record into text and passes it to write(), which adds the time,
 * opens the file, rotates it when it has grown too large and appends. A failed open ends the call
 * silently.
 */
#include "setup/activity_log.h"

#include "core/base/owner.h"
#include "core/http/http.h"
#include "core/stream/stream_file.h"
#include "core/util/util.h"
#include "setup/data_folder.h"

#include <ctime>
#include <mutex>
#include <string>

namespace {

std::mutex& logLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

cString cActivityLog::path() {
    return dataFolderPath("qvsetup.log");
}

void cActivityLog::write(const char* what, const char* text) {
    const cString stamp =
        cUtil::getTimeString(static_cast<int64_t>(std::time(nullptr)), "%Y-%m-%d %H:%M:%S", 32);
    std::string line = std::string(stamp.buffer) + " " + (what ? what : "") + " " + (text ? text : "");
    // One entry per line, whatever a server's reason holds.
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    line += '\n';

    // Held from the open through the append, so two threads cannot both see an oversized file and
    // rotate twice, which would replace the full backup with a nearly empty one.
    const std::lock_guard<std::mutex> hold(logLock());
    const cString file = path();
    cOwner<cStreamFile> out(createFileStream());
    // The folder is made only the first time: every later line finds it.
    if (!out->open(file.buffer, "ab", "utf8") &&
        !(cUtil::makeSureDirExistsU8(file.buffer) && out->open(file.buffer, "ab", "utf8")))
        return;
    // The size is tested before the append, so a file of exactly 4194304 bytes still takes this
    // line. If the rename fails, the reopen continues the old file and the entry is kept.
    if (out->getSize() > kMaxBytes) {
        out->close();
        (void)cUtil::renameFileU8(file.buffer, (file + ".1").buffer, true);
        if (!out->open(file.buffer, "ab", "utf8"))
            return;
    }
    (void)out->write(line.data(), static_cast<int>(line.size()));
}

void cActivityLog::request(const sRequestRecord& record) {
    std::string text = std::string(record.method ? record.method : "?") + " " +
                       (record.url ? record.url : "") + " " + std::to_string(record.status) + " " +
                       std::to_string(record.bytes) + " bytes " + std::to_string(record.milliseconds) + " ms";
    if (record.attempt > 1)
        text += " (attempt " + std::to_string(record.attempt) + ")";
    if (record.error && *record.error)
        text += std::string(": ") + record.error;
    write("request", text.c_str());
}
