#include "window/qt/keyboard_access.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

#include "window/qt/announcer.h"
#include "window/qt/board_view.h"
#include "window/qt/qt_window.h"
#include "window/qt/view_aids.h"

namespace {

// Return and Enter press a focused button as Space does. The buttons are not made default
// buttons for this, since the style draws default buttons differently.
class ReturnPressesButton final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier)) return QObject::eventFilter(watched, event);
    if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(watched)->click();
    return true;
  }
};

// Only the selected option of a frame is a Tab stop, so that Tab enters each frame at its
// choice; the arrow keys then move the choice within the frame.
void TabStopOnlyWhenSelected(QAbstractButton* option) {
  const auto follow = [option](bool selected) {
    const int policy = option->focusPolicy();
    option->setFocusPolicy(static_cast<Qt::FocusPolicy>(selected ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
  };
  follow(option->isChecked());
  QObject::connect(option, &QAbstractButton::toggled, option, follow);
}

// A ring in the board cursor's colours around the control that has the keyboard focus: the
// style's own focus frame is faint on the window's yellow, white and black. It shows once the
// keyboard has moved the focus, as the style's frame does, so a mouse player never sees it.
// Being a focus frame, it is no part of what screen readers read.
class FocusRing final : public QFocusFrame {
 public:
  FocusRing(QWidget* window, const QWidget* board) : QFocusFrame(window), board_(board) {
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this] { Follow(); });
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter p(this);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(Qt::black, 4.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(ring);
    p.setPen(QPen(QColor(255, 255, 0), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(ring);
  }

 private:
  // A black line, two of yellow and a black one, seen on every background of the window: beside
  // the control, and above and below along its edge, clear of a frame's title.
  static constexpr int kAcross = 4;
  static constexpr int kDown = 2;

  void Follow() {
    QWidget* window = parentWidget();
    const QWidget* focus = QApplication::focusWidget();
    // The board shows its focus with its own cursor.
    if (!focus || focus == board_ || !window->isAncestorOf(focus) ||
        !window->testAttribute(Qt::WA_KeyboardFocusChange)) {
      hide();
      return;
    }
    const QRect control(focus->mapTo(window, QPoint(0, 0)), focus->size());
    setGeometry(control.adjusted(-kAcross, -kDown, kAcross, kDown));
    raise();
    show();
  }

  const QWidget* board_;
};

}  // namespace

BoardView* AddKeyboardAccess(QtWindow& window) {
  Form1& form = window.form();
  // Space or Return on the board is a press of the left button at the square's centre. Where the
  // mouse's press does nothing, silently, a screen reader is told why.
  auto* board = new BoardView(&window, form.State(), [&window, &form](float x, float y) {
    const GameState& g = form.State();
    const GameState before = g;
    const bool thinking = form.ComputerThinking();
    form.MouseDown(1, 0, x, y);
    const bool unchanged = std::equal(&before.board[0][0], &before.board[0][0] + 100, &g.board[0][0]) &&
                           before.moveColor == g.moveColor && before.playing == g.playing;
    if (!unchanged) return;
    window.announcer().Say(thinking         ? QStringLiteral("Computer思考中")
                           : g.playing == 0 ? QStringLiteral("対局中ではありません")
                                            : QStringLiteral("打てません"));
  });
  // With the view aids on, a square's name says what they mark on it.
  board->SetSquareMarks([&window](int col, int row) {
    QString marks;
    if (window.viewAids().hints()) {
      const std::vector<Move> playable = window.form().PlayableSquares();
      if (std::any_of(playable.begin(), playable.end(), [&](const Move& m) { return m.col == col && m.row == row; })) {
        marks += QStringLiteral(" 打てる");
      }
    }
    const std::optional<Move> last = window.viewAids().lastMove() ? window.form().LastMove() : std::nullopt;
    if (last && last->col == col && last->row == row) marks += QStringLiteral(" 最後の手");
    return marks;
  });
  // Turning an aid on or off renames the squares it marks, and is said.
  window.viewAids().OnToggle([&window, board](bool hints) {
    board->Drawn();
    const ViewAids& aids = window.viewAids();
    const bool on = hints ? aids.hints() : aids.lastMove();
    window.announcer().Say((hints ? QStringLiteral("打てる場所を") : QStringLiteral("最後の手を")) +
                           (on ? QStringLiteral("表示") : QStringLiteral("非表示")));
  });
  // At the board's edge an arrow key beeps, as other keys that can do nothing do.
  board->SetEdgeBeep([&window] { window.Beep(); });
  // Every game starts with the cursor among the opening discs, and 開始 is said with whose turn
  // it is, as 待った and a pasted game are. Form1 has started the game by now: the window's own
  // press of 開始 was connected first.
  QObject::connect(static_cast<QAbstractButton*>(window.control(Control::kaisi)), &QAbstractButton::clicked, board,
                   [&window, board] {
                     board->ResetCursor();
                     window.announcer().SayPosition();
                   });
  board->show();

  for (Control c : {Control::Option1, Control::Option2, Control::Option3, Control::Option4}) {
    TabStopOnlyWhenSelected(static_cast<QAbstractButton*>(window.control(c)));
  }
  auto* returnPresses = new ReturnPressesButton(&window);
  for (Control c : {Control::kaisi, Control::owari}) window.control(c)->installEventFilter(returnPresses);

  // The board comes right after 開始: starting a game from the keyboard disables 開始, and the
  // focus then moves on to the board, ready for the first move, rather than to 終了.
  QWidget::setTabOrder(window.control(Control::kaisi), board);
  QWidget::setTabOrder(board, window.control(Control::owari));
  new FocusRing(&window, board);
  return board;
}
