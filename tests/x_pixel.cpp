#include "tests/x_pixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace {

// A pixel that cannot be read, off the window's edge say, is no answer: Xlib's own handler would
// end the whole test program.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

}  // namespace

PixelReader::PixelReader(const std::string& display, unsigned long window)
    : display_(XOpenDisplay(display.c_str())), window_(window) {
  XSetErrorHandler(IgnoreError);
}

PixelReader::~PixelReader() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

std::optional<Rgb> PixelReader::At(int x, int y) {
  if (display_ == nullptr) return std::nullopt;
  XImage* image = XGetImage(static_cast<Display*>(display_), window_, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // The 24-bit TrueColor visual of the test's X server: red, green, blue from the high byte down.
  return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
             static_cast<std::uint8_t>(pixel)};
}

std::optional<std::vector<Rgb>> PixelReader::AtEach(const std::vector<std::pair<int, int>>& points) {
  if (display_ == nullptr || points.empty()) return std::nullopt;
  int left = points.front().first;
  int top = points.front().second;
  int right = left;
  int bottom = top;
  for (const auto& [x, y] : points) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  XImage* image =
      XGetImage(static_cast<Display*>(display_), window_, left, top, static_cast<unsigned>(right - left + 1),
                static_cast<unsigned>(bottom - top + 1), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::vector<Rgb> out;
  for (const auto& [x, y] : points) {
    const unsigned long pixel = XGetPixel(image, x - left, y - top);
    out.push_back(Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                      static_cast<std::uint8_t>(pixel)});
  }
  XDestroyImage(image);
  return out;
}
