#include "engine/engine.h"

#include <algorithm>

namespace engine {

namespace {
constexpr std::chrono::milliseconds kUnsureSolveTime{1000};
}  // namespace

Level LevelSettings(int level) {
  switch (level) {
    case 2: return {2, 8, 12};
    case 3: return {3, 10, 14};
    case 4: return {5, 14, 16};
    case 5: return {7, 16, 18};
    default: return {60, 22, 20, true, 0, 21, kTopSelectivity};
  }
}

Choice ChooseMove(const Position& p, int level, Clock::time_point deadline, const std::atomic<bool>* stop) {
  return ChooseMove(p, LevelSettings(std::clamp(level, kFirstSearchLevel, kTopLevel)), deadline, stop);
}

Choice ChooseMove(const Position& p, const Level& settings, Clock::time_point deadline,
                  const std::atomic<bool>* stop) {
  Choice choice;
  if (Moves(p) == 0) return choice;
  const PatternWeights* values = settings.values != nullptr ? settings.values : &GamePatterns();
  Search search(settings.tableBits, nullptr, settings.patterns ? values : nullptr);
  // The top level searches and solves on every core the game may run on.
  search.SetThreads(settings.threads > 0 ? settings.threads : CoresAvailable());
  search.SetSelectivity(settings.selectivity);
  const int empty = p.EmptyCount();
  // Solving where the solve may not finish in time is worth a try only with the best part of the
  // pause to do it in; with less the middle game's search is the better use of it.
  const bool solve = empty <= settings.exactEmpties &&
                     (empty < settings.unsureEmpties || deadline - Clock::now() >= kUnsureSolveTime);

  if (solve) {
    // A short look ahead first, so that a solve cut off by the deadline still leaves a good move
    // (and the solver finds the likely best move first in the table). Where the solve may well
    // be cut off, the look ahead is the middle game's whole search, for a tenth of the time: a
    // longer one leaves more solves unfinished than it makes good.
    const bool unsure = empty >= settings.unsureEmpties;
    const Clock::time_point now = Clock::now();
    const Clock::time_point previewEnd = now + (deadline - now) / 10;
    const SearchResult preview =
        search.Think(p, unsure ? settings.depth : std::min(empty, 6), std::min(previewEnd, deadline), stop);
    const SearchResult solved = search.Solve(p, deadline, stop);
    const SearchResult& used = solved.stopped ? preview : solved;
    choice.square = used.square;
    choice.score = used.score;
    choice.exact = used.exact;
    choice.depth = used.depth;
    choice.nodes = preview.nodes + solved.nodes;
    return choice;
  }

  // The top level goes on deepening until its time is up (a deeper search cut off by the deadline
  // still tells it where the move it would play is not the best).
  const SearchResult r = search.Think(p, settings.depth, deadline, stop);
  choice.square = r.square;
  choice.score = r.score;
  choice.exact = r.exact;
  choice.depth = r.depth;
  choice.nodes = r.nodes;
  return choice;
}

Choice ChooseMove(const GameState& g, int level, Clock::time_point deadline, const std::atomic<bool>* stop) {
  return ChooseMove(FromGameState(g, SideToMove(g)), level, deadline, stop);
}

}  // namespace engine
