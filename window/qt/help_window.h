// The small window that F1 opens: the keys of the game window, in Japanese.
#pragma once

#include <QDialog>

class HelpWindow final : public QDialog {
 public:
  explicit HelpWindow(QWidget* gameWindow);
};
