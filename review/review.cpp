#include "review/review.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/search.h"

namespace review {

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

// A table of 1 MB: enough for the searches of one move's squares, and small enough to stay in
// the processor's cache; a bigger one made the review of a game slower (measured with
// zaruki-review-time: 4 MB took half as long again).
constexpr int kTableBits = 16;

}  // namespace

int SquareOf(const Move& move) { return (move.row - 1) * 8 + (move.col - 1); }

int Discs(int hundredths) {
  const int discs = hundredths >= 0 ? (hundredths + 50) / 100 : -((-hundredths + 50) / 100);
  return std::clamp(discs, -64, 64);
}

std::vector<Ply> Plies(const std::vector<Move>& moves) {
  std::vector<Ply> plies;
  plies.reserve(moves.size());
  Position p = engine::kOpening;
  std::int16_t toMove = WHITE;  // the first player
  for (const Move& m : moves) {
    // The same colour twice running: the other side had no square and passed in between.
    if (m.color != toMove) {
      p = p.Passed();
      toMove = m.color;
    }
    const int square = SquareOf(m);
    const Bits flips = square >= 0 && square < 64 ? engine::Flips(square, p.player, p.opponent) : 0;
    if (flips == 0) break;  // not a move: what follows cannot be placed
    plies.push_back({static_cast<int>(plies.size()) + 1, m, p});
    p = engine::Play(p, square, flips);
    toMove = Opposite(toMove);
  }
  return plies;
}

std::optional<Verdict> Judge(const Ply& ply, const std::atomic<bool>* stop) {
  Verdict v;
  v.number = ply.number;
  v.move = ply.move;
  v.before = ply.before;
  v.square = SquareOf(ply.move);
  v.exact = ply.before.EmptyCount() <= kExactEmpties;

  // One table for all the squares of this position, filled in the same order every time: the
  // values depend on the position alone.
  engine::Search search(kTableBits);
  const Position& p = ply.before;
  bool any = false;
  for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const Position child = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    int value;
    if (v.exact) {
      const engine::SearchResult r = search.Solve(child, Clock::time_point::max(), stop);
      if (r.stopped) return std::nullopt;
      value = -r.score;
    } else {
      // Shallower searches first leave the table the moves to try first in the deeper ones.
      for (int d = kSearchDepth % 2 == 0 ? 2 : 1; d < kSearchDepth; d += 2) search.Value(child, d, stop);
      const int raw = search.Value(child, kSearchDepth, stop);
      if (search.Stopped()) return std::nullopt;
      value = Discs(-raw);
    }
    v.values[static_cast<std::size_t>(square)] = value;
    v.exactValues[static_cast<std::size_t>(square)] = v.exact;
    if (!any || value > v.bestValue) {
      v.bestValue = value;
      v.bestSquare = square;
    }
    any = true;
  }
  if (v.square >= 0 && v.square < 64 && v.values[static_cast<std::size_t>(v.square)]) {
    v.value = *v.values[static_cast<std::size_t>(v.square)];
    if (v.value == v.bestValue) v.bestSquare = v.square;
  } else {
    v.value = v.bestValue;  // not a move of this position: nothing to weigh it against
  }
  v.bestExact = v.exact;
  v.loss = v.bestValue - v.value;
  v.mark = MarkFor(v.loss, v.exact);
  return v;
}

Mark MarkFor(int loss, bool exact) {
  const int mistake = exact ? kExactMistake : kSearchedMistake;
  const int inaccuracy = exact ? kExactInaccuracy : kSearchedInaccuracy;
  if (loss >= mistake) return Mark::Mistake;
  if (loss >= inaccuracy) return Mark::Inaccuracy;
  return Mark::None;
}

Summary Summarize(const std::vector<Verdict>& verdicts, std::int16_t color) {
  Summary s;
  for (const Verdict& v : verdicts) {
    if (v.move.color != color) continue;
    ++s.moves;
    s.lost += v.loss;
    if (v.mark != Mark::None) ++s.marked;
    if (v.loss > 0 && (!s.worst || v.loss > s.worst->loss || (v.loss == s.worst->loss && v.number < s.worst->number)))
      s.worst = v;
  }
  return s;
}

Worker::~Worker() { Stop(); }

void Worker::Start(std::vector<Ply> plies, Done done, Finished finished) {
  Stop();
  stop_.store(false);
  busy_.store(true);
  thread_ = std::thread([this, plies = std::move(plies), done = std::move(done), finished = std::move(finished)] {
    for (const Ply& ply : plies) {
      const std::optional<Verdict> v = Judge(ply, &stop_);
      if (!v || stop_.load()) break;
      if (done) done(*v);
    }
    if (!stop_.load() && finished) finished();
    busy_.store(false);
  });
}

void Worker::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  busy_.store(false);
}

}  // namespace review
