/*
 * Recounts the discs on the board and compares them with the totals kept beside it, then checks
 * the colour and the flags. The scan goes column by column and the first broken rule ends it.
 */
#include "rules/game_state.h"

#include <string>

namespace {
bool IsFlag(std::int16_t v) { return v == 0 || v == 1; }
std::string Square(int c, int r) { return "(" + std::to_string(c) + ", " + std::to_string(r) + ")"; }
}  // namespace

std::string CheckInvariants(const GameState& g) {
  int black = 0;
  int white = 0;
  int empty = 0;
  for (int c = 0; c <= 9; ++c) {
    for (int r = 0; r <= 9; ++r) {
      const std::int16_t v = g.board[c][r];
      const bool border = c == 0 || c == 9 || r == 0 || r == 9;
      // Tested before counting, so the disc counts cover playing squares only.
      if (border && v != EMPTY) return "border square " + Square(c, r) + " holds " + std::to_string(v);
      if (v == BLACK) {
        ++black;
      } else if (v == WHITE) {
        ++white;
      } else if (v == EMPTY) {
        // The ring's 36 squares are EMPTY too and are left out, so a bare board gives 64.
        if (!border) ++empty;
      } else {
        return "square " + Square(c, r) + " holds " + std::to_string(v);
      }
    }
  }
  // FlipRay adjusts the totals disc by disc; this recount shows any drift.
  if (g.discCount[BLACK] != black || g.discCount[WHITE] != white) {
    return "totals " + std::to_string(g.discCount[BLACK]) + " black, " + std::to_string(g.discCount[WHITE]) +
           " white; board has " + std::to_string(black) + " black, " + std::to_string(white) + " white";
  }
  if (black + white != 64 - empty) return "totals do not add up with the empty squares";
  for (int i = 0; i <= 16; ++i) {
    if (i != BLACK && i != WHITE && g.discCount[i] != 0) return "discCount[" + std::to_string(i) + "] is not 0";
  }
  // Opposite is 17 - color: 1 and 16 swap, but 0 would give 17, past the end of discCount. A
  // default GameState therefore fails here.
  if (g.moveColor != BLACK && g.moveColor != WHITE) return "moveColor is " + std::to_string(g.moveColor);
  if (!IsFlag(g.moveMade) || !IsFlag(g.mustPass) || !IsFlag(g.playing) || !IsFlag(g.firstIsComputer) ||
      !IsFlag(g.secondIsComputer)) {
    return "a flag is neither 0 nor 1";
  }
  if (g.firstIsComputer == 1 && g.secondIsComputer == 1) return "both players are the computer";
  return {};
}
