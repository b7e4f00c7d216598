// The small window that F2 opens: the computer's strengths, one option button each with a line
// that says how it plays. A choice holds at once and is kept for the next run; Esc closes it.
#pragma once

#include <QDialog>

class Form1;
class QButtonGroup;

// The strength the player chose last, level 1 on a fresh install; and keeping a new choice.
int SavedLevel();
void SaveLevel(int level);

class StrengthWindow final : public QDialog {
 public:
  StrengthWindow(QWidget* gameWindow, Form1& form);

  // Shows the level the game plays at now, with the focus on it.
  void ShowCurrent();

 private:
  void Choose(int level);

  Form1& form_;
  QButtonGroup* levels_ = nullptr;
};
