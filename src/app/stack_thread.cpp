/*
 * Runs a callable on a thread whose stack size the caller chooses, blocks until it ends and
 * reports the outcome. A Job on the caller's stack carries the work in and the result out; the
 * join is what lets both threads use it without a lock.
 */
#include "app/stack_thread.hpp"

#include <pthread.h>

#include <exception>

#include "common/os_error.hpp"

namespace app {
namespace {

struct Job {
    const std::function<void()>* work;
    StackThreadResult result;
};

void* run_job(void* opaque) {
    auto* job = static_cast<Job*>(opaque);
    // An exception leaving a thread's start function would terminate the process, so it is turned
    // into a Failed result.
    try {
        (*job->work)();
        job->result.outcome = StackThreadResult::Outcome::Finished;
    } catch (const std::exception& error) {
        job->result = {StackThreadResult::Outcome::Failed, error.what()};
    } catch (...) {
        job->result = {StackThreadResult::Outcome::Failed, "unknown error"};
    }
    return nullptr;
}

}  // namespace

StackThreadResult run_on_stack_thread(std::size_t stack_bytes, const std::function<void()>& work) {
    Job job{&work, {}};
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes); error != 0) {
        return {StackThreadResult::Outcome::NotStarted, common::os_error_text(error)};
    }
    pthread_t thread;
    // These calls return the error number instead of setting errno. A size the system rejects
    // skips the creation and ends as NotStarted.
    int error = pthread_attr_setstacksize(&attributes, stack_bytes);
    if (error == 0) error = pthread_create(&thread, &attributes, &run_job, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) return {StackThreadResult::Outcome::NotStarted, common::os_error_text(error)};
    // Must come before result is read and before job goes out of scope.
    pthread_join(thread, nullptr);
    return job.result;
}

}  // namespace app
