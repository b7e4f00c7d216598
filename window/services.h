// The window toolkit as the game sees it. The game logic talks to the window only through
// this interface, so it runs unchanged against the Qt window and against a recording fake.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rules/game_state.h"

// The window's controls, in tab order.
enum class Control { Label1, Label2, Frame1, Option1, Option2, Frame2, Option3, Option4, kaisi, owari, te };

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The six palette entries the game uses: 0 black, 2 green, 11 light cyan, 13 light magenta,
// 14 yellow, 15 white. Any other index gives black.
constexpr Rgb Palette(int index) {
  switch (index) {
    case 2: return {0, 128, 0};
    case 11: return {0, 255, 255};
    case 13: return {255, 0, 255};
    case 14: return {255, 255, 0};
    case 15: return {255, 255, 255};
    default: return {0, 0, 0};
  }
}

inline constexpr Rgb kYellow{255, 255, 0};

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // The window. Sizes are whole pixels of the inner area.
  virtual void SetWindowCaption(const std::string& text) = 0;
  virtual int InnerWidth() const = 0;
  virtual int InnerHeight() const = 0;

  // The drawing surface keeps what is drawn on it until it is cleared. Coordinates are pixels
  // of the inner area and may carry fractions. Fills are always solid.
  virtual void ClearSurface() = 0;
  virtual void Line(float x1, float y1, float x2, float y2, Rgb color) = 0;
  virtual void Box(float x1, float y1, float x2, float y2, Rgb color) = 0;
  virtual void SetFillColor(Rgb color) = 0;
  // A filled circle in the fill colour with a black outline, covering what was under it.
  virtual void Circle(float x, float y, float radius) = 0;
  // Text in the window's font, its top-left corner at (x, y).
  virtual void Text(float x, float y, const std::string& text) = 0;

  // Controls. Changes show at the next repaint; Repaint shows them at once.
  virtual void SetCaption(Control control, const std::string& text) = 0;
  virtual void SetBackColor(Control control, Rgb color) = 0;
  virtual void SetFontSize(Control control, float points) = 0;
  virtual void SetLeft(Control control, float px) = 0;
  virtual void SetTop(Control control, float px) = 0;
  virtual void Repaint(Control control) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  // Selects an option button, deselecting the other of its frame, and runs the selected
  // button's Click handler before returning.
  virtual void Select(Control option) = 0;

  // A single-shot wait: `then` runs from the event loop once `milliseconds` have passed, unless
  // CancelPause comes first. Only one pause is pending at a time.
  virtual void StartPause(int milliseconds, std::function<void()> then) = 0;
  virtual void CancelPause() = 0;

  // Beyond the designed window: the stronger levels think during the pending pause. Starts the
  // search for the move of `level` (2 and up) in a copy of `g`, on a thread of its own, to be
  // done within `milliseconds`. The search belongs to the pause: CancelPause stops it at once and
  // drops its move, and a new pause or search stops any earlier one.
  virtual void StartSearch(const GameState& g, int level, int milliseconds) = 0;
  // The move the search found, taken when the pause runs out: 0 to 63 ((row - 1) * 8 + col - 1),
  // or -1 when the side to move has none. A search still at work is stopped first.
  virtual int SearchAnswer() = 0;

  virtual void Beep() = 0;
  // Ends the process with exit status 0; nothing is asked or saved.
  virtual void Quit() = 0;
};
