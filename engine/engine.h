// The searching levels of the computer's strength, and the one call that chooses their move.
//
// The levels from kFirstSearchLevel up search deeper and solve the end of the game sooner, level
// by level; the top level thinks for as long as it is given and plays the end perfectly from about
// 22 empty squares. The level below them is the game's own computer, which is not the engine's:
// computer/levels.h chooses between the two.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/board.h"
#include "engine/search.h"

namespace engine {

inline constexpr int kFirstSearchLevel = 2;
inline constexpr int kTopLevel = 6;

struct Level {
  int depth;         // plies searched in the middle of the game; the top level goes on until its time is up
  int exactEmpties;  // solved to the end from this many empty squares
  int tableBits;     // the size of its transposition table, 2^tableBits entries
  bool patterns = false;  // judges the middle game by the patterns' values, not the ten features
  int threads = 1;        // threads it searches and solves on; 0 for every core the game may run on
  // From this many empty squares up a solve may not finish in time: it is tried only with a second
  // or more to go, after the middle game's own search for a fifth of the time, whose move is
  // played when the solve is cut off.
  int unsureEmpties = 64;
  // How selectively the middle game is searched: Search::SetSelectivity's confidence, 0 for not.
  double selectivity = 0;
  // Pattern values other than the game's own, for the tools that measure one set against another;
  // null for the game's.
  const PatternWeights* values = nullptr;
};

// How selectively the top level searches the middle game, chosen by matches of the top level
// against itself at other confidences (docs/engine.md).
inline constexpr double kTopSelectivity = 1.0;

// The settings of the levels kFirstSearchLevel to kTopLevel.
Level LevelSettings(int level);

// The top level's thinking time when it has the whole of the computer's two-second pause.
inline constexpr std::chrono::milliseconds kTopLevelThinking{1900};

struct Choice {
  int square = kPass;  // 0 (a1) to 63 (h8), or kPass when the side to move cannot move
  int score = 0;       // what the search made of the position; the disc difference when exact
  bool exact = false;  // the score is the game's result with best play from here
  int depth = 0;       // plies searched, or empty squares solved
  std::uint64_t nodes = 0;
};

// The move of `level` (kFirstSearchLevel to kTopLevel; a level outside is taken as the nearest)
// for the side to move. Stops by the deadline, or at once when `stop` (which may be null) becomes
// true, answering the best move found so far; the answer is always a legal move, or kPass when
// there is none. Touches nothing but its own memory and `stop`, so it may run
// on a thread of its own while the window goes on.
Choice ChooseMove(const Position& p, int level, Clock::time_point deadline, const std::atomic<bool>* stop);

// The same with settings of its own, for tools that try other settings against the levels.
Choice ChooseMove(const Position& p, const Level& settings, Clock::time_point deadline, const std::atomic<bool>* stop);

// The same for a position of the game: the side to move is the one opposite g.moveColor.
Choice ChooseMove(const GameState& g, int level, Clock::time_point deadline, const std::atomic<bool>* stop);

}  // namespace engine
