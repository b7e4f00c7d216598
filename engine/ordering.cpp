#include "engine/ordering.h"

#include "engine/evaluation.h"
#include "engine/score.h"
#include "engine/search.h"

namespace engine {

namespace {

// The four quadrants of the board, the regions of parity ordering.
constexpr Bits kQuadrant[4] = {0x000000000F0F0F0Full, 0x00000000F0F0F0F0ull, 0x0F0F0F0F00000000ull,
                               0xF0F0F0F000000000ull};

constexpr Bits kXSquares = 0x0042000000004200ull;

// From these many empty squares up the solver orders its moves by the value of each, then by a
// search two plies deep of each, then three, besides the count of replies.
constexpr int kSortValueEmpty = 12;
constexpr int kSortDeepEmpty = 19;
constexpr int kSortDeeperEmpty = 21;
// The solver's ordering weights: a reply is worth this much (a corner among them twice), an empty
// square next to the other side's discs this much, a move into an odd region this much less, and
// the short search's value (hundredths of a disc) this fraction.
constexpr int kReplyWeight = 16;
constexpr int kPotentialWeight = 10;
constexpr int kParityBonus = 4;
constexpr int kValueDivisor = 16;

}  // namespace

void SortByOrder(Candidate* list, int n) {
  // Insertion: the lists are short, and mostly in order already where the table's move leads.
  for (int k = 1; k < n; ++k) {
    const Candidate c = list[k];
    int i = k;
    while (i > 0 && list[i - 1].order > c.order) {
      list[i] = list[i - 1];
      --i;
    }
    list[i] = c;
  }
}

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
    out[n++] = {square, flips, order, replies};
  }
  SortByOrder(out, n);
  return n;
}

int FirstMove(const Position& p) {
  Candidate list[32];
  OrderMoves(p, Moves(p), -1, list);
  return list[0].square;
}

// A plain alpha-beta search with no table and no ordering, for ordering the solver's moves by.
int Search::Shallow(const Position& p, int depth, int alpha, int beta) {
  budget_.Count();
  if (depth == 0) return Judge(p);
  const Bits moves = Moves(p);
  if (moves == 0) {
    if (Moves(p.opponent, p.player) == 0) return Hundredths(FinalScore(p));
    return -Shallow(p.Passed(), depth, -beta, -alpha);
  }
  int best = -kInfinity;
  for (Bits left = moves; left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const int v = -Shallow(Play(p, square, Flips(square, p.player, p.opponent)), depth - 1, -beta, -alpha);
    if (v > best) {
      best = v;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  return best;
}

// Fastest-first again, with parity ordering, and far from the end the value of each move or a
// short search of it, which tell the good ones from the bad better than the count of replies
// does; nearer the end they cost more than they save.
int Search::OrderEndgameMoves(const Position& p, Bits moves, int tableMove, Candidate* out) {
  const int empty = p.EmptyCount();
  const Bits odd = OddRegions(p.Empty());
  const int depth = empty >= kSortDeeperEmpty ? 3 : empty >= kSortDeepEmpty ? 2 : empty >= kSortValueEmpty ? 0 : -1;
  int n = 0;
  for (Bits left = moves; left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    const Bits flips = Flips(square, p.player, p.opponent);
    const Position child = Play(p, square, flips);
    const Bits replies = Moves(child);
    int order = (Count(replies) + Count(replies & kCorners)) * kReplyWeight;
    // The other side's room to move later tells only where the short search is made too.
    if (depth >= 0) order += Count(Neighbours(child.opponent) & child.Empty()) * kPotentialWeight;
    if (Bit(square) & odd) order -= kParityBonus;
    if (depth > 0) {
      order += Shallow(child, depth, -kInfinity, kInfinity) / kValueDivisor;
    } else if (depth == 0) {
      budget_.Count();  // counted as the short search of no depth it stands for
      order += Judge(child, replies) / kValueDivisor;
    }
    if (square == tableMove) order = -kInfinity;
    out[n++] = {square, flips, order, replies};
  }
  SortByOrder(out, n);
  return n;
}

}  // namespace engine
