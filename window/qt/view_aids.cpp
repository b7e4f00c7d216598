/*
 * Draws small dots over the board for the playable squares and the last move, each kind switched
 * on or off by the player and remembered between runs. Marks() works out the dots from the game's
 * present state, and both painting and refreshing start from it. Refresh() compares them with
 * shown_, the dots of the previous refresh, and asks the window to repaint the squares that
 * differ; Paint() then draws them.
 */
#include "window/qt/view_aids.h"

#include <QPainter>
#include <QSettings>
#include <QWidget>
#include <algorithm>

#include "window/form.h"
#include "window/geometry.h"

namespace {

// The player's choices live where the desktop keeps programs' settings, under "zaruki".
QSettings Settings() { return QSettings(QStringLiteral("zaruki"), QStringLiteral("zaruki")); }
const QString kHintsKey = QStringLiteral("view/hints");
const QString kLastMoveKey = QStringLiteral("view/lastMove");

// Radii are fractions of a square's side: with 50-pixel squares a hint's radius is 6 pixels and
// the last move's 7.
constexpr float kHintRadius = 0.12f;
constexpr float kLastMoveRadius = 0.14f;
const QColor kLastMoveColor(220, 0, 0);

}  // namespace

ViewAids::ViewAids(QWidget& window, const Form1& form) : QObject(&window), window_(window), form_(form) {
  const QSettings settings = Settings();
  hints_ = settings.value(kHintsKey, false).toBool();
  lastMove_ = settings.value(kLastMoveKey, false).toBool();
}

void ViewAids::ToggleHints() {
  hints_ = !hints_;
  Save();
  Refresh();
  // The argument tells which aid was switched, true for hints and false for the last move, not
  // whether it is now on.
  if (toggled_) toggled_(true);
}

void ViewAids::ToggleLastMove() {
  lastMove_ = !lastMove_;
  Save();
  Refresh();
  if (toggled_) toggled_(false);
}

void ViewAids::Save() const {
  QSettings settings = Settings();
  settings.setValue(kHintsKey, hints_);
  settings.setValue(kLastMoveKey, lastMove_);
}

std::vector<ViewAids::Mark> ViewAids::Marks() const {
  std::vector<Mark> marks;
  if (hints_) {
    for (const Move& m : form_.PlayableSquares()) {
      marks.push_back({m.col, m.row, m.color == BLACK ? QColor(Qt::black) : QColor(Qt::white), kHintRadius});
    }
  }
  if (lastMove_) {
    if (const auto last = form_.LastMove()) marks.push_back({last->col, last->row, kLastMoveColor, kLastMoveRadius});
  }
  return marks;
}

QRect ViewAids::SquareArea(int col, int row) const {
  const int cell = form_.State().cellSize;
  return QRect(col * cell, row * cell, cell, cell);
}

void ViewAids::Paint(QPainter& painter, const QRect& area) const {
  const std::vector<Mark> marks = Marks();
  if (marks.empty()) return;
  const GameState& g = form_.State();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Mark& m : marks) {
    if (!area.intersects(SquareArea(m.col, m.row))) continue;
    const float radius = m.radius * static_cast<float>(g.cellSize);
    painter.setBrush(m.color);
    painter.drawEllipse(QPointF(SquareCentre(g, m.col), SquareCentre(g, m.row)), radius, radius);
  }
  painter.restore();
}

void ViewAids::BoardChanged() {
  if (refreshDue_) return;
  // Several board changes before the event loop runs again share one queued refresh.
  refreshDue_ = true;
  // The game's state is whole again only when the handler that drew has returned.
  QMetaObject::invokeMethod(
      this,
      [this] {
        refreshDue_ = false;
        Refresh();
      },
      Qt::QueuedConnection);
}

void ViewAids::Refresh() {
  std::vector<Mark> marks = Marks();
  auto repaint = [this](const std::vector<Mark>& from, const std::vector<Mark>& missingIn) {
    for (const Mark& m : from) {
      if (std::find(missingIn.begin(), missingIn.end(), m) == missingIn.end()) window_.update(SquareArea(m.col, m.row));
    }
  };
  // Squares that lost a dot are repainted to erase it, then those that gained one; unchanged dots
  // cost nothing.
  repaint(shown_, marks);
  repaint(marks, shown_);
  shown_ = std::move(marks);
}
