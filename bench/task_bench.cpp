// How fast the road from a worker to the UI thread is: events posted by a worker and delivered by the
// UI-thread tick through the message port, and the time from postTask to the done callback when the
// task system is idle (bounded below by the worker's 10 ms poll plus the tick gap).

#include "core/event/event_system.h"
#include "core/task/async_manager.h"
#include "core/task/delegate.h"
#include "core/task/message_port.h"
#include "core/task/task_system.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

class cCounter final : public cEventHandler {
public:
    void onEvent(const void*, int, const void* payload, int length) override {
        if (length == sizeof(uint64_t))
            sum += *static_cast<const uint64_t*>(payload);
        ++received;
    }
    int received = 0;
    uint64_t sum = 0;
};

// Events from one worker to the UI thread: the worker posts a batch (8-byte payloads, as the installer
// posts table pointers) while this thread runs ticks until every event has arrived.
void BM_PostedEvents_ToUiThread(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    cCounter counter;
    const int eventId = gEventSystem->addHandler(0, &counter);
    getAsyncMgr()->start();
    for (auto _ : state) {
        counter.received = 0;
        std::thread worker([&] {
            for (uint64_t i = 0; i < static_cast<uint64_t>(batch); ++i)
                gEventSystem->postEvent(nullptr, eventId, &i, sizeof i, 0, 0);
        });
        runMessagesUntil(
            getMessagePort(), [&] { return counter.received == batch; }, -1);
        worker.join();
    }
    getAsyncMgr()->stop();
    gEventSystem->removeHandler(eventId, &counter);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostedEvents_ToUiThread)->Arg(1000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

class cLatency {
public:
    void work(sTaskArgs*, void*) {}
    void progress(sTaskArgs*, void*) {}
    void done(sTaskArgs*, void*) { finished = true; }
    bool finished = false;
};

// One task at a time on an idle system, from postTask to the return of its done delegate.
void BM_TaskLatency_PostToDone(benchmark::State& state) {
    getAsyncMgr()->start();
    cLatency latency;
    for (auto _ : state) {
        latency.finished = false;
        getTaskSystem()->postTask(nullptr, nullptr, nullptr, -1,
                                  new cMemberDelegate<cLatency, sTaskArgs>(&latency, &cLatency::work),
                                  new cMemberDelegate<cLatency, sTaskArgs>(&latency, &cLatency::progress),
                                  new cMemberDelegate<cLatency, sTaskArgs>(&latency, &cLatency::done));
        runMessagesUntil(
            getMessagePort(), [&] { return latency.finished; }, -1);
    }
    getAsyncMgr()->stop();
}
BENCHMARK(BM_TaskLatency_PostToDone)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
