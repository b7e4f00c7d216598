// Pixels of a window read straight from the X server: far quicker than a screenshot, for
// watching the moment something appears.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/services.h"

class PixelReader {
 public:
  PixelReader(const std::string& display, unsigned long window);
  ~PixelReader();
  PixelReader(const PixelReader&) = delete;
  PixelReader& operator=(const PixelReader&) = delete;

  // The colour at (x, y), in the window's device pixels; nothing when it cannot be read.
  std::optional<Rgb> At(int x, int y);
  // The colours of several points at once, read from one picture of the rectangle that holds
  // them all; nothing when it cannot be read.
  std::optional<std::vector<Rgb>> AtEach(const std::vector<std::pair<int, int>>& points);

 private:
  void* display_;  // the Xlib Display, kept out of this header: Xlib's macros clash with C++ names
  unsigned long window_;
};
