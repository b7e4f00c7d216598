// The rules: the ray scan, placing a disc and turning discs, passes and the end of the game.
#pragma once

#include <cstdint>

#include "rules/game_state.h"
#include "window/services.h"

// Adds to g.flipCount the number of discs that the disc on (col, row) turns along (dirX, dirY).
// Changes nothing else. The arguments are references to fields of g and are only read.
void CountRay(GameState& g, const std::int16_t& col, const std::int16_t& row, const std::int16_t& dirX,
              const std::int16_t& dirY);

// One direction of a real move: when the ray closes, counts the placed disc (once per move,
// guarded by g.moveMade), sets g.moveMade, draws the placed disc, the turn indicator and the
// turn label, then turns and repaints the bracketed discs from the closing disc back.
void FlipRay(GameState& g, WindowServices& w, const std::int16_t& col, const std::int16_t& row,
             const std::int16_t& dirX, const std::int16_t& dirY);

// The pass notice for the side opposite `color`, the colour of the move made last.
void ShowPass(WindowServices& w, std::int16_t color);

// g.mustPass := 1 when the side to move (Opposite(g.moveColor)) has no square that turns a disc.
// Scans in col and row; board and moveColor are as they were on return.
void CheckMustPass(GameState& g, std::int16_t& col, std::int16_t& row);

// Ends the game when the board is full, a colour is wiped out, or neither side can move.
void CheckGameEnd(GameState& g, WindowServices& w);
