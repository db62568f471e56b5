// Threads, descriptors and child processes of start-up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include "app/blocking_task_pool.hpp"
#include "app/protocol_output.hpp"
#include "app/stack_thread.hpp"
#include "commands/child_process.hpp"
#include "child_capture.hpp"

namespace {

// Tests the low-level parts of start-up: a thread with a chosen stack size, the redirected
// standard output, child processes and the pool for blocking tasks. Most checks look from the
// inside: the work measures its own stack, a child shell inspects its own descriptors through
// /proc, and pool tasks report through promises. run_child turns the launcher's callback into a
// blocking call, so tests can read a child's result directly.
std::size_t own_stack_size() {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

// Waits without a limit, so a launcher that never reported back would hang the test here. A failed
// start must therefore reach the callback too, as spawn_error.
commands::ChildExit run_child(std::vector<std::string> argv) {
    std::promise<commands::ChildExit> exit;
    commands::system_child_launcher()(std::move(argv), [&](commands::ChildExit e) { exit.set_value(e); });
    return exit.get_future().get();
}

}  // namespace

TEST(StackThread, RunsTheWorkOnALargeStack) {
    std::size_t size = 0;
    // size is a plain variable written on the other thread, so reading it below relies on this
    // call returning only after the work is done.
    const auto result = app::run_on_stack_thread(app::kConfigurationStackBytes, [&] { size = own_stack_size(); });
    EXPECT_EQ(result.outcome, app::StackThreadResult::Outcome::Finished);
    EXPECT_GE(size, std::size_t{8} * 1024 * 1024);
}

TEST(StackThread, WorkThatThrowsIsReportedNotDelivered) {
    // An exception that left a thread's own function would end the process through std::terminate,
    // so it has to be caught on that thread and come back as the text of what().
    const auto result = app::run_on_stack_thread(app::kConfigurationStackBytes, [] { throw std::runtime_error("no"); });
    EXPECT_EQ(result.outcome, app::StackThreadResult::Outcome::Failed);
    EXPECT_EQ(result.error, "no");
}

TEST(ProtocolOutput, StandardOutputGoesToStandardErrorAndTheProtocolKeepsTheOriginal) {
    // The body ends in _exit and rewires standard output, so it needs a process of its own. Its
    // codes tell the failures apart: 3 for no kept descriptor, 4 for one a child would inherit, 5
    // for a short write.
    const auto captured = testing_support::run_captured([] {
        const auto kept = app::keep_stdout_for_protocol();
        if (!std::holds_alternative<int>(kept)) _exit(3);
        const int protocol = std::get<int>(kept);
        // A child process started now must not inherit the protocol channel.
        if ((fcntl(protocol, F_GETFD) & FD_CLOEXEC) == 0) _exit(4);
        if (write(1, "stray", 5) != 5 || write(protocol, "{}\n", 3) != 3) _exit(5);
        _exit(0);
    });
    EXPECT_EQ(captured.code, 0);
    EXPECT_EQ(captured.out, "{}\n");
    EXPECT_EQ(captured.err, "stray");
}

TEST(ChildProcess, ReportsExitStatusSignalAndMissingPrograms) {
    auto exit = run_child({"sh", "-c", "exit 3"});
    EXPECT_EQ(exit.spawn_error, 0);
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.exit_status, 3);

    // $$ is the shell's own process id, so the shell ends by a signal and not by an exit status.
    exit = run_child({"sh", "-c", "kill -TERM $$"});
    EXPECT_FALSE(exit.exited);
    EXPECT_EQ(exit.signal, SIGTERM);

    exit = run_child({"oxapaint-no-such-program"});
    EXPECT_EQ(exit.spawn_error, ENOENT);

    // Length 4 keeps the NUL between "-c" and "x". Program arguments end at the first NUL, so the
    // child could only have received "-c".
    exit = run_child({"sh", std::string("-c\0x", 4)});
    EXPECT_EQ(exit.spawn_error, EINVAL) << "a NUL byte must not be cut off silently";
}

TEST(ChildProcess, InheritsNothingButDevNull) {
    // A descriptor that a careless spawn would pass on.
    int leak[2];
    ASSERT_EQ(pipe(leak), 0);
    // Exit status 9 means the pipe's write end reached the child, and 10, 11 or 12 names the
    // standard descriptor that is not /dev/null. If all is well the shell kills itself with
    // SIGPIPE. A shell cannot reset a signal that was already ignored when it started, so an
    // inherited ignore would let it survive and exit normally.
    const std::string check = "test -e /proc/$$/fd/" + std::to_string(leak[1]) +
                              " && exit 9; "
                              "for fd in 0 1 2; do test \"$(readlink /proc/$$/fd/$fd)\" = /dev/null || exit 1$fd; done; "
                              "trap - PIPE; kill -PIPE $$";
    const auto exit = run_child({"sh", "-c", check});
    close(leak[0]);
    close(leak[1]);
    EXPECT_FALSE(exit.exited) << "exit status " << exit.exit_status;
    // SIGPIPE was back at its default, so the shell died of it.
    EXPECT_EQ(exit.signal, SIGPIPE);
}

TEST(BlockingTaskPool, BlockingTasksDoNotWaitForEachOther) {
    app::BlockingTaskPool pool;
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    bool release = false;
    std::promise<void> both_running;
    for (int i = 0; i < 2; ++i) {
        pool.run([&] {
            std::unique_lock lock(mutex);
            // The count changes under the mutex, so exactly one task sees 2 and the promise is set
            // once; setting it twice would throw.
            if (++running == 2) both_running.set_value();
            changed.wait(lock, [&] { return release; });
        });
    }
    // Each task waits for the other; with one worker this would never end.
    EXPECT_EQ(both_running.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    {
        // Changing the flag under the mutex means a task cannot test it, miss the notification and
        // then sleep for good.
        const std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
}

TEST(BlockingTaskPool, IdleWorkersAreReused) {
    app::BlockingTaskPool pool(1, std::chrono::seconds(30));
    std::atomic<int> done = 0;
    std::promise<void> all;
    for (int i = 0; i < 50; ++i) {
        pool.run([&] {
            // Each atomic increment yields a different number, so only one task sees 50 and sets
            // the promise.
            if (++done == 50) all.set_value();
        });
    }
    EXPECT_EQ(all.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(BlockingTaskPool, QueuedTasksAreDroppedWhenThePoolEnds) {
    // The use count serves as a probe: the queued lambda's copy raises it to 2, and destroying
    // that lambda brings it back to 1.
    auto dropped = std::make_shared<int>(0);
    std::promise<void> started;
    std::promise<void> finish;
    auto finish_future = finish.get_future().share();
    {
        app::BlockingTaskPool pool(1);
        pool.run([&, finish_future] {
            started.set_value();
            finish_future.wait();
        });
        // Makes sure the pool's single worker is busy, so the next task must stay in the queue.
        started.get_future().wait();
        pool.run([dropped] { ++*dropped; });
        EXPECT_EQ(dropped.use_count(), 2);
    }
    // The queued task and what it held are gone once the pool is.
    EXPECT_EQ(dropped.use_count(), 1);
    // Still 0, so the task was destroyed without being run.
    EXPECT_EQ(*dropped, 0);
    // The first task is released only now, after the pool is gone. A pool whose destructor waited
    // for running tasks would have hung at the end of the block above.
    finish.set_value();
}
