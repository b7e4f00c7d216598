#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window/qt/command_line.h"
#include "window/qt/qt_window.h"

namespace {

// What the toolkit said about the display while it tried to open it: the first warning of its
// platform layer, such as "could not connect to display :1".
QByteArray displayTrouble;

// Until the window system is open, the toolkit's own warnings are kept back and a fatal error
// becomes one plain line and exit status 1, instead of the toolkit's advice and an abort.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool platform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
  if (type != QtFatalMsg) {
    if (platform && displayTrouble.isEmpty()) displayTrouble = message.toLocal8Bit();
    if (!platform) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  std::fprintf(stderr, "zaruki: cannot open the game window (%s)\n",
               displayTrouble.isEmpty() ? "no usable display" : displayTrouble.constData());
  std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  // --help and --version need no display.
  const CommandLine commandLine = ReadCommandLine(argc, argv);
  if (commandLine.exitStatus) return *commandLine.exitStatus;
  // Say plainly what is missing rather than let the toolkit abort with its own message.
  if (!commandLine.placeGiven && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fputs("zaruki: no display to open the game window on (DISPLAY is not set)\n", stderr);
    return 1;
  }
  const QtMessageHandler usual = qInstallMessageHandler(StartupMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(usual);
  QGuiApplication::setDesktopFileName(QStringLiteral("zaruki"));
  RegisterFontSubstitutes();
  QtWindow window(1.0, commandLine.level);
  window.show();
  return QApplication::exec();
}
