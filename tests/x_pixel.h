// One pixel of a window read straight from the X server: far quicker than a screenshot, for
// watching the moment something appears.
#pragma once

#include <optional>
#include <string>

#include "window/services.h"

class PixelReader {
 public:
  PixelReader(const std::string& display, unsigned long window);
  ~PixelReader();
  PixelReader(const PixelReader&) = delete;
  PixelReader& operator=(const PixelReader&) = delete;

  // The colour at (x, y), in the window's device pixels; nothing when it cannot be read.
  std::optional<Rgb> At(int x, int y);

 private:
  void* display_;  // the Xlib Display, kept out of this header: Xlib's macros clash with C++ names
  unsigned long window_;
};
