// The small window that F1 opens: the keys of the game window, how to pass and how the
// transcript names the squares, in Japanese. It opens beside the game window.
#pragma once

#include <QDialog>
#include <QGridLayout>
#include <QPoint>
#include <QRect>
#include <QSize>

class HelpWindow final : public QDialog {
 public:
  explicit HelpWindow(QWidget* gameWindow);

 private:
  void AddLine(QGridLayout& grid, int row, const QString& key, const QString& meaning);
};

// Where a window of `size` (its frame) goes beside the game window's frame `game` on a screen
// whose free area is `screen`: to the right of the game if it fits there, else to its left, and
// only where neither side has room over the game, kept on the screen. Level with the game's top,
// raised as far as needed to stay on the screen.
QPoint PlaceBeside(const QRect& game, const QSize& size, const QRect& screen);
