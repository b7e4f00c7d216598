// A recording fake of the window services: it keeps the state of every control, a log of every
// call in order, and the pending pause, which a test runs out when it likes.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "window/services.h"

struct FakeControl {
  std::string caption;
  Rgb back{};
  float fontSize = 0;
  float left = 0;
  float top = 0;
  bool enabled = true;
  bool selected = false;
  int repaints = 0;
};

struct DrawnCircle {
  float x, y, radius;
  Rgb fill;
};

class FakeWindow : public WindowServices {
 public:
  FakeWindow(int width = 398, int height = 322);

  // Called for the Click event that Select raises; tests wire it to Form1::Click.
  std::function<void(Control)> onClick;

  void SetWindowCaption(const std::string& text) override;
  int InnerWidth() const override { return width; }
  int InnerHeight() const override { return height; }
  void ClearSurface() override;
  void Line(float x1, float y1, float x2, float y2, Rgb color) override;
  void Box(float x1, float y1, float x2, float y2, Rgb color) override;
  void SetFillColor(Rgb color) override;
  void Circle(float x, float y, float radius) override;
  void Text(float x, float y, const std::string& text) override;
  void SetCaption(Control c, const std::string& text) override;
  void SetBackColor(Control c, Rgb color) override;
  void SetFontSize(Control c, float points) override;
  void SetLeft(Control c, float px) override;
  void SetTop(Control c, float px) override;
  void Repaint(Control c) override;
  void SetEnabled(Control c, bool enabled) override;
  void Select(Control option) override;
  void StartPause(int milliseconds, std::function<void()> then) override;
  void CancelPause() override;
  void StartSearch(const GameState& g, int level, int milliseconds) override;
  int SearchAnswer() override;
  void Beep() override;
  void Quit() override;

  // Runs the pending pause out; false when none was pending.
  bool RunPause();
  bool PausePending() const { return static_cast<bool>(pending_); }
  // A search is started and neither answered nor stopped.
  bool SearchPending() const { return searching_; }

  // What a search answers for the position it was given and its level: the designed computer's
  // square unless a test says otherwise. It runs when the move is asked for, as a search that
  // finished within the pause would have.
  std::function<int(const GameState&, int level)> searcher;

  FakeControl& operator[](Control c) { return controls_[static_cast<std::size_t>(c)]; }
  // Log entries that begin with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const;

  int width;
  int height;
  std::string windowCaption;
  std::vector<std::string> log;
  std::vector<DrawnCircle> circles;  // since the last clear
  int beeps = 0;
  int quits = 0;
  int pauseMs = 0;
  int pausesStarted = 0;
  int pausesCancelled = 0;
  int searchesStarted = 0;
  int searchesStopped = 0;
  int searchLevel = 0;
  int searchMs = 0;

 private:
  void Record(std::string entry) { log.push_back(std::move(entry)); }
  std::array<FakeControl, 11> controls_{};
  Rgb fill_{};
  std::function<void()> pending_;
  bool searching_ = false;
  GameState searched_{};
};

const char* ControlName(Control c);
std::string Format(float v);
std::string Format(Rgb c);
