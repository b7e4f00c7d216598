#include "computer/levels.h"

#include <algorithm>
#include <cstdint>

#include "computer/computer.h"

namespace {

// The game's own computer, asked through a game state of its own. The colours only name the
// sides: the designed choice is the same whichever colour is to move.
engine::Choice DesignedComputer(const engine::Position& p) {
  GameState g = engine::ToGameState(p, WHITE);
  std::int16_t col = 0;
  std::int16_t row = 0;
  engine::Choice c;
  c.depth = 1;
  c.score = ChooseComputerSquare(g, col, row);
  if (c.score != 0) c.square = (row - 1) * 8 + (col - 1);
  return c;
}

}  // namespace

engine::Choice LevelMove(const engine::Position& p, int level, engine::Clock::time_point deadline,
                         const std::atomic<bool>* stop) {
  level = std::clamp(level, kFirstLevel, kTopLevel);
  if (level == kFirstLevel) return DesignedComputer(p);
  return engine::ChooseMove(p, level, deadline, stop);
}

engine::Choice LevelMove(const GameState& g, int level, engine::Clock::time_point deadline,
                         const std::atomic<bool>* stop) {
  return LevelMove(engine::FromGameState(g, engine::SideToMove(g)), level, deadline, stop);
}
