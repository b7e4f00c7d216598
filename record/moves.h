// A disc placed, or that may be placed, on a square: what the game record is made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/game_state.h"

struct Move {
  std::int16_t col = 0;
  std::int16_t row = 0;
  std::int16_t color = EMPTY;
  friend bool operator==(const Move&, const Move&) = default;
};

// The squares on which a disc of `color` would turn at least one disc, column by column and
// within a column row by row, as the pass scan and the computer count them.
std::vector<Move> LegalMoves(const GameState& g, std::int16_t color);

// The square in the common notation: the column as a letter from 'a', then the row's digit.
// Column 3, row 4 is "c4".
std::string SquareName(const Move& move);
