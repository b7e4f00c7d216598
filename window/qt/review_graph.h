// The two pictures of the 検討 window: the graph of the game's value after every move, and the
// small board with the position before the selected move.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "review/review.h"

// One move on the graph: its value after the move, from the graph's side, once worked out,
// whether that value is the game's result with best play or the engine's estimate, and its mark.
struct GraphPoint {
  std::optional<int> value;
  review::Mark mark = review::Mark::None;
  bool exact = false;
};

// The value after every move across the whole game: move numbers along the bottom, the disc
// difference up the side with zero marked, marked moves drawn larger in their colour, estimates
// with a lighter line than the exact values, and the selected move with a line across. A click
// (or Left and Right with the focus) chooses a move.
class ReviewGraph final : public QWidget {
 public:
  explicit ReviewGraph(QWidget* parent);

  // The moves of the game in order, and whose side the values are seen from ("白（あなた）").
  void SetPoints(std::vector<GraphPoint> points, const QString& side);
  void SetSelected(int index);
  int Selected() const { return selected_; }
  const std::vector<GraphPoint>& Points() const { return points_; }
  // Called with a move's index when the player chooses it on the graph.
  void SetChosen(std::function<void(int)> chosen) { chosen_ = std::move(chosen); }
  // Where move `index` is drawn, in this widget's pixels; on the zero line while it has no value.
  QPointF PointAt(int index) const;
  // The largest difference the side's scale shows, from 8 up to 64.
  int Scale() const;

  QSize sizeHint() const override { return {520, 170}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRectF Plot() const;
  void Choose(int index);

  std::vector<GraphPoint> points_;
  QString side_;
  int selected_ = -1;
  std::function<void(int)> chosen_;
};

// The position before a move on a small board: the discs, the square played (a red frame) and
// the best square (a blue frame), and the value of every square where the side could play.
class ReviewBoard final : public QWidget {
 public:
  explicit ReviewBoard(QWidget* parent);

  // The position before `ply`, with the values of `verdict` once known; nothing for none.
  void Show(const std::optional<review::Ply>& ply, const std::optional<review::Verdict>& verdict);
  // Square 0 (a1) to 63 (h8) in this widget's pixels.
  QRect SquareRect(int square) const;
  // The value written on a square ("+4", "≈+4" for an estimate), empty where the side could not
  // play or before it is known.
  QString ValueText(int square) const;

  QSize sizeHint() const override { return {216, 216}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Describe();

  std::optional<review::Ply> ply_;
  std::optional<review::Verdict> verdict_;
};

// A value as the review writes it: "+4", "-2", "0".
QString SignedText(int value);
// A value of the review as the window shows it: an estimate with ≈ before it ("≈+4"), so that it
// is never taken for the certain result the exact ones are.
QString ReviewValueText(int value, bool exact);
// The same as a screen reader reads it: 約 before an estimate.
QString SpokenValueText(int value, bool exact);
// A square in the transcript's names: 0 is "a1", 63 is "h8".
QString SquareText(int square);
