// Board geometry shared by every drawing and by the press handler: the cell size, the square
// under a point, discs, the turn indicator and the places of the controls.
#pragma once

#include <cstdint>
#include <string>

#include "rules/game_state.h"
#include "window/services.h"

// The largest whole square size with which 13 squares fit across the inner area (numbers,
// board, the room for frames and buttons) and 10 fit down (numbers, board, labels).
std::int16_t CellSizeFor(int innerWidth, int innerHeight, int boardSize);

// ⌊coordinate / cellSize⌋ in single precision. Points far outside the window give -1 or
// boardSize + 2, which are off the board just the same.
std::int16_t SquareOf(float coordinate, std::int16_t cellSize, std::int16_t boardSize);

// Centre of square index i (column or row) in pixels.
float SquareCentre(const GameState& g, int i);

// A disc of palette index `paletteIndex` at square (c, r).
void DrawDisc(WindowServices& w, const GameState& g, int c, int r, int paletteIndex);

// The circle right of the board, level with row 1, in the colour of the side to move.
void DrawTurnIndicator(WindowServices& w, const GameState& g, int paletteIndex);

// The label beside the turn indicator: 先手 or 後手, the side to move now that g.moveColor has
// acted. Every move and every pass writes it with the indicator.
void WriteTurnLabel(WindowServices& w, const GameState& g);

// Moves the frames, labels and buttons to their places for g.cellSize.
void PlaceControls(WindowServices& w, const GameState& g);

// A number in a message or on the board: one blank, then its digits.
std::string NumberText(int n);
// "黒は ( 3, 4)に": the status line's words for a disc of `color` placed on (col, row).
std::string MoveCaption(std::int16_t color, int col, int row);
