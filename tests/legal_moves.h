// The squares on which a colour turns at least one disc, worked out from the board alone and
// independently of the game's own ray scans, so that tests can check the game against it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rules/game_state.h"

inline std::vector<std::pair<int, int>> LegalSquares(const GameState& g, std::int16_t me) {
  std::vector<std::pair<int, int>> out;
  for (int c = 1; c <= 8; ++c) {
    for (int r = 1; r <= 8; ++r) {
      if (g.board[c][r] != EMPTY) continue;
      bool turns = false;
      for (int dx = -1; dx <= 1 && !turns; ++dx) {
        for (int dy = -1; dy <= 1 && !turns; ++dy) {
          if (dx == 0 && dy == 0) continue;
          int x = c + dx;
          int y = r + dy;
          int between = 0;
          while (x >= 1 && x <= 8 && y >= 1 && y <= 8 && g.board[x][y] == Opposite(me)) {
            x += dx;
            y += dy;
            ++between;
          }
          turns = between > 0 && x >= 1 && x <= 8 && y >= 1 && y <= 8 && g.board[x][y] == me;
        }
      }
      if (turns) out.emplace_back(c, r);
    }
  }
  return out;
}
