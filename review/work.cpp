#include "review/work.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/evaluation.h"

namespace review {

using engine::Bits;
using engine::Clock;
using engine::Position;

namespace {

// A table of 1 MB for each estimate: enough for a search of the review's depth, and small enough
// to stay in the processor's cache.
constexpr int kEstimateTableBits = 16;
// The chain tries the other squares of a position in the order of a search this deep of each, so
// that the best is usually proved first and the rest fail in its window.
constexpr int kOrderDepth = 4;
constexpr int kOrderTableBits = 12;
// The table of a thread's solves of single squares, 8 MB.
constexpr int kSolverTableBits = 19;

struct PositionHash {
  std::size_t operator()(const Position& p) const { return static_cast<std::size_t>(engine::Key(p)); }
};

}  // namespace

std::unique_ptr<engine::Search> ChainSearch() {
  return std::make_unique<engine::Search>(kChainTableBits, nullptr, &engine::GamePatterns());
}

Work::Work(const std::vector<Ply>& plies, Values& values) : values_(values), settings_(values.settings()) {
  if (plies.empty()) return;
  std::unordered_set<Position, PositionHash> listed;
  // The square leaving `child`, in a position of `empty` empty squares, as Derive shows it.
  const auto square = [&](const Position& child, int empty) {
    if (GameOver(child)) return;
    const Values::Known k = values_.Find(child);
    if (empty <= settings_.everyExactEmpties) {
      if (!k.exact && listed.insert(child).second) shared_.push_back({child, true});
    } else if (!k.estimate && listed.insert(child).second) {
      shared_.push_back({child, false});
    }
  };
  // The position after the last move first: every value before depends on it.
  const Successor end = SuccessorOf(plies, plies.size() - 1);
  if (!end.over) {
    const int empty = end.position.EmptyCount();
    if (empty <= settings_.exactEmpties) {
      if (!values_.Find(end.position).exact) chain_.push_back({end.position, engine::kPass, {}});
    } else {
      for (Bits left = engine::Moves(end.position); left != 0; left &= left - 1)
        square(After(end.position, std::countr_zero(left)), empty);
    }
  }
  for (std::size_t i = plies.size(); i-- > 0;) {
    const Position& p = plies[i].before;
    const int played = SquareOf(plies[i].move);
    const int empty = p.EmptyCount();
    if (empty <= settings_.exactEmpties) {
      const Values::Known k = values_.Find(p);
      if (!k.exact || k.best == engine::kPass) chain_.push_back({p, played, SuccessorOf(plies, i)});
    }
    for (Bits left = engine::Moves(p) & ~engine::Bit(played); left != 0; left &= left - 1)
      square(After(p, std::countr_zero(left)), empty);
  }
}

bool Work::Empty() const {
  const std::lock_guard lock(mutex_);
  return chainTaken_ == chain_.size() && sharedTaken_ == shared_.size();
}

Work::Step Work::Next(engine::Search* chain, std::unique_ptr<engine::Search>& solver, const std::atomic<bool>* stop) {
  std::unique_lock lock(mutex_);
  if (chain != nullptr && chainTaken_ < chain_.size()) {
    const Solve task = chain_[chainTaken_++];
    lock.unlock();
    return DoSolve(task, *chain, stop) ? Step::Done : Step::Stopped;
  }
  if (sharedTaken_ < shared_.size()) {
    const Square task = shared_[sharedTaken_++];
    lock.unlock();
    if (!task.exact) return DoEstimate(task.child, stop) ? Step::Done : Step::Stopped;
    engine::Search* own = chain;
    if (own == nullptr) {
      if (!solver) solver = std::make_unique<engine::Search>(kSolverTableBits, nullptr, &engine::GamePatterns());
      own = solver.get();
    }
    const engine::SearchResult r = own->Solve(task.child, Clock::time_point::max(), stop);
    if (r.stopped) return Step::Stopped;
    values_.SetExact(task.child, r.score);
    return Step::Done;
  }
  return Step::NoneLeft;
}

bool Work::DoEstimate(const Position& child, const std::atomic<bool>* stop) {
  engine::Search search(kEstimateTableBits, nullptr, &engine::GamePatterns());
  const int depth = settings_.depth;
  // Shallower searches first leave the table the moves to try first in the deeper ones.
  for (int d = depth % 2 == 0 ? 2 : 1; d < depth; d += 2) search.Value(child, d, stop);
  const int value = search.Value(child, depth, stop);
  if (search.Stopped()) return false;
  values_.SetEstimate(child, value);
  return true;
}

bool Work::DoSolve(const Solve& task, engine::Search& chain, const std::atomic<bool>* stop) {
  const Clock::time_point never = Clock::time_point::max();
  const Position& p = task.position;
  // The value of the move played, for the side to move here: the value its successor proved.
  std::optional<int> played;
  if (task.played != engine::kPass) {
    const Successor& next = task.next;
    std::optional<int> after = next.over ? engine::FinalScore(next.position) : values_.Find(next.position).exact;
    if (!after) {
      // Not solved before this one as the chain goes, which it always is; solved here if need be.
      const engine::SearchResult r = chain.Solve(next.position, -65, 65, never, stop);
      if (r.stopped) return false;
      values_.SetExact(next.position, r.score);
      after = r.score;
    }
    played = next.sameSide ? *after : -*after;
  }
  // The position's value: at least the move played's. Scores are even, so a window from one odd
  // number to the next asks whether it is more; where it is, the solver finds how much (climbing
  // from the bound this window gives, two discs at a time, took half as long again).
  std::optional<int> value = values_.Find(p).exact;
  int found = engine::kPass;  // a square reaching it, where the solve gave one
  if (!value && played) {
    const engine::SearchResult test = chain.Solve(p, *played, *played + 2, never, stop);
    if (test.stopped) return false;
    if (test.score <= *played) value = played;
  }
  if (!value) {
    const engine::SearchResult r = chain.Solve(p, never, stop);
    if (r.stopped) return false;
    value = r.score;
    found = r.square;
  }

  // The square named best: the first to reach the value in an order of the position's own, so
  // that among equals it never depends on what the table held, on the move played, or on what was
  // solved before. The move played where it is as good is named in its place (Derive).
  struct Try {
    int square;
    Position child;
    int guess;
  };
  std::vector<Try> order;
  {
    engine::Search quick(kOrderTableBits, nullptr, &engine::GamePatterns());
    for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
      const int square = std::countr_zero(left);
      const Position child = After(p, square);
      order.push_back({square, child, -quick.Value(child, kOrderDepth, stop)});
      if (quick.Stopped()) return false;
    }
  }
  std::stable_sort(order.begin(), order.end(), [](const Try& a, const Try& b) { return a.guess > b.guess; });
  int bestSquare = engine::kPass;
  for (const Try& t : order) {
    bool reaches;
    if (t.square == task.played) {
      reaches = *played == *value;
    } else if (t.square == found) {
      reaches = true;
    } else if (GameOver(t.child)) {
      reaches = -engine::FinalScore(t.child) == *value;
    } else if (const std::optional<int> known = values_.Find(t.child).exact) {
      reaches = -*known == *value;
    } else {
      // Scores are even: a window from one odd number to the next asks whether the square reaches
      // the value, the most any square can.
      const engine::SearchResult r = chain.Solve(t.child, -*value, -*value + 2, never, stop);
      if (r.stopped) return false;
      reaches = r.score <= -*value;
    }
    if (reaches) {
      bestSquare = t.square;
      break;
    }
  }
  if (bestSquare == engine::kPass) return true;  // no square at all: not a position of the game's
  if (bestSquare != task.played) values_.SetExact(After(p, bestSquare), -*value);
  values_.SetSolved(p, *value, bestSquare);
  return true;
}

bool Run(Work& work, engine::Search& chain, int threads, const std::atomic<bool>* stop,
         const std::function<void()>& found) {
  std::atomic<bool> stopped{false};
  const auto loop = [&](engine::Search* own) {
    std::unique_ptr<engine::Search> solver;
    while (!(stop != nullptr && stop->load())) {
      const Work::Step step = work.Next(own, solver, stop);
      if (step == Work::Step::NoneLeft) return;
      if (step == Work::Step::Stopped) break;
      if (found) found();
    }
    stopped.store(true);
  };
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(loop, nullptr);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the work goes on with those it has
    }
  }
  loop(&chain);
  for (std::thread& t : helpers) t.join();
  return !stopped.load();
}

std::vector<Verdict> Review(const std::vector<Ply>& plies, const Settings& settings, int threads) {
  Values values(settings);
  Work work(plies, values);
  const std::unique_ptr<engine::Search> chain = ChainSearch();
  Run(work, *chain, threads > 0 ? threads : engine::CoresAvailable(), nullptr, {});
  std::vector<Verdict> verdicts;
  for (const std::optional<Verdict>& v : Derive(plies, values)) {
    if (v) verdicts.push_back(*v);
  }
  return verdicts;
}

Worker::~Worker() { Stop(); }

void Worker::Start(std::vector<Ply> plies, Values& values, Found found, Finished finished) {
  Stop();
  stop_.store(false);
  busy_.store(true);
  thread_ =
      std::thread([this, plies = std::move(plies), &values, found = std::move(found), finished = std::move(finished)] {
        if (!chain_) chain_ = ChainSearch();
        Work work(plies, values);
        const bool done = Run(work, *chain_, threads_ > 0 ? threads_ : engine::CoresAvailable(), &stop_, found);
        if (done && !stop_.load() && finished) finished();
        busy_.store(false);
      });
}

void Worker::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  busy_.store(false);
}

}  // namespace review
