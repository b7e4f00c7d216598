/*
 * Turns window pixels into board squares and back, and draws the discs and places the controls by
 * the same measure. Everything is laid out in multiples of the cell size: index 0 is the margin
 * for the numbers and the board's squares are 1 to boardSize. The drawing functions read
 * g.cellSize on each call, so it must be set before they run.
 */
#include "window/geometry.h"

#include <algorithm>
#include <cmath>

std::int16_t CellSizeFor(int innerWidth, int innerHeight, int boardSize) {
  // Whole division drops the remainder, and the tighter direction decides: 650 by 480 pixels with
  // boardSize 8 gives min(50, 48) = 48.
  const int across = innerWidth / (boardSize + 5);
  const int down = innerHeight / (boardSize + 2);
  return static_cast<std::int16_t>(std::min(across, down));
}

std::int16_t SquareOf(float coordinate, std::int16_t cellSize, std::int16_t boardSize) {
  // Floor, not truncation: with 48-pixel cells, -5 gives -1, where a plain cast would give 0.
  const float q = std::floor(coordinate / static_cast<float>(cellSize));
  // Keep the conversion to 16 bits defined whatever the point.
  return static_cast<std::int16_t>(std::clamp(q, -1.0f, static_cast<float>(boardSize + 2)));
}

float SquareCentre(const GameState& g, int i) {
  return static_cast<float>(i * g.cellSize) + static_cast<float>(g.cellSize) / 2.0f;
}

namespace {
float DiscRadius(const GameState& g) { return 0.4f * static_cast<float>(g.cellSize); }
}  // namespace

void DrawDisc(WindowServices& w, const GameState& g, int c, int r, int paletteIndex) {
  w.SetFillColor(Palette(paletteIndex));
  w.Circle(SquareCentre(g, c), SquareCentre(g, r), DiscRadius(g));
}

void DrawTurnIndicator(WindowServices& w, const GameState& g, int paletteIndex) {
  w.SetFillColor(Palette(paletteIndex));
  // With boardSize 8 and cells of 48 the centre is (480, 72), the same height as SquareCentre of
  // row 1.
  w.Circle(static_cast<float>((g.boardSize + 2) * g.cellSize), 1.5f * static_cast<float>(g.cellSize), DiscRadius(g));
}

void WriteTurnLabel(WindowServices& w, const GameState& g) {
  w.SetCaption(Control::te, g.moveColor == BLACK ? "先手" : "後手");
}

void PlaceControls(WindowServices& w, const GameState& g) {
  const float cell = g.cellSize;
  // The board is square, so this one offset serves as a left edge beside it and as a top edge
  // below it: 456 for 8 squares of 48, half a cell past the board's end at 432.
  const float right = cell * (static_cast<float>(g.boardSize) + 1.5f);
  const float upper = cell * (static_cast<float>(g.boardSize) + 0.5f);
  w.SetLeft(Control::Frame1, right);
  w.SetLeft(Control::Frame2, right);
  w.SetTop(Control::Label1, right);
  w.SetTop(Control::Label2, right);
  w.SetTop(Control::kaisi, upper);
  w.SetLeft(Control::kaisi, right);
  w.SetTop(Control::owari, right);
  w.SetLeft(Control::owari, right);
}

std::string NumberText(int n) { return " " + std::to_string(n); }

std::string MoveCaption(std::int16_t color, int col, int row) {
  return std::string(color == WHITE ? "白は (" : "黒は (") + NumberText(col) + "," + NumberText(row) + ")に";
}
