#include "window/form.h"

#include "computer/computer.h"
#include "rules/rules.h"
#include "window/geometry.h"

void Form1::Load() {
  w_.SetWindowCaption("ザルキＧａｍｅ");
  g_.boardSize = 8;
  g_.playing = 0;
  g_.firstIsComputer = 0;
  g_.secondIsComputer = 1;
  g_.cellSize = CellSizeFor(w_.InnerWidth(), w_.InnerHeight(), g_.boardSize);
  PlaceControls(w_, g_);
  NewGame();
}

void Form1::NewGame() {
  const float cell = g_.cellSize;
  const float boardEnd = static_cast<float>((g_.boardSize + 1) * g_.cellSize);
  w_.ClearSurface();
  w_.SetBackColor(Control::Label2, kYellow);
  for (auto& column : g_.board) {
    for (auto& square : column) square = EMPTY;
  }
  g_.mustPass = 0;
  w_.Box(cell, cell, boardEnd, boardEnd, Palette(2));
  for (int i = 1; i <= g_.boardSize + 1; ++i) {
    const float at = static_cast<float>(i * g_.cellSize);
    w_.Line(at, cell, at, boardEnd, Palette(0));
    w_.Line(cell, at, boardEnd, at, Palette(0));
  }
  for (int i = 1; i <= 8; ++i) {
    w_.Text(static_cast<float>(i * g_.cellSize) + cell / 4.0f, cell / 4.0f, NumberText(i));
    w_.Text(cell / 4.0f, static_cast<float>(i * g_.cellSize) + cell / 4.0f, NumberText(i));
  }
  DrawDisc(w_, g_, 4, 4, 0);
  DrawDisc(w_, g_, 5, 5, 0);
  DrawDisc(w_, g_, 4, 5, 15);
  DrawDisc(w_, g_, 5, 4, 15);
  g_.board[4][4] = BLACK;
  g_.board[5][5] = BLACK;
  g_.board[5][4] = WHITE;
  g_.board[4][5] = WHITE;
  DrawTurnIndicator(w_, g_, 15);
  w_.SetTop(Control::te, static_cast<float>(5 * g_.boardSize));
  w_.SetLeft(Control::te, static_cast<float>((g_.boardSize + 3) * g_.cellSize));
  w_.SetCaption(Control::te, "先手");
  g_.moveColor = BLACK;
  g_.discCount[BLACK] = 2;
  g_.discCount[WHITE] = 2;
  ShowScore();
  w_.SetCaption(Control::Label2, "");
}

void Form1::ShowScore() {
  w_.SetCaption(Control::Label1, "白：" + NumberText(g_.discCount[WHITE]) + " 黒：" + NumberText(g_.discCount[BLACK]));
}

void Form1::Click(Control control) {
  switch (control) {
    case Control::Option1:
      g_.firstIsComputer = 0;
      w_.SetEnabled(Control::kaisi, true);
      break;
    case Control::Option3:
      g_.secondIsComputer = 0;
      w_.SetEnabled(Control::kaisi, true);
      break;
    case Control::Option2:
      g_.firstIsComputer = 1;
      w_.SetEnabled(Control::kaisi, true);
      if (g_.secondIsComputer == 1) {
        w_.Select(Control::Option3);
        g_.secondIsComputer = 0;
      }
      break;
    case Control::Option4:
      g_.secondIsComputer = 1;
      w_.SetEnabled(Control::kaisi, true);
      if (g_.firstIsComputer == 1) {
        w_.Select(Control::Option1);
        g_.firstIsComputer = 0;
      }
      break;
    case Control::kaisi: StartGame(); break;
    case Control::owari:
      w_.CancelPause();
      w_.Quit();
      break;
    default: break;
  }
}

void Form1::StartGame() {
  // A computer move still in its pause belongs to the abandoned game: it never lands.
  if (thinking_) {
    w_.CancelPause();
    thinking_ = false;
    // The status line goes back to the size the computer's move would have left it at.
    w_.SetFontSize(Control::Label2, 16);
  }
  NewGame();
  g_.playing = 1;
  w_.SetEnabled(Control::kaisi, false);
  // With a person in both frames two people play at this screen, taking turns.
  computerPlays_ = g_.firstIsComputer == 1 || g_.secondIsComputer == 1;
  if (g_.firstIsComputer == 1) {
    thinking_ = true;
    ComputerMove(g_, w_, [this] {
      thinking_ = false;
      ShowScore();
    });
  }
}

void Form1::MouseDown(int /*button*/, int /*shift*/, float x, float y) {
  // While the computer thinks the board is its own: presses are dropped without any check.
  if (g_.playing == 0 || thinking_) return;
  if (g_.mustPass == 1) {
    PressPass();
  } else {
    PressMove(x, y);
  }
}

void Form1::PressPass() {
  ShowPass(w_, g_.moveColor);
  g_.moveColor = Opposite(g_.moveColor);
  DrawTurnIndicator(w_, g_, 16 - g_.moveColor);
  if (!computerPlays_) {
    // Between two people a pass is not a move: if the other side cannot move either, the
    // game ends with this press.
    g_.moveMade = 0;
    w_.SetCaption(Control::te, g_.moveColor == BLACK ? "先手" : "後手");
  } else if (DiscsOnBoard() < 64) {
    ComputerAnswers();
    return;
  }
  FinishPress();
}

void Form1::PressMove(float x, float y) {
  g_.col = SquareOf(x, g_.cellSize, g_.boardSize);
  g_.row = SquareOf(y, g_.cellSize, g_.boardSize);
  const bool onBoard = g_.col >= 1 && g_.col <= g_.boardSize && g_.row >= 1 && g_.row <= g_.boardSize;
  if (onBoard && g_.board[g_.col][g_.row] == EMPTY) {
    g_.moveColor = Opposite(g_.moveColor);
    g_.board[g_.col][g_.row] = g_.moveColor;
    g_.moveMade = 0;
    ForEachDirection(g_, [&] { FlipRay(g_, w_, g_.col, g_.row, g_.dirX, g_.dirY); });
    ShowScore();
    w_.Repaint(Control::Label1);
    if (g_.moveMade == 0) {
      g_.board[g_.col][g_.row] = EMPTY;
      g_.moveColor = Opposite(g_.moveColor);
    } else if (!computerPlays_) {
      // Between two people nothing else writes the status line: a pass notice would otherwise
      // seem to describe every later position.
      w_.SetBackColor(Control::Label2, kYellow);
      w_.SetCaption(Control::Label2, "");
    } else if (DiscsOnBoard() < 64) {
      ComputerAnswers();
      return;
    }
  }
  FinishPress();
}

void Form1::ComputerAnswers() {
  thinking_ = true;
  ComputerMove(g_, w_, [this] {
    thinking_ = false;
    ShowScore();
    FinishPress();
  });
}

void Form1::FinishPress() {
  CheckMustPass(g_, g_.col, g_.row);
  CheckGameEnd(g_, w_);
}
