// Boards written as eight strings of '.', 'B' and 'W' (row 1 first, column 1 leftmost), and a
// form wired to the recording fake.
#pragma once

#include <array>
#include <string>

#include "rules/game_state.h"
#include "tests/fake_window.h"
#include "window/form.h"

using Rows = std::array<const char*, 8>;

inline constexpr Rows kOpening = {"........", "........", "........", "...BW...",
                                  "...WB...", "........", "........", "........"};

// Every field of GameState is a 16-bit integer, so the record has no padding to compare.
bool SameState(const GameState& a, const GameState& b);
// "(c, r)", for messages.
std::string At(int c, int r);

// A state with the given board, its totals, boardSize 8, cellSize 30 and moveColor; every other
// field 0.
GameState StateFrom(const Rows& rows, std::int16_t moveColor = BLACK);
// Puts the rows on g.board (border cleared) and sets the totals to match.
void SetBoard(GameState& g, const Rows& rows);
// A trial disc of the side to move on (c, r), counted over the eight directions the way the pass
// scan and the computer count it: flipCount holds the discs it would turn, and the disc stays down.
void PutTrial(GameState& g, int c, int r);
// The playing area as eight lines of '.', 'B' and 'W'.
std::string BoardText(const GameState& g);

// Form1 on the fake window, loaded (398 x 322 px, cellSize 30); Select raises Click on the form.
struct Rig {
  explicit Rig(int width = 398, int height = 322);
  GameState& g() { return form.State(); }
  // The pixel centre of square (c, r).
  float Centre(int i) const;
  void Press(int c, int r, int button = 1);

  FakeWindow w;
  Form1 form{w};
};
