// Threads for the word loading: as many workers as the process has cores,
// each pulling tasks from a shared counter. Nothing here throws: a thread
// that cannot be started leaves its share to the others.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <utility>

// The most workers a load uses; each owns an arena of the word set.
inline constexpr int max_workers = 64;

// The cores this process may run on, at most max_workers.
inline int available_cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&set), 1, max_workers);
}

template <class Work>
void* run_worker(void* job)
{
    const auto* task = static_cast<std::pair<Work*, int>*>(job);
    (*task->first)(task->second);
    return nullptr;
}

// Runs work(worker) on `workers` threads, this one being worker 0, and waits
// for them. Work must pull its tasks from a shared counter, so that the
// tasks of a worker that could not be started are done by the others; before
// this thread's own work, missing(count) learns how many could not.
template <class Work, class Missing>
void run_workers(int workers, Work work, Missing missing)
{
    pthread_t threads[max_workers];
    std::pair<Work*, int> jobs[max_workers];
    const int wanted = std::clamp(workers, 1, max_workers);
    int started = 0;
    for (int w = 1; w < wanted; ++w) {
        jobs[started] = {&work, w};
        if (pthread_create(&threads[started], nullptr, run_worker<Work>, &jobs[started]) != 0)
            break;
        ++started;
    }
    missing(wanted - 1 - started);
    work(0);
    for (int i = 0; i < started; ++i)
        pthread_join(threads[i], nullptr);
}

template <class Work>
void run_workers(int workers, Work work)
{
    run_workers(workers, work, [](int) {});
}
