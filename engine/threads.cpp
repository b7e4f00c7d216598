// The search and the solver on many threads, which share one transposition table. The search
// shares out the moves of its root among the threads at each depth (the shared root, Team in
// threads.h); the solver gives each thread a question of its own about the score. Either way a
// helper is a Search of its own, with its own budget, which only its own thread touches: the
// threads meet only under the team's or the solve's lock, and in the table.
#include <sched.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/threads.h"

namespace engine {

int CoresAvailable() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::clamp(CPU_COUNT(&cpus), 1, Search::kMostThreads);
}

Search::Search(std::shared_ptr<TranspositionTable> table, const WeightTable* weights, const PatternWeights* patterns,
               const Budget& budget, int tableEmpty)
    : table_(std::move(table)), weights_(weights), patterns_(patterns), budget_(budget), tableEmpty_(tableEmpty) {}

std::unique_ptr<Search> Search::Helper() const {
  std::unique_ptr<Search> helper(new Search(table_, weights_, patterns_, budget_.Fresh(), tableEmpty_));
  helper->confidence_ = confidence_;
  return helper;
}

Search::Team::Team(const Search& leader) {
  for (int i = 1; i < leader.threads_; ++i) {
    helpers.push_back(leader.Helper());
    Search& helper = *helpers.back();
    helper.team_ = this;
    try {
      threads.emplace_back([&helper, this] { helper.Serve(*this); });
    } catch (const std::system_error&) {
      helpers.pop_back();
      break;  // no more threads to be had: the search goes on with those it has
    }
  }
}

Search::Team::~Team() { End(); }

std::uint64_t Search::Team::End() {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    over = true;
  }
  changed.notify_all();
  std::uint64_t nodes = 0;
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
  for (const auto& helper : helpers) nodes += helper->Nodes();
  threads.clear();
  helpers.clear();
  return nodes;
}

void Search::Serve(Team& team) {
  std::unique_lock<std::mutex> lock(team.mutex);
  while (!team.over) {
    TakeRootMoves(team, lock);
    if (team.over) break;
    ++team.idle;
    team.changed.wait(lock);
    --team.idle;
  }
}

void Search::Team::Halt(const Branch& cut) {
  for (Branch& b : branches) {
    if (b.open && b.Below(&cut)) b.halt = true;
  }
}

std::optional<int> Search::Share(const Position& p, int depth, int alpha0, int alpha, int beta, const Candidate* list,
                                 int n, int best, int bestSquare) {
  Team& t = *team_;
  if (n < 2 || t.idle.load(std::memory_order_relaxed) == 0) return std::nullopt;
  std::unique_lock<std::mutex> lock(t.mutex);
  Branch* b = std::find_if(std::begin(t.branches), std::end(t.branches), [](const Branch& x) { return !x.open; });
  if (b == std::end(t.branches) || t.aborted) return std::nullopt;
  b->open = true;
  b->cut = false;
  b->parent = branch_;
  b->halt = branch_ != nullptr && branch_->halt;
  b->position = p;
  b->depth = depth;
  b->n = n;
  std::copy(list, list + n, b->list);
  std::fill(b->state, b->state + n, Team::kFree);
  b->state[0] = Team::kDone;
  b->alpha = alpha;
  b->beta = beta;
  b->best = best;
  b->bestSquare = bestSquare;
  b->working = 0;
  t.changed.notify_all();
  for (;;) {
    const bool ended = b->cut || b->halt || t.aborted;
    if (!ended && TakeBranchMove(b, lock)) continue;
    if (b->working == 0 &&
        (ended || std::all_of(b->state + 1, b->state + n, [](std::uint8_t s) { return s == Team::kDone; }))) {
      break;
    }
    if (TakeMoveBelow(b, lock)) continue;
    ++t.idle;
    t.changed.wait(lock);
    --t.idle;
  }
  b->open = false;
  // Cut off from above, or by the deadline or the stop: the value is not to be trusted.
  if (t.aborted || (branch_ != nullptr && branch_->halt)) {
    budget_.End();
    return 0;
  }
  best = b->best;
  bestSquare = b->bestSquare;
  lock.unlock();
  table_->Store(Key(p), depth, best, alpha0, beta, bestSquare, depth);
  return best;
}

bool Search::TakeMoveBelow(const Branch* branch, std::unique_lock<std::mutex>& lock) {
  Team& t = *team_;
  for (Branch& b : t.branches) {
    if (&b != branch && b.open && b.Below(branch) && TakeBranchMove(&b, lock)) return true;
  }
  return false;
}

bool Search::TakeBranchMove(Branch* branch, std::unique_lock<std::mutex>& lock) {
  Team& t = *team_;
  const auto freeMove = [](const Branch& b) {
    if (!b.open || b.cut || b.halt) return -1;
    for (int i = 1; i < b.n; ++i) {
      if (b.state[i] == Team::kFree) return i;
    }
    return -1;
  };
  int i = -1;
  if (branch != nullptr) {
    i = freeMove(*branch);
  } else {
    // The branch of the most plies with a free move: the most work for one hand-over.
    for (Branch& b : t.branches) {
      const int j = freeMove(b);
      if (j >= 0 && (branch == nullptr || b.depth > branch->depth)) {
        branch = &b;
        i = j;
      }
    }
  }
  if (i < 0 || t.aborted || budget_.Over()) return false;
  Branch& b = *branch;
  b.state[i] = Team::kTaken;
  ++b.working;
  ++t.sharedMoves;
  const int a = b.alpha;
  const int beta = b.beta;
  const int depth = b.depth;
  const int square = b.list[i].square;
  const Position child = Play(b.position, square, b.list[i].flips);
  Branch* const outer = branch_;
  branch_ = &b;
  const std::atomic<bool>* const before = budget_.Hold(&b.halt);
  lock.unlock();
  int v = -Midgame(child, depth - 1, -a - 1, -a);
  lock.lock();
  bool again = false;
  if (!budget_.Over() && v > a && v < beta) {
    if (v <= b.alpha) {
      // Better than the value it was tried by, but that has risen since: tried again.
      again = true;
    } else {
      const int alpha = b.alpha;
      lock.unlock();
      v = -Midgame(child, depth - 1, -beta, -alpha);
      lock.lock();
    }
  }
  const bool halted = b.halt;
  const bool over = budget_.Over();
  budget_.Release(before, halted);
  branch_ = outer;
  if (over && !halted) t.aborted = true;
  if (again && !halted) {
    b.state[i] = Team::kFree;
  } else {
    b.state[i] = Team::kDone;
    if (!over && !halted && v > b.best) {
      b.best = v;
      b.bestSquare = square;
      b.alpha = std::max(b.alpha, v);
      if (v >= beta) {
        b.cut = true;
        t.Halt(b);
      }
    }
  }
  --b.working;
  t.changed.notify_all();
  return true;
}

void Search::TakeRootMoves(Team& t, std::unique_lock<std::mutex>& lock) {
  while (!t.aborted && !t.over && !budget_.Over()) {
    // A branch's moves, which some search waits for, come before the root's.
    if (TakeBranchMove(nullptr, lock)) continue;
    int i = 1;
    while (i < t.n && !(t.state[i] == Team::kFree && (t.firstDone || (t.guessing && !t.failedGuess[i])))) ++i;
    if (i >= t.n) return;
    t.state[i] = Team::kTaken;
    ++t.working;
    const bool ahead = !t.firstDone;
    const int a = ahead ? t.guess : t.alpha;
    const Position child = Play(t.position, t.list[i].square, t.list[i].flips);
    const int depth = t.depth;
    lock.unlock();
    int v = -Midgame(child, depth - 1, -a - 1, -a);
    lock.lock();
    if (!budget_.Over()) {
      if (v <= a) {
        // Refuted by `a`; a guess above the first move's value refutes nothing.
        if (t.firstDone && a > t.alpha) {
          t.state[i] = Team::kFree;
        } else {
          t.state[i] = Team::kDone;
          t.refutedAt[i] = a;
        }
      } else if (!t.firstDone) {
        t.state[i] = Team::kFree;
        t.failedGuess[i] = true;
      } else if (v <= t.alpha) {
        // Better than the value it was tried by, but that has risen since: tried again.
        t.state[i] = Team::kFree;
      } else {
        // Better than every move so far: so it counts even when the search of its exact value is
        // cut off.
        t.best = v;
        t.bestSquare = t.list[i].square;
        const int alpha = t.alpha;
        lock.unlock();
        v = -Midgame(child, depth - 1, -kInfinity, -alpha);
        lock.lock();
        if (!budget_.Over()) {
          if (v > t.alpha) {
            t.alpha = v;
            t.best = v;
            t.bestSquare = t.list[i].square;
          }
          t.state[i] = Team::kDone;
          t.refutedAt[i] = t.alpha;
        }
      }
    }
    if (budget_.Over()) t.aborted = true;
    --t.working;
    t.changed.notify_all();
  }
}

int Search::RootTogether(Team& t, const Position& p, int depth, int guess, bool guessing, int& bestSquare) {
  std::unique_lock<std::mutex> lock(t.mutex);
  int tableMove = -1;
  if (const TranspositionTable::Stored e = table_->Probe(Key(p))) tableMove = e.move;
  t.position = p;
  t.depth = depth;
  t.n = OrderMoves(p, Moves(p), tableMove, t.list);
  for (int i = 0; i < t.n; ++i) {
    t.state[i] = Team::kFree;
    t.failedGuess[i] = false;
  }
  t.state[0] = Team::kTaken;
  t.firstDone = false;
  t.guessing = guessing;
  t.guess = guess;
  t.alpha = -kInfinity;
  t.best = -kInfinity;
  t.bestSquare = kPass;
  t.aborted = false;
  lock.unlock();
  t.changed.notify_all();

  const int first = -Midgame(Play(p, t.list[0].square, t.list[0].flips), depth - 1, -kInfinity, kInfinity);
  lock.lock();
  if (budget_.Over()) {
    t.aborted = true;
  } else {
    t.firstDone = true;
    t.state[0] = Team::kDone;
    t.alpha = first;
    t.best = first;
    t.bestSquare = t.list[0].square;
    // What the guess refuted stands only where the guess is no more than the first move's value.
    for (int i = 1; i < t.n; ++i) {
      if (t.state[i] == Team::kDone && t.refutedAt[i] > first) t.state[i] = Team::kFree;
    }
    t.changed.notify_all();
  }
  // The calling thread takes moves too, until every one is done.
  while (!t.aborted) {
    TakeRootMoves(t, lock);
    if (t.aborted ||
        (t.working == 0 && std::none_of(t.state + 1, t.state + t.n, [](Team::State s) { return s != Team::kDone; }))) {
      break;
    }
    ++t.idle;
    t.changed.wait(lock);
    --t.idle;
  }
  // A helper cut off by the deadline or the stop ends the search as the calling thread's would.
  if (t.aborted) budget_.End();
  t.changed.wait(lock, [&] { return t.working == 0; });
  bestSquare = t.bestSquare;
  if (!budget_.Over()) table_->Store(Key(p), depth, t.best, -kInfinity, kInfinity, t.bestSquare, depth);
  return t.best;
}

Search::Answer Search::Ask(const Position& p, int test, const std::atomic<bool>* halt) {
  budget_.Ask(halt);
  Answer answer;
  answer.value = SolveRoot(p, test - 1, test + 1, answer.square);
  answer.cut = budget_.Over();
  return answer;
}

// On many threads each asks about a score of its own, the nearest to the guess not yet asked,
// and a thread whose question the others' answers have made needless is halted and asks another.
// The two questions on either side of the final score, which cost the most and which one thread
// must ask one after the other, are then asked side by side. The threads share the table, and the
// calling thread is one of them.
int Search::SolveTogether(const Position& p, int guess, int& bestSquare) {
  struct Worker {
    Search* search = nullptr;
    std::atomic<bool> halt{false};
    int test = 0;  // the odd score it asks about, 0 while it asks nothing
  };
  std::vector<std::unique_ptr<Search>> helpers;
  std::vector<Worker> workers(static_cast<std::size_t>(threads_));
  workers[0].search = this;
  for (std::size_t i = 1; i < workers.size(); ++i) {
    helpers.push_back(Helper());
    workers[i].search = helpers.back().get();
  }

  std::mutex mutex;
  std::condition_variable changed;
  int lower = -64;
  int upper = 64;
  int lowerSquare = FirstMove(p);
  bool stopped = false;

  // The nearest odd score to the guess that lies between the bounds and nobody asks about; 0 when
  // there is none. The side a thread alone would ask first comes first.
  const auto nextTest = [&] {
    const int side = guess > lower ? -1 : 1;
    for (int distance = 1; distance <= 130; distance += 2) {
      for (const int test : {guess + side * distance, guess - side * distance}) {
        if (test <= lower || test >= upper) continue;
        if (std::none_of(workers.begin(), workers.end(), [&](const Worker& w) { return w.test == test; })) return test;
      }
    }
    return 0;
  };

  const auto work = [&](Worker& worker) {
    std::unique_lock lock(mutex);
    while (!stopped && lower < upper) {
      const int test = nextTest();
      if (test == 0) {
        // Every question left is being asked: wait for an answer that may leave another.
        changed.wait(lock);
        continue;
      }
      worker.test = test;
      worker.halt = false;
      lock.unlock();
      const Answer answer = worker.search->Ask(p, test, &worker.halt);
      lock.lock();
      worker.test = 0;
      if (answer.cut) {
        // Halted because its question had become needless, or stopped for good.
        if (!worker.halt) stopped = true;
      } else if (answer.value > test) {
        if (answer.value > lower) {
          lower = answer.value;
          lowerSquare = answer.square;
        }
      } else {
        upper = std::min(upper, answer.value);
      }
      if (!answer.cut) guess = std::clamp(answer.value, lower, upper);
      for (Worker& other : workers) {
        if (other.test != 0 && (stopped || other.test <= lower || other.test >= upper)) other.halt = true;
      }
      changed.notify_all();
    }
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers.size(); ++i) {
    try {
      threads.emplace_back(work, std::ref(workers[i]));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the solve goes on with those it has
    }
  }
  work(workers[0]);
  for (std::thread& t : threads) t.join();
  for (const auto& helper : helpers) budget_.Add(helper->Nodes());
  budget_.EndQuestions(stopped);
  bestSquare = lowerSquare;
  return lower;
}

}  // namespace engine
