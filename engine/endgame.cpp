// The exact solver: the final disc difference with best play, in whole discs, by an alpha-beta
// search to the end of the game. Each position's moves are ordered fastest-first with parity
// ordering and, far from the end, short searches (sorted as ordering.h sorts); the table's move is tried before the
// others are ordered; every move's position is looked up before any is searched (enhanced transposition cut-off); the
// other side's stable discs close the window when even the rest cannot beat it (stability cut-off); and the last few
// squares go without generating moves (last_squares.cpp). At the root, a row of null-window
// searches closes in on the score from a short search's guess.
#include <algorithm>

#include "engine/ordering.h"
#include "engine/score.h"
#include "engine/search.h"

namespace engine {

namespace {

// Below this many empty squares the solver stops consulting the table: the positions are cheap to
// solve again and would only crowd out the valuable ones. A solve from many empty squares gains
// by keeping smaller positions than a short one, whose time goes rather to the system handing
// over the table's pages as they are first written.
constexpr int kTableEmpty = 10;
constexpr int kLongSolveTableEmpty = 8;
constexpr int kLongSolveEmpty = 18;
// From this many empty squares up the solver looks for stable discs to close the window early,
// when alpha is at least kStabilityAlpha (below that the other side would need more stable discs
// than it ever has this early).
constexpr int kStabilityEmpty = 12;
constexpr int kStabilityAlpha = 0;
// The solver's first guess at the score comes from a search this many plies deep.
constexpr int kGuessDepth = 2;
// From this many empty squares up a solve on many threads puts them to work; below, starting
// them costs more than they save.
constexpr int kSolveTogetherEmpty = 12;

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

// A solved position in the table, whose scores are kept in hundredths like every other entry.
inline void StoreSolved(TranspositionTable& table, std::uint64_t key, int best, int alpha, int beta, int move,
                        int empty) {
  table.Store(key, kSolvedDepth, Hundredths(best), Hundredths(alpha), Hundredths(beta), move, empty);
}

}  // namespace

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
    InsertByOrder(out, n, {square, flips, order, replies});
  }
  return n;
}

int Search::Endgame(const Position& p, int alpha, int beta, bool passed, bool cut, Bits known) {
  if (budget_.Spend()) return 0;
  const int empty = p.EmptyCount();
  if (empty <= kSmallEmpty || (!cut && empty <= kAllSmallEmpty)) return EndgameShallow(p, alpha, beta, passed);

  // The table's entry is fetched from memory while the moves are worked out.
  std::uint64_t key = 0;
  const bool useTable = empty >= tableEmpty_;
  if (useTable) {
    key = Key(p);
    table_->Prefetch(key);
  }

  const Bits moves = known != kUnknownMoves ? known : Moves(p);
  if (moves == 0) {
    if (passed) return FinalScore(p);
    return -Endgame(p.Passed(), -beta, -alpha, true, !cut);
  }

  // Stability cut-off: the other side's stable discs are lost to the side to move whatever it
  // plays, so when even the best score left over cannot beat alpha, the window closes here.
  if (empty >= kStabilityEmpty && alpha >= kStabilityAlpha) {
    const int ceiling = 64 - 2 * Count(StableDiscs(p.opponent, ~p.Empty()));
    if (ceiling <= alpha) return ceiling;
  }

  int tableMove = -1;
  if (useTable) {
    if (const TranspositionTable::Stored e = table_->Probe(key)) {
      if (e.depth == kSolvedDepth) {
        const int lower = Discs(e.lower);
        const int upper = Discs(e.upper);
        if (lower >= beta) return lower;
        if (upper <= alpha) return upper;
        if (lower == upper) return lower;
      }
      tableMove = e.move;
    }
  }

  const int alpha0 = alpha;
  int best = -kInfinity;
  int bestSquare = -1;
  const auto done = [&] {
    if (useTable) StoreSolved(*table_, key, best, alpha0, beta, bestSquare, empty);
    return best;
  };
  // The table's move is tried before the others are put in order: it is usually the best, and
  // where it ends the search the ordering, with its short searches, would be wasted.
  Bits rest = moves;
  if (tableMove >= 0 && (moves & Bit(tableMove))) {
    rest &= ~Bit(tableMove);
    best = -Endgame(Play(p, tableMove, Flips(tableMove, p.player, p.opponent)), -beta, -alpha, false, !cut);
    if (budget_.Over()) return 0;
    bestSquare = tableMove;
    if (best > alpha) alpha = best;
    if (alpha >= beta || rest == 0) return done();
  }

  Candidate list[32];
  const int n = OrderEndgameMoves(p, rest, -1, list);

  // Enhanced transposition cut-off: a move whose position the table already knows to be good
  // enough ends the search here before any subtree is searched. Wherever the moves' positions
  // may be in the table the look-ups, fetched together, cost less than the searches they save.
  if (empty > tableEmpty_) {
    std::uint64_t keys[32];
    for (int i = 0; i < n; ++i) {
      keys[i] = Key(Play(p, list[i].square, list[i].flips));
      table_->Prefetch(keys[i]);
    }
    for (int i = 0; i < n; ++i) {
      if (const TranspositionTable::Stored e = table_->Probe(keys[i])) {
        if (e.depth == kSolvedDepth && -Discs(e.upper) >= beta) {
          best = -Discs(e.upper);
          bestSquare = list[i].square;
          return done();
        }
      }
    }
  }

  // Principal-variation search as in the middle game, the first move with the whole window and
  // the others with null windows.
  for (int i = 0; i < n; ++i) {
    const Position child = Play(p, list[i].square, list[i].flips);
    // Where one move is expected to be good enough it is the first, and every reply to it fails;
    // where none is, each has a reply good enough, as have the moves after the first.
    const bool first = i == 0 && bestSquare < 0;
    const bool childCut = !first || !cut;
    int v;
    const Bits replies = list[i].replies;
    if (first) {
      v = -Endgame(child, -beta, -alpha, false, childCut, replies);
    } else {
      v = -Endgame(child, -alpha - 1, -alpha, false, childCut, replies);
      if (v > alpha && v < beta && !budget_.Over()) v = -Endgame(child, -beta, -alpha, false, childCut, replies);
    }
    if (budget_.Over()) return 0;
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  return done();
}

int Search::SolveRoot(const Position& p, int alpha, int beta, int& bestSquare) {
  int tableMove = -1;
  if (const TranspositionTable::Stored e = table_->Probe(Key(p))) tableMove = e.move;
  Candidate list[32];
  const int n = OrderEndgameMoves(p, Moves(p), tableMove, list);
  const int alpha0 = alpha;
  int best = -kInfinity;
  bestSquare = list[0].square;
  for (int i = 0; i < n; ++i) {
    const Position child = Play(p, list[i].square, list[i].flips);
    // The root is taken for a node where the first move is expected to be good enough.
    const bool childCut = i > 0;
    int v;
    if (i == 0) {
      v = -Endgame(child, -beta, -alpha, false, childCut);
    } else {
      v = -Endgame(child, -alpha - 1, -alpha, false, childCut);
      if (v > alpha && v < beta && !budget_.Over()) v = -Endgame(child, -beta, -alpha, false, childCut);
    }
    if (budget_.Over()) return 0;
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  StoreSolved(*table_, Key(p), best, alpha0, beta, bestSquare, p.EmptyCount());
  return best;
}

int Search::SolveWindow(const Position& p, int alpha, int beta, int& bestSquare) {
  tableEmpty_ = p.EmptyCount() >= kLongSolveEmpty ? kLongSolveTableEmpty : kTableEmpty;
  if (Moves(p) == 0) {
    bestSquare = kPass;
    return Moves(p.opponent, p.player) == 0 ? FinalScore(p) : -Endgame(p.Passed(), -beta, -alpha, true, true);
  }
  return SolveRoot(p, alpha, beta, bestSquare);
}

int Search::SolveScore(const Position& p, int& bestSquare) {
  tableEmpty_ = p.EmptyCount() >= kLongSolveEmpty ? kLongSolveTableEmpty : kTableEmpty;
  if (Moves(p) == 0) {
    // A pass, or the end of the game.
    bestSquare = kPass;
    return Moves(p.opponent, p.player) == 0 ? FinalScore(p) : -Endgame(p.Passed(), -65, 65, true, true);
  }
  // Final scores are always even (the empty squares go to the winner), so a window from one odd
  // number to the next asks only whether the score is above or below the even number between.
  // Such null-window searches, starting from the short search's guess and closing in on the
  // score, cost less together than one search with the whole window.
  const int depth = std::min(p.EmptyCount() - 1, kGuessDepth);
  const int value = depth > 0 ? Midgame(p, depth, -kInfinity, kInfinity) : 0;
  int guess = std::clamp(NearestEvenDiscs(value), -64, 64);
  int lower = -64;
  int upper = 64;
  int square = FirstMove(p);
  int lowerSquare = square;
  if (threads_ > 1 && p.EmptyCount() >= kSolveTogetherEmpty) upper = lower = SolveTogether(p, guess, lowerSquare);
  while (lower < upper && !budget_.Over()) {
    const int test = guess > lower ? guess - 1 : guess + 1;
    const int v = SolveRoot(p, test - 1, test + 1, square);
    if (budget_.Over()) break;
    if (v > test) {
      lower = v;
      lowerSquare = square;
    } else {
      upper = v;
    }
    guess = std::clamp(v, lower, upper);
  }
  bestSquare = budget_.Over() ? FirstMove(p) : lowerSquare;
  return lower;
}

}  // namespace engine
