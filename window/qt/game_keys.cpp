#include "window/qt/game_keys.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include "window/form.h"
#include "window/qt/announcer.h"
#include "window/qt/help_window.h"
#include "window/qt/review_window.h"
#include "window/qt/strength_window.h"
#include "window/qt/view_aids.h"
#include "window/qt/window_place.h"
#include "window/services.h"

namespace {

template <typename Action>
void Bind(QWidget& window, const QList<QKeySequence>& keys, bool autoRepeat, Action action) {
  auto* shortcut = new QShortcut(&window);
  shortcut->setKeys(keys);
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setAutoRepeat(autoRepeat);
  QObject::connect(shortcut, &QShortcut::activated, &window, action);
}

}  // namespace

GameKeys::GameKeys(QWidget& window, Form1& form, ViewAids& aids, WindowServices& services)
    : QObject(&window), window_(window), form_(form), aids_(aids), services_(services) {
  BindPlayKeys(window);
  BindWindowKeys(window);
}

void GameKeys::BindWindowKeys(QWidget& window) {
  using Keys = QList<QKeySequence>;
  Bind(window, QKeySequence::keyBindings(QKeySequence::HelpContents), false, [this] { ShowHelp(); });
  Bind(window, Keys{QKeySequence(Qt::Key_F2)}, false, [this] { ShowStrength(); });
  Bind(window, Keys{QKeySequence(Qt::Key_F3)}, false, [this] { ShowReview(); });
}

void GameKeys::BindPlayKeys(QWidget& window) {
  using Keys = QList<QKeySequence>;
  // Held down, 待った goes on taking back.
  Bind(window, QKeySequence::keyBindings(QKeySequence::Undo), true, [this] { TakeBack(); });
  Bind(window, QKeySequence::keyBindings(QKeySequence::Copy), false, [this] { Copy(); });
  Bind(window, QKeySequence::keyBindings(QKeySequence::Paste), false, [this] { Paste(); });
  Bind(window, Keys{QKeySequence(Qt::Key_H)}, false, [this] { aids_.ToggleHints(); });
  Bind(window, Keys{QKeySequence(Qt::Key_L)}, false, [this] { aids_.ToggleLastMove(); });
  // As 終了 does: a computer move in its pause is dropped, and the program ends. Ctrl+Q also
  // where the desktop's own quit key is another, or none.
  Keys quit = QKeySequence::keyBindings(QKeySequence::Quit);
  if (!quit.contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) quit.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Bind(window, quit, false, [this] { form_.Click(Control::owari); });
}

void GameKeys::Copy() {
  const std::string transcript = form_.Transcript();
  // Nothing played yet: the clipboard keeps what it holds. The window shows nothing either way,
  // so a screen reader says what became of the key.
  if (transcript.empty()) {
    services_.Beep();
    if (announcer_) announcer_->Say(QStringLiteral("棋譜がありません"));
    return;
  }
  QGuiApplication::clipboard()->setText(QString::fromStdString(transcript));
  if (announcer_) announcer_->Say(QStringLiteral("棋譜をコピー"));
}

void GameKeys::TakeBack() {
  const bool tookBack = form_.TakeBack();
  if (!announcer_) return;
  // With nothing to take back Form1 has beeped; the reason is said too.
  announcer_->Say(tookBack ? QStringLiteral("待った") : QStringLiteral("待ったできません"));
  if (tookBack) announcer_->SayPosition();
}

void GameKeys::Paste() {
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  if (hold_) hold_(true);
  const bool replayed = form_.Replay(text);
  if (hold_) hold_(false);
  if (replayed) Replayed(QStringLiteral("棋譜を再現"));
}

void GameKeys::PlayFrom(const std::vector<Move>& moves) {
  if (hold_) hold_(true);
  form_.Replay(moves);
  if (hold_) hold_(false);
  // Said as the move the player is at: 12手目から.
  Replayed(QStringLiteral("%1手目から").arg(moves.size() + 1));
  if (playingOn_) playingOn_();
}

void GameKeys::Replayed(const QString& notice) {
  if (newGame_) newGame_();
  if (announcer_) {
    announcer_->Say(notice);
    announcer_->SayPosition();
  }
}

// Where the player has moved a window, it stays while it is open; a window opened goes beside the
// game, where it leaves the board in view, and beside the others.
void GameKeys::ShowBeside(QDialog& dialog, QSize least) {
  if (!dialog.isVisible()) {
    dialog.adjustSize();
    const QScreen* screen = window_.screen();
    Room room;
    room.screen = screen ? screen->availableGeometry() : window_.frameGeometry();
    room.game = window_.frameGeometry();
    if (controlAreas_) room.controls = controlAreas_();
    const QDialog* windows[] = {help_, strength_, review_};
    for (const QDialog* other : windows) {
      if (other && other != &dialog && other->isVisible()) room.others.append(other->frameGeometry());
    }
    // The frame's size once shown; the window manager's border is not known before, so the game
    // window's own border stands for it.
    const QSize border = window_.frameGeometry().size() - window_.size();
    // The size it asks for: adjustSize keeps a window to two thirds of the screen, which the
    // placing does better.
    const QSize wanted = dialog.size().expandedTo(dialog.sizeHint()) + border;
    const QRect frame = PlaceWindow(room, wanted, least.isValid() ? least + border : wanted);
    dialog.resize(frame.size() - border);
    dialog.move(frame.topLeft());
  }
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
}

void GameKeys::ShowHelp() {
  // Made when first asked for, so that a player who never presses F1 never pays for it. The game's
  // keys work in it too: the list can stay open beside the board while the game goes on.
  if (!help_) {
    help_ = new HelpWindow(&window_);
    BindPlayKeys(*help_);
    // The list names F2 and F3: they work there too.
    BindWindowKeys(*help_);
  }
  ShowBeside(*help_);
}

void GameKeys::ShowStrength() {
  // As the list of keys: beside the board, with the game's keys at hand while it has the focus.
  if (!strength_) {
    strength_ = new StrengthWindow(&window_, form_);
    BindPlayKeys(*strength_);
    BindWindowKeys(*strength_);
  }
  ShowBeside(*strength_);
  strength_->ShowCurrent();
}

void GameKeys::ShowReview() {
  // Made when first asked for, as the list of keys: a player who never presses F3 never pays for
  // the review. The game's keys work in it, so that the game can go on while it is open.
  if (!review_) {
    review_ = new ReviewWindow(&window_, form_, announcer_);
    review_->SetPlayFrom([this](const std::vector<Move>& moves) { PlayFrom(moves); });
    BindPlayKeys(*review_);
    BindWindowKeys(*review_);
  }
  // Made smaller where the screen has no room for it beside the game.
  ShowBeside(*review_, review_->LeastSize());
  review_->Open();
}
