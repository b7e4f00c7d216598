// The middle game's search: negamax alpha-beta to a fixed depth, judged by the evaluation where
// the depth runs out, in hundredths of a disc. The first move of a position is searched with the
// whole window and the others with a null window, alpha to alpha + 1, which only asks whether
// the move is better; one that is gets searched again with the whole window (principal-variation
// search). The table gives the move to try first, and its bounds end a search at once where they
// already decide it.
#include <algorithm>
#include <cmath>

#include "engine/ordering.h"
#include "engine/probcut.h"
#include "engine/score.h"
#include "engine/search.h"

namespace engine {

int Search::Midgame(const Position& p, int depth, int alpha, int beta) {
  if (budget_.Spend()) return 0;
  if (depth == 0) return Judge(p);
  const Bits moves = Moves(p);
  if (moves == 0) {
    if (Moves(p.opponent, p.player) == 0) return Hundredths(FinalScore(p));
    return -Midgame(p.Passed(), depth, -beta, -alpha);
  }
  if (depth == 1) {
    // One ply from the leaves the moves are judged as they come: ordering them costs more than it
    // saves.
    int best = -kInfinity;
    for (Bits left = moves; left != 0; left &= left - 1) {
      const int square = std::countr_zero(left);
      budget_.Count();
      const Position child = Play(p, square, Flips(square, p.player, p.opponent));
      const Bits replies = Moves(child);
      int v;
      if (replies == 0 && Moves(child.opponent, child.player) == 0) {
        v = -Hundredths(FinalScore(child));
      } else {
        v = -Judge(child, replies);
      }
      if (v > best) {
        best = v;
        if (v >= beta) break;
      }
    }
    return best;
  }

  const std::uint64_t key = Key(p);
  int tableMove = -1;
  if (const TranspositionTable::Stored e = table_->Probe(key)) {
    if (e.depth >= depth) {
      if (e.lower >= beta) return e.lower;
      if (e.upper <= alpha) return e.upper;
      if (e.lower == e.upper) return e.lower;
    }
    tableMove = e.move;
  }
  if (confidence_ > 0 && depth >= kProbCutFewestPlies) {
    if (const std::optional<int> cut = ProbCut(p, depth, alpha, beta)) return *cut;
  }

  Candidate list[32];
  const int n = OrderMoves(p, moves, tableMove, list);
  const int alpha0 = alpha;
  int best = -kInfinity;
  int bestSquare = -1;
  for (int i = 0; i < n; ++i) {
    if (i == 1 && team_ != nullptr && depth >= kFewestSharedPlies) {
      // On many threads, the moves after the first are shared out where a thread waits for work.
      if (const std::optional<int> v = Share(p, depth, alpha0, alpha, beta, list, n, best, bestSquare)) return *v;
    }
    const Position child = Play(p, list[i].square, list[i].flips);
    int v;
    if (i == 0) {
      v = -Midgame(child, depth - 1, -beta, -alpha);
    } else {
      v = -Midgame(child, depth - 1, -alpha - 1, -alpha);
      if (v > alpha && v < beta && !budget_.Over()) v = -Midgame(child, depth - 1, -beta, -alpha);
    }
    if (budget_.Over()) return 0;
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
      if (alpha >= beta) break;
    }
  }
  table_->Store(key, depth, best, alpha0, beta, bestSquare, depth);
  return best;
}

// Multi-ProbCut: the value of a deep search is foretold by a shallow one as a line with a
// spread, both fitted from the engine's own searches (probcut.h). Where the forecast lies beyond
// the window by more than `confidence_` spreads, the deep search would almost surely fail on that
// side too, and the bound is answered without it. One search of the shallow depth with the window
// between the two forecasts' bounds tells both sides.
std::optional<int> Search::ProbCut(const Position& p, int depth, int alpha, int beta) {
  const ProbCutFit& fit = kFittedProbCut[static_cast<std::size_t>(p.EmptyCount())];
  const bool odd = depth % 2 != 0;
  const double slope = odd ? fit.oddSlope : fit.evenSlope;
  if (slope <= 0) return std::nullopt;
  const double offset = odd ? fit.oddOffset : fit.evenOffset;
  const int shallow = ProbCutShallow(depth);
  // A spread is never taken as less than a disc: the fit knows nothing finer.
  const double spread = std::max(fit.base + fit.perShallow * shallow + fit.perDeep * depth, 100.0);
  const double margin = confidence_ * spread;
  // No value lies beyond a finished game's, so a bound beyond it cuts nothing.
  const int most = Hundredths(64);
  const double up = (beta + margin - offset) / slope;
  const double down = (alpha - margin - offset) / slope;
  const int high = beta >= most || up > most ? most + 1 : static_cast<int>(std::ceil(up));
  const int low = alpha <= -most || down < -most ? -most - 1 : static_cast<int>(std::floor(down));
  if (high > most && low < -most) return std::nullopt;
  const int v = Midgame(p, shallow, std::max(low, -most - 1), std::min(high, most + 1));
  if (budget_.Over()) return 0;
  if (high <= most && v >= high) return beta;
  if (low >= -most && v <= low) return alpha;
  return std::nullopt;
}

// The root on one thread: the same search, but a move found better than every move before it
// counts even when the search of its exact value is cut off, and nothing is cut off by beta.
int Search::Root(const Position& p, int depth, int& bestSquare) {
  const Bits moves = Moves(p);
  int tableMove = -1;
  if (const TranspositionTable::Stored e = table_->Probe(Key(p))) tableMove = e.move;
  Candidate list[32];
  const int n = OrderMoves(p, moves, tableMove, list);
  int alpha = -kInfinity;
  const int beta = kInfinity;
  int best = -kInfinity;
  bestSquare = kPass;
  for (int i = 0; i < n; ++i) {
    const Position child = Play(p, list[i].square, list[i].flips);
    int v;
    if (i == 0) {
      v = -Midgame(child, depth - 1, -beta, -alpha);
      if (budget_.Over()) return 0;
    } else {
      v = -Midgame(child, depth - 1, -alpha - 1, -alpha);
      if (budget_.Over()) break;
      if (v > alpha) {
        best = v;
        bestSquare = list[i].square;
        v = -Midgame(child, depth - 1, -beta, -alpha);
        if (budget_.Over()) break;
        best = v;
        if (v > alpha) alpha = v;
        continue;
      }
    }
    if (v > best) {
      best = v;
      bestSquare = list[i].square;
      if (v > alpha) alpha = v;
    }
  }
  if (!budget_.Over()) table_->Store(Key(p), depth, best, -kInfinity, kInfinity, bestSquare, depth);
  return best;
}

}  // namespace engine
