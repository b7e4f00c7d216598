// What one search may spend: its deadline, the stop flag it was handed, the halt flag of a question
// that other threads may make needless, and the count of positions it has gone through.
//
// Every search owns one and only its own thread touches it. The clock and the flags are read every
// few thousand positions: often enough to stop within a fraction of a millisecond, seldom enough
// to cost nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace engine {

using Clock = std::chrono::steady_clock;

class Budget {
 public:
  Budget() = default;
  // A new search: no positions counted, the clock and the flags read at its first position.
  void Start(Clock::time_point deadline, const std::atomic<bool>* stop) { *this = Budget(deadline, stop); }

  // A budget with the same deadline and stop flag, started afresh, for a helper of this search.
  Budget Fresh() const { return Budget(deadline_, stop_); }

  // Goes on counting for a new question of a solve on many threads, which `halt` ends when its
  // answer is no longer needed: the clock and the flags are read again at its first position.
  void Ask(const std::atomic<bool>* halt) {
    halt_ = halt;
    over_ = false;
    nextCheck_ = nodes_;
  }
  // The questions are over: what ended the last one stands for the whole search.
  void EndQuestions(bool over) {
    halt_ = nullptr;
    over_ = over;
  }

  // Searches a move of a branch shared among threads, which `halt` ends when the branch no longer
  // needs it: that flag is read instead of the one before, which is answered so as to be put back.
  const std::atomic<bool>* Hold(const std::atomic<bool>* halt) {
    const std::atomic<bool>* before = halt_;
    halt_ = halt;
    nextCheck_ = nodes_;
    return before;
  }
  // Back to the flag held before the move. Where the move's own flag ended it, the search goes on:
  // its clock and flags are read again at its next position.
  void Release(const std::atomic<bool>* before, bool halted) {
    halt_ = before;
    if (halted) {
      over_ = false;
      nextCheck_ = nodes_;
    }
  }

  // Counts a position where the search may stop; true once it must end.
  bool Spend() {
    if (++nodes_ >= nextCheck_) {
      nextCheck_ = nodes_ + kCheckEvery;
      if (TimeUp()) over_ = true;
    }
    return over_;
  }
  // Counts a position where it goes on regardless (the last few squares, a short search to order
  // moves by): such work is over in moments.
  void Count() { ++nodes_; }
  void Add(std::uint64_t nodes) { nodes_ += nodes; }

  // The deadline or a flag has ended the search, or End was called.
  bool Over() const { return over_; }
  // Ends the search as if its time were up: a helper's search was cut off.
  void End() { over_ = true; }
  std::uint64_t Nodes() const { return nodes_; }

 private:
  Budget(Clock::time_point deadline, const std::atomic<bool>* stop) : deadline_(deadline), stop_(stop) {}
  bool TimeUp() const {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return true;
    if (halt_ != nullptr && halt_->load(std::memory_order_relaxed)) return true;
    return Clock::now() >= deadline_;
  }

  static constexpr std::uint64_t kCheckEvery = 2048;
  Clock::time_point deadline_{};
  const std::atomic<bool>* stop_ = nullptr;
  const std::atomic<bool>* halt_ = nullptr;
  std::uint64_t nodes_ = 0;
  std::uint64_t nextCheck_ = 0;
  bool over_ = false;
};

}  // namespace engine
