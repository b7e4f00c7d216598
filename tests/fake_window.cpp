/*
 * Stands in for the real window in tests: each service call updates plain fields and adds one line
 * of text to a log, so a test can check both the resulting state and the order of calls. Nothing
 * runs by itself. A pause keeps its callback until RunPause is called, and a search only stores
 * its position and level until SearchAnswer works out the square.
 */
#include "tests/fake_window.h"

#include "computer/computer.h"

#include <sstream>
#include <utility>

// Indexed by the enum's value, so the names must stay in the order of Control's values.
const char* ControlName(Control c) {
  static const char* const names[] = {"Label1",  "Label2",  "Frame1", "Option1", "Option2", "Frame2",
                                      "Option3", "Option4", "kaisi",  "owari",   "te"};
  return names[static_cast<int>(c)];
}

// A stream's default form gives up to six significant digits and no trailing zeros: 16.2f becomes
// "16.2" and 100.0f "100". Expected log lines must be written that way.
std::string Format(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string Format(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// The starting state is set directly on the controls, not through Select or SetFontSize, so the
// log starts empty and no click is raised.
FakeWindow::FakeWindow(int w, int h) : width(w), height(h) {
  (*this)[Control::Option1].selected = true;
  (*this)[Control::Option4].selected = true;
  (*this)[Control::Label2].fontSize = 16.2f;
}

void FakeWindow::SetWindowCaption(const std::string& text) {
  windowCaption = text;
  Record("WindowCaption " + text);
}

void FakeWindow::ClearSurface() {
  circles.clear();
  Record("Clear");
}

void FakeWindow::Line(float x1, float y1, float x2, float y2, Rgb color) {
  Record("Line " + Format(x1) + " " + Format(y1) + " " + Format(x2) + " " + Format(y2) + " " + Format(color));
}

void FakeWindow::Box(float x1, float y1, float x2, float y2, Rgb color) {
  Record("Box " + Format(x1) + " " + Format(y1) + " " + Format(x2) + " " + Format(y2) + " " + Format(color));
}

void FakeWindow::SetFillColor(Rgb color) {
  fill_ = color;
  Record("Fill " + Format(color));
}

void FakeWindow::Circle(float x, float y, float radius) {
  // The circle keeps the fill colour of this moment; a later SetFillColor leaves it as it is.
  circles.push_back({x, y, radius, fill_});
  Record("Circle " + Format(x) + " " + Format(y) + " " + Format(radius) + " " + Format(fill_));
}

void FakeWindow::Text(float x, float y, const std::string& text) {
  Record("Text " + Format(x) + " " + Format(y) + " '" + text + "'");
}

void FakeWindow::SetCaption(Control c, const std::string& text) {
  (*this)[c].caption = text;
  Record(std::string("Caption ") + ControlName(c) + " '" + text + "'");
}

void FakeWindow::SetBackColor(Control c, Rgb color) {
  (*this)[c].back = color;
  Record(std::string("Back ") + ControlName(c) + " " + Format(color));
}

void FakeWindow::SetFontSize(Control c, float points) {
  (*this)[c].fontSize = points;
  Record(std::string("FontSize ") + ControlName(c) + " " + Format(points));
}

void FakeWindow::SetLeft(Control c, float px) {
  (*this)[c].left = px;
  Record(std::string("Left ") + ControlName(c) + " " + Format(px));
}

void FakeWindow::SetTop(Control c, float px) {
  (*this)[c].top = px;
  Record(std::string("Top ") + ControlName(c) + " " + Format(px));
}

void FakeWindow::Repaint(Control c) {
  ++(*this)[c].repaints;
  Record(std::string("Repaint ") + ControlName(c));
}

void FakeWindow::SetEnabled(Control c, bool enabled) {
  (*this)[c].enabled = enabled;
  Record(std::string("Enabled ") + ControlName(c) + (enabled ? " 1" : " 0"));
}

void FakeWindow::Select(Control option) {
  // Option1 and Option2 form one group and the rest the other, so a choice in one leaves the other
  // alone.
  const bool first = option == Control::Option1 || option == Control::Option2;
  (*this)[first ? Control::Option1 : Control::Option3].selected = false;
  (*this)[first ? Control::Option2 : Control::Option4].selected = false;
  (*this)[option].selected = true;
  Record(std::string("Select ") + ControlName(option));
  // Raised after the state and the log entry are in place, even if the option was already
  // selected; what the handler logs comes after "Select".
  if (onClick) onClick(option);
}

void FakeWindow::StartPause(int milliseconds, std::function<void()> then) {
  pauseMs = milliseconds;
  ++pausesStarted;
  // A pause still pending is replaced without counting as cancelled.
  pending_ = std::move(then);
  Record("Pause " + std::to_string(milliseconds));
}

void FakeWindow::CancelPause() {
  if (pending_) ++pausesCancelled;
  pending_ = nullptr;
  // The search belongs to the pause.
  if (searching_) ++searchesStopped;
  searching_ = false;
  Record("CancelPause");
}

void FakeWindow::StartSearch(const GameState& g, int level, int milliseconds) {
  if (searching_) ++searchesStopped;
  searching_ = true;
  searched_ = g;
  searchLevel = level;
  searchMs = milliseconds;
  ++searchesStarted;
  Record("Search " + std::to_string(level) + " " + std::to_string(milliseconds));
}

int FakeWindow::SearchAnswer() {
  if (!searching_) {
    Record("SearchAnswer none");
    return -1;
  }
  // A search answers once: asking again without a new StartSearch gives -1.
  searching_ = false;
  int square = -1;
  if (searcher) {
    square = searcher(searched_, searchLevel);
  } else {
    GameState copy = searched_;
    std::int16_t col = 0;
    std::int16_t row = 0;
    // Column and row count from 1, the square from 0: column 3, row 4 gives 3 * 8 + 2 = 26. With
    // no square chosen, -1 stays.
    if (ChooseComputerSquare(copy, col, row) != 0) square = (row - 1) * 8 + (col - 1);
  }
  Record("SearchAnswer " + std::to_string(square));
  return square;
}

void FakeWindow::Beep() {
  ++beeps;
  Record("Beep");
}

void FakeWindow::Quit() {
  ++quits;
  Record("Quit");
}

bool FakeWindow::RunPause() {
  // Emptied before the callback runs, so a pause the callback starts stays pending for the next
  // RunPause.
  auto then = std::exchange(pending_, nullptr);
  if (!then) return false;
  Record("PauseEnd");
  then();
  return true;
}

std::vector<std::string> FakeWindow::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& entry : log) {
    // Matches only at the start of an entry. "Pause" finds "PauseEnd" too, while "Pause " with the
    // space does not.
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  }
  return out;
}
