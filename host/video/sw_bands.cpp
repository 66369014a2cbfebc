// The conversion thread of the software window. One job at a time: the
// caller hands it the bands and waits on each in turn; every state change is
// under the one lock and wakes both sides.
#include "host/video/sw_bands.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/thread_traits.h"

namespace {

struct Worker {
    std::mutex mu;
    std::condition_variable cv;
    std::thread thread;
    bool stop = false;
    const std::function<bool(int)>* job = nullptr;
    int bands = 0;
    int done = 0;
    bool failed = false;
    int started = 0;
    int runs = 0;

    ~Worker() { end(); }

    void end() {
        {
            std::lock_guard<std::mutex> lock(mu);
            stop = true;
        }
        cv.notify_all();
        if (thread.joinable()) thread.join();
        std::lock_guard<std::mutex> lock(mu);
        stop = false;
    }
};

Worker s_worker;

void worker_main(Worker& w) {
    Tamarind::platform::name_this_thread("psx-sw-convert");
    std::unique_lock<std::mutex> lock(w.mu);
    for (;;) {
        w.cv.wait(lock, [&] { return w.stop || w.job != nullptr; });
        if (w.stop) return;
        const std::function<bool(int)>& convert = *w.job;
        const int n = w.bands;
        for (int k = 0; k < n; ++k) {
            lock.unlock();
            const bool ok = convert(k);
            lock.lock();
            if (!ok) w.failed = true;
            w.done = ok ? k + 1 : n;
            w.cv.notify_all();
            if (!ok) break;
        }
        w.job = nullptr;
        w.cv.notify_all();
    }
}

bool start_worker(Worker& w) {
    if (w.thread.joinable()) return true;
    try {
        w.thread = std::thread(worker_main, std::ref(w));
    } catch (const std::system_error&) {
        return false;
    }
    std::lock_guard<std::mutex> lock(w.mu);
    ++w.started;
    return true;
}

}  // namespace

bool sw_bands_run(int bands, const std::function<bool(int)>& convert, const std::function<void(int)>& upload) {
    Worker& w = s_worker;
    {
        std::lock_guard<std::mutex> lock(w.mu);
        ++w.runs;
    }
    if (!start_worker(w)) {
        for (int k = 0; k < bands; ++k) {
            if (!convert(k)) return false;
            upload(k);
        }
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(w.mu);
        w.job = &convert;
        w.bands = bands;
        w.done = 0;
        w.failed = false;
    }
    w.cv.notify_all();
    bool failed = false;
    for (int k = 0; k < bands; ++k) {
        {
            std::unique_lock<std::mutex> lock(w.mu);
            w.cv.wait(lock, [&] { return w.done > k; });
            failed = w.failed;
        }
        if (failed) break;
        upload(k);
    }
    // The job (and the picture it writes) is the caller's again only once
    // the thread has let go of it.
    std::unique_lock<std::mutex> lock(w.mu);
    w.cv.wait(lock, [&] { return w.job == nullptr; });
    return !w.failed;
}

void sw_bands_stop() { s_worker.end(); }

int sw_bands_threads_started() {
    std::lock_guard<std::mutex> lock(s_worker.mu);
    return s_worker.started;
}

int sw_bands_runs() {
    std::lock_guard<std::mutex> lock(s_worker.mu);
    return s_worker.runs;
}
