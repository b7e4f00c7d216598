// Where the small windows beside the game (the keys F1, the strength F2, the review F3) open: beside
// the game window and beside each other, clear of the game and of one another where the screen
// has room, and where it has not, never over the game's controls nor off the screen.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// What a new window must keep clear of on the screen, all as frames on the screen.
struct Room {
  QRect screen;           // the screen's free area
  QRect game;             // the game window
  QList<QRect> controls;  // the game's frames, buttons, lines and title bar
  QList<QRect> others;    // the other small windows already open
};

// The frame for a window that would be `wanted` and can be made as small as `least` (the same for
// a window of one size): the largest of those sizes that fits, placed as near as it can be to the
// right of the game level with its top, or else to its left. It keeps clear of the game and the
// other windows if it can; else it may cover the game's board, never its controls; else another
// window; only where nothing else fits is it placed as PlaceBeside would, over the game.
QRect PlaceWindow(const Room& room, QSize wanted, QSize least);
