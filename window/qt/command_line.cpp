/*
 * Parses the arguments into a CommandLine without needing an application object. The program's
 * options and Qt's own are registered with one parser, so that only unknown ones fail. Errors go
 * to stderr with status 1, while help and version go to stdout with status 0. An unset exitStatus
 * tells the caller to carry on, with the level and placeGiven filled in.
 */
#include "window/qt/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "computer/computer.h"
#include "window/qt/key_list.h"

namespace {

// Qt's own command-line options: QApplication takes them from the command line itself.
constexpr const char* kQtOptionsWithValue[] = {
    "platform",   "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowtitle",
    "title",      "qwindowicon",        "icon",          "session", "display",         "name",     "style",
    "stylesheet", "qmljsdebugger"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

QString Description() {
  QStringList lines = {QStringLiteral("Zaruki Game: Reversi against the computer, or for two people at one screen."),
                       QString(), QStringLiteral("Keys in the game window:")};
  // Measured after the replacement, since "Space / Return" is 14 characters but "Space or Return"
  // is 15.
  qsizetype widest = 0;
  // The help in English writes "Space / Return" as "Space or Return".
  auto keys = [](const KeyHelp& k) {
    return QString::fromUtf8(k.keys).replace(QStringLiteral(" / "), QStringLiteral(" or "));
  };
  for (const KeyHelp& k : kKeyList) widest = std::max(widest, keys(k).size());
  for (const KeyHelp& k : kKeyList) {
    // The negative field width pads on the right, which lines up the descriptions in one column.
    lines << QStringLiteral("  %1  %2").arg(keys(k), -static_cast<int>(widest)).arg(QString::fromUtf8(k.english));
  }
  lines << QString() << QStringLiteral("Qt's standard options (-platform, -display, -geometry, ...) are accepted too.");
  return lines.join(QLatin1Char('\n'));
}

void Print(std::FILE* to, const QString& text) { std::fputs(text.toUtf8().constData(), to); }

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  const QString program = QStringLiteral("zaruki");
  // Static setters, usable before any application object exists; the version set here is read back
  // for --version.
  QCoreApplication::setApplicationName(program);
  QCoreApplication::setApplicationVersion(QStringLiteral(ZARUKI_VERSION));

  QCommandLineParser parser;
  // "-platform xcb" is one option with its value, as QApplication reads it.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(Description());
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help with the keys, and end."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version, and end."));
  const QCommandLineOption level(
      QStringLiteral("level"),
      QStringLiteral("Play against the computer at strength <n>, %1 (the game's own computer) to %2 (the strongest), "
                     "for this run; F2 in the window chooses one that stays.")
          .arg(kFirstLevel)
          .arg(kTopLevel),
      QStringLiteral("n"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(level);
  for (const char* name : kQtOptionsWithValue) {
    // Naming a value makes the parser consume the next argument with the option; without it, the
    // "xcb" of "-platform xcb" would be rejected as a positional argument.
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlags) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  CommandLine result;
  // Every failure ends here: one line on stderr, then a result with status 1 for the caller to
  // return.
  auto fail = [&](const QString& why) {
    Print(stderr, program + QStringLiteral(": ") + why + QStringLiteral(" (zaruki --help lists the options)\n"));
    result.exitStatus = 1;
    return result;
  };
  // parse only reports an error, where process would end the program itself and need an
  // application object.
  if (!parser.parse(arguments)) return fail(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
  }
  // Help wins when both help and version are given.
  if (parser.isSet(help)) {
    // Without an application object the parser cannot know the program's name.
    Print(stdout, parser.helpText().replace(QStringLiteral("<executable_name>"), program));
    result.exitStatus = 0;
  } else if (parser.isSet(version)) {
    Print(stdout, program + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
    result.exitStatus = 0;
  }
  // Skipped once help or version has answered, so "--help --level abc" still ends with status 0.
  if (!result.exitStatus && parser.isSet(level)) {
    const QString text = parser.value(level);
    bool number = false;
    const int n = text.toInt(&number);
    // toInt gives 0 for text that is no number or overflows an int, so the flag is tested besides
    // the range. The text is filled into the message last, so that a "%1" typed by the user is not
    // taken for a placeholder.
    if (!number || n < kFirstLevel || n > kTopLevel) {
      return fail(QStringLiteral("--level takes a strength from %1 to %2, not '%3'.")
                      .arg(kFirstLevel)
                      .arg(kTopLevel)
                      .arg(text));
    }
    result.level = n;
  }
  // Only whether these were given is noted; their values are not passed on in the result.
  result.placeGiven = parser.isSet(QStringLiteral("platform")) || parser.isSet(QStringLiteral("display"));
  return result;
}
