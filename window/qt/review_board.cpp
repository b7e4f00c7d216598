#include "window/qt/review_board.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "window/qt/board_view.h"
#include "window/qt/review_graph.h"

namespace {

// The room for the transcript's names along the top and down the left, in parts of a square.
constexpr qreal kEdgeNames = 0.6;
// Below this a square's figures are too small to read.
constexpr int kLeastSquare = 24;

const QColor kBoardGreen(0, 128, 0);
const QColor kPlayedFrame(230, 0, 0);
const QColor kBestFrame(0, 110, 255);

int PlayedSquare(const review::Ply& ply) { return review::SquareOf(ply.move); }

}  // namespace

ReviewBoard::ReviewBoard(QWidget* parent) : QWidget(parent) {
  InstallAccessibleBoard();
  setObjectName(QStringLiteral("ReviewBoard"));
  setAccessibleName(QStringLiteral("局面"));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ReviewBoard::minimumSizeHint() const {
  const int side = static_cast<int>(std::ceil((8 + kEdgeNames) * kLeastSquare)) + 1;
  return {side, side};
}

void ReviewBoard::SetPreferredSide(int side) {
  side = std::max(side, minimumSizeHint().width());
  if (side == preferredSide_) return;
  preferredSide_ = side;
  updateGeometry();
}

void ReviewBoard::Show(const std::optional<review::Ply>& ply, const std::optional<review::Verdict>& verdict,
                       std::int16_t side) {
  const bool anotherMove = ply.has_value() != ply_.has_value() || (ply && ply->number != ply_->number);
  ply_ = ply;
  verdict_ = verdict;
  side_ = side;
  // Stepping through the moves, the cursor starts on the square played: the move under review.
  if (anotherMove && ply_) cursor_ = PlayedSquare(*ply_);
  Describe();
  update();
}

QRect ReviewBoard::Squares() const {
  const int cell = std::max(1, static_cast<int>((std::min(width(), height()) - 1) / (8 + kEdgeNames)));
  const int edge = static_cast<int>(std::lround(cell * kEdgeNames));
  // Centred across the room the window gives, the names at its left.
  const int left = std::max(0, (width() - (edge + 8 * cell)) / 2) + edge;
  return {left, edge, 8 * cell, 8 * cell};
}

QRect ReviewBoard::SquareRect(int square) const {
  const QRect squares = Squares();
  const int cell = squares.width() / 8;
  return {squares.left() + (square % 8) * cell, squares.top() + (square / 8) * cell, cell, cell};
}

std::optional<int> ReviewBoard::ValueOf(int square) const {
  if (!verdict_ || !ply_ || square < 0 || square > 63) return std::nullopt;
  const std::optional<int>& value = verdict_->values[static_cast<std::size_t>(square)];
  if (!value) return std::nullopt;
  return ply_->move.color == side_ ? *value : -*value;
}

QString ReviewBoard::ValueText(int square) const {
  const std::optional<int> value = ValueOf(square);
  return value ? SignedText(*value, verdict_->exactValues[static_cast<std::size_t>(square)]) : QString();
}

QString ReviewBoard::SquareLine(int square) const {
  const engine::Position& at = ply_ ? ply_->before : engine::kOpening;
  const bool moverWhite = ply_ ? ply_->move.color == WHITE : true;
  const engine::Bits bit = engine::Bit(square);
  QString disc = QStringLiteral("空");
  if ((at.player | at.opponent) & bit)
    disc = ((at.player & bit) != 0) == moverWhite ? QStringLiteral("白") : QStringLiteral("黒");
  QString line = SquareText(square) + QLatin1Char(' ') + disc;
  const QString value = ValueText(square);
  if (!value.isEmpty()) line += QLatin1Char(' ') + value;
  if (ply_ && square == PlayedSquare(*ply_)) line += QStringLiteral(" 打った手");
  if (verdict_ && square == verdict_->bestSquare) line += QStringLiteral(" 最善");
  return line;
}

void ReviewBoard::SetCursor(int square) {
  square = std::clamp(square, 0, 63);
  if (square == cursor_) return;
  cursor_ = square;
  update();
  if (hasFocus()) AnnounceCursor();
}

void ReviewBoard::AnnounceCursor() {
  if (QAccessible::isActive()) AnnounceSquare(this, CursorColumn(), CursorRow(), QAccessible::Focus);
}

// A screen reader hears what the picture shows: the move, the best move and each square's value.
void ReviewBoard::Describe() {
  // Screen readers are told of a description set anew even where it is the same.
  if (!ply_) {
    if (!accessibleDescription().isEmpty()) setAccessibleDescription(QString());
    return;
  }
  QString text = QStringLiteral("%1手目の前 打った手 %2").arg(ply_->number).arg(SquareText(PlayedSquare(*ply_)));
  if (verdict_) {
    text += QStringLiteral(" 最善 %1").arg(SquareText(verdict_->bestSquare));
    QStringList values;
    for (int square = 0; square < 64; ++square) {
      const QString value = ValueText(square);
      if (!value.isEmpty()) values << SquareText(square) + QLatin1Char(' ') + value;
    }
    text += QStringLiteral(" 打てた所 ") + values.join(QStringLiteral("、"));
  }
  if (accessibleDescription() != text) setAccessibleDescription(text);
}

void ReviewBoard::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect whole = Squares();
  const int cell = whole.width() / 8;
  p.fillRect(whole, kBoardGreen);
  // The transcript's names along the edges: a–h along the top, 1–8 down the left.
  QFont names = font();
  names.setPixelSize(std::max(9, whole.top() * 7 / 10));
  p.setFont(names);
  p.setPen(palette().color(QPalette::WindowText));
  for (int i = 0; i < 8; ++i) {
    const QRect column = SquareRect(i);
    p.drawText(QRect(column.left(), 0, column.width(), whole.top()), Qt::AlignCenter, QString(QChar(u'a' + i)));
    const QRect row = SquareRect(i * 8);
    p.drawText(QRect(whole.left() - whole.top(), row.top(), whole.top(), row.height()), Qt::AlignCenter,
               QString::number(i + 1));
  }
  p.setPen(QPen(Qt::black, 1));
  for (int i = 0; i <= 8; ++i) {
    p.drawLine(whole.left() + i * cell, whole.top(), whole.left() + i * cell, whole.top() + 8 * cell);
    p.drawLine(whole.left(), whole.top() + i * cell, whole.left() + 8 * cell, whole.top() + i * cell);
  }

  const engine::Position& at = ply_ ? ply_->before : engine::kOpening;
  const bool moverWhite = ply_ ? ply_->move.color == WHITE : true;
  for (int square = 0; square < 64; ++square) {
    const engine::Bits bit = engine::Bit(square);
    if (!((at.player | at.opponent) & bit)) continue;
    const QRectF box = SquareRect(square);
    const bool white = ((at.player & bit) != 0) == moverWhite;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(white ? Qt::white : Qt::black);
    p.drawEllipse(box.center(), box.width() * 0.4, box.height() * 0.4);
  }
  p.setBrush(Qt::NoBrush);
  if (ply_) {
    const qreal pen = std::max(3.0, cell / 9.0);
    p.setPen(QPen(kPlayedFrame, pen));
    p.drawRect(QRectF(SquareRect(PlayedSquare(*ply_))).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
  }
  if (verdict_ && verdict_->bestSquare >= 0) {
    const qreal inset = std::max(4.0, cell / 7.0);
    p.setPen(QPen(kBestFrame, std::max(2.0, cell / 14.0)));
    p.drawRect(QRectF(SquareRect(verdict_->bestSquare)).adjusted(inset, inset, -inset, -inset));
  }
  // Each square's value, in yellow to stand out on the green and on either frame, as large as
  // the square leaves room for.
  QFont figures = font();
  figures.setBold(true);
  figures.setPixelSize(std::max(9, cell * 2 / 5));
  p.setPen(Qt::yellow);
  for (int square = 0; square < 64; ++square) {
    const QString text = ValueText(square);
    if (text.isEmpty()) continue;
    QFont fitted = figures;
    while (fitted.pixelSize() > 8 && QFontMetrics(fitted).horizontalAdvance(text) > cell - 4) {
      fitted.setPixelSize(fitted.pixelSize() - 1);
    }
    p.setFont(fitted);
    p.drawText(SquareRect(square), Qt::AlignCenter, text);
  }
  // The cursor while the board has the focus, as on the game's board.
  if (hasFocus()) PaintCursorRing(p, QRectF(SquareRect(cursor_)).adjusted(0.5, 0.5, -0.5, -0.5), 4.0);
}

void ReviewBoard::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  int col = CursorColumn();
  int row = CursorRow();
  switch (event->key()) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    default: QWidget::keyPressEvent(event); return;
  }
  // At the edge an arrow key beeps, as on the game's board.
  if (col < 1 || col > 8 || row < 1 || row > 8) {
    QApplication::beep();
  } else {
    SetCursor(SquareOf(col, row));
  }
  event->accept();
}

void ReviewBoard::mousePressEvent(QMouseEvent* event) {
  for (int square = 0; square < 64; ++square) {
    if (SquareRect(square).contains(event->position().toPoint())) SetCursor(square);
  }
  QWidget::mousePressEvent(event);
}

void ReviewBoard::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
  // The toolkit tells screen readers of the board's focus once this returns; the square under
  // the cursor comes after it.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) AnnounceCursor();
  });
}

void ReviewBoard::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}
