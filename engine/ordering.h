// Move ordering: the order in which a search tries a position's moves. Alpha-beta cuts off the
// most where the best move comes first, so each search puts first the move the table remembers
// as best, then the others by a cheap guess at how good each is, sorted by InsertByOrder.
// The middle game's guess is here; the solver's, which also runs short searches of each move, is
// Search::OrderEndgameMoves (endgame.cpp).
#pragma once

#include "engine/board.h"

namespace engine {

// A move with the discs it turns and its place in the order of search.
struct Candidate {
  int square;
  Bits flips;
  int order;     // smaller is tried sooner
  Bits replies;  // the other side's moves after it, where the ordering worked them out
};

// Adds `c` to the `n` candidates of `list`, which are in order, smallest `order` first, and keeps
// them so: an insertion sort as the moves are listed, where moves of equal order keep the order
// they were listed in. The lists are short, and mostly in order already.
inline void InsertByOrder(Candidate* list, int& n, const Candidate& c) {
  int i = n++;
  while (i > 0 && list[i - 1].order > c.order) {
    list[i] = list[i - 1];
    --i;
  }
  list[i] = c;
}

// Fills `out` with the moves, `tableMove` first and the rest by how few moves they leave the other
// side, and answers their number.
int OrderMoves(const Position& p, Bits moves, int tableMove, Candidate* out);

// The first move in the middle game's order with no move from the table: what a search answers
// when not even its first ply is done.
int FirstMove(const Position& p);

// The squares of the quadrants that hold an odd number of the empty squares `empty`. The last move
// in such a region tends to be the side to move's, so near the end its squares are tried first
// (parity ordering).
Bits OddRegions(Bits empty);

}  // namespace engine
