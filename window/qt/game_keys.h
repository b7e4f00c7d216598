// The keys of the game window besides the mouse: 待った, the transcript, the view aids, quitting,
// the help and the computer's strength. Each is a shortcut of the whole window, so it works wherever the focus is in
// it, and in the help and strength windows while they are open; each only asks Form1 or the view aids to act.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "record/moves.h"

class Announcer;
class Form1;
class HelpWindow;
class QDialog;
class ReviewWindow;
class StrengthWindow;
class QWidget;
class ViewAids;
class WindowServices;

class GameKeys final : public QObject {
 public:
  // `window` is the game window, which owns the keys; `services` is its beep.
  GameKeys(QWidget& window, Form1& form, ViewAids& aids, WindowServices& services);
  // Screen readers are told the position reached by 待った and by a replayed transcript.
  void SetAnnouncer(Announcer* announcer) { announcer_ = announcer; }
  // Holds the window's labels while a transcript is replayed, and lets them go after.
  void SetCaptionHold(std::function<void(bool)> hold) { hold_ = std::move(hold); }
  // Told when a replayed transcript has started a new game, as 開始 would.
  void SetNewGameShown(std::function<void()> shown) { newGame_ = std::move(shown); }
  // Told when the game goes on from a move the 検討 window chose (ここから打つ): the player plays
  // on in the game window.
  void SetPlayingOn(std::function<void()> playingOn) { playingOn_ = std::move(playingOn); }
  // Where the game window's controls and title bar are on the screen, for the windows beside it
  // to keep clear of.
  void SetControlAreas(std::function<QList<QRect>()> areas) { controlAreas_ = std::move(areas); }

 private:
  // 待った, the transcript, the view aids and quitting, as shortcuts of `window`: the game window,
  // the help window, which lists them, or the strength window.
  void BindPlayKeys(QWidget& window);
  // F1, F2 and F3, which open the list of keys, the strength window and the review, as shortcuts
  // of `window`: the game window or any of those three, so that each opens from the others.
  void BindWindowKeys(QWidget& window);
  void TakeBack();
  void Copy();
  void Paste();
  // ここから打つ: a new game with the players in the frames, replaying `moves`, the first part of
  // the game's own record, and going on from there.
  void PlayFrom(const std::vector<Move>& moves);
  // After a replayed game: the labels let go, the cursor back among the opening discs, and
  // `notice` with the position reached said.
  void Replayed(const QString& notice);
  // Shows `dialog` beside the game window and the other small windows open. A window that can be
  // made smaller to fit the screen says how small: `least`.
  void ShowBeside(QDialog& dialog, QSize least = {});
  void ShowHelp();
  void ShowStrength();
  void ShowReview();

  QWidget& window_;
  Form1& form_;
  ViewAids& aids_;
  WindowServices& services_;
  HelpWindow* help_ = nullptr;
  StrengthWindow* strength_ = nullptr;
  ReviewWindow* review_ = nullptr;
  Announcer* announcer_ = nullptr;
  std::function<void(bool)> hold_;
  std::function<void()> newGame_;
  std::function<void()> playingOn_;
  std::function<QList<QRect>()> controlAreas_;
};
