// The window played from the keyboard: the board as a focus stop between 開始 and 終了, Tab
// entering each frame at its selected option, and Return or Enter pressing a focused button.
#pragma once

class BoardView;
class QtWindow;

// Puts the board's focus stop over `window`'s board and arranges the focus of its controls.
// Called once the window is laid out; the board belongs to the window.
BoardView* AddKeyboardAccess(QtWindow& window);
