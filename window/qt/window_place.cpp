#include "window/qt/window_place.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "window/qt/help_window.h"

namespace {

// The room kept between windows, as PlaceBeside keeps it beside the game.
constexpr int kGap = 8;

struct Spot {
  QRect frame;
  long covered = 0;    // of the other windows, in pixels
  bool whole = false;  // the wanted size
  double distance = 0;

  long Area() const { return static_cast<long>(frame.width()) * frame.height(); }
  bool BetterThan(const Spot& other) const {
    if (covered != other.covered) return covered < other.covered;
    if (whole != other.whole) return whole;
    if (!whole && Area() != other.Area()) return Area() > other.Area();
    return distance < other.distance;
  }
};

long Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long>(both.width()) * both.height();
}

// The rectangles of the screen that touch none of `keepClear` (each with kGap around it), as
// large as they can be: each side lies on the screen's edge or on the gap around one of them.
std::vector<QRect> FreeRects(const QRect& screen, const QList<QRect>& keepClear, QSize least) {
  std::vector<QRect> around;
  for (const QRect& r : keepClear) around.push_back(r.adjusted(-kGap, -kGap, kGap, kGap));
  std::vector<int> lefts{screen.left()};
  std::vector<int> rights{screen.right()};
  std::vector<int> tops{screen.top()};
  std::vector<int> bottoms{screen.bottom()};
  for (const QRect& r : around) {
    lefts.push_back(r.right() + 1);
    rights.push_back(r.left() - 1);
    tops.push_back(r.bottom() + 1);
    bottoms.push_back(r.top() - 1);
  }
  std::vector<QRect> free;
  for (const int left : lefts) {
    for (const int right : rights) {
      if (right - left + 1 < least.width() || left < screen.left() || right > screen.right()) continue;
      for (const int top : tops) {
        for (const int bottom : bottoms) {
          if (bottom - top + 1 < least.height() || top < screen.top() || bottom > screen.bottom()) continue;
          const QRect rect(QPoint(left, top), QPoint(right, bottom));
          if (std::none_of(around.begin(), around.end(), [&](const QRect& r) { return r.intersects(rect); })) {
            free.push_back(rect);
          }
        }
      }
    }
  }
  return free;
}

// The best spot for the window within the free rectangles: covering as little of `others` as it
// can (nothing, where they are kept clear of), at the wanted size where that fits, else as large
// as it fits; then the nearest to the right of the game level with its top, or to its left, the
// right first where both are as near. Beside the other windows too, where it covers them less.
std::optional<QRect> Best(const std::vector<QRect>& free, const QRect& game, const QList<QRect>& others, QSize wanted,
                          QSize least) {
  std::optional<Spot> best;
  for (const QRect& rect : free) {
    const QSize size(std::clamp(rect.width(), least.width(), wanted.width()),
                     std::clamp(rect.height(), least.height(), wanted.height()));
    const QPoint wishes[] = {{game.right() + 1 + kGap, game.top()}, {game.left() - kGap - size.width(), game.top()}};
    std::vector<int> xs{wishes[0].x(), wishes[1].x()};
    std::vector<int> ys{game.top()};
    for (const QRect& o : others) {
      xs.insert(xs.end(), {o.right() + 1 + kGap, o.left() - kGap - size.width(), o.left()});
      ys.insert(ys.end(), {o.bottom() + 1 + kGap, o.top() - kGap - size.height(), o.top()});
    }
    for (const int wantedX : xs) {
      for (const int wantedY : ys) {
        const QPoint at(std::clamp(wantedX, rect.left(), rect.right() + 1 - size.width()),
                        std::clamp(wantedY, rect.top(), rect.bottom() + 1 - size.height()));
        Spot spot{QRect(at, size), 0, size == wanted, 0};
        for (const QRect& o : others) spot.covered += Overlap(spot.frame, o);
        spot.distance = std::min(std::hypot(at.x() - wishes[0].x(), at.y() - wishes[0].y()),
                                 std::hypot(at.x() - wishes[1].x(), at.y() - wishes[1].y()) + 1);
        if (!best || spot.BetterThan(*best)) best = spot;
      }
    }
  }
  if (!best) return std::nullopt;
  return best->frame;
}

}  // namespace

QRect PlaceWindow(const Room& room, QSize wanted, QSize least) {
  least = least.boundedTo(wanted);
  // Clear of everything; then over the game's board but not its controls; then over the other
  // windows too.
  const QList<QRect> steps[] = {QList<QRect>{room.game} + room.others, room.controls + room.others, room.controls};
  for (const QList<QRect>& keepClear : steps) {
    const auto frame = Best(FreeRects(room.screen, keepClear, least), room.game, room.others, wanted, least);
    if (frame) return *frame;
  }
  const QSize size = wanted.boundedTo(room.screen.size()).expandedTo(least);
  return {PlaceBeside(room.game, size, room.screen), size};
}
