// The entry points: Think deepens the middle game's search a ply at a time (iterative
// deepening), on one thread or sharing out the root among several; Solve solves to the end of the
// game; Value searches to a fixed depth. Each starts its search's budget afresh, here and nowhere
// else.
#include "engine/search.h"

#include <algorithm>

#include "engine/ordering.h"
#include "engine/score.h"
#include "engine/threads.h"

namespace engine {

namespace {

// On many threads the helpers try to refute the other moves of the root by this much (hundredths
// of a disc) under the last two depths' values, while the first move is searched.
constexpr int kGuessMargin = 50;

}  // namespace

Search::Search(int tableBits, const WeightTable* weights, const PatternWeights* patterns)
    : table_(std::make_shared<TranspositionTable>(tableBits)),
      weights_(weights ? weights : &GameWeights()),
      patterns_(patterns) {}

Search::~Search() = default;

void Search::SetThreads(int threads) { threads_ = std::clamp(threads, 1, kMostThreads); }

SearchResult Search::Think(const Position& p, int maxDepth, Clock::time_point deadline, const std::atomic<bool>* stop,
                           bool timeSaving) {
  budget_.Start(deadline, stop);
  SearchResult result;
  const Bits moves = Moves(p);
  if (moves == 0) return result;
  result.square = FirstMove(p);
  if (Count(moves) == 1) return result;
  const Clock::time_point start = Clock::now();
  const int empty = p.EmptyCount();

  // On many threads the moves of the root are shared out (threads.h): the helpers wait for the
  // moves of each depth on threads of their own, and the search ends only when every one has
  // been joined.
  Team team(*this);
  if (!team.Alone()) team_ = &team;

  int previous[2] = {0, 0};  // the values of the last two depths finished
  for (int depth = 1; depth <= maxDepth; ++depth) {
    int square = kPass;
    // A value by which the other moves may be refuted before the first one's is known: a little
    // below the last two depths' values, which the first move's value seldom falls under.
    const int guess = std::min(previous[0], previous[1]) - kGuessMargin;
    const int score = team.Alone() ? Root(p, depth, square) : RootTogether(team, p, depth, guess, depth > 2, square);
    if (budget_.Over()) {
      // The previous depth's best move is tried first: a move the cut-off search completed is
      // either that one or one it found better.
      if (square != kPass) {
        result.square = square;
        result.score = score;
      }
      result.stopped = true;
      break;
    }
    previous[1] = previous[0];
    previous[0] = score;
    result.square = square;
    result.score = score;
    result.depth = depth;
    if (depth >= empty) {
      // Every line reached the end of the game: the score is the result with best play, unless
      // lines were cut selectively.
      if (confidence_ == 0) {
        result.exact = true;
        result.score = Discs(score);
      }
      break;
    }
    if (timeSaving) {
      // The next ply costs several times all the plies before it.
      const Clock::time_point now = Clock::now();
      if ((now - start) * 4 > deadline - now) break;
    }
  }
  team_ = nullptr;
  budget_.Add(team.End());
  result.sharedMoves = team.sharedMoves;
  result.nodes = budget_.Nodes();
  return result;
}

SearchResult Search::Solve(const Position& p, Clock::time_point deadline, const std::atomic<bool>* stop) {
  budget_.Start(deadline, stop);
  SearchResult result;
  result.exact = true;
  result.depth = p.EmptyCount();
  result.score = SolveScore(p, result.square);
  result.stopped = budget_.Over();
  result.nodes = budget_.Nodes();
  return result;
}

SearchResult Search::Solve(const Position& p, int alpha, int beta, Clock::time_point deadline,
                           const std::atomic<bool>* stop, const std::atomic<bool>* halt) {
  budget_.Start(deadline, stop);
  if (halt != nullptr) budget_.Ask(halt);
  SearchResult result;
  result.exact = true;
  result.depth = p.EmptyCount();
  result.score = SolveWindow(p, alpha, beta, result.square);
  result.stopped = budget_.Over();
  result.nodes = budget_.Nodes();
  return result;
}

int Search::Value(const Position& p, int depth) { return Value(p, depth, nullptr); }

int Search::Value(const Position& p, int depth, const std::atomic<bool>* stop) {
  budget_.Start(Clock::time_point::max(), stop);
  return Midgame(p, depth, -kInfinity, kInfinity);
}

}  // namespace engine
