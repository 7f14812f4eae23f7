#pragma once

// Where a thread just made first runs. Internal to qvcore.
//
// Linux at times queues a new thread on its maker's own processor while others stand idle, and it then
// starts only once the maker is preempted, milliseconds later: work handed to a thread so that it runs
// beside the maker's (the start-up's) is done no sooner than if the maker had done it itself. So the
// maker moves the new thread off its own processor as soon as the thread exists, and the thread, once it
// runs, takes back every processor its maker had. On Windows, which runs a ready thread on an idle
// processor, neither step does anything.

#include <atomic>
#include <memory>
#include <thread>

namespace qv::platform {

// Made by the maker just before the thread and shared with the thread's body; the two steps may come in
// either order, and whichever comes second gives the thread its processors back, so the thread never
// keeps the narrower set.
class cThreadStart {
public:
    // Notes the processors the calling thread (the maker) may run on.
    cThreadStart();
    ~cThreadStart();
    cThreadStart(const cThreadStart&) = delete;
    cThreadStart& operator=(const cThreadStart&) = delete;

    // The maker, right after making thread: thread may run anywhere the maker may, except where the
    // maker runs now. Nothing when that leaves no processor.
    void moveAway(std::thread& thread);
    // The new thread, before its work.
    void begin();

private:
    struct sProcessors;
    void restore(std::thread::native_handle_type thread);

    std::unique_ptr<sProcessors> processors_; // null where there is nothing to move
    std::atomic<int> step_{0};
};

} // namespace qv::platform
