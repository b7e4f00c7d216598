#include "window/qt/review_graph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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
const QColor kBestColour(0, 110, 255);
const QColor kPlayedColour(230, 0, 0);
const QColor kEstimateColour(150, 150, 150);

QColor MarkColour(review::Mark mark) {
  switch (mark) {
    case review::Mark::Mistake: return kMistakeColour;
    case review::Mark::Inaccuracy: return kInaccuracyColour;
    case review::Mark::None: break;
  }
  return QColor(40, 40, 40);
}

}  // namespace

QString SignedText(int value) { return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value); }

QString ReviewValueText(int value, bool exact) {
  return exact ? SignedText(value) : QStringLiteral("≈") + SignedText(value);
}

QString SpokenValueText(int value, bool exact) {
  return exact ? SignedText(value) : QStringLiteral("約") + SignedText(value);
}

QString SquareText(int square) {
  if (square < 0 || square > 63) return QStringLiteral("パス");
  return QString(QChar(u'a' + square % 8)) + QString::number(square / 8 + 1);
}

// ---------------------------------------------------------------------------------------------

ReviewGraph::ReviewGraph(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReviewGraph"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("石差のグラフ"));
  setMinimumSize(360, 150);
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

QPointF ReviewGraph::PointAt(int index) const {
  const QRectF plot = Plot();
  const qreal x = plot.left() + (index + 0.5) * plot.width() / kMovesAcross;
  const GraphPoint* p =
      index >= 0 && index < static_cast<int>(points_.size()) ? &points_[static_cast<std::size_t>(index)] : nullptr;
  const int value = p && p->value ? *p->value : 0;
  const qreal y = plot.center().y() - value * (plot.height() / 2) / Scale();
  return {x, y};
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
    const qreal x = PointAt(number - 1).x();
    p.setPen(QPen(QColor(225, 225, 225), 1));
    p.drawLine(QPointF(x, plot.top() + 1), QPointF(x, plot.bottom() - 1));
    p.setPen(Qt::black);
    p.drawText(QRectF(x - 20, plot.bottom() + 2, 40, metrics.height()), Qt::AlignCenter, QString::number(number));
  }

  // The selected move: a line across the plot.
  if (selected_ >= 0 && selected_ < static_cast<int>(points_.size())) {
    const qreal x = PointAt(selected_).x();
    p.setPen(QPen(kSelectedColour, 1.5, Qt::DashLine));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }

  // The values known, joined in order; a gap where one is still being worked out. A stretch that
  // reaches an estimate is drawn lighter, so that the line is solid only where it is certain.
  QPainterPath exactLine;
  QPainterPath estimatedLine;
  for (int i = 1; i < static_cast<int>(points_.size()); ++i) {
    const GraphPoint& from = points_[static_cast<std::size_t>(i - 1)];
    const GraphPoint& to = points_[static_cast<std::size_t>(i)];
    if (!from.value || !to.value) continue;
    QPainterPath& line = from.exact && to.exact ? exactLine : estimatedLine;
    line.moveTo(PointAt(i - 1));
    line.lineTo(PointAt(i));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kEstimateColour, 1.2, Qt::DashLine));
  p.drawPath(estimatedLine);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.drawPath(exactLine);

  for (int i = 0; i < static_cast<int>(points_.size()); ++i) {
    const GraphPoint& point = points_[static_cast<std::size_t>(i)];
    if (!point.value) continue;
    const bool marked = point.mark != review::Mark::None;
    p.setPen(Qt::NoPen);
    p.setBrush(!marked && !point.exact ? kEstimateColour : MarkColour(point.mark));
    p.drawEllipse(PointAt(i), marked ? 4.5 : 2.2, marked ? 4.5 : 2.2);
  }
  if (selected_ >= 0 && selected_ < static_cast<int>(points_.size())) {
    p.setPen(QPen(kSelectedColour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(PointAt(selected_), 7, 7);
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
    case Qt::Key_Left: Choose(selected_ - 1); break;
    case Qt::Key_Right: Choose(selected_ + 1); break;
    case Qt::Key_Home: Choose(0); break;
    case Qt::Key_End: Choose(static_cast<int>(points_.size()) - 1); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

// ---------------------------------------------------------------------------------------------

ReviewBoard::ReviewBoard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReviewBoard"));
  setAccessibleName(QStringLiteral("局面"));
  setFixedSize(sizeHint());
}

void ReviewBoard::Show(const std::optional<review::Ply>& ply, const std::optional<review::Verdict>& verdict) {
  ply_ = ply;
  verdict_ = verdict;
  Describe();
  update();
}

QRect ReviewBoard::SquareRect(int square) const {
  constexpr int kMargin = 16;
  const int cell = (std::min(width(), height()) - kMargin) / 8;
  return {kMargin + (square % 8) * cell, kMargin + (square / 8) * cell, cell, cell};
}

QString ReviewBoard::ValueText(int square) const {
  if (!verdict_ || square < 0 || square > 63) return {};
  const std::optional<int>& value = verdict_->values[static_cast<std::size_t>(square)];
  return value ? ReviewValueText(*value, verdict_->exactValues[static_cast<std::size_t>(square)]) : QString();
}

// A screen reader hears what the picture shows: the move, the best move and each square's value.
void ReviewBoard::Describe() {
  if (!ply_) {
    setAccessibleDescription(QString());
    return;
  }
  const int played = (ply_->move.row - 1) * 8 + (ply_->move.col - 1);
  QString text = QStringLiteral("%1手目の前 打った手 %2").arg(ply_->number).arg(SquareText(played));
  if (verdict_) {
    text += QStringLiteral(" 最善 %1").arg(SquareText(verdict_->bestSquare));
    QStringList values;
    for (int square = 0; square < 64; ++square) {
      const std::optional<int>& value = verdict_->values[static_cast<std::size_t>(square)];
      if (value) {
        values << SquareText(square) + QLatin1Char(' ') +
                      SpokenValueText(*value, verdict_->exactValues[static_cast<std::size_t>(square)]);
      }
    }
    text += QStringLiteral(" 打てた所 ") + values.join(QStringLiteral("、"));
  }
  setAccessibleDescription(text);
}

void ReviewBoard::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect whole = SquareRect(0).united(SquareRect(63));
  p.fillRect(whole, QColor(0, 128, 0));
  // The transcript's names along the edges: a–h along the top, 1–8 down the left.
  QFont small = font();
  small.setPointSizeF(8);
  p.setFont(small);
  p.setPen(Qt::black);
  for (int i = 0; i < 8; ++i) {
    const QRect column = SquareRect(i);
    p.drawText(QRect(column.left(), 0, column.width(), whole.top()), Qt::AlignCenter, QString(QChar(u'a' + i)));
    const QRect row = SquareRect(i * 8);
    p.drawText(QRect(0, row.top(), whole.left(), row.height()), Qt::AlignCenter, QString::number(i + 1));
  }
  p.setPen(QPen(Qt::black, 1));
  for (int i = 0; i <= 8; ++i) {
    const int x = whole.left() + i * SquareRect(0).width();
    const int y = whole.top() + i * SquareRect(0).height();
    p.drawLine(x, whole.top(), x, whole.bottom() + 1);
    p.drawLine(whole.left(), y, whole.right() + 1, y);
  }
  if (!ply_) return;

  const bool moverWhite = ply_->move.color == WHITE;
  const engine::Position& before = ply_->before;
  for (int square = 0; square < 64; ++square) {
    const QRectF cell = SquareRect(square);
    const engine::Bits bit = engine::Bit(square);
    if ((before.player | before.opponent) & bit) {
      const bool white = (before.player & bit) ? moverWhite : !moverWhite;
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(white ? Qt::white : Qt::black);
      p.drawEllipse(cell.center(), cell.width() * 0.4, cell.height() * 0.4);
    }
  }
  const int played = (ply_->move.row - 1) * 8 + (ply_->move.col - 1);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kPlayedColour, 3));
  p.drawRect(QRectF(SquareRect(played)).adjusted(1.5, 1.5, -1.5, -1.5));
  if (verdict_ && verdict_->bestSquare >= 0) {
    p.setPen(QPen(kBestColour, 2));
    p.drawRect(QRectF(SquareRect(verdict_->bestSquare)).adjusted(4, 4, -4, -4));
  }
  // Each square's value, in yellow to stand out on the green and on either frame.
  QFont figures = font();
  figures.setPointSizeF(7.5);
  figures.setBold(true);
  p.setFont(figures);
  // An estimate, with its ≈, is paler and shrinks to fit its square.
  QFont estimates = figures;
  estimates.setBold(false);
  for (int square = 0; square < 64; ++square) {
    const QString text = ValueText(square);
    if (text.isEmpty()) continue;
    const bool exact = verdict_->exactValues[static_cast<std::size_t>(square)];
    const QRect cell = SquareRect(square);
    if (exact) {
      p.setFont(figures);
      p.setPen(Qt::yellow);
    } else {
      QFont fitted = estimates;
      const int wide = QFontMetrics(fitted).horizontalAdvance(text);
      if (wide > cell.width() - 2) fitted.setPointSizeF(fitted.pointSizeF() * (cell.width() - 2) / wide);
      p.setFont(fitted);
      p.setPen(QColor(255, 255, 190));
    }
    p.drawText(cell, Qt::AlignCenter, text);
  }
}
