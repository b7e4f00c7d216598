// A stop that is never heard must fail a test binary within seconds, not hang it until ctest's
// limit: EndUnlessWithin runs `work` on the calling thread and, should it not have returned once
// `limit` has passed, says what did not return and ends the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

template <typename Work>
void EndUnlessWithin(std::chrono::milliseconds limit, const char* what, Work&& work) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watch([&] {
    std::unique_lock lock(mutex);
    if (returned.wait_for(lock, limit, [&] { return done; })) return;
    std::fprintf(stderr, "%s had not returned after %lld ms: a stop that is never heard\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  });
  std::forward<Work>(work)();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_all();
  watch.join();
}
