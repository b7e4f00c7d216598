// The window played from the keyboard: the board as a focus stop between 開始 and 終了.
#pragma once

class BoardView;
class QtWindow;

// Puts the board's focus stop over `window`'s board.
// Called once the window is laid out; the board belongs to the window.
BoardView* AddKeyboardAccess(QtWindow& window);
