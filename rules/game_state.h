#pragma once

#include <cstdint>
#include <string>

inline constexpr std::int16_t EMPTY = 0;
inline constexpr std::int16_t BLACK = 1;
inline constexpr std::int16_t WHITE = 16;

// BLACK and WHITE map to each other.
constexpr std::int16_t Opposite(std::int16_t color) { return static_cast<std::int16_t>(17 - color); }

// Everything the game knows. One instance belongs to the window for the life of the process;
// the procedures of the game read and write its fields directly and hand each other a square
// and a direction as references to `col`, `row`, `dirX` and `dirY`.
struct GameState {
  std::int16_t boardSize = 0;
  std::int16_t cellSize = 0;
  // board[column][row]. The playing squares are 1 to 8 both ways; columns and rows 0 and 9 form
  // a ring that always holds EMPTY. A ray that runs off the playing area reads EMPTY there and
  // stops, which is why the ray scans never test the bounds before reading a square.
  std::int16_t board[10][10] = {};
  std::int16_t moveColor = 0;
  std::int16_t moveMade = 0;
  // Indexed by disc code; only the BLACK and WHITE entries are ever used.
  std::int16_t discCount[17] = {};
  std::int16_t flipCount = 0;
  std::int16_t mustPass = 0;
  std::int16_t col = 0;
  std::int16_t row = 0;
  std::int16_t dirX = 0;
  std::int16_t dirY = 0;
  std::int16_t playing = 0;
  std::int16_t firstIsComputer = 0;
  std::int16_t secondIsComputer = 0;
};

// What must hold between events. Returns an empty string when all holds, otherwise a
// description of the first broken rule.
std::string CheckInvariants(const GameState& g);

// Runs `body` for the eight directions in the game's fixed order, the loops running in
// g.dirX (outer, -1 to 1) and g.dirY (inner), skipping (0, 0).
template <typename Body>
void ForEachDirection(GameState& g, Body body) {
  for (g.dirX = -1; g.dirX <= 1; ++g.dirX) {
    for (g.dirY = -1; g.dirY <= 1; ++g.dirY) {
      if (g.dirX != 0 || g.dirY != 0) body();
    }
  }
}
