// The work a game's verdicts need, and the threads that do it.
//
// Two kinds of task, shared out so that the values show the end of the game first:
//
//   the chain   the game's positions from Settings::exactEmpties empty squares down, solved one
//               after the other from the last back, on one thread with one table that each solve
//               leaves to the next. A position is worth at least what its move played is, the
//               value its successor proved: whether it is worth more is asked of each other
//               square, a null window each, and every thread with nothing else to do takes some;
//               a square likely to be better is proved reply by reply, shared the same way.
//               Where one is better, the position is solved by more such questions, each whether
//               some square is above a bound, and the square reaching its value, the first in an
//               order of the position's own, is found by questions too.
//   squares     the other squares of each position: solved outright where the position has
//               Settings::everyExactEmpties empty squares or fewer, else searched to
//               Settings::depth plies with a table of their own. Taken by every thread, the
//               last moves' first. Once all of them are in, the best squares that a mark rests
//               on, searched Settings::checkPlies deeper (values.h), as many rounds as the
//               values they give ask for more.
//
// No task looks at the clock, and each estimate depends on its position alone, so the values are
// the same however the tasks fall among the threads. Each task stores its result in the Values,
// and what is there already is never worked out again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/board.h"
#include "engine/search.h"
#include "review/review.h"
#include "review/values.h"

namespace review {

// The chain's table: 2^21 entries, 32 MB, taken as the solves use it.
inline constexpr int kChainTableBits = 21;

// A square of a position with the position it leaves and a short search's guess of the value
// there, for the side to move there, in hundredths of a disc.
struct Choice {
  int square = engine::kPass;
  engine::Position child;
  int guess = 0;
};
using Choices = std::vector<Choice>;

class Work {
 public:
  // What the game `plies` needs that `values` lacks. Both outlive the work.
  Work(const std::vector<Ply>& plies, Values& values);
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  // Done: a task added values. Helped: a square of the chain's question answered, which adds none.
  // Idle: nothing to take until the chain asks or ends (never where `chain` is given).
  enum class Step { Done, Helped, Idle, NoneLeft, Stopped };
  // Does the next task: the chain's next position where `chain` is given and one is left, else a
  // square of the chain's question, else the next square, solved with `chain` or else with
  // `solver` (made here when first needed). Stopped when `stop` (which may be null) became true on
  // the way: the task's result is then left out.
  Step Next(engine::Search* chain, std::unique_ptr<engine::Search>& solver, const std::atomic<bool>* stop);
  // Waits, a moment at most, until there may be something for Next to take.
  void Wait();
  bool Empty() const;

 private:
  // A position of the game to solve, with its move played (kPass for the position after the last
  // move) and where the value of the position the move leaves is found.
  struct Solve {
    engine::Position position;
    int played = engine::kPass;
    Successor next;
  };
  // The value of a move, for the side that played it, where the position `next` it leads to is
  // solved.
  std::optional<int> PlayedValue(const Successor& next) const;
  bool DoSolve(const Solve& task, engine::Search& chain, const std::atomic<bool>* stop);
  bool DoEstimate(const engine::Position& child, bool deeper, const std::atomic<bool>* stop);
  // Adds the deeper searches the values in hand ask for and lacks: whether there were any.
  bool AddChecks();

  // The chain's question: is any of these squares better than the move played, worth `played`?
  // Each proof is taken by whichever thread comes; the first square found better halts the rest.
  // A square its guess puts below the move played is proved in one piece. One it puts above is
  // proved reply by reply: it is better only if every reply of the other side leaves it so. Its
  // likeliest refutation goes first, alone; once that holds, the other replies are shared among
  // the threads, as each of them must hold too.
  struct Question {
    struct Proof {
      std::size_t owner = 0;  // the square's index
      engine::Position position;
      bool reply = false;  // a reply to the square, to be shown better than `played` for the side to move
      bool taken = false;
    };
    struct Owner {
      int square = engine::kPass;
      std::size_t first = 0;  // its first proof
      int left = 0;           // its proofs not yet found to hold
      bool refuted = false;   // one of them failed
      bool opened = false;    // its first held: the others may be taken
    };
    std::vector<Owner> owners;
    std::vector<Proof> proofs;  // each square's in turn
    // A square's proofs in progress end at its flag: set once it is refuted or the question is over.
    std::unique_ptr<std::atomic<bool>[]> halts;
    int played = 0;
    int answering = 0;
    int better = engine::kPass;  // a square found better
    bool stopped = false;
    // The proof to take next, or none for now.
    std::optional<std::size_t> Next() const;
    bool Open() const { return Next().has_value(); }
    void HaltAll() {
      for (std::size_t i = 0; i < owners.size(); ++i) halts[i].store(true);
    }
  };
  // A square of `choices`, but `playedSquare`, better than `played`, the value of the move played,
  // or kPass where none is: nullopt when stopped.
  std::optional<int> AskBetter(const Choices& choices, int playedSquare, int played, engine::Search& chain,
                               const std::atomic<bool>* stop);
  // Takes the question's next proof and does it with `search`, the lock held but while it solves:
  // Helped, Stopped, or NoneLeft when there is none to take for now.
  Step Answer(Question& q, engine::Search& search, const std::atomic<bool>* stop, std::unique_lock<std::mutex>& lock);
  bool ChainOver() const { return chainTaken_ == chain_.size() && question_ == nullptr && !solving_; }
  // Nothing is being worked out: what the values ask for next may be known.
  bool Settled() const { return ChainOver() && running_ == 0 && sharedTaken_ == shared_.size(); }

  const std::vector<Ply> plies_;
  Values& values_;
  const Settings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Question* question_ = nullptr;
  bool solving_ = false;  // the chain's thread is at a position
  std::vector<Solve> chain_;
  std::size_t chainTaken_ = 0;
  // A square's position to solve, where every square is, or to search.
  enum class Kind { Estimate, Exact, Deeper };
  struct Square {
    engine::Position child;
    Kind kind = Kind::Estimate;
  };
  std::vector<Square> shared_;
  std::size_t sharedTaken_ = 0;
  int running_ = 0;  // squares taken and not yet done
};

// A table for the chain, with the patterns the solver orders its moves by. Made on the thread
// that first needs it: the patterns are laid out at their first use.
std::unique_ptr<engine::Search> ChainSearch();

// Does `work` to its end on `threads` threads, the calling thread among them and the chain's.
// `found` is called, on any of them, after each task that added values. False when stopped.
bool Run(Work& work, engine::Search& chain, int threads, const std::atomic<bool>* stop,
         const std::function<void()>& found);

// The verdict on every move of a game, worked out at once on `threads` threads (0: every core the
// process may use, as engine::CoresAvailable counts them).
std::vector<Verdict> Review(const std::vector<Ply>& plies, const Settings& settings = {}, int threads = 0);

// Works out a game's values on threads of their own. `found` is called on one of them after each
// task that added values, `finished` once all are in. Stop() stops every thread at once and waits
// for them; nothing is called after it returns. The chain's table is kept from one start to the
// next.
class Worker {
 public:
  using Found = std::function<void()>;
  using Finished = std::function<void()>;

  // On `threads` threads; 0 for every core the process may use (engine::CoresAvailable).
  explicit Worker(int threads = 0) : threads_(threads) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker();

  // Stops earlier work, then works out what `plies` need into `values`, which outlives the work.
  void Start(std::vector<Ply> plies, Values& values, Found found, Finished finished);
  void Stop();
  bool Busy() const { return busy_.load(); }

 private:
  int threads_;
  std::unique_ptr<engine::Search> chain_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};
};

}  // namespace review
