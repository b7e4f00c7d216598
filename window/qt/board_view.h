// The board as the keyboard and a screen reader meet it: a focus stop over the 64 squares with a
// cursor square that the arrow keys move, where Space or Return presses exactly as the mouse
// would. Mouse presses pass through it to the window beneath, and it paints nothing but the
// cursor, over the window's kept picture, and only while it has the keyboard focus.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "rules/game_state.h"
#include "window/qt/accessible_board.h"

class QPainter;

// Squares a side of the board the keyboard and screen readers reach.
inline constexpr int kBoardSquares = 8;

// The keyboard cursor on a square of a board, the game's or the 検討 window's small one: a ring in
// the game's yellow along the square's grid lines, edged in black so that it stands out on the
// green board and on the window around it; `width` is the whole ring's.
void PaintCursorRing(QPainter& p, const QRectF& square, qreal width);

class BoardView final : public QWidget, public SquareGrid {
  Q_OBJECT

 public:
  // Covers the squares of `g`'s board on `window`; `press` is a press of the mouse at a point of
  // the window, in pixels.
  BoardView(QWidget* window, const GameState& g, std::function<void(float x, float y)> press);

  const GameState& State() const { return g_; }

  // The square under the cursor; columns and rows run from 1 to 8, column 1 leftmost, row 1 on
  // top. It starts on (4, 4), among the opening discs, stays where the player left it and goes
  // back there with every new game (ResetCursor).
  int CursorColumn() const override { return cursorCol_; }
  int CursorRow() const override { return cursorRow_; }
  // The cursor is drawn while the board has the focus and the player has used the keyboard.
  bool CursorShown() const;

  // "3, 4 白": the column, the row and what stands on the square (白, 黒 or 空), then what the
  // view aids in use mark on it (" 打てる", " 最後の手").
  QString SquareName(int col, int row) const override;
  // What the view aids mark on a square, for its name; nothing unless set.
  void SetSquareMarks(std::function<QString(int col, int row)> marks) { marks_ = std::move(marks); }
  // The square from grid line to grid line, in this widget's pixels.
  QRect SquareRect(int col, int row) const override;
  // A press on the square's centre, as a click of the mouse there.
  void PressSquare(int col, int row);
  // Moves the cursor to a square of the board; screen readers are told.
  void SetCursor(int col, int row);
  // A screen reader's press on a square: the cursor goes there, and the square is pressed.
  void PressCell(int col, int row) override {
    SetCursor(col, row);
    PressSquare(col, row);
  }
  // Back to (4, 4) for a new game. Screen readers are told once the running handler is done,
  // when the board has the focus.
  void ResetCursor();
  // What an arrow key does at the board's edge, where the cursor cannot go on.
  void SetEdgeBeep(std::function<void()> beep) { beep_ = std::move(beep); }

  // Something was drawn on the board, or the view aids changed. Discs are painted before their
  // codes change, so once the running handler is done, every square whose name changed since is
  // announced to screen readers.
  void Drawn();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ScheduleAnnounce();
  void Announce();
  void AnnounceCursor();
  // The cursor a square along, or a beep where that is off the board.
  void StepCursor(int dCol, int dRow);

  const GameState& g_;
  std::function<void(float x, float y)> press_;
  std::function<QString(int col, int row)> marks_;
  std::function<void()> beep_;
  int cursorCol_ = 4;
  int cursorRow_ = 4;
  // Keys have been used on the board since it last took the focus.
  bool keysUsed_ = false;
  bool announcePending_ = false;
  bool cursorPending_ = false;
  // The squares' names as screen readers were last told, column by column.
  std::array<QString, 64> announced_{};
};
