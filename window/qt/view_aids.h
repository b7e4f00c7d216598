// Two view aids drawn over the kept picture of the board, never into it: a dot on each square
// where the player to move may play (H), and a mark on the disc placed last (L). Both are off
// until the player turns them on, and stay as the player left them from one run to the next.
#pragma once

#include <QColor>
#include <QObject>
#include <QRect>
#include <functional>
#include <utility>
#include <vector>

class Form1;
class QPainter;
class QWidget;

class ViewAids final : public QObject {
 public:
  // Reads the player's choices; `window` is the game window, which also owns the aids.
  ViewAids(QWidget& window, const Form1& form);

  bool hints() const { return hints_; }
  bool lastMove() const { return lastMove_; }
  void ToggleHints();
  void ToggleLastMove();
  // Called after the player turns an aid on or off: with true for the hints, false for the last move.
  void OnToggle(std::function<void(bool hints)> toggled) { toggled_ = std::move(toggled); }

  // Draws the marks that fall in `area`, after the window has copied the picture there.
  void Paint(QPainter& painter, const QRect& area) const;
  // Something was drawn: once the handler that drew has returned, the squares whose marks
  // changed are repainted.
  void BoardChanged();

 private:
  struct Mark {
    int col, row;
    QColor color;
    float radius;  // in cells
    bool operator==(const Mark&) const = default;
  };
  std::vector<Mark> Marks() const;
  QRect SquareArea(int col, int row) const;
  void Refresh();
  void Save() const;

  QWidget& window_;
  const Form1& form_;
  bool hints_ = false;
  bool lastMove_ = false;
  std::vector<Mark> shown_;
  bool refreshDue_ = false;
  std::function<void(bool hints)> toggled_;
};
