// What a screen reader says as the game goes on, wherever the keyboard focus is: each move with
// the score, the computer's thinking, passes, the result, 待った and a replayed transcript. The
// notices are spoken only: the announcer is an object with the notification role that takes no
// room in the window and paints nothing, and a notice is its text shown anew.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>

class Form1;

class Announcer final : public QWidget {
  Q_OBJECT

 public:
  // Starts from the game as `form` shows it now: only what changes from here on is said.
  Announcer(QWidget* window, const Form1& form);

  // What was shown or asked for while a handler runs is said in one notice once it returns,
  // in this order: what Say was given, the move made, the score, whose turn (when the position
  // was asked for), the status line's texts, and that the person to move has to pass.
  void Say(const QString& text);
  void StatusShown(const QString& text);
  void ScoreShown(const QString& text);
  // The position reached, after 待った or a replayed transcript: the score and whose turn it is,
  // in place of the last move.
  void SayPosition();

  // The last notice, as the screen reader is given it, and how many were given.
  const QString& Notice() const { return notice_; }
  int Notices() const { return notices_; }

 private:
  void Schedule();
  void Flush();

  const Form1& form_;
  QStringList said_;
  QStringList statuses_;
  QString score_;
  QString scoreTold_;
  std::size_t movesTold_ = 0;
  bool mustPassTold_ = false;
  bool positionAsked_ = false;
  bool scheduled_ = false;
  QString notice_;
  int notices_ = 0;
};
