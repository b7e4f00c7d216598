// The graph of the 検討 window: the game's value after every move, and how the review writes its
// values.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "review/review.h"

// One move on the graph: its value after the move, from the graph's side, once worked out,
// whether that value is exact or the engine's estimate, and its mark.
struct GraphPoint {
  std::optional<int> value;
  bool exact = false;
  review::Mark mark = review::Mark::None;
};

// The value after every move across the whole game: move numbers along the bottom, the disc
// difference up the side with zero marked, marked moves drawn larger in their colour, the part
// of the game whose values are estimates in a lighter line, and the selected move with a line
// across. A move still being worked out has no point. A click, or an arrow key with the focus,
// chooses a move.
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
  // Where move `index` is drawn, in this widget's pixels; nothing while it has no value.
  std::optional<QPointF> PointAt(int index) const;
  // Where move `index` lies across, and the height of the zero line.
  qreal XAt(int index) const;
  qreal ZeroY() const;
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

// A value as the review writes it: "+4", "-2", "0"; an estimate of the engine's with ≈ before
// it, "≈+4".
QString SignedText(int value, bool exact = true);
// A loss in discs, "4"; "≈4" where it comes from an estimate.
QString LossText(int loss, bool exact);
// A square in the transcript's names: 0 is "a1", 63 is "h8".
QString SquareText(int square);
