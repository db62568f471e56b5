// The main-thread queue: first in, first out from any number of threads,
// never inline, one wake-up per batch, and closing it cannot deadlock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/main_queue.hpp"

namespace {

TEST(MainQueue, RunsTasksFromManyThreadsInPostingOrderAndNeverInline) {
    std::atomic<int> wakes{0};
    shell::MainQueue queue([&] { ++wakes; });
    std::mutex order;
    std::vector<int> posted;
    std::vector<int> ran;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                // Posting and recording under one lock makes posted the true queue order.
                std::lock_guard lock(order);
                // Unique per thread and turn: thread 2 at i = 5 posts 2005.
                const int value = t * 1000 + i;
                queue.post([&ran, value] { ran.push_back(value); });
                posted.push_back(value);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(ran.empty()) << "post must only queue";
    EXPECT_EQ(wakes, 1) << "one wake-up until the queue is run";
    EXPECT_EQ(queue.run_pending(), 1000u);
    // The tasks ran on this thread, so ran needs no lock.
    EXPECT_EQ(ran, posted);
}

TEST(MainQueue, TasksPostedWhileRunningWaitForTheNextTurn) {
    int wakes = 0;
    shell::MainQueue queue([&] { ++wakes; });
    std::vector<std::string> ran;
    queue.post([&] {
        ran.push_back("first");
        queue.post([&] { ran.push_back("posted by first"); });
    });
    queue.post([&] { ran.push_back("second"); });
    queue.post([] { throw std::runtime_error("a failing task"); });
    queue.post([&] { ran.push_back("after the failure"); });
    // The batch is fixed at the four tasks queued beforehand. The throwing one is counted and does
    // not stop the one after it.
    EXPECT_EQ(queue.run_pending(), 4u);
    EXPECT_EQ(ran, std::vector<std::string>({"first", "second", "after the failure"}));
    EXPECT_EQ(wakes, 2) << "the task posted while running woke the loop again";
    EXPECT_EQ(queue.run_pending(), 1u);
    EXPECT_EQ(ran.back(), "posted by first");
}

TEST(MainQueue, ClosingDropsQueuedTasksAndRefusesNewOnes) {
    shell::MainQueue queue([] {});
    bool ran = false;
    // A task whose destruction posts again, as an unanswered reply does.
    struct PostsWhenDestroyed {
        shell::MainQueue* queue;
        bool* ran;
        ~PostsWhenDestroyed() {
            if (queue) queue->post([ran = ran] { *ran = true; });
        }
    };
    // The temporary posts as well when it is destroyed here, so the queue already holds a task
    // that would set ran.
    auto holder = std::make_shared<PostsWhenDestroyed>(PostsWhenDestroyed{&queue, &ran});
    queue.post([holder] {});
    // Leaves the queued lambda as the last owner, so close destroys the object and is called back
    // through post. Holding the queue's lock during that destruction would deadlock.
    holder.reset();
    queue.close();  // must not deadlock
    EXPECT_FALSE(queue.post([&] { ran = true; }));
    // Nothing is left to run, because close dropped what was queued.
    EXPECT_EQ(queue.run_pending(), 0u);
    EXPECT_FALSE(ran);
}

}  // namespace
