/*
 * Gathers what happens during a handler and turns it into one spoken notice. Say, StatusShown,
 * ScoreShown and SayPosition only store their part and schedule Flush, which runs from the event
 * loop, compares the game with what was last told, and raises an accessibility event for the
 * joined text.
 */
#include "window/qt/announcer.h"

#include <QAccessible>
#include <QTimer>
#include <utility>

#include "window/form.h"
#include "window/geometry.h"

namespace {

QString ColourName(std::int16_t color) { return color == WHITE ? QStringLiteral("白") : QStringLiteral("黒"); }

}  // namespace

Announcer::Announcer(QWidget* window, const Form1& form) : QWidget(window), form_(form) {
  setObjectName(QStringLiteral("announcer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(0, 0, 0, 0);
  movesTold_ = form_.MoveCount();
}

void Announcer::Say(const QString& text) {
  said_.append(text);
  Schedule();
}

void Announcer::StatusShown(const QString& text) {
  if (text.isEmpty()) return;
  statuses_.append(text);
  Schedule();
}

void Announcer::ScoreShown(const QString& text) {
  // The first score becomes the baseline, so it is not announced as a change.
  if (scoreTold_.isEmpty()) scoreTold_ = text;
  score_ = text;
  Schedule();
}

void Announcer::SayPosition() {
  positionAsked_ = true;
  Schedule();
}

void Announcer::Schedule() {
  // A Flush already queued will pick up this part too, so a burst of calls gives one notice.
  if (std::exchange(scheduled_, true)) return;
  QTimer::singleShot(0, this, [this] { Flush(); });
}

void Announcer::Flush() {
  scheduled_ = false;
  const GameState& g = form_.State();
  QStringList parts = std::exchange(said_, {});
  const std::size_t moves = form_.MoveCount();
  if (!positionAsked_ && moves > movesTold_) {
    if (const auto last = form_.LastMove())
      parts.append(QString::fromStdString(MoveCaption(last->color, last->col, last->row)));
  }
  // Follows the count down as well: after a fall from 12 to 10, the next move, 11, still counts as
  // new.
  movesTold_ = moves;
  if (score_ != scoreTold_ || positionAsked_) parts.append(score_);
  scoreTold_ = score_;
  if (positionAsked_ && g.playing == 1) parts.append(ColourName(Opposite(g.moveColor)) + QStringLiteral("の番"));
  positionAsked_ = false;
  for (const QString& status : std::exchange(statuses_, {})) {
    if (!parts.contains(status)) parts.append(status);
  }
  // The person to move has no square: the next press passes. A mouse player sees nothing of this.
  const bool mustPass = g.playing == 1 && g.mustPass == 1 && !form_.ComputerThinking();
  if (mustPass && !mustPassTold_) parts.append(ColourName(Opposite(g.moveColor)) + QStringLiteral("はパスです"));
  mustPassTold_ = mustPass;
  // An empty part, such as a position asked for before a score was shown, would leave a stray
  // space.
  parts.removeAll(QString());
  if (parts.isEmpty()) return;

  notice_ = parts.join(QLatin1Char(' '));
  ++notices_;
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}
