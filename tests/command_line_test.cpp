// The built program's command line, run without any display: --help and --version answer, an
// unknown option or argument is one line and a non-zero exit, and Qt's own options still reach
// the toolkit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Outcome {
  int status = -1;  // the exit status; -1 when the program was still running at the limit
  std::string out;
  std::string err;
};

// Runs the game with `args` and an environment with no display in it, for at most `limit`;
// a program still running then is ended.
Outcome RunGame(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  static const std::string runtime = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zaruki-cli-XXXXXX").string();
    return mkdtemp(dir.data()) ? dir : std::string("/tmp");
  }();
  const std::vector<std::string> env = {std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
                                        "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + runtime};
  std::vector<char*> argv{const_cast<char*>(ZARUKI_BINARY)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The game ends with this test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // The program has closed its output, or the time is up: it ends by itself, or is ended.
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    usleep(5000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (done == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  return run;
}

// An X display number that no server on this machine uses.
std::string UnusedDisplay() {
  for (int n = 300;; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) return ":" + std::to_string(n);
  }
}

long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> said;  // in this order on standard output
  };
  const std::vector<std::string> help = {
      "Usage: zaruki [options]",
      "Keys in the game window:",
      "Space or Return  ",
      "Ctrl+Z",
      "待った",
      "Ctrl+C",
      "Ctrl+V",
      "H ",
      "L ",
      "F1",
      "F2",
      "F3",
      "Ctrl+Q",
      "Qt's standard options (-platform, -display, -geometry, ...) are accepted too.",
      "-h, --help",
      "-v, --version",
      "--level <n>"};
  const Case cases[] = {
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, {"zaruki 1.0.0\n"}},
      {{"-v"}, {"zaruki 1.0.0\n"}},
      // Help comes first, whatever else the command line holds.
      {{"-platform", "offscreen", "--help"}, help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome run = RunGame(c.args, std::chrono::seconds(10));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::size_t at = 0;
    for (const std::string& s : c.said) {
      const std::size_t found = run.out.find(s, at);
      ASSERT_NE(found, std::string::npos) << "'" << s << "' in\n" << run.out;
      at = found + s.size();
    }
    // Qt's own options are named in one line, and none is listed as an option of the game's.
    if (c.said == help) {
      EXPECT_EQ(run.out.find("platform"), run.out.rfind("platform")) << run.out;
      EXPECT_EQ(run.out.find("-platform <"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("--platform"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Enter"), std::string::npos) << "keypad Enter is the screen reader's\n" << run.out;
    }
  }
}

TEST(CommandLine, WhatIsNotKnownIsOneLineAndAFailure) {
  const std::vector<std::vector<std::string>> cases = {{"--bogus"},      {"-x"},        {"--help-all"},
                                                       {"somefile.txt"}, {"-platform"}, {"--version", "--bogus"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    const Outcome run = RunGame(args, std::chrono::seconds(10));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zaruki: ", 0), 0u) << run.err;
  }
}

// --level takes a level, 1 to 6: the window then opens (and runs until it is ended); anything
// else is one line that names the option, and status 1, before any display is asked for.
TEST(CommandLine, LevelGoodAndBad) {
  for (const std::string level : {"1", "4", "6"}) {
    SCOPED_TRACE(level);
    const Outcome run = RunGame({"-platform", "offscreen", "--level", level}, std::chrono::milliseconds(1500));
    EXPECT_EQ(run.status, -1) << "ended by itself: " << run.err;
    EXPECT_EQ(run.err.find("zaruki:"), std::string::npos) << run.err;
  }
  const std::vector<std::vector<std::string>> bad = {{"--level", "0"},   {"--level", "7"}, {"--level", "x"},
                                                     {"--level", "2.5"}, {"--level", ""},  {"--level=-1"},
                                                     {"--level"},        {"--level", "６"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
    const Outcome run = RunGame(args, std::chrono::seconds(10));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zaruki: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("level"), std::string::npos) << run.err;
  }
}

// Qt's own options go on to the toolkit: with -platform offscreen the window opens without any
// display, and the program runs until it is ended.
TEST(CommandLine, QtsOwnOptionsStillWork) {
  const std::vector<std::vector<std::string>> cases = {
      {"-platform", "offscreen"},
      {"--platform", "offscreen", "-style", "fusion"},
      {"-platform", "offscreen", "-reverse"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    const Outcome run = RunGame(args, std::chrono::milliseconds(2500));
    EXPECT_EQ(run.status, -1) << "ended by itself: " << run.err;
    EXPECT_EQ(run.err.find("zaruki:"), std::string::npos) << run.err;
  }
  // A platform that is not there is still the toolkit's one plain line.
  const Outcome missing = RunGame({"-platform", "no-such-platform"}, std::chrono::seconds(10));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(Lines(missing.err), 1) << missing.err;
  // -display stands in for DISPLAY, which is not set here: the one line names the display that
  // could not be reached.
  const std::string display = UnusedDisplay();
  const Outcome unreached = RunGame({"-display", display}, std::chrono::seconds(10));
  EXPECT_EQ(unreached.status, 1);
  EXPECT_EQ(Lines(unreached.err), 1) << unreached.err;
  EXPECT_NE(unreached.err.find(display), std::string::npos) << unreached.err;
}
