/*
 * Turns boards drawn as text into game states and back, and drives the form with clicks given in
 * squares. Text is read row by row, while the board is indexed column first, both from 1.
 */
#include "tests/test_support.h"

#include <cstring>

#include "rules/rules.h"

bool SameState(const GameState& a, const GameState& b) { return std::memcmp(&a, &b, sizeof(GameState)) == 0; }

std::string At(int c, int r) { return "(" + std::to_string(c) + ", " + std::to_string(r) + ")"; }

// Any character but 'B' or 'W' counts as empty; each row must hold at least eight characters.
void SetBoard(GameState& g, const Rows& rows) {
  for (auto& column : g.board) {
    for (auto& square : column) square = EMPTY;
  }
  g.discCount[BLACK] = 0;
  g.discCount[WHITE] = 0;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      const char ch = rows[r - 1][c - 1];
      const std::int16_t code = ch == 'B' ? BLACK : ch == 'W' ? WHITE : EMPTY;
      g.board[c][r] = code;
      if (code != EMPTY) ++g.discCount[code];
    }
  }
}

GameState StateFrom(const Rows& rows, std::int16_t moveColor) {
  GameState g;
  g.boardSize = 8;
  g.cellSize = 30;
  g.moveColor = moveColor;
  SetBoard(g, rows);
  return g;
}

std::string BoardText(const GameState& g) {
  std::string out;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) {
      const std::int16_t v = g.board[c][r];
      out += v == BLACK ? 'B' : v == WHITE ? 'W' : v == EMPTY ? '.' : '?';
    }
    out += '\n';
  }
  return out;
}

// The click handler captures this Rig, so the Rig must not be copied or moved.
Rig::Rig(int width, int height) : w(width, height) {
  w.onClick = [this](Control c) { form.Click(c); };
  form.Load();
}

// With cellSize 30, square 1 gives 30 + 15 = 45: one cell's width lies before the first square.
float Rig::Centre(int i) const { return static_cast<float>(i * form.State().cellSize) + form.State().cellSize / 2.0f; }

void Rig::Press(int c, int r, int button) { form.MouseDown(button, 0, Centre(c), Centre(r)); }

// The colour switches before the disc is placed and stays switched: called with BLACK in
// moveColor, it puts down a white disc.
void PutTrial(GameState& g, int c, int r) {
  g.col = static_cast<std::int16_t>(c);
  g.row = static_cast<std::int16_t>(r);
  g.flipCount = 0;
  g.moveColor = Opposite(g.moveColor);
  g.board[g.col][g.row] = g.moveColor;
  ForEachDirection(g, [&] { CountRay(g, g.col, g.row, g.dirX, g.dirY); });
}
