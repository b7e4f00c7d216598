// What the window's own repaints have put on the screen, for the tests of the real window on the
// offscreen platform. There the screen is the window's backing store, so a repaint that leaves out
// part of a change, or copies the wrong part of the kept picture, shows here; grab() would paint
// the whole window afresh from the kept picture and hide both.
#pragma once

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <string>

// The backing store once the repaints that are due have run, at device pixels.
inline QImage OnScreen(QWidget& window) {
  QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
  QBackingStore* store = window.backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return {};
  return *static_cast<const QImage*>(device);
}

inline std::string ColourText(const QColor& c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// The colour of the disc (or the green) at the centre (x, y) of a disc of radius 0.4 × cell, read at
// its centre and at four points around it, well inside the disc; "mixed" and the colours when they
// differ.
inline std::string DiscSeen(const QImage& shot, double x, double y, double cell, qreal ratio) {
  const double d = 0.22 * cell;
  const double points[][2] = {{0, 0}, {-d, -d}, {d, -d}, {-d, d}, {d, d}};
  std::string first;
  std::string all;
  bool same = true;
  for (const auto& p : points) {
    const std::string seen =
        ColourText(shot.pixelColor(static_cast<int>((x + p[0]) * ratio), static_cast<int>((y + p[1]) * ratio)));
    if (first.empty()) first = seen;
    same = same && seen == first;
    all += " " + seen;
  }
  return same ? first : "mixed:" + all;
}
