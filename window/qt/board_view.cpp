#include "window/qt/board_view.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "window/geometry.h"
#include "window/qt/accessible_board.h"

namespace {

// The room the cursor takes beyond the outer grid lines.
constexpr int kMargin = 3;
// Where the cursor starts, among the opening discs.
constexpr int kStartColumn = 4;
constexpr int kStartRow = 4;

std::size_t Index(int col, int row) { return static_cast<std::size_t>((col - 1) * kBoardSquares + (row - 1)); }

}  // namespace

BoardView::BoardView(QWidget* window, const GameState& g, std::function<void(float x, float y)> press)
    : QWidget(window), g_(g), press_(std::move(press)) {
  InstallAccessibleBoard();
  setObjectName(QStringLiteral("board"));
  setAccessibleName(QStringLiteral("盤"));
  setAccessibleDescription(QStringLiteral("矢印キーでマスを選び、スペースキーかReturnキーで打つ"));
  // Presses belong to the window, which turns them into moves exactly as before.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Only the keyboard brings the focus here: a click never shows the cursor to a mouse player.
  setFocusPolicy(Qt::TabFocus);
  const int cell = g_.cellSize;
  setGeometry(cell - kMargin, cell - kMargin, kBoardSquares * cell + 1 + 2 * kMargin,
              kBoardSquares * cell + 1 + 2 * kMargin);
  for (int col = 1; col <= kBoardSquares; ++col) {
    for (int row = 1; row <= kBoardSquares; ++row) announced_[Index(col, row)] = SquareName(col, row);
  }
}

bool BoardView::CursorShown() const {
  return hasFocus() && (keysUsed_ || window()->testAttribute(Qt::WA_KeyboardFocusChange));
}

QString BoardView::SquareName(int col, int row) const {
  const std::int16_t disc = g_.board[col][row];
  const QString what = disc == WHITE   ? QStringLiteral("白")
                       : disc == BLACK ? QStringLiteral("黒")
                                       : QStringLiteral("空");
  const QString name = QStringLiteral("%1, %2 %3").arg(col).arg(row).arg(what);
  return marks_ ? name + marks_(col, row) : name;
}

QRect BoardView::SquareRect(int col, int row) const {
  const int cell = g_.cellSize;
  return {(col - 1) * cell + kMargin, (row - 1) * cell + kMargin, cell + 1, cell + 1};
}

void BoardView::PressSquare(int col, int row) { press_(SquareCentre(g_, col), SquareCentre(g_, row)); }

void BoardView::SetCursor(int col, int row) {
  col = std::clamp(col, 1, kBoardSquares);
  row = std::clamp(row, 1, kBoardSquares);
  if (col == cursorCol_ && row == cursorRow_) return;
  const QRect before = SquareRect(cursorCol_, cursorRow_);
  cursorCol_ = col;
  cursorRow_ = row;
  if (CursorShown()) {
    update(before.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    update(SquareRect(col, row).adjusted(-kMargin, -kMargin, kMargin, kMargin));
  }
  if (hasFocus()) AnnounceCursor();
}

void BoardView::ResetCursor() {
  if (cursorCol_ == kStartColumn && cursorRow_ == kStartRow) return;
  update(SquareRect(cursorCol_, cursorRow_).adjusted(-kMargin, -kMargin, kMargin, kMargin));
  cursorCol_ = kStartColumn;
  cursorRow_ = kStartRow;
  update(SquareRect(cursorCol_, cursorRow_).adjusted(-kMargin, -kMargin, kMargin, kMargin));
  // After the squares the new game renamed, and once only where the board has just taken the
  // focus as well.
  if (hasFocus()) {
    cursorPending_ = true;
    ScheduleAnnounce();
  }
}

void BoardView::StepCursor(int dCol, int dRow) {
  const int col = cursorCol_ + dCol;
  const int row = cursorRow_ + dRow;
  if (col < 1 || col > kBoardSquares || row < 1 || row > kBoardSquares) {
    if (beep_) beep_();
    return;
  }
  SetCursor(col, row);
}

void BoardView::Drawn() { ScheduleAnnounce(); }

void BoardView::ScheduleAnnounce() {
  if (announcePending_) return;
  announcePending_ = true;
  QTimer::singleShot(0, this, [this] { Announce(); });
}

void BoardView::Announce() {
  announcePending_ = false;
  // Names are worked out only for a screen reader; one that comes later is told what changed.
  for (int col = 1; QAccessible::isActive() && col <= kBoardSquares; ++col) {
    for (int row = 1; row <= kBoardSquares; ++row) {
      QString name = SquareName(col, row);
      QString& told = announced_[Index(col, row)];
      if (told == name) continue;
      told = std::move(name);
      AnnounceSquare(this, col, row, QAccessible::NameChanged);
    }
  }
  if (std::exchange(cursorPending_, false) && hasFocus()) AnnounceCursor();
}

void BoardView::AnnounceCursor() {
  if (QAccessible::isActive()) AnnounceSquare(this, cursorCol_, cursorRow_, QAccessible::Focus);
}

void BoardView::paintEvent(QPaintEvent* /*event*/) {
  if (!CursorShown()) return;
  // On the square's grid lines, clear of the disc inside.
  QPainter p(this);
  PaintCursorRing(p, QRectF(SquareRect(cursorCol_, cursorRow_)).adjusted(0.5, 0.5, -0.5, -0.5), 5.0);
}

void PaintCursorRing(QPainter& p, const QRectF& square, qreal width) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawRect(square);
  p.setPen(QPen(QColor(255, 255, 0), width - 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawRect(square);
}

void BoardView::keyPressEvent(QKeyEvent* event) {
  // Keys with Ctrl, Alt or Meta belong to the window.
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left: StepCursor(-1, 0); break;
    case Qt::Key_Right: StepCursor(1, 0); break;
    case Qt::Key_Up: StepCursor(0, -1); break;
    case Qt::Key_Down: StepCursor(0, 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A key held down presses once.
      if (!event->isAutoRepeat()) PressSquare(cursorCol_, cursorRow_);
      break;
    default: QWidget::keyPressEvent(event); return;
  }
  if (!std::exchange(keysUsed_, true)) update();
}

void BoardView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
  // The toolkit tells screen readers of the board's focus once this returns; the square under
  // the cursor comes after it.
  cursorPending_ = true;
  ScheduleAnnounce();
}

void BoardView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  keysUsed_ = false;
  cursorPending_ = false;
  update();
}
