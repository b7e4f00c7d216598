// The computer opponent: it looks one move ahead, weighting what each square turns by the
// square's place on the board.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rules/game_state.h"
#include "window/services.h"

// How long the computer shows that it is thinking before it moves.
inline constexpr int kComputerPauseMs = 2000;

// Beyond the designed computer: its strengths. Level 1 is the designed computer; the levels up
// to kTopLevel search deeper, during the same pause.
inline constexpr int kFirstLevel = 1;
inline constexpr int kTopLevel = 6;
// A search ends this long before the pause does, so that its move is ready when the pause ends.
inline constexpr int kSearchMarginMs = 100;
// "ザルキＧａｍｅ" at level 1, and with the level named at the others: "ザルキＧａｍｅ（強さ４）".
std::string WindowCaptionFor(int level);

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

// The same turn with the square a search chose: 0 to 63 ((row - 1) * 8 + col - 1), or -1 for a
// pass. The announcement, the pass notice and the turning of the discs are those above. An answer
// that is not a move here gives way to the designed computer's square.
void ComputerPlaySquare(GameState& g, WindowServices& w, int square);

// Shows the thinking notice and starts the pause; when the pause runs out the computer plays
// and then `then` runs. Nothing else happens while the window waits. From level 2 up the
// search for the move runs during the pause, and its move is played when the pause runs out.
void ComputerMove(GameState& g, WindowServices& w, std::function<void()> then);
void ComputerMove(GameState& g, WindowServices& w, int level, std::function<void()> then);
