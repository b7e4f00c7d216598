// A test that runs far longer than any test of its binary takes is taken for hung: it is named,
// and the binary ends at once, failing, instead of waiting with nothing said until ctest's limit.
// Linked into a test binary, it watches every test of it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Several times the slowest test of the binaries that link this (about ten seconds), in the build
// it is.
#ifdef ZARUKI_SANITIZED
constexpr std::chrono::seconds kLimit{240};
#else
constexpr std::chrono::seconds kLimit{45};
#endif

class Watchdog : public testing::EmptyTestEventListener {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void OnTestStart(const testing::TestInfo& test) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::string(test.test_suite_name()) + "." + test.name();
    deadline_ = Clock::now() + kLimit;
    changed_.notify_all();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    deadline_ = Clock::time_point::max();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
      if (deadline_ == Clock::time_point::max()) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && Clock::now() >= deadline_) {
        std::fprintf(stderr, "%s: still running after %lld s, taken for hung: the test binary ends here\n",
                     name_.c_str(), static_cast<long long>(kLimit.count()));
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string name_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool quit_ = false;
  std::thread thread_;
};

// GoogleTest owns the listener once it is appended, and ends it as the program ends.
const bool kWatched = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  return true;
}();

}  // namespace
