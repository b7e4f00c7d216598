#include <QApplication>
#include <cstdio>

#include "window/qt/qt_window.h"

int main(int argc, char* argv[]) {
  // Say plainly what is missing rather than let the toolkit abort with its own message.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fputs("zaruki: no display to open the game window on (DISPLAY is not set)\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("zaruki"));
  RegisterFontSubstitutes();
  QtWindow window;
  window.show();
  return QApplication::exec();
}
