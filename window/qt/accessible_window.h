// How screen readers see the game window beyond its board: the window as a frame with its
// caption, each frame's options as one group under the frame's name, and the announcer's notices.
#pragma once

#include <QRadioButton>
#include <QString>

// An option button of a frame. It looks and behaves as any radio button; screen readers hear the
// frame's name once, on entering the frame, rather than again at every arrow key within it.
class OptionButton final : public QRadioButton {
  Q_OBJECT

 public:
  using QRadioButton::QRadioButton;
};

// Lets the accessibility framework describe the game window, its option buttons and its
// announcer so. Safe to call often.
void InstallAccessibleWindow();

// `text` with its full-width Latin letters and digits in ordinary width, "Pｌａｙｅｒ１" as
// "Player1": a voice that has no reading for the full-width forms spells out their character
// codes. The names screen readers hear are given so; the screen keeps the full-width texts.
QString OrdinaryWidth(QString text);
