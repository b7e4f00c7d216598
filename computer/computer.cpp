#include "computer/computer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "record/moves.h"
#include "rules/rules.h"
#include "window/geometry.h"

namespace {

// Edge squares weigh 51, 25 or 1 by their neighbours along the edge; (stepX, stepY) is the
// unit step along the edge towards the forward neighbours.
std::int16_t EdgeFactor(GameState& g, const std::int16_t& col, const std::int16_t& row, int stepX, int stepY) {
  const std::int16_t own = g.moveColor;
  const std::int16_t opponent = Opposite(own);
  const std::int16_t f1 = g.board[col + stepX][row + stepY];
  const std::int16_t b1 = g.board[col - stepX][row - stepY];
  const std::int16_t f2 = g.board[col + 2 * stepX][row + 2 * stepY];
  const std::int16_t b2 = g.board[col - 2 * stepX][row - 2 * stepY];

  if ((f1 == opponent) != (b1 == opponent)) {
    // Worth much only when the move turns discs along the edge itself; that count must not
    // leak into the score, so flipCount is kept aside.
    const std::int16_t kept = g.flipCount;
    g.flipCount = 0;
    g.dirX = static_cast<std::int16_t>(-stepX);
    g.dirY = static_cast<std::int16_t>(-stepY);
    CountRay(g, col, row, g.dirX, g.dirY);
    g.dirX = static_cast<std::int16_t>(stepX);
    g.dirY = static_cast<std::int16_t>(stepY);
    CountRay(g, col, row, g.dirX, g.dirY);
    const std::int16_t factor = g.flipCount > 0 ? 51 : 1;
    g.flipCount = kept;
    return factor;
  }
  if ((f2 == own || b2 == own) && (f1 != own || b1 != own)) return 1;
  return 25;
}

}  // namespace

void PositionWeight(GameState& g, const std::int16_t& col, const std::int16_t& row) {
  const int c = col;
  const int r = row;
  std::int16_t factor = 0;
  const bool edgeColumn = c == 1 || c == 8;
  const bool edgeRow = r == 1 || r == 8;
  const bool innerColumn = c >= 2 && c <= 7;
  if (edgeColumn) {
    if (edgeRow) factor = 1000;
    if (r >= 2 && r <= 7) factor = EdgeFactor(g, col, row, 0, 1);
  }
  if (innerColumn) {
    if (edgeRow) factor = EdgeFactor(g, col, row, 1, 0);
    if (r == 2 || r == 7) factor = (c == 2 || c == 7) ? 1 : 3;
    if (r >= 3 && r <= 6) factor = (c == 2 || c == 7) ? 3 : 7;
  }
  g.flipCount = static_cast<std::int16_t>(g.flipCount * factor);
}

std::int16_t ChooseComputerSquare(GameState& g, std::int16_t& bestCol, std::int16_t& bestRow) {
  std::int16_t best = 0;
  for (g.col = 1; g.col <= g.boardSize; ++g.col) {
    for (g.row = 1; g.row <= g.boardSize; ++g.row) {
      if (g.board[g.col][g.row] != EMPTY) continue;
      g.flipCount = 0;
      g.moveColor = Opposite(g.moveColor);
      g.board[g.col][g.row] = g.moveColor;
      ForEachDirection(g, [&] { CountRay(g, g.col, g.row, g.dirX, g.dirY); });
      if (g.flipCount != 0) PositionWeight(g, g.col, g.row);
      g.moveColor = Opposite(g.moveColor);
      g.board[g.col][g.row] = EMPTY;
      if (g.flipCount > best) {
        best = g.flipCount;
        bestCol = g.col;
        bestRow = g.row;
      }
    }
  }
  return best;
}

namespace {

// Plays (bestCol, bestRow) with its announcement, or passes when best is 0.
void PlayChosen(GameState& g, WindowServices& w, std::int16_t best, std::int16_t bestCol, std::int16_t bestRow) {
  g.moveMade = 0;
  if (best == 0) {
    ShowPass(w, g.moveColor);
    g.moveColor = Opposite(g.moveColor);
    for (int i = 0; i < 3; ++i) w.Beep();
    DrawTurnIndicator(w, g, 16 - g.moveColor);
    WriteTurnLabel(w, g);
  } else {
    w.SetCaption(Control::Label2, MoveCaption(Opposite(g.moveColor), bestCol, bestRow));
    g.col = bestCol;
    g.row = bestRow;
    g.moveColor = Opposite(g.moveColor);
    g.board[g.col][g.row] = g.moveColor;
    ForEachDirection(g, [&] { FlipRay(g, w, g.col, g.row, g.dirX, g.dirY); });
  }
  w.SetFontSize(Control::Label2, 16);
}

// Full-width digits, as the caption's other letters are.
std::string FullWidthDigit(int digit) {
  static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  return kDigits[digit % 10];
}

}  // namespace

std::string WindowCaptionFor(int level) {
  const std::string designed = "ザルキＧａｍｅ";
  if (level == kFirstLevel) return designed;
  return designed + "（強さ" + FullWidthDigit(level) + "）";
}

void ComputerPlay(GameState& g, WindowServices& w) {
  w.SetBackColor(Control::Label2, Palette(14));
  std::int16_t bestCol = 0;
  std::int16_t bestRow = 0;
  const std::int16_t best = ChooseComputerSquare(g, bestCol, bestRow);
  PlayChosen(g, w, best, bestCol, bestRow);
}

void ComputerPlaySquare(GameState& g, WindowServices& w, int square) {
  w.SetBackColor(Control::Label2, Palette(14));
  // The designed choice first, which also tells whether there is a move at all: an answer that
  // is no move here (a search that was cut off, say) is replaced by it, so that the computer never
  // passes while it can move, nor plays where no disc turns.
  std::int16_t bestCol = 0;
  std::int16_t bestRow = 0;
  const std::int16_t best = ChooseComputerSquare(g, bestCol, bestRow);
  if (best != 0 && square >= 0 && square < 64) {
    const auto col = static_cast<std::int16_t>(square % 8 + 1);
    const auto row = static_cast<std::int16_t>(square / 8 + 1);
    const std::vector<Move> legal = LegalMoves(g, Opposite(g.moveColor));
    if (std::any_of(legal.begin(), legal.end(), [&](const Move& m) { return m.col == col && m.row == row; })) {
      bestCol = col;
      bestRow = row;
    }
  }
  PlayChosen(g, w, best, bestCol, bestRow);
}

void ComputerMove(GameState& g, WindowServices& w, std::function<void()> then) {
  ComputerMove(g, w, kFirstLevel, std::move(then));
}

void ComputerMove(GameState& g, WindowServices& w, int level, std::function<void()> then) {
  w.SetFontSize(Control::Label2, 12);
  w.SetCaption(Control::Label2, "Computer思考中");
  if (level <= kFirstLevel) {
    w.StartPause(kComputerPauseMs, [&g, &w, then = std::move(then)] {
      ComputerPlay(g, w);
      if (then) then();
    });
    return;
  }
  w.StartPause(kComputerPauseMs, [&g, &w, then = std::move(then)] {
    ComputerPlaySquare(g, w, w.SearchAnswer());
    if (then) then();
  });
  w.StartSearch(g, level, kComputerPauseMs - kSearchMarginMs);
}
