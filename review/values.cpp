#include "review/values.h"

#include <algorithm>
#include <bit>

namespace review {

using engine::Bits;
using engine::Position;

std::size_t Values::Hash::operator()(const Position& p) const { return static_cast<std::size_t>(engine::Key(p)); }

Values::Known Values::Find(const Position& p) const {
  const std::lock_guard lock(mutex_);
  const auto it = known_.find(p);
  return it == known_.end() ? Known{} : it->second;
}

void Values::SetEstimate(const Position& p, int hundredths) {
  const std::lock_guard lock(mutex_);
  known_[p].estimate = hundredths;
}

void Values::SetChecked(const Position& p, int hundredths) {
  const std::lock_guard lock(mutex_);
  known_[p].checked = hundredths;
}

void Values::SetExact(const Position& p, int discs) {
  const std::lock_guard lock(mutex_);
  known_[p].exact = discs;
}

void Values::SetSolved(const Position& p, int discs, int best) {
  const std::lock_guard lock(mutex_);
  Known& k = known_[p];
  k.exact = discs;
  k.best = best;
}

std::size_t Values::Size() const {
  const std::lock_guard lock(mutex_);
  return known_.size();
}

void Values::Clear() {
  const std::lock_guard lock(mutex_);
  known_.clear();
}

Position After(const Position& p, int square) {
  return engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
}

bool GameOver(const Position& p) { return engine::Moves(p) == 0 && engine::Moves(p.opponent, p.player) == 0; }

Successor SuccessorOf(const std::vector<Ply>& plies, std::size_t index) {
  if (index + 1 < plies.size()) {
    return {plies[index + 1].before, plies[index + 1].move.color == plies[index].move.color, false};
  }
  const Position after = After(plies[index].before, SquareOf(plies[index].move));
  if (engine::Moves(after) != 0) return {after, false, false};
  if (engine::Moves(after.opponent, after.player) != 0) return {after.Passed(), true, false};
  return {after, false, true};
}

namespace {

// A square's value as the review shows it, for the side that moved, and whether it is exact.
struct Shown {
  int value = 0;
  bool exact = false;
};

// The value of the square whose position is `child`, other than the move played and the best, in
// a position of `empty` empty squares: exact where the game ends there, or where such positions
// have every square solved; else the search's estimate, and never above the position's exact
// value `ceiling` where that is known. Exact values found for other reasons are not shown, so
// that what a square shows never depends on what else was looked at before. Nothing while it is
// still to be worked out.
std::optional<Shown> SquareValue(const Values& values, const Position& child, int empty, std::optional<int> ceiling) {
  if (GameOver(child)) return Shown{-engine::FinalScore(child), true};
  const Values::Known k = values.Find(child);
  if (empty <= values.settings().everyExactEmpties) {
    if (!k.exact) return std::nullopt;
    return Shown{-*k.exact, true};
  }
  if (!k.estimate) return std::nullopt;
  int v = Discs(-*k.estimate);
  if (ceiling) v = std::min(v, *ceiling);
  return Shown{v, false};
}

// The value of the position after the game's last move, for its side to move, as the chain of
// values starts from it: the result where the game is over, else solved, or the best of its
// squares' estimates.
std::optional<Shown> EndValue(const Values& values, const Successor& end) {
  if (end.over) return Shown{engine::FinalScore(end.position), true};
  const Position& p = end.position;
  const int empty = p.EmptyCount();
  if (empty <= values.settings().exactEmpties) {
    const Values::Known k = values.Find(p);
    if (!k.exact) return std::nullopt;
    return Shown{*k.exact, true};
  }
  std::optional<int> best;
  for (Bits left = engine::Moves(p); left != 0; left &= left - 1) {
    const std::optional<Shown> v = SquareValue(values, After(p, std::countr_zero(left)), empty, std::nullopt);
    if (!v) return std::nullopt;
    best = std::max(best.value_or(v->value), v->value);
  }
  return Shown{*best, false};
}

}  // namespace

std::vector<std::optional<Verdict>> Derive(const std::vector<Ply>& plies, const Values& values,
                                           std::vector<Position>* wanted) {
  std::vector<std::optional<Verdict>> out(plies.size());
  if (plies.empty()) return out;
  const Settings& s = values.settings();
  // The value of the position the move leaves, for its side to move.
  std::optional<Shown> next = EndValue(values, SuccessorOf(plies, plies.size() - 1));
  // A deeper search still to come: the verdicts from there back wait for it.
  bool waiting = false;
  for (std::size_t i = plies.size(); i-- > 0 && next;) {
    const Ply& ply = plies[i];
    const Position& p = ply.before;
    const int empty = p.EmptyCount();
    const int played = SquareOf(ply.move);
    Verdict v;
    v.number = ply.number;
    v.move = ply.move;
    v.before = p;
    v.square = played;
    v.value = SuccessorOf(plies, i).sameSide ? next->value : -next->value;
    v.exact = next->exact;
    v.values[static_cast<std::size_t>(played)] = v.value;
    v.exactValues[static_cast<std::size_t>(played)] = v.exact;

    // Solved, the position's value is the solve's, reached by the move played or by the square
    // the solve found.
    std::optional<int> solved;
    int solvedBest = engine::kPass;
    if (empty <= s.exactEmpties) {
      const Values::Known k = values.Find(p);
      if (k.exact && (*k.exact == v.value || k.best != engine::kPass)) {
        solved = k.exact;
        solvedBest = *k.exact == v.value ? played : k.best;
      }
    }

    bool known = true;
    const Bits others = engine::Moves(p) & ~engine::Bit(played);
    for (Bits left = others; left != 0; left &= left - 1) {
      const int square = std::countr_zero(left);
      const std::optional<Shown> value = SquareValue(values, After(p, square), empty, solved);
      if (!value) {
        known = false;
        continue;
      }
      v.values[static_cast<std::size_t>(square)] = value->value;
      v.exactValues[static_cast<std::size_t>(square)] = value->exact;
    }
    // The best of the values in hand: the move played where none is above it, else the first
    // square above all the others.
    int best = 0;
    int bestSquare = engine::kPass;
    const auto pickBest = [&] {
      best = v.value;
      bestSquare = played;
      for (Bits left = others; left != 0; left &= left - 1) {
        const int square = std::countr_zero(left);
        const std::optional<int>& value = v.values[static_cast<std::size_t>(square)];
        if (value && *value > best) {
          best = *value;
          bestSquare = square;
        }
      }
    };
    pickBest();

    if (empty <= s.exactEmpties) {
      next = solved ? std::optional<Shown>(Shown{*solved, true}) : std::nullopt;
      if (!solved) continue;
      best = *solved;
      bestSquare = solvedBest;
    } else {
      // A mark on an estimate rests on the best square's value: that square searched deeper
      // stands for it, and again for the next square named best.
      Bits checked = 0;
      while (known && s.checkPlies > 0 && bestSquare != played && best - v.value >= kSearchedInaccuracy &&
             !v.exactValues[static_cast<std::size_t>(bestSquare)] && !(checked & engine::Bit(bestSquare))) {
        const Position child = After(p, bestSquare);
        const std::optional<int> deeper = values.Find(child).checked;
        if (!deeper) {
          if (wanted == nullptr) {
            known = false;
            break;
          }
          // Known so far but for this: the rest waits for it, but what it asks for is asked now.
          wanted->push_back(child);
          waiting = true;
          break;
        }
        checked |= engine::Bit(bestSquare);
        v.values[static_cast<std::size_t>(bestSquare)] = Discs(-*deeper);
        pickBest();
      }
      next = known ? std::optional<Shown>(Shown{best, false}) : std::nullopt;
    }
    if (!known || waiting) continue;
    v.bestValue = best;
    v.bestSquare = bestSquare;
    v.bestExact = solved.has_value();
    v.values[static_cast<std::size_t>(bestSquare)] = best;
    if (v.bestExact) v.exactValues[static_cast<std::size_t>(bestSquare)] = true;
    v.loss = v.bestValue - v.value;
    v.mark = MarkFor(v.loss, v.exact && v.bestExact);
    out[i] = v;
  }
  return out;
}

}  // namespace review
