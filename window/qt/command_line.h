// The command line, read before the window system is opened: --help and --version answer and end
// the program, --level chooses the computer's strength, and anything unknown or a level that is
// not one ends it with one line. Qt's own options, such as -platform, are accepted here and left
// to QApplication.
#pragma once

#include <optional>

struct CommandLine {
  // End the program at once with this status.
  std::optional<int> exitStatus;
  // -platform or -display says where the window goes, whatever the environment says.
  bool placeGiven = false;
  // --level N: the computer's strength for this run, whatever the settings say.
  std::optional<int> level;
};

CommandLine ReadCommandLine(int argc, char** argv);
