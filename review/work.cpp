#include "review/work.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/evaluation.h"
#include "engine/score.h"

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

// The value of a search of the settings' depth and selectivity, in hundredths of a disc, after
// shallower ones that leave the table the moves to try first in the deeper ones; nullopt when
// stopped.
std::optional<int> Searched(const Position& p, const Settings& settings, const std::atomic<bool>* stop,
                            int more = 0) {
  const int depth = settings.depth + more;
  engine::Search search(kEstimateTableBits, nullptr, &engine::GamePatterns());
  search.SetSelectivity(settings.selectivity);
  for (int d = depth % 2 == 0 ? 2 : 1; d < depth; d += 2) search.Value(p, d, stop);
  const int value = search.Value(p, depth, stop);
  if (search.Stopped()) return std::nullopt;
  return value;
}

// Each square of `p` in an order of the position's own: by a short search of each, the likeliest
// best first. Nullopt when stopped.
std::optional<Choices> InOrder(const Position& p, const std::atomic<bool>* stop) {
  Choices choices;
  engine::Search quick(kOrderTableBits, nullptr, &engine::GamePatterns());
  for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const Position child = After(p, square);
    choices.push_back({square, child, quick.Value(child, kOrderDepth, stop)});
    if (quick.Stopped()) return std::nullopt;
  }
  std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) { return a.guess < b.guess; });
  return choices;
}

}  // namespace

std::unique_ptr<engine::Search> ChainSearch() {
  return std::make_unique<engine::Search>(kChainTableBits, nullptr, &engine::GamePatterns());
}

Work::Work(const std::vector<Ply>& plies, Values& values)
    : plies_(plies), values_(values), settings_(values.settings()) {
  if (plies.empty()) return;
  std::unordered_set<Position, PositionHash> listed;
  // The square leaving `child`, in a position of `empty` empty squares, as Derive shows it.
  const auto square = [&](const Position& child, int empty) {
    if (GameOver(child)) return;
    const Values::Known k = values_.Find(child);
    if (empty <= settings_.everyExactEmpties) {
      if (!k.exact && listed.insert(child).second) shared_.push_back({child, Kind::Exact});
    } else if (!k.estimate && listed.insert(child).second) {
      shared_.push_back({child, Kind::Estimate});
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
      // Solved, a position wants its best square only where the move played falls short of it.
      const Successor next = SuccessorOf(plies, i);
      const Values::Known k = values_.Find(p);
      if (!k.exact || (k.best == engine::kPass && PlayedValue(next) != k.exact)) chain_.push_back({p, played, next});
    }
    for (Bits left = engine::Moves(p) & ~engine::Bit(played); left != 0; left &= left - 1)
      square(After(p, std::countr_zero(left)), empty);
  }
  if (chain_.empty() && shared_.empty()) AddChecks();
}

// Called only where nothing is being worked out, so that every deeper search added before is in
// the values and none is asked for again.
bool Work::AddChecks() {
  if (settings_.checkPlies <= 0) return false;
  std::vector<Position> wanted;
  Derive(plies_, values_, &wanted);
  for (const Position& child : wanted) shared_.push_back({child, Kind::Deeper});
  return !wanted.empty();
}

bool Work::Empty() const {
  const std::lock_guard lock(mutex_);
  return chainTaken_ == chain_.size() && sharedTaken_ == shared_.size();
}

Work::Step Work::Next(engine::Search* chain, std::unique_ptr<engine::Search>& solver, const std::atomic<bool>* stop) {
  std::unique_lock lock(mutex_);
  if (chain != nullptr && chainTaken_ < chain_.size()) {
    const Solve task = chain_[chainTaken_++];
    solving_ = true;
    lock.unlock();
    const bool done = DoSolve(task, *chain, stop);
    lock.lock();
    solving_ = false;
    changed_.notify_all();
    return done ? Step::Done : Step::Stopped;
  }
  const auto own = [&]() -> engine::Search& {
    if (chain != nullptr) return *chain;
    if (!solver) solver = std::make_unique<engine::Search>(kSolverTableBits, nullptr, &engine::GamePatterns());
    return *solver;
  };
  // The chain's question first: the chain is what the last values wait for.
  if (question_ != nullptr) {
    if (const Step step = Answer(*question_, own(), stop, lock); step != Step::NoneLeft) return step;
  }
  // Once every value asked for is in, the deeper searches they ask for.
  if (Settled() && AddChecks()) changed_.notify_all();
  if (sharedTaken_ < shared_.size()) {
    const Square task = shared_[sharedTaken_++];
    ++running_;
    lock.unlock();
    bool done = true;
    if (task.kind != Kind::Exact) {
      done = DoEstimate(task.child, task.kind == Kind::Deeper, stop);
    } else {
      const engine::SearchResult r = own().Solve(task.child, Clock::time_point::max(), stop);
      done = !r.stopped;
      if (done) values_.SetExact(task.child, r.score);
    }
    lock.lock();
    --running_;
    changed_.notify_all();
    return done ? Step::Done : Step::Stopped;
  }
  return Settled() ? Step::NoneLeft : Step::Idle;
}

void Work::Wait() {
  std::unique_lock lock(mutex_);
  // A moment at most, so that a thread waiting here hears the stop flag soon.
  changed_.wait_for(lock, std::chrono::milliseconds(20), [&] {
    return Settled() || sharedTaken_ < shared_.size() || (question_ != nullptr && question_->Open());
  });
}

std::optional<std::size_t> Work::Question::Next() const {
  if (better != engine::kPass || stopped) return std::nullopt;
  for (std::size_t i = 0; i < proofs.size(); ++i) {
    const Owner& o = owners[proofs[i].owner];
    if (!proofs[i].taken && !o.refuted && (i == o.first || o.opened)) return i;
  }
  return std::nullopt;
}

Work::Step Work::Answer(Question& q, engine::Search& search, const std::atomic<bool>* stop,
                        std::unique_lock<std::mutex>& lock) {
  const std::optional<std::size_t> next = q.Next();
  if (!next) return Step::NoneLeft;
  q.proofs[*next].taken = true;
  const Question::Proof proof = q.proofs[*next];
  ++q.answering;
  lock.unlock();
  // For the side to move in the position proved: whether it is worth more than the move played (a
  // reply) or less than the move played is worth to the other side (a square).
  const auto holds = [&](int value) { return proof.reply ? value > q.played : value < -q.played; };
  bool held = false;
  bool cut = false;
  if (GameOver(proof.position)) {
    held = holds(engine::FinalScore(proof.position));
  } else {
    // Scores are even: a window from one odd number to the next asks the question.
    const int alpha = proof.reply ? q.played : -q.played - 2;
    const engine::SearchResult r = search.Solve(proof.position, alpha, alpha + 2, Clock::time_point::max(), stop,
                                                &q.halts[proof.owner]);
    cut = r.stopped;
    held = !cut && holds(r.score);
  }
  lock.lock();
  --q.answering;
  // Cut off without the stop flag: halted, its square refuted or another found better.
  const bool stopped = cut && stop != nullptr && stop->load();
  q.stopped = q.stopped || stopped;
  Question::Owner& o = q.owners[proof.owner];
  if (!cut && held) {
    o.opened = true;
    if (--o.left == 0 && q.better == engine::kPass) q.better = o.square;
  } else if (!cut && !o.refuted) {
    o.refuted = true;
    q.halts[proof.owner].store(true);
  }
  if (q.better != engine::kPass || stopped) q.HaltAll();
  changed_.notify_all();
  return stopped ? Step::Stopped : Step::Helped;
}

std::optional<int> Work::AskBetter(const Choices& choices, int playedSquare, int played, engine::Search& chain,
                                   const std::atomic<bool>* stop) {
  Question q;
  q.played = played;
  // In the squares' order, the likeliest best first: where one is better, the others are halted
  // soonest.
  for (const Choice& c : choices) {
    if (c.square == playedSquare) continue;
    const std::size_t owner = q.owners.size();
    const std::size_t first = q.proofs.size();
    if (-c.guess > 100 * played && !GameOver(c.child) && engine::Moves(c.child) != 0) {
      // The replies in their own order: the likeliest refutation first.
      const std::optional<Choices> replies = InOrder(c.child, stop);
      if (!replies) return std::nullopt;
      for (const Choice& r : *replies) q.proofs.push_back({owner, r.child, true});
    } else {
      q.proofs.push_back({owner, c.child, false});
    }
    q.owners.push_back({c.square, first, static_cast<int>(q.proofs.size() - first)});
  }
  q.halts = std::make_unique<std::atomic<bool>[]>(q.owners.size());
  std::unique_lock lock(mutex_);
  question_ = &q;
  changed_.notify_all();
  // Until every answer is in: the threads still answering read its halt flags, and an answer may
  // open more proofs to take.
  for (;;) {
    if (Answer(q, chain, stop, lock) != Step::NoneLeft) continue;
    if (q.answering == 0) break;
    changed_.wait(lock);
  }
  question_ = nullptr;
  changed_.notify_all();
  if (q.better == engine::kPass && q.stopped) return std::nullopt;
  return q.better;
}

bool Work::DoEstimate(const Position& child, bool deeper, const std::atomic<bool>* stop) {
  const std::optional<int> value = Searched(child, settings_, stop, deeper ? settings_.checkPlies : 0);
  if (!value) return false;
  if (deeper) {
    values_.SetChecked(child, *value);
  } else {
    values_.SetEstimate(child, *value);
  }
  return true;
}

std::optional<int> Work::PlayedValue(const Successor& next) const {
  const std::optional<int> after = next.over ? engine::FinalScore(next.position) : values_.Find(next.position).exact;
  if (!after) return std::nullopt;
  return next.sameSide ? *after : -*after;
}

bool Work::DoSolve(const Solve& task, engine::Search& chain, const std::atomic<bool>* stop) {
  const Clock::time_point never = Clock::time_point::max();
  const Position& p = task.position;
  // The value of the move played, for the side to move here: the value its successor proved.
  if (stop != nullptr && stop->load()) return false;
  std::optional<int> played;
  if (task.played != engine::kPass) {
    played = PlayedValue(task.next);
    if (!played) {
      // Not solved before this one as the chain goes, which it always is; solved here if need be.
      const engine::SearchResult r = chain.Solve(task.next.position, -65, 65, never, stop);
      if (r.stopped) return false;
      values_.SetExact(task.next.position, r.score);
      played = task.next.sameSide ? r.score : -r.score;
    }
  }
  // The position's value: at least the move played's, which is asked of the other squares first.
  const Values::Known stored = values_.Find(p);
  std::optional<int> value = stored.exact;
  int found = engine::kPass;     // a square reaching it, where the solve gave one
  std::optional<Choices> order;  // worked out once needed
  if (!value && played) {
    order = InOrder(p, stop);
    if (!order) return false;
    const std::optional<int> better = AskBetter(*order, task.played, *played, chain, stop);
    if (!better) return false;
    if (*better == engine::kPass) value = played;
    found = *better;
  }
  // Where the move played reaches the value, it is the one named best (Derive): another square is
  // looked for only once a game played another move here.
  if (value && played && *value == *played) {
    if (!stored.exact) values_.SetExact(p, *value);
    return true;
  }
  // Else it is at least two discs more than the move played's where a square is better. Scores are
  // even, so each step asks whether the value is above an odd number, from a search's guess, until
  // the bounds meet. A step is a question to every square, shared among the threads as the one
  // above: where none is above, the proof that takes longest, each thread proves its own squares.
  if (!value) {
    int lower = played ? *played + 2 : -64;
    int upper = 64;
    const std::optional<int> searched = Searched(p, settings_, stop);
    if (!searched) return false;
    int guess = std::clamp(engine::NearestEvenDiscs(*searched), lower, upper);
    if (!order) order = InOrder(p, stop);
    if (!order) return false;
    while (lower < upper) {
      const int test = guess > lower ? guess - 1 : guess + 1;
      // The square known to reach the lower bound first: the likeliest to be above it.
      Choices choices = *order;
      std::stable_partition(choices.begin(), choices.end(), [&](const Choice& c) { return c.square == found; });
      const std::optional<int> above = AskBetter(choices, engine::kPass, test - 1, chain, stop);
      if (!above) return false;
      if (*above != engine::kPass) {
        lower = test + 1;
        found = *above;
      } else {
        upper = test - 1;
      }
      guess = std::clamp(guess, lower, upper);
    }
    value = lower;
  }

  // The square named best: the first to reach the value in an order of the position's own, so
  // that among equals it never depends on what the table held, on the move played, or on what was
  // solved before. The move played where it is as good is named in its place (Derive).
  if (!order) order = InOrder(p, stop);
  if (!order) return false;
  // Whether a square reaches the value, where that is known without a solve.
  std::vector<int> reaching;
  if (found != engine::kPass) reaching.push_back(found);
  const auto known = [&](const Choice& c) -> std::optional<bool> {
    if (c.square == task.played) return *played == *value;
    if (std::find(reaching.begin(), reaching.end(), c.square) != reaching.end()) return true;
    if (GameOver(c.child)) return -engine::FinalScore(c.child) == *value;
    if (const std::optional<int> exact = values_.Find(c.child).exact) return -*exact == *value;
    return std::nullopt;
  };
  // The first square known to reach it bounds the search: the squares before it not known are asked
  // together, shared among the threads as the questions above, whether any reaches the value, the
  // most any square can. Where one does, those before it are asked in their turn.
  std::size_t best = order->size();
  for (;;) {
    Choices asked;
    for (std::size_t i = 0; i < best; ++i) {
      const std::optional<bool> k = known((*order)[i]);
      if (!k) {
        asked.push_back((*order)[i]);
      } else if (*k) {
        best = i;
      }
    }
    if (asked.empty()) break;
    const std::optional<int> square = AskBetter(asked, engine::kPass, *value - 2, chain, stop);
    if (!square) return false;
    if (*square == engine::kPass) break;
    reaching.push_back(*square);
  }
  const int bestSquare = best < order->size() ? (*order)[best].square : engine::kPass;
  if (bestSquare == engine::kPass) return true;  // no square at all: not a position of the game's
  if (bestSquare != task.played) values_.SetExact(After(p, bestSquare), -*value);
  values_.SetSolved(p, *value, bestSquare);
  return true;
}

bool Run(Work& work, engine::Search& chain, int threads, const std::atomic<bool>* stop,
         const std::function<void()>& found) {
  std::atomic<bool> stopped{false};
  const auto loop = [&](engine::Search* own) {
    // The other threads solve with the chain's table, each with a search of its own.
    std::unique_ptr<engine::Search> solver = own == nullptr ? chain.Partner() : nullptr;
    while (!(stop != nullptr && stop->load())) {
      const Work::Step step = work.Next(own, solver, stop);
      if (step == Work::Step::NoneLeft) return;
      if (step == Work::Step::Stopped) break;
      if (step == Work::Step::Idle) work.Wait();
      if (step == Work::Step::Done && found) found();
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
