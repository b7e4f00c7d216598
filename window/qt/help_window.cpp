#include "window/qt/help_window.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "window/qt/key_list.h"

// One line of the list: the key and what it does, side by side. A screen reader reads a window's
// loose texts when it opens, but only those of three words or more, as it counts words by the
// blanks between them: both halves are named by the whole line, "Ctrl+Z ： 待った（手を戻す）", so
// that each line is read once, whole, with its key.
void HelpWindow::AddLine(QGridLayout& grid, int row, const QString& key, const QString& meaning) {
  const QString line = key + QStringLiteral(" ： ") + meaning;
  for (int column = 0; column < 2; ++column) {
    auto* label = new QLabel(column == 0 ? key : meaning, this);
    label->setAccessibleName(line);
    grid.addWidget(label, row, column);
  }
}

HelpWindow::HelpWindow(QWidget* gameWindow) : QDialog(gameWindow) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("キー操作"));
  // The game window's Japanese font, a little smaller.
  QFont font = gameWindow->font();
  font.setPointSizeF(11);
  setFont(font);

  auto* keys = new QGridLayout;
  keys->setHorizontalSpacing(16);
  int row = 0;
  for (const KeyHelp& k : kKeyList) AddLine(*keys, row++, QString::fromUtf8(k.keys), QString::fromUtf8(k.japanese));
  // The notes after a little room.
  keys->setRowMinimumHeight(row++, 6);
  for (const HelpNote& n : kHelpNotes) AddLine(*keys, row++, QString::fromUtf8(n.topic), QString::fromUtf8(n.japanese));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(keys);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPoint PlaceBeside(const QRect& game, const QSize& size, const QRect& screen) {
  constexpr int kGap = 8;
  int x = game.right() + 1 + kGap;
  if (x + size.width() - 1 > screen.right()) {
    const int left = game.left() - kGap - size.width();
    if (left >= screen.left()) {
      x = left;
    } else {
      // No room on either side: over the game, at the screen's edge on the roomier side.
      const bool rightRoomier = screen.right() - game.right() >= game.left() - screen.left();
      x = rightRoomier ? screen.right() + 1 - size.width() : screen.left();
      x = std::max(x, screen.left());
    }
  }
  const int y = std::max(std::min(game.top(), screen.bottom() + 1 - size.height()), screen.top());
  return {x, y};
}
