// A board as screen readers see it: a group of 8 rows by 8 columns of table cells, each named
// after its square and what stands on it; the cell under the keyboard cursor is the focused one,
// and pressing a cell acts on it as the board says. The game's board ("3, 4 白") and the 検討
// window's small board ("c4 白") are both read so.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

class QWidget;

// What the screen readers' board needs of a widget that shows the 64 squares with a cursor
// square. Columns and rows run from 1 to 8, column 1 leftmost and row 1 on top.
class SquareGrid {
 public:
  virtual ~SquareGrid() = default;
  virtual QString SquareName(int col, int row) const = 0;
  // The square in the widget's pixels.
  virtual QRect SquareRect(int col, int row) const = 0;
  virtual int CursorColumn() const = 0;
  virtual int CursorRow() const = 0;
  // A screen reader's press on the square's cell.
  virtual void PressCell(int col, int row) = 0;
};

// Lets the accessibility framework describe every BoardView and ReviewBoard as that table. Safe
// to call often.
void InstallAccessibleBoard();

// Raises `event` (a name change, or the focus) for the cell of square (col, row) of `board`, a
// widget that is a SquareGrid.
void AnnounceSquare(QWidget* board, int col, int row, QAccessible::Event event);
