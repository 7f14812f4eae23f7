// cUtil's module, folder, command-line, process, message-loop and resource functions.

#include "core/util/util.h"

#include "core/platform/files.h"
#include "core/platform/process.h"
#include "core/platform/text_codec.h"
#include "core/platform/thread_slot.h"
#include "core/platform/time_locale.h"
#include "core/stream/stream_memory.h"
#include "core/task/message_port.h"
#include "core/util/resource_table.h"
#include "core/util/text_forms.h"

#include <string>

using qv::platform::separator;

namespace {

cString text(const std::string& s) {
    return cString(s.data(), static_cast<int>(s.size()));
}

// Goes through c_str(), so the conversion sees the text only up to its first zero byte, while
// text() above passes the size along and leaves the UTF-8 bytes unconverted.
cString narrow(const std::string& utf8) {
    return qv::util::narrowFromUtf8(utf8.c_str());
}

// The folder part of a full path: cut before its last separator.
std::string folderOf(const std::string& path) {
    // Either slash counts as a separator here, whatever the platform: "C:\app/bin\qv.exe" gives
    // "C:\app/bin". The separator itself is dropped, so "/qv" gives an empty folder, and a path
    // with no separator comes back whole.
    const size_t cut = path.find_last_of(std::string("\\/"));
    return cut == std::string::npos ? path : path.substr(0, cut);
}

// Splits at the platform's own separator only, and a path without one gives an empty name, not the
// path itself.
std::string nameOf(const std::string& path) {
    const size_t cut = path.find_last_of(separator());
    return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

} // namespace

cString cUtil::getModuleName(const void* module) {
    return narrow(nameOf(qv::platform::modulePath(module)));
}

cString cUtil::getModuleNameU8(const void* module) {
    return text(nameOf(qv::platform::modulePath(module)));
}

cString cUtil::getModuleFullNameU8(const void* module) {
    return text(qv::platform::modulePath(module));
}

// The module argument is ignored: the folder is the one modulePath reports for null. It is worked
// out on the first call and kept in a static, so the pointer stays good for later calls on any
// thread and the caller must not free it.
const char* cUtil::getModulePath(const void* /*module*/) {
    static const cString path = narrow(folderOf(qv::platform::modulePath(nullptr)));
    return path.buffer;
}

cString cUtil::getModulePathU8(const void* module) {
    return text(folderOf(qv::platform::modulePath(module)));
}

cUnicodeString cUtil::getModulePathW(const void* module) {
    return utf8ToUnicode(folderOf(qv::platform::modulePath(module)).c_str());
}

namespace {

// The pointer forms hand out a buffer per thread and function: the next call of the same function on the
// same thread overwrites it, and no other thread can. Freed when the thread ends.
enum eBuffer { kLocal, kLocalU8, kRoaming, kRoamingU8, kBuffers };

// Gives the calling thread's string for one pointer-returning function. The thread's first call
// makes all kBuffers strings as one array, which is why the slot's cleanup uses delete[]; a new
// function of this kind needs its own enumerator before kBuffers.
cString& threadBuffer(eBuffer which) {
    // The slot object is created once and never deleted, so it is still there for threads that end
    // while the program's statics are being destroyed.
    static const qv::platform::cThreadSlot& slot =
        *new qv::platform::cThreadSlot([](void* buffers) { delete[] static_cast<cString*>(buffers); });
    auto* buffers = static_cast<cString*>(slot.get());
    if (!buffers) {
        buffers = new cString[kBuffers];
        slot.set(buffers);
    }
    return buffers[which];
}

} // namespace

const char* cUtil::getLocalPath() {
    cString& buffer = threadBuffer(kLocal);
    buffer = narrow(qv::platform::localDataPath());
    // Read only after the assignment, which may have replaced the string's storage.
    return buffer.buffer;
}

const char* cUtil::getLocalPathU8() {
    // Has its own slot apart from kLocal, so a caller can hold the narrow and the UTF-8 result at
    // the same time.
    cString& buffer = threadBuffer(kLocalU8);
    buffer = text(qv::platform::localDataPath());
    return buffer.buffer;
}

// Returned by value, so it needs no thread buffer and later calls leave it alone.
cUnicodeString cUtil::getLocalPathW() {
    return utf8ToUnicode(qv::platform::localDataPath().c_str());
}

const char* cUtil::getRoamingPath() {
    cString& buffer = threadBuffer(kRoaming);
    buffer = narrow(qv::platform::roamingDataPath());
    return buffer.buffer;
}

const char* cUtil::getRoamingPathU8() {
    cString& buffer = threadBuffer(kRoamingU8);
    buffer = text(qv::platform::roamingDataPath());
    return buffer.buffer;
}

cUnicodeString cUtil::getRoamingPathW() {
    return utf8ToUnicode(qv::platform::roamingDataPath().c_str());
}

cStringList cUtil::getCommandLines() {
    cStringList arguments;
    for (const std::string& argument : qv::platform::commandLineArguments()) {
        // The platform layer hands out arguments in UTF-8; each is converted by itself, so order
        // and count match getCommandLinesU8().
        const std::string narrowed = qv::platform::utf8ToNarrow(argument.c_str());
        arguments.append(narrowed.data(), static_cast<int>(narrowed.size()));
    }
    return arguments;
}

cStringList cUtil::getCommandLinesU8() {
    cStringList arguments;
    for (const std::string& argument : qv::platform::commandLineArguments())
        arguments.append(argument.data(), static_cast<int>(argument.size()));
    return arguments;
}

uint32_t cUtil::getProcessId() {
    return qv::platform::processId();
}

void cUtil::watchInterrupts() {
    qv::platform::watchInterrupts();
}

int cUtil::interruptCount() {
    return qv::platform::interruptCount();
}

uint32_t cUtil::getTickCount() {
    return qv::platform::tickCount();
}

void cUtil::sleep(uint32_t milliseconds) {
    qv::platform::sleepMs(milliseconds);
}

// Runs the port's loop on the calling thread and returns only once run() does.
void cUtil::doMessageLoop() {
    getMessagePort()->run();
}

// Searches the built-in table from the start and returns a new stream for each successful call, or
// null when nothing matches. The module argument plays no part.
cStream* cUtil::getResource(const void* /*module*/, const char* name, const char* type) {
    // strcmpIgnoreCase reads through both pointers unchecked, so null has to be stopped here.
    if (!name || !type)
        return nullptr;
    for (size_t i = 0; i < qv::resources::kResourceCount; ++i) {
        const qv::resources::sResource& resource = qv::resources::kResources[i];
        // Resource names and types compare without regard to case, as Windows resources do.
        if (strcmpIgnoreCase(resource.name, name) != 0 || strcmpIgnoreCase(resource.type, type) != 0 ||
            resource.size == 0)
            continue;
        cStreamMemory* stream = createMemoryStream();
        stream->write(resource.bytes, static_cast<int>(resource.size));
        // Writing leaves the position after the last byte; going back to the start lets the
        // caller's first read see the resource from its beginning.
        stream->seek(0, 0);
        return stream;
    }
    return nullptr;
}
