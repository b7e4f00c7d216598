#include "window/qt/review_graph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A game has at most 60 moves: the graph keeps room for all of them, so that a move stays where
// it is drawn while the game goes on.
constexpr int kMovesAcross = 60;

const QColor kInaccuracyColour(230, 140, 0);
const QColor kMistakeColour(210, 0, 0);
const QColor kSelectedColour(0, 90, 220);
// The curve where its values are exact, and lighter where they are the engine's estimates.
const QColor kExactInk(40, 40, 40);
const QColor kEstimateInk(130, 130, 130);

QColor MarkColour(review::Mark mark) {
  switch (mark) {
    case review::Mark::Mistake: return kMistakeColour;
    case review::Mark::Inaccuracy: return kInaccuracyColour;
    case review::Mark::None: break;
  }
  return kExactInk;
}

}  // namespace

QString SignedText(int value, bool exact) {
  const QString text = value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
  return exact ? text : QStringLiteral("≈") + text;
}

QString LossText(int loss, bool exact) { return exact ? QString::number(loss) : QStringLiteral("≈%1").arg(loss); }

QString SquareText(int square) {
  if (square < 0 || square > 63) return QStringLiteral("パス");
  return QString(QChar(u'a' + square % 8)) + QString::number(square / 8 + 1);
}

// ---------------------------------------------------------------------------------------------

ReviewGraph::ReviewGraph(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReviewGraph"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("石差のグラフ"));
  setMinimumSize(260, 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ReviewGraph::SetPoints(std::vector<GraphPoint> points, const QString& side) {
  points_ = std::move(points);
  side_ = side;
  if (selected_ >= static_cast<int>(points_.size())) selected_ = static_cast<int>(points_.size()) - 1;
  update();
}

void ReviewGraph::SetSelected(int index) {
  if (index == selected_) return;
  selected_ = index;
  update();
}

int ReviewGraph::Scale() const {
  int most = 0;
  for (const GraphPoint& p : points_) {
    if (p.value) most = std::max(most, std::abs(*p.value));
  }
  int scale = 8;
  while (scale < most && scale < 64) scale *= 2;
  return scale;
}

QRectF ReviewGraph::Plot() const {
  const QFontMetrics metrics(font());
  const qreal left = metrics.horizontalAdvance(QStringLiteral("+64")) + 8;
  const qreal top = metrics.height() + 6;
  const qreal bottom = metrics.height() + 6;
  return QRectF(left, top, width() - left - 8, height() - top - bottom);
}

qreal ReviewGraph::XAt(int index) const {
  const QRectF plot = Plot();
  return plot.left() + (index + 0.5) * plot.width() / kMovesAcross;
}

qreal ReviewGraph::ZeroY() const { return Plot().center().y(); }

std::optional<QPointF> ReviewGraph::PointAt(int index) const {
  if (index < 0 || index >= static_cast<int>(points_.size())) return std::nullopt;
  const std::optional<int>& value = points_[static_cast<std::size_t>(index)].value;
  if (!value) return std::nullopt;
  return QPointF(XAt(index), ZeroY() - *value * (Plot().height() / 2) / Scale());
}

void ReviewGraph::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = Plot();
  const QFontMetrics metrics(font());
  const int scale = Scale();

  // Whose side the values are from, over the plot.
  p.setPen(Qt::black);
  p.drawText(QRectF(plot.left(), 2, plot.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             side_ + QStringLiteral("から見た石差"));

  // The frame, the zero line and the side's scale.
  p.setPen(QPen(QColor(170, 170, 170), 1));
  p.drawRect(plot);
  const qreal zero = plot.center().y();
  p.setPen(QPen(QColor(90, 90, 90), 1.2));
  p.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
  p.setPen(Qt::black);
  const qreal labelWidth = plot.left() - 4;
  for (const auto& [value, y] : {std::pair{scale, plot.top()}, {0, zero}, {-scale, plot.bottom()}}) {
    p.drawText(QRectF(0, y - metrics.height() / 2.0, labelWidth, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
               SignedText(value));
  }
  // Move numbers along the bottom, every tenth, with a faint line up the plot.
  for (int number = 10; number <= kMovesAcross; number += 10) {
    const qreal x = XAt(number - 1);
    p.setPen(QPen(QColor(225, 225, 225), 1));
    p.drawLine(QPointF(x, plot.top() + 1), QPointF(x, plot.bottom() - 1));
    p.setPen(Qt::black);
    p.drawText(QRectF(x - 20, plot.bottom() + 2, 40, metrics.height()), Qt::AlignCenter, QString::number(number));
  }

  // The selected move: a line across the plot.
  if (selected_ >= 0 && selected_ < static_cast<int>(points_.size())) {
    const qreal x = XAt(selected_);
    p.setPen(QPen(kSelectedColour, 1.5, Qt::DashLine));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }

  // The values known, joined in order: dark between exact values, lighter and dashed where either
  // end is an estimate, a gap where one is still being worked out.
  for (int i = 1; i < static_cast<int>(points_.size()); ++i) {
    const std::optional<QPointF> from = PointAt(i - 1);
    const std::optional<QPointF> to = PointAt(i);
    if (!from || !to) continue;
    const bool exact = points_[static_cast<std::size_t>(i)].exact && points_[static_cast<std::size_t>(i - 1)].exact;
    p.setPen(exact ? QPen(kExactInk, 1.5) : QPen(kEstimateInk, 1.5, Qt::DashLine));
    p.drawLine(*from, *to);
  }
  for (int i = 0; i < static_cast<int>(points_.size()); ++i) {
    const GraphPoint& point = points_[static_cast<std::size_t>(i)];
    const std::optional<QPointF> at = PointAt(i);
    if (!at) continue;
    const bool marked = point.mark != review::Mark::None;
    p.setPen(Qt::NoPen);
    p.setBrush(marked ? MarkColour(point.mark) : point.exact ? kExactInk : kEstimateInk);
    p.drawEllipse(*at, marked ? 4.5 : 2.2, marked ? 4.5 : 2.2);
  }
  // The selected move's ring, once it has a value: a move still being worked out keeps only its
  // line across.
  if (const std::optional<QPointF> at = PointAt(selected_)) {
    p.setPen(QPen(kSelectedColour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(*at, 7, 7);
  }
  if (hasFocus()) {
    p.setPen(QPen(kSelectedColour, 1, Qt::DotLine));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void ReviewGraph::Choose(int index) {
  if (points_.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(points_.size()) - 1);
  SetSelected(index);
  if (chosen_) chosen_(index);
}

// The move whose point lies nearest across; a click anywhere up the plot chooses it.
void ReviewGraph::mousePressEvent(QMouseEvent* event) {
  if (points_.empty() || event->button() != Qt::LeftButton) return;
  const QRectF plot = Plot();
  const qreal step = plot.width() / kMovesAcross;
  const int index = static_cast<int>(std::floor((event->position().x() - plot.left()) / step));
  Choose(std::min(index, static_cast<int>(points_.size()) - 1));
}

void ReviewGraph::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Left and Right along the graph, Up and Down as in the list.
    case Qt::Key_Left:
    case Qt::Key_Up: Choose(selected_ - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: Choose(selected_ + 1); break;
    case Qt::Key_Home: Choose(0); break;
    case Qt::Key_End: Choose(static_cast<int>(points_.size()) - 1); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}
