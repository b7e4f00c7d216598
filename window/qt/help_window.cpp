#include "window/qt/help_window.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "window/qt/key_list.h"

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
  for (const KeyHelp& k : kKeyList) {
    keys->addWidget(new QLabel(QString::fromUtf8(k.keys), this), row, 0);
    keys->addWidget(new QLabel(QString::fromUtf8(k.japanese), this), row, 1);
    ++row;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(keys);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
