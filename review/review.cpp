/*
 * Rebuilds the positions of a recorded game, grades the loss of a move, and totals one colour's
 * verdicts.
 */
#include "review/review.h"

#include <algorithm>
#include <bit>

namespace review {

using engine::Bits;
using engine::Position;

int SquareOf(const Move& move) { return (move.row - 1) * 8 + (move.col - 1); }

int Discs(int hundredths) {
  // Division truncates towards zero, so the half is added to the magnitude: -150 gives -(200 /
  // 100) = -2, and -149 gives -1.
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
    // A square off the board counts as turning nothing, so it ends the replay like an illegal
    // move, and the result may be shorter than `moves`.
    const Bits flips = square >= 0 && square < 64 ? engine::Flips(square, p.player, p.opponent) : 0;
    if (flips == 0) break;  // not a move: what follows cannot be placed
    plies.push_back({static_cast<int>(plies.size()) + 1, m, p});
    p = engine::Play(p, square, flips);
    toMove = Opposite(toMove);
  }
  return plies;
}

Mark MarkFor(int loss, bool exact) {
  // A loss of 12 is a Mistake when exact, but only an Inaccuracy when estimated.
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
    // A loss of 0 leaves lostExact true even when its values are estimates.
    if (v.loss > 0 && !(v.exact && v.bestExact)) s.lostExact = false;
    if (v.mark != Mark::None) ++s.marked;
    // Equal losses go to the lower move number, so the order of `verdicts` does not matter.
    if (v.loss > 0 && (!s.worst || v.loss > s.worst->loss || (v.loss == s.worst->loss && v.number < s.worst->number)))
      s.worst = v;
  }
  return s;
}

}  // namespace review
