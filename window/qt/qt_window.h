// The Qt Widgets window: implements the window services for Form1 and turns Qt's events into
// calls of Form1's handlers. It holds no game logic.
#pragma once

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "computer/search_thread.h"
#include "window/form.h"
#include "window/services.h"

class Announcer;
class QAbstractButton;
class ViewAids;
class BoardView;

// Lets the window's font, "ＭＳ Ｐゴシック", resolve to an installed Japanese Gothic font.
void RegisterFontSubstitutes();

class QtWindow final : public QWidget, public WindowServices {
 public:
  // Lays out the controls for the screen's logical DPI and runs Form1's Load. `pauseScale`
  // shortens the computer's pause, for tests of the real window. The computer plays at `level`
  // when one is given (for this run only), else at the level the player chose last.
  explicit QtWindow(double pauseScale = 1.0, std::optional<int> level = std::nullopt);
  ~QtWindow() override;

  Form1& form() { return form_; }
  const Form1& form() const { return form_; }
  QWidget* control(Control c) const { return controls_[static_cast<std::size_t>(c)]; }
  // Device pixels per pixel of the drawing surface.
  qreal surfaceRatio() const { return surface_.devicePixelRatio(); }
  // Beyond the designed window: the view aids drawn over the kept picture, and the picture itself.
  ViewAids& viewAids() const { return *aids_; }
  const QPixmap& picture() const { return surface_; }
  // The stronger levels' search, which runs only while the computer thinks.
  const SearchThread& search() const { return search_; }
  // The board's focus stop for the keyboard and screen readers.
  BoardView* board() const { return board_; }
  // What screen readers are told as the game goes on.
  Announcer& announcer() const { return *announcer_; }
  // While held, the labels keep their texts and only the last text given to each is shown once
  // the hold ends: a replayed game writes the turn label at every move.
  void HoldCaptions(bool hold);
  // How many times the window has beeped since it opened.
  int Beeps() const { return beeps_; }
  // Where the frames, the buttons, the lines and the title bar are on the screen: what the
  // windows beside the game never cover.
  QList<QRect> ControlAreas() const;

  // WindowServices.
  void SetWindowCaption(const std::string& text) override;
  int InnerWidth() const override;
  int InnerHeight() const override;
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

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void CreateControls();
  void Drawn(const QRectF& area);
  // Gives a label its designed font, condensed where its text would not fit.
  void FitLabel(Control c);

  std::array<QWidget*, 11> controls_{};
  // The size in points each label's text is designed to show at.
  std::array<qreal, 11> labelPoints_{};
  QPixmap surface_;
  QColor fill_;
  QTimer pause_;
  std::function<void()> afterPause_;
  double pauseScale_;
  SearchThread search_;
  Form1 form_{*this};
  ViewAids* aids_ = nullptr;
  BoardView* board_ = nullptr;
  Announcer* announcer_ = nullptr;
  bool holdCaptions_ = false;
  int beeps_ = 0;
  std::array<std::optional<std::string>, 11> heldCaptions_{};
};
