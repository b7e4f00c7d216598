#include "rules/rules.h"

#include "window/geometry.h"

namespace {

// Steps from the start square to the closing disc of the start square's colour along the
// direction, or 0 when the ray does not close: an empty square or the border comes first, or
// the neighbour already holds the start square's colour.
int ClosingDistance(const GameState& g, const std::int16_t& col, const std::int16_t& row, const std::int16_t& dirX,
                    const std::int16_t& dirY) {
  int x = col;
  int y = row;
  for (int steps = 1;; ++steps) {
    if (g.board[x][y] == EMPTY) return 0;
    x += dirX;
    y += dirY;
    if (g.board[x][y] == g.board[col][row]) return steps == 1 ? 0 : steps;
  }
}

}  // namespace

void CountRay(GameState& g, const std::int16_t& col, const std::int16_t& row, const std::int16_t& dirX,
              const std::int16_t& dirY) {
  const int distance = ClosingDistance(g, col, row, dirX, dirY);
  if (distance > 0) g.flipCount = static_cast<std::int16_t>(g.flipCount + distance - 1);
}

void FlipRay(GameState& g, WindowServices& w, const std::int16_t& col, const std::int16_t& row,
             const std::int16_t& dirX, const std::int16_t& dirY) {
  const int distance = ClosingDistance(g, col, row, dirX, dirY);
  if (distance == 0) return;
  if (g.moveMade == 0) ++g.discCount[g.moveColor];
  g.moveMade = 1;
  DrawDisc(w, g, col, row, g.moveColor - 1);
  DrawTurnIndicator(w, g, 16 - g.moveColor);
  WriteTurnLabel(w, g);
  // Each disc is repainted before its code changes, from the closing disc's side back.
  for (int step = distance - 1; step >= 1; --step) {
    const int x = col + step * dirX;
    const int y = row + step * dirY;
    DrawDisc(w, g, x, y, g.moveColor - 1);
    --g.discCount[g.board[x][y]];
    g.board[x][y] = Opposite(g.board[x][y]);
    ++g.discCount[g.board[x][y]];
  }
}

void ShowPass(WindowServices& w, std::int16_t color) {
  w.SetBackColor(Control::Label2, Palette(13));
  if (color == WHITE) w.SetCaption(Control::Label2, "黒はパス");
  if (color == BLACK) w.SetCaption(Control::Label2, "白はパス");
}

void CheckMustPass(GameState& g, std::int16_t& col, std::int16_t& row) {
  g.mustPass = 1;
  for (col = 1; col <= 8; ++col) {
    for (row = 1; row <= 8; ++row) {
      if (g.board[col][row] != EMPTY) continue;
      g.flipCount = 0;
      g.moveColor = Opposite(g.moveColor);
      g.board[col][row] = g.moveColor;
      ForEachDirection(g, [&] { CountRay(g, col, row, g.dirX, g.dirY); });
      g.moveColor = Opposite(g.moveColor);
      g.board[col][row] = EMPTY;
      if (g.flipCount != 0) {
        g.mustPass = 0;
        return;
      }
    }
  }
}

void CheckGameEnd(GameState& g, WindowServices& w) {
  const int black = g.discCount[BLACK];
  const int white = g.discCount[WHITE];
  const bool over = black + white == 64 || black == 0 || white == 0 || (g.moveMade == 0 && g.mustPass == 1);
  if (!over) return;
  w.SetBackColor(Control::Label2, Palette(11));
  w.SetCaption(Control::Label2, black > white ? "黒の勝ち" : black < white ? "白の勝ち" : "引き分け");
  g.playing = 0;
  w.SetEnabled(Control::kaisi, true);
}
