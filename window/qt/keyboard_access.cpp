#include "window/qt/keyboard_access.h"

#include "window/qt/board_view.h"
#include "window/qt/qt_window.h"

BoardView* AddKeyboardAccess(QtWindow& window) {
  Form1& form = window.form();
  // Space or Return on the board is a press of the left button at the square's centre.
  auto* board = new BoardView(&window, form.State(), [&form](float x, float y) { form.MouseDown(1, 0, x, y); });
  board->show();

  // The board comes right after 開始: starting a game from the keyboard disables 開始, and the
  // focus then moves on to the board, ready for the first move, rather than to 終了.
  QWidget::setTabOrder(window.control(Control::kaisi), board);
  QWidget::setTabOrder(board, window.control(Control::owari));
  return board;
}
