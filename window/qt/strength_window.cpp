#include "window/qt/strength_window.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include "computer/computer.h"
#include "window/form.h"
#include "window/qt/accessible_window.h"

namespace {

const QString kLevelKey = QStringLiteral("computer/level");

// What each level does, in a line.
constexpr const char* kLevelLines[] = {
    "１　一手先を見て打つ（標準）", "２　二手先まで読む", "３　三手先まで読む",
    "４　五手先まで読む",           "５　七手先まで読む", "６　時間いっぱい読む（最強）",
};
static_assert(std::size(kLevelLines) == kTopLevel - kFirstLevel + 1);

}  // namespace

int SavedLevel() {
  const QSettings settings(QStringLiteral("zaruki"), QStringLiteral("zaruki"));
  bool number = false;
  const int level = settings.value(kLevelKey, kFirstLevel).toInt(&number);
  return number && level >= kFirstLevel && level <= kTopLevel ? level : kFirstLevel;
}

void SaveLevel(int level) {
  QSettings settings(QStringLiteral("zaruki"), QStringLiteral("zaruki"));
  settings.setValue(kLevelKey, level);
}

StrengthWindow::StrengthWindow(QWidget* gameWindow, Form1& form) : QDialog(gameWindow), form_(form) {
  setObjectName(QStringLiteral("StrengthWindow"));
  setWindowTitle(QStringLiteral("強さ"));
  // As the help window: the game window's Japanese font, a little smaller.
  QFont font = gameWindow->font();
  font.setPointSizeF(11);
  setFont(font);

  auto* layout = new QVBoxLayout(this);
  levels_ = new QButtonGroup(this);
  for (int level = kFirstLevel; level <= kTopLevel; ++level) {
    auto* button = new QRadioButton(QString::fromUtf8(kLevelLines[level - kFirstLevel]), this);
    button->setObjectName(QStringLiteral("level%1").arg(level));
    // The level's number is heard as a number, not as the code of its full-width digit.
    button->setAccessibleName(OrdinaryWidth(button->text()));
    levels_->addButton(button, level);
    layout->addWidget(button);
  }
  // The arrow keys move the choice, as between the game window's option buttons; a click chooses.
  connect(levels_, &QButtonGroup::idToggled, this, [this](int level, bool on) {
    if (on) Choose(level);
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  close->setText(QStringLiteral("閉じる"));
  // Enter closes the window as Esc does, once the arrows have made the choice.
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void StrengthWindow::ShowCurrent() {
  QAbstractButton* current = levels_->button(form_.Level());
  {
    const QSignalBlocker quiet(levels_);
    current->setChecked(true);
  }
  current->setFocus();
}

void StrengthWindow::Choose(int level) {
  if (level == form_.Level()) return;
  form_.SetLevel(level);
  SaveLevel(level);
}
