#include "core/task/message_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(MessagePortTest, RunUntilStopsWhenTheConditionHoldsOrTimeRunsOut) {
    cMessagePort* port = getMessagePort();
    int seen = 0;
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i)
            port->post([](void* context) { ++*static_cast<int*>(context); }, &seen);
    });
    // The condition reads what the messages changed; they run on this thread, so no lock is needed.
    EXPECT_TRUE(runMessagesUntil(
        port, [&] { return seen == 5; }, 5000));
    poster.join();
    EXPECT_EQ(seen, 5);

    EXPECT_FALSE(runMessagesUntil(
        port, [] { return false; }, 20))
        << "nothing makes it true";
    EXPECT_TRUE(runMessagesUntil(
        port, [] { return true; }, 0))
        << "asked before waiting";
}

TEST(MessagePortTest, ABoundPortRunsOnlyOnItsThread) {
    cMessagePort* port = getMessagePort();
    port->bind();
    std::atomic<int> ran{0};
    port->post([](void* context) { ++*static_cast<std::atomic<int>*>(context); }, &ran);
    std::thread other([&] {
        EXPECT_FALSE(runMessagesUntil(
            port, [&] { return ran.load() > 0; }, 50));
        port->run(); // refused at once instead of running the UI thread's work here
    });
    other.join();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(runMessagesUntil(
        port, [&] { return ran.load() > 0; }, 1000));
}

} // namespace
