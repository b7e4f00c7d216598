// The board as screen readers see it: a group of 8 rows by 8 columns of table cells, named after
// their square and what stands on it ("3, 4 白"); the cell under the keyboard cursor is the
// focused one, and pressing a cell plays there as a click would.
#pragma once

#include <QAccessible>

class BoardView;

// Lets the accessibility framework describe every BoardView as that table. Safe to call often.
void InstallAccessibleBoard();

// Raises `event` (a name change, or the focus) for the cell of square (col, row).
void AnnounceSquare(BoardView* board, int col, int row, QAccessible::Event event);
