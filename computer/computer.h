// The computer opponent: it looks one move ahead, weighting what each square turns by the
// square's place on the board.
#pragma once

#include <cstdint>
#include <functional>

#include "rules/game_state.h"
#include "window/services.h"

// How long the computer shows that it is thinking before it moves.
inline constexpr int kComputerPauseMs = 2000;

// Replaces g.flipCount, the discs the trial disc on (col, row) turns, by its weighted score.
// On an edge square with exactly one opponent's neighbour along the edge it leaves g.dirX and
// g.dirY at the second edge direction.
void PositionWeight(GameState& g, const std::int16_t& col, const std::int16_t& row);

// Tries every empty square for the side to move, column by column, and returns the best score
// (0 when no square turns a disc) with the first square that reached it. Board and moveColor
// are as they were on return; the loops run in g.col and g.row.
std::int16_t ChooseComputerSquare(GameState& g, std::int16_t& bestCol, std::int16_t& bestRow);

// The computer's turn after its pause: plays the best square with its announcement, or passes
// with the pass notice and three beeps.
void ComputerPlay(GameState& g, WindowServices& w);

// Shows the thinking notice and starts the pause; when the pause runs out the computer plays
// and then `then` runs. Nothing else happens while the window waits.
void ComputerMove(GameState& g, WindowServices& w, std::function<void()> then);
