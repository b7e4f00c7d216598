// The stronger levels' thinking, on a thread of its own while the window goes on: one search at a
// time, started when the computer's pause begins and answered when the pause ends. Plain C++: the
// Qt window owns one, and the tests drive it directly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "rules/game_state.h"

class SearchThread {
 public:
  using Clock = std::chrono::steady_clock;

  SearchThread() = default;
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;
  // Stops a search still at work and waits for its thread.
  ~SearchThread();

  // Stops any earlier search, then searches a copy of `g` for the move of `level` until
  // `deadline` at the latest.
  void Start(const GameState& g, int level, Clock::time_point deadline);
  // The move of the search started last: 0 to 63, or -1 for a pass, or when no search was started
  // or it was stopped. A search still at work is told to stop first; it answers within moments
  // with the best move it has.
  int Answer();
  // Stops the search at once and drops its move; nothing of it is ever answered.
  void Stop();
  // A search thread is at work.
  bool Busy() const { return busy_.load(); }
  // The positions the last search answered looked at, for the tests.
  std::uint64_t LastNodes() const { return lastNodes_; }

 private:
  void Join();

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};
  // Each search has its number; a move is answered only when it is the current search's.
  std::uint64_t generation_ = 0;
  std::mutex mutex_;
  std::uint64_t answered_ = 0;  // the generation whose move is in square_
  int square_ = -1;
  std::uint64_t nodes_ = 0;
  std::uint64_t lastNodes_ = 0;
};
