#include "window/qt/accessible_window.h"

#include <QAccessibleWidget>
#include <QGroupBox>

#include "window/qt/announcer.h"

namespace {

// The game window: a frame, named by its caption, as top-level windows are. A plain widget as
// a window reads as a filler, which a screen reader's command for the window's title passes by.
class AccessibleGameWindow final : public QAccessibleWidget {
 public:
  explicit AccessibleGameWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
  QString text(QAccessible::Text t) const override {
    const QString text = QAccessibleWidget::text(t);
    return t == QAccessible::Name ? OrdinaryWidth(text) : text;
  }
};

// An option of a frame. The toolkit labels an option by the frame it sits in, and screen readers
// repeat a label at every move between options that do not say they belong together, which
// nothing in this toolkit's accessibility can say. The frame's name is heard anyway as the focus
// enters the frame, so the options are labelled by nothing else.
class AccessibleOption final : public QAccessibleWidget {
 public:
  explicit AccessibleOption(QRadioButton* option) : QAccessibleWidget(option, QAccessible::RadioButton) {
    addControllingSignal(QStringLiteral("clicked(bool)"));
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = Option()->accessibleName();
      return name.isEmpty() ? OrdinaryWidth(Option()->text().remove(QLatin1Char('&'))) : name;
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Option()->isChecked();
    return s;
  }
  QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    const QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(Option()->parentWidget());
    found.removeIf([frame](const auto& r) { return r.first == frame && r.second == QAccessible::Label; });
    return found;
  }

  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (Option()->isEnabled()) Option()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Space")} : QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  QRadioButton* Option() const { return static_cast<QRadioButton*>(widget()); }
};

// The announcer: a notification, whose name is the last notice.
class AccessibleAnnouncer final : public QAccessibleWidget {
 public:
  explicit AccessibleAnnouncer(Announcer* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<Announcer*>(widget())->Notice();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* WindowFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("OptionButton")) return new AccessibleOption(static_cast<OptionButton*>(widget));
  if (className == QLatin1String("Announcer")) return new AccessibleAnnouncer(static_cast<Announcer*>(widget));
  if (className == QLatin1String("QWidget") && widget->isWindow() && widget->objectName() == QLatin1String("Form1")) {
    return new AccessibleGameWindow(widget);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleWindow() { QAccessible::installFactory(WindowFactory); }

QString OrdinaryWidth(QString text) {
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    const bool digit = u >= u'０' && u <= u'９';
    const bool letter = (u >= u'Ａ' && u <= u'Ｚ') || (u >= u'ａ' && u <= u'ｚ');
    // The full-width forms lie in the same order as ASCII, 0xFEE0 above it.
    if (digit || letter) c = QChar(static_cast<char16_t>(u - 0xFEE0));
  }
  return text;
}
