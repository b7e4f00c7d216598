// The shared root among threads, as the search on many threads and threads.cpp see it: the moves
// of the root at the depth in hand, what has become of each, and the helper threads that take
// them. Only the engine's own files include this.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ordering.h"
#include "engine/score.h"
#include "engine/search.h"

namespace engine {

// The calling thread searches the first move, the likely best, with the whole window, while the
// helpers try to refute the others by a guess at its value with null windows. Once the first
// move's value is known the rest are shared out among all the threads, each refuted by the best
// value so far or searched again with the whole window where it is better; a refutation by the
// guess stands where the guess is no more than that value.
//
// Below the root, wherever a thread waits for work, a position of the search whose first move is
// done opens its other moves to every thread as a branch (young brothers wait for the eldest):
// the thread that opened it takes them too, and while the last are searched by others it helps
// with the branches opened below them. A move that reaches beta cuts the branch: the moves
// being searched, and the branches below them, are halted.
struct Search::Branch {
  bool open = false;
  bool cut = false;  // a move reached beta: the others are not needed
  // Set when the branch or one above it is cut: its moves' searches end.
  std::atomic<bool> halt{false};
  // The branch whose move the opening thread was searching, null at the root.
  const Branch* parent = nullptr;
  Position position;
  int depth = 0;
  int n = 0;
  Candidate list[32];
  std::uint8_t state[32] = {};  // Team::State
  int alpha = -kInfinity;  // alpha raised by the best value so far
  int beta = kInfinity;
  int best = -kInfinity;
  int bestSquare = kPass;
  int working = 0;  // threads searching one of its moves

  // This branch is `other` or lies below it.
  bool Below(const Branch* other) const {
    for (const Branch* b = this; b != nullptr; b = b->parent) {
      if (b == other) return true;
    }
    return false;
  }
};

struct Search::Team {
  // Starts the leader's helpers, threads_ - 1 of them (fewer where the system has no more
  // threads to give), each waiting for the moves of a depth.
  explicit Team(const Search& leader);
  // Ends the helpers and joins their threads, if End has not.
  ~Team();
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  // Tells the helpers that the search is over, joins their threads, and answers the positions
  // they went through.
  std::uint64_t End();
  // No helper could be started: the search is the calling thread's alone.
  bool Alone() const { return threads.empty(); }

  enum State : std::uint8_t { kFree, kTaken, kDone };
  std::mutex mutex;
  std::condition_variable changed;
  bool over = false;  // the search has ended: the helpers leave
  // The depth in hand.
  Position position;
  int depth = 0;
  int n = 0;
  Candidate list[32];
  State state[32] = {};
  int refutedAt[32] = {};     // the value by which a done move was refuted
  bool failedGuess[32] = {};  // not refuted by the guess: not tried again before the first is done
  bool firstDone = false;
  bool guessing = false;
  int guess = 0;
  int alpha = -kInfinity;  // the best value so far, once the first move is done
  int best = -kInfinity;
  int bestSquare = kPass;
  int working = 0;  // threads searching a move of the root
  bool aborted = false;

  // The branches, open or free to be opened, and the threads waiting for work: a search shares
  // out a position's moves only while one waits.
  static constexpr int kMostBranches = 64;
  Branch branches[kMostBranches];
  std::atomic<int> idle{0};
  std::uint64_t sharedMoves = 0;  // the branches' moves searched
  // Halts the searches of `cut`'s moves and of every branch below it.
  void Halt(const Branch& cut);

  std::vector<std::unique_ptr<Search>> helpers;
  std::vector<std::thread> threads;
};

}  // namespace engine
