// A window where nothing shows: the rules and the computer play through it when nobody watches,
// as when a transcript is checked before it is replayed, or in the benchmarks.
#pragma once

#include <functional>
#include <string>

#include "window/services.h"

class NullWindow final : public WindowServices {
 public:
  void SetWindowCaption(const std::string&) override {}
  int InnerWidth() const override { return 0; }
  int InnerHeight() const override { return 0; }
  void ClearSurface() override {}
  void Line(float, float, float, float, Rgb) override {}
  void Box(float, float, float, float, Rgb) override {}
  void SetFillColor(Rgb) override {}
  void Circle(float, float, float) override {}
  void Text(float, float, const std::string&) override {}
  void SetCaption(Control, const std::string&) override {}
  void SetBackColor(Control, Rgb) override {}
  void SetFontSize(Control, float) override {}
  void SetLeft(Control, float) override {}
  void SetTop(Control, float) override {}
  void Repaint(Control) override {}
  void SetEnabled(Control, bool) override {}
  void Select(Control) override {}
  // No pause ever ends here: nothing waits on the computer's answer.
  void StartPause(int, std::function<void()>) override {}
  void CancelPause() override {}
  void StartSearch(const GameState&, int, int) override {}
  int SearchAnswer() override { return -1; }
  void Beep() override {}
  void Quit() override {}
};
