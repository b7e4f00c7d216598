// The keys of the game window besides the mouse: 待った, the transcript, the view aids, quitting,
// the help and the computer's strength. Each is a shortcut of the whole window, so it works wherever the focus is in
// it, and in the help and strength windows while they are open; each only asks Form1 or the view aids to act.
#pragma once

#include <QObject>
#include <functional>
#include <utility>

class Announcer;
class Form1;
class HelpWindow;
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
};
