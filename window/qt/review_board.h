// The 検討 window's small board: the position before the selected move, the square played in a red
// frame and the best square in a blue one, and the value of every square where the side to move
// could play. It takes the keyboard focus: the arrow keys move a cursor over its squares, and a
// screen reader reads each square the cursor reaches as one line.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "review/review.h"
#include "window/qt/accessible_board.h"

class ReviewBoard final : public QWidget, public SquareGrid {
  Q_OBJECT

 public:
  explicit ReviewBoard(QWidget* parent);

  // The position before `ply`, with the values of `verdict` once known, each seen from the side
  // of `side` (WHITE or BLACK); with no move, the opening position. A new move puts the cursor on
  // its square.
  void Show(const std::optional<review::Ply>& ply, const std::optional<review::Verdict>& verdict, std::int16_t side);
  // Square 0 (a1) to 63 (h8) in this widget's pixels.
  QRect SquareRect(int square) const;
  // The value written on a square ("+4", "≈-2" for the engine's estimate), empty where the side
  // could not play or before it is known.
  QString ValueText(int square) const;
  // What a screen reader hears of a square: its name, its disc or 空, and where the side could
  // play its value, and whether it was played or is the best ("f3 空 -16 打った手").
  QString SquareLine(int square) const;
  // The square under the cursor, 0 (a1) to 63 (h8).
  int Cursor() const { return cursor_; }
  void SetCursor(int square);
  // The side of the board's square the window would like, as it grows and shrinks.
  void SetPreferredSide(int side);

  // For screen readers.
  QString SquareName(int col, int row) const override { return SquareLine(SquareOf(col, row)); }
  QRect SquareRect(int col, int row) const override { return SquareRect(SquareOf(col, row)); }
  int CursorColumn() const override { return cursor_ % 8 + 1; }
  int CursorRow() const override { return cursor_ / 8 + 1; }
  void PressCell(int col, int row) override { SetCursor(SquareOf(col, row)); }

  QSize sizeHint() const override { return {preferredSide_, preferredSide_}; }
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  static int SquareOf(int col, int row) { return (row - 1) * 8 + (col - 1); }
  // The board's squares, from the top left corner of a1; a side of 8 cells.
  QRect Squares() const;
  void Describe();
  void AnnounceCursor();
  // The value of a square from the side shown, once known.
  std::optional<int> ValueOf(int square) const;

  std::optional<review::Ply> ply_;
  std::optional<review::Verdict> verdict_;
  std::int16_t side_ = WHITE;
  int cursor_ = 27;  // d4, among the opening discs
  int preferredSide_ = 240;
};
