#include "engine/ordering.h"

#include "engine/evaluation.h"
#include "engine/score.h"

namespace engine {

namespace {

// The four quadrants of the board, the regions of parity ordering.
constexpr Bits kQuadrant[4] = {0x000000000F0F0F0Full, 0x00000000F0F0F0F0ull, 0x0F0F0F0F00000000ull,
                               0xF0F0F0F000000000ull};

constexpr Bits kXSquares = 0x0042000000004200ull;

}  // namespace

Bits OddRegions(Bits empty) {
  Bits odd = 0;
  for (Bits q : kQuadrant)
    if (Count(empty & q) & 1) odd |= q;
  return odd;
}

// A move that leaves the other side few choices is usually good, and its subtree is small
// (fastest-first); corners come sooner, and the squares that give a corner away later.
int OrderMoves(const Position& p, Bits moves, int tableMove, Candidate* out) {
  int n = 0;
  const Bits empty = p.Empty();
  for (Bits left = moves; left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const Bits flips = Flips(square, p.player, p.opponent);
    const Position child = Play(p, square, flips);
    const Bits replies = Moves(child);
    int order = (Count(replies) + Count(replies & kCorners)) * 16;
    if (Bit(square) & kCorners) order -= 40;
    if ((Bit(square) & kXSquares) && (Neighbours(Bit(square)) & kCorners & empty)) order += 24;
    // Potential mobility left to the other side.
    order += Count(Neighbours(child.opponent) & child.Empty()) * 2;
    if (square == tableMove) order = -kInfinity;
    InsertByOrder(out, n, {square, flips, order, replies});
  }
  return n;
}

int FirstMove(const Position& p) {
  Candidate list[32];
  OrderMoves(p, Moves(p), -1, list);
  return list[0].square;
}

}  // namespace engine
