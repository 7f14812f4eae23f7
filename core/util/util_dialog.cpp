// cUtil's dialogs: they go to the hook a user interface installed, and answer as cancelled without one.

#include "core/util/util.h"

#include "core/util/text_forms.h"

#include <atomic>
#include <string>

namespace {

// Atomic so that a hook can be installed or removed while another thread opens a dialog. Each
// choose function loads it once into a local, so the null test and the call use the same pointer.
// Nothing here deletes the hook, so it must outlive any call that has already loaded it.
std::atomic<cDialogHook*> gHook{nullptr};

// Sixteen custom colours kept for the life of the program, as the system colour chooser keeps them.
uint32_t gCustomColors[16] = {};

// Stands for both a missing hook and a hook that returned false; callers cannot tell the two
// apart.
constexpr uint32_t kCancelled = 0xFFFFFFFF;

cString narrowed(const cString& utf8) {
    return qv::util::narrowFromUtf8(utf8.buffer);
}

cString fromNarrow(const char* text) {
    const std::string utf8 = qv::util::utf8FromNarrow(text);
    return cString(utf8.data(), static_cast<int>(utf8.size()));
}

cString fromWide(const qvwchar* text) {
    return text ? cUtil::unicodeToUtf8(text) : cString("", 0);
}

// Splits a filter block (NUL-terminated members, ended by an empty one) into its pairs. convert turns
// one member into UTF-8.
template <class C, class Convert>
cStringList filterPairs(const C* block, Convert convert) {
    // The block "Text\0*.txt\0All\0*.*\0\0" gives four entries: Text, *.txt, All, *.*. Names sit
    // at even positions and patterns at odd ones. A null block or one that starts with NUL gives
    // an empty list.
    cStringList pairs;
    const C* pendingName = nullptr;
    for (const C* p = block; p && *p;) {
        int n = 0;
        while (p[n])
            ++n;
        // A display name without its pattern at the end of the block is dropped.
        if (pendingName) {
            // Conversion waits until the pattern is found, so an unpaired name never reaches the
            // list and the even-odd order holds.
            const cString name = convert(pendingName);
            const cString pattern = convert(p);
            pairs.append(name.buffer, name.length);
            pairs.append(pattern.buffer, pattern.length);
            pendingName = nullptr;
        } else {
            pendingName = p;
        }
        // The extra one steps over the member's NUL. For "All" at offset 0, n is 3 and p moves to
        // offset 4, which is either the next member or the empty one that ends the loop.
        p += n + 1;
    }
    return pairs;
}

cString chooseFile(const cString& title, const cString& defaultName, const cStringList& filters, bool save,
                   bool multiSelect, int* filterIndex) {
    cDialogHook* hook = gHook.load(std::memory_order_acquire);
    if (!hook)
        return cString("", 0);
    // The hook works on a local copy, so a null filterIndex is allowed and starts at 0, and a
    // cancelled dialog leaves the caller's value unchanged.
    int index = filterIndex ? *filterIndex : 0;
    cString chosen;
    if (!hook->selectFile(title.buffer, defaultName.buffer, filters, save, multiSelect, index, chosen))
        return cString("", 0);
    if (filterIndex)
        *filterIndex = index;
    return chosen;
}

cString chooseDirectory(const cString& title) {
    cDialogHook* hook = gHook.load(std::memory_order_acquire);
    cString chosen;
    if (!hook || !hook->selectDirectory(title.buffer, chosen))
        return cString("", 0);
    return chosen;
}

uint32_t chooseColor(uint32_t initial) {
    cDialogHook* hook = gHook.load(std::memory_order_acquire);
    // Starting from initial means a hook that returns true without setting a colour yields the
    // initial one.
    uint32_t chosen = initial;
    if (!hook || !hook->chooseColor(initial, gCustomColors, chosen))
        return kCancelled;
    return chosen;
}

} // namespace

void cUtil::setDialogHook(cDialogHook* hook) {
    // The release store pairs with the acquire loads above, so a thread that sees the pointer also
    // sees the hook's finished construction. Storing null brings back the cancelled answers.
    gHook.store(hook, std::memory_order_release);
}

cString cUtil::selectDirectory(const void* /*owner*/, const char* title) {
    return narrowed(chooseDirectory(fromNarrow(title)));
}

cString cUtil::selectDirectoryU8(const void* /*owner*/, const char* title) {
    return chooseDirectory(cString(title));
}

cUnicodeString cUtil::selectDirectoryW(const void* /*owner*/, const qvwchar* title) {
    const cString chosen = chooseDirectory(fromWide(title));
    return utf8ToUnicode(chosen.buffer, chosen.length);
}

cString cUtil::selectFile(const void* /*owner*/, const char* title, const char* /*ignored*/,
                          const char* defaultName, const char* filter, bool save, bool multiSelect,
                          int* filterIndex) {
    // Members are converted one at a time because fromNarrow takes NUL-terminated text and would
    // stop at the first NUL inside the block.
    const cStringList filters = filterPairs(filter, [](const char* member) { return fromNarrow(member); });
    return narrowed(
        chooseFile(fromNarrow(title), fromNarrow(defaultName), filters, save, multiSelect, filterIndex));
}

cString cUtil::selectFileU8(const void* /*owner*/, const char* title, const char* /*ignored*/,
                            const char* defaultName, const char* filter, bool save, bool multiSelect,
                            int* filterIndex) {
    const cStringList filters = filterPairs(filter, [](const char* member) { return cString(member); });
    return chooseFile(cString(title), cString(defaultName), filters, save, multiSelect, filterIndex);
}

cUnicodeString cUtil::selectFileW(const void* /*owner*/, const qvwchar* title, const qvwchar* /*ignored*/,
                                  const qvwchar* defaultName, const qvwchar* filter, bool save,
                                  bool multiSelect, int* filterIndex) {
    // The walk counts in qvwchar units here, so the same template splits wide blocks.
    const cStringList filters = filterPairs(filter, [](const qvwchar* member) { return fromWide(member); });
    const cString chosen =
        chooseFile(fromWide(title), fromWide(defaultName), filters, save, multiSelect, filterIndex);
    return utf8ToUnicode(chosen.buffer, chosen.length);
}

// The title is dropped because the hook's colour call has no parameter for it, which leaves this
// and the wide form with identical behaviour.
uint32_t cUtil::chooseColorU8(const void* /*owner*/, const char* /*title*/, uint32_t initial) {
    return chooseColor(initial);
}

uint32_t cUtil::chooseColorW(const void* /*owner*/, const qvwchar* /*title*/, uint32_t initial) {
    return chooseColor(initial);
}
