// The command line, read before the window system is opened: --help and --version answer and end
// the program, and anything unknown ends it with one line. Qt's own options, such as -platform,
// are accepted here and left to QApplication.
#pragma once

#include <optional>

struct CommandLine {
  // End the program at once with this status.
  std::optional<int> exitStatus;
  // -platform or -display says where the window goes, whatever the environment says.
  bool placeGiven = false;
};

CommandLine ReadCommandLine(int argc, char** argv);
