// The game as a player meets it: the built program on an X server of its own, driven by real
// pointer events, and checked from screenshots of its window. Every game played here is also
// played on a mirror, Form1 on the recording fake with the same presses, which tells the test
// which squares are legal and what the window must show after each step.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "computer/computer.h"
#include "rules/rules.h"
#include "tests/legal_moves.h"
#include "tests/test_support.h"
#include "tests/x_pixel.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Processes

struct Redirect {
  int from;
  int to;
};

// Starts `argv` (looked up in PATH) with `env` as its environment, or this process's when empty.
// Its standard error goes to /dev/null when `quiet`. The process ends with this one, however this
// one ends: a test that crashes or is killed leaves no X server or game running, holding the test
// runner's output open.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::vector<Redirect>& redirects, bool quiet) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // In the child only async-signal-safe calls until exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // This process may have ended before the signal was asked for.
  if (getppid() != parent) _exit(127);
  for (const Redirect& r : redirects) {
    if (r.from == r.to) {
      fcntl(r.from, F_SETFD, 0);
    } else {
      dup2(r.from, r.to);
    }
  }
  if (quiet) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
  }
  if (env.empty()) {
    execvp(args[0], args.data());
  } else {
    execvpe(args[0], args.data(), envp.data());
  }
  _exit(127);
}

struct RunResult {
  int status = -1;  // the exit status, or -1 when the command did not exit normally
  std::string out;
};

// Everything the pipe end `fd` gives until its writers close it or `deadline` comes; closes it.
std::string ReadUntil(int fd, Clock::time_point deadline) {
  std::string out;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  return out;
}

// Runs `pid`, whose output comes on the pipe end `fd`, to its end, at most for `limit`: its exit
// status (-1 when it did not exit normally, or was still running and was ended) and its output.
RunResult Collect(pid_t pid, int fd, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  RunResult result;
  result.out = ReadUntil(fd, deadline);
  if (pid <= 0) return result;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  } else if (done == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

// Runs a command to its end (at most 10 seconds) and collects its standard output.
RunResult RunTool(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = Spawn(argv, {}, {{fds[1], 1}}, true);
  close(fds[1]);
  return Collect(pid, fds[0], 10s);
}

// Waits up to `limit` for `pid` to end; its wait status, or nothing when it still runs.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(2ms);
  }
}

// Ends a child and reaps it: a polite signal first, then a hard one.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitForExit(pid, 3s)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

// ---------------------------------------------------------------------------------------------
// Screenshots

struct Image {
  int width = 0;
  int height = 0;
  // Device pixels per pixel of the window's inner area (QT_SCALE_FACTOR).
  int scale = 1;
  std::vector<std::uint8_t> rgb;

  // The pixel at (x, y) in the window's own pixels, whatever the scale.
  Rgb Px(double x, double y) const { return At(static_cast<int>(x * scale), static_cast<int>(y * scale)); }

  // A pixel outside the picture ends the test with a failure, never a read past its end.
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height ||
        rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
      throw std::out_of_range("pixel " + std::to_string(x) + ", " + std::to_string(y) + " is outside the " +
                              std::to_string(width) + " x " + std::to_string(height) + " screenshot");
    }
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // The most frequent colour in a rectangle: a control's background under its text.
  Rgb Mode(int left, int top, int w, int h) const {
    std::map<std::uint32_t, int> counts;
    for (int y = top; y < top + h; ++y) {
      for (int x = left; x < left + w; ++x) {
        const Rgb c = At(x, y);
        ++counts[static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b)];
      }
    }
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, n] : counts) {
      if (n > most) {
        most = n;
        best = colour;
      }
    }
    return {static_cast<std::uint8_t>(best >> 16), static_cast<std::uint8_t>(best >> 8),
            static_cast<std::uint8_t>(best)};
  }
};

// A binary PPM (P6) with 8 or 16 bits a sample.
std::optional<Image> ParsePpm(const std::string& data) {
  std::size_t pos = 0;
  auto token = [&]() -> std::string {
    for (;;) {
      while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
      if (pos < data.size() && data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    const std::size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P6") return std::nullopt;
  Image image;
  int maxval = 0;
  try {
    image.width = std::stoi(token());
    image.height = std::stoi(token());
    maxval = std::stoi(token());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  ++pos;  // the single blank after the header
  const int bytes = maxval > 255 ? 2 : 1;
  const std::size_t samples = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
  if (image.width <= 0 || image.height <= 0 || data.size() < pos + samples * static_cast<std::size_t>(bytes)) {
    return std::nullopt;
  }
  image.rgb.resize(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    image.rgb[i] = static_cast<std::uint8_t>(data[pos + i * static_cast<std::size_t>(bytes)]);
  }
  return image;
}

bool Near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(Rgb c) {
  return "RGB(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Runs the game with exactly `env` and no display server behind it; its exit status and what it
// wrote to standard error.
RunResult RunGameWithout(const std::vector<std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = Spawn({ZARUKI_BINARY}, env, {{fds[1], 2}}, false);
  close(fds[1]);
  return Collect(pid, fds[0], 10s);
}

// An X display number that no server on this machine uses.
std::string UnusedDisplay() {
  for (int n = 300;; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) return ":" + std::to_string(n);
  }
}

// Without a display the game says in one line why it cannot open its window, and exits with 1,
// instead of the toolkit's advice and an abort.
TEST(NoDisplay, OneLineAndStatusOne) {
  const std::string runtime = "XDG_RUNTIME_DIR=" + std::filesystem::temp_directory_path().string();
  const std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"no DISPLAY at all", {path, "LANG=C.UTF-8"}},
      {"DISPLAY names no server", {path, "LANG=C.UTF-8", "DISPLAY=" + UnusedDisplay()}},
      {"a platform that is not there",
       {path, "LANG=C.UTF-8", "DISPLAY=" + UnusedDisplay(), "QT_QPA_PLATFORM=no-such-platform"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunGameWithout(c.env);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.out.rfind("zaruki: ", 0), 0u) << r.out;
  }
}

// ---------------------------------------------------------------------------------------------
// The window's layout at 96 dots per inch (cellSize 30).

constexpr int kCell = 30;
constexpr int kWindowWidth = 398;
constexpr int kWindowHeight = 322;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen = Palette(2);
constexpr Rgb kLightCyan{0, 255, 255};
constexpr Rgb kLightMagenta{255, 0, 255};
constexpr Rgb kWindowBack{192, 192, 0};

int Centre(int square) { return kCell * square + kCell / 2; }

struct Rect {
  int left, top, width, height;
  int CentreX() const { return left + width / 2; }
  int CentreY() const { return top + height / 2; }
};

constexpr Rect kStatusLine{152, 285, 121, 25};
constexpr Rect kScoreLine{16, 285, 121, 25};
constexpr Rect kFrame1{285, 88, 97, 73};
constexpr Rect kFrame2{285, 176, 97, 73};
constexpr int kIndicatorX = 300;
constexpr int kIndicatorY = 45;

// Where a player clicks a control: the middle of a button, the round mark of an option button.
std::pair<int, int> SpotOf(Control c) {
  switch (c) {
    case Control::kaisi: return {285 + 48, 255 + 12};
    case Control::owari: return {285 + 48, 285 + 12};
    case Control::Option1: return {kFrame1.left + 8 + 12, kFrame1.top + 24 + 11};
    case Control::Option2: return {kFrame1.left + 8 + 12, kFrame1.top + 48 + 11};
    case Control::Option3: return {kFrame2.left + 8 + 12, kFrame2.top + 24 + 11};
    case Control::Option4: return {kFrame2.left + 8 + 12, kFrame2.top + 48 + 11};
    default: return {0, 0};
  }
}

// ---------------------------------------------------------------------------------------------
// What the window shows, as far as the game is concerned: the 64 squares, the turn indicator and
// the status line's background.

struct View {
  std::string board;  // eight lines of '.', 'B', 'W' ('?' for anything else)
  char indicator = '?';
  Rgb status{};
};

char DiscAt(Rgb c) {
  if (Near(c, kGreen)) return '.';
  if (Near(c, kBlack)) return 'B';
  if (Near(c, kWhite)) return 'W';
  return '?';
}

// A disc (or the green) centred on (x, y), read at its centre and at four points around it well
// inside the disc: a repaint that covered only part of a new disc reads as '?'.
char DiscAround(const Image& shot, double x, double y) {
  constexpr double d = 0.22 * kCell;
  const char centre = DiscAt(shot.Px(x, y));
  for (const auto& [dx, dy] : {std::pair{-d, -d}, {d, -d}, {-d, d}, {d, d}}) {
    if (DiscAt(shot.Px(x + dx, y + dy)) != centre) return '?';
  }
  return centre;
}

View Seen(const Image& shot) {
  View v;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 8; ++c) v.board += DiscAround(shot, Centre(c), Centre(r));
    v.board += '\n';
  }
  const char indicator = DiscAround(shot, kIndicatorX, kIndicatorY);
  v.indicator = indicator == 'B' || indicator == 'W' ? indicator : '?';
  const int k = shot.scale;
  v.status = shot.Mode((kStatusLine.left + 1) * k, (kStatusLine.top + 1) * k, (kStatusLine.width - 2) * k,
                       (kStatusLine.height - 2) * k);
  return v;
}

// Texts must stay clear of the right edges of the score line and the status line: the two
// columns of pixels inside each edge show nothing but the line's background. Empty when clear.
std::string TextAtRightEdge(const Image& shot) {
  std::string out;
  for (const auto& [name, rect] : {std::pair{"score line", kScoreLine}, {"status line", kStatusLine}}) {
    const int k = shot.scale;
    const Rgb back = shot.Mode(rect.left * k, rect.top * k, rect.width * k, rect.height * k);
    for (int x = (rect.left + rect.width) * k - 2 * k; x < (rect.left + rect.width) * k; ++x) {
      for (int y = rect.top * k; y < (rect.top + rect.height) * k; ++y) {
        if (!Near(shot.At(x, y), back, 40)) {
          out += std::string(name) + ": " + Describe(shot.At(x, y)) + " at " + std::to_string(x) + ", " +
                 std::to_string(y) + " on " + Describe(back) + "\n";
          x = (rect.left + rect.width) * k;
          break;
        }
      }
    }
  }
  return out;
}

// What the mirror says the window must show.
View Expected(Rig& mirror) {
  View v;
  v.board = BoardText(mirror.g());
  const float at = static_cast<float>(kIndicatorX);
  for (const DrawnCircle& circle : mirror.w.circles) {
    if (circle.x == at && circle.y == static_cast<float>(kIndicatorY)) v.indicator = DiscAt(circle.fill);
  }
  v.status = mirror.w[Control::Label2].back;
  return v;
}

bool Same(const View& a, const View& b) {
  return a.board == b.board && a.indicator == b.indicator && Near(a.status, b.status, 8);
}

std::string Describe(const View& v) {
  return v.board + "turn indicator " + v.indicator + ", status line " + Describe(v.status) + "\n";
}

// A board as BoardText writes it.
std::string Board(const Rows& rows) { return BoardText(StateFrom(rows)); }

std::string Opening() { return Board(kOpening); }

// The squares that turn at least one disc for `color`, found by the tests' own scan rather than
// the game's, in the order a player reads the board.
std::vector<std::pair<int, int>> LegalInReadingOrder(const GameState& state, std::int16_t color) {
  std::vector<std::pair<int, int>> squares = LegalSquares(state, color);
  std::sort(squares.begin(), squares.end(),
            [](const auto& a, const auto& b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
  return squares;
}

std::int16_t SideToMove(const GameState& g) { return Opposite(g.moveColor); }

// ---------------------------------------------------------------------------------------------
// One X server, one game process and its window per test.

class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    StartServer();
    if (HasFatalFailure()) return;
    if (windowManager_) StartWindowManager();
    if (HasFatalFailure()) return;
    StartGame();
    if (HasFatalFailure()) return;
    mirror_.emplace();
  }

  // Clicks 終了 and expects the program to end with status 0 at once: well inside the computer's
  // two-second pause (a sanitized build spends a few hundred milliseconds more on its checks at
  // exit). `when` completes the printed figure's description.
  void QuitAndExpectTheEndAtOnce(const std::string& when) {
    const auto [x, y] = SpotOf(Control::owari);
    ExpectTheEndAtOnce([&] { ClickAt(x, y); }, "the click on 終了", when);
  }

  // Does `quit`, named `what`, and expects the program to end with status 0 at once.
  void ExpectTheEndAtOnce(const std::function<void()>& quit, const std::string& what, const std::string& when) {
    const auto asked = Clock::now();
    quit();
    const std::optional<int> status = WaitForExit(game_, 5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    ASSERT_TRUE(status.has_value()) << "the program still runs 5 s after " << what;
    game_ = -1;
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
#ifdef ZARUKI_SANITIZED
    constexpr int kLimitMs = 1500;
#else
    constexpr int kLimitMs = 500;
#endif
    EXPECT_LT(took.count(), kLimitMs) << "from " << what << " to the end of the process";
    std::cout << "[ quit     ] " << took.count() << " ms from " << what << when << " to the end of the process\n";
  }

  void TearDown() override {
    Stop(game_);
    Stop(manager_);
    Stop(server_);
    if (!runtimeDir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(runtimeDir_, ignored);
    }
    unsetenv("DISPLAY");
  }

  // Xvfb picks a free display itself and writes its number to the descriptor it was given once
  // it accepts clients.
  void StartServer() {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    constexpr int kDisplayFd = 3;
    std::vector<Redirect> redirects{{fds[1], kDisplayFd}};
    server_ =
        Spawn({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
              redirects, true);
    close(fds[1]);
    ASSERT_GT(server_, 0);
    std::string number;
    const auto deadline = Clock::now() + 15s;
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[32];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not report its display";
    display_ = ":";
    display_.append(number, 0, number.find('\n'));
    // xdotool and import talk to this server.
    setenv("DISPLAY", display_.c_str(), 1);
  }

  // A window manager of the usual kind, which frames the game's window with a title bar; ready
  // once it has announced itself on the root window. Now and then openbox ends at once, saying it
  // cannot open the display the server has just said it serves: it is started again, at most
  // twice more.
  void StartWindowManager() {
    const auto deadline = Clock::now() + 15s;
    for (int start = 1;; ++start) {
      manager_ = Spawn({"openbox", "--sm-disable"}, {}, {}, true);
      ASSERT_GT(manager_, 0);
      bool ended = false;
      while (RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") == std::string::npos) {
        ASSERT_LT(Clock::now(), deadline) << "the window manager did not start";
        if (WaitForExit(manager_, 0ms)) {
          ended = true;
          break;
        }
        std::this_thread::sleep_for(50ms);
      }
      if (!ended) return;
      manager_ = -1;
      ASSERT_LT(start, 3) << "the window manager ended at once, three times";
      std::this_thread::sleep_for(200ms);
    }
  }

  // The program started as a player's desktop would start it, with a Japanese-capable locale and
  // a runtime directory of its own.
  void StartGame() {
    std::string dir = (std::filesystem::temp_directory_path() / "zaruki-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    runtimeDir_ = dir;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "QT_QPA_PLATFORM" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XDG_RUNTIME_DIR" ||
          name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 || name == "QT_SCALE_FACTOR" ||
          name == "QT_FONT_DPI") {
        continue;
      }
      env.push_back(entry);
    }
    env.push_back("LANG=C.UTF-8");
    env.push_back("DISPLAY=" + display_);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir_);
    if (scale_ != 1) env.push_back("QT_SCALE_FACTOR=" + std::to_string(scale_));
    std::vector<std::string> argv{ZARUKI_BINARY};
    argv.insert(argv.end(), args_.begin(), args_.end());
    game_ = Spawn(argv, env, {}, false);
    ASSERT_GT(game_, 0);
    const RunResult found = RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "ザルキＧａｍｅ"});
    ASSERT_EQ(found.status, 0) << "no window captioned ザルキＧａｍｅ appeared";
    window_ = found.out.substr(0, found.out.find('\n'));
    ASSERT_FALSE(window_.empty());
  }

  // A screenshot of the window, or nothing when none could be taken this time. One of another
  // size than the window's (a window partly off the screen comes out short) is never read, and a
  // game that has ended takes no more: either ends the test with a failure that says so.
  std::optional<Image> Shot() {
    const RunResult r = RunTool({"import", "-window", window_, "-depth", "8", "ppm:-"});
    auto image = r.status == 0 ? ParsePpm(r.out) : std::nullopt;
    if (!image) {
      int status = 0;
      if (game_ > 0 && waitpid(game_, &status, WNOHANG) == game_) {
        game_ = -1;
        throw std::runtime_error(WIFSIGNALED(status)
                                     ? "the game died of signal " + std::to_string(WTERMSIG(status))
                                     : "the game ended with status " + std::to_string(WEXITSTATUS(status)));
      }
      return std::nullopt;
    }
    image->scale = scale_;
    if (image->width != kWindowWidth * scale_ || image->height != kWindowHeight * scale_) {
      throw std::runtime_error("the screenshot is " + std::to_string(image->width) + " x " +
                               std::to_string(image->height) + " pixels, the window " +
                               std::to_string(kWindowWidth * scale_) + " x " + std::to_string(kWindowHeight * scale_));
    }
    return image;
  }

  // Polls one pixel of the window, the centre of square (c, r), through Xlib (far quicker than a
  // screenshot) until it shows `colour`; the time it was first seen, or nothing within 6 s.
  std::optional<Clock::time_point> WhenDiscShows(int c, int r, Rgb colour) {
    PixelReader reader(display_, std::stoul(window_));
    const auto deadline = Clock::now() + 6s;
    while (Clock::now() < deadline) {
      const std::optional<Rgb> got = reader.At(Centre(c) * scale_, Centre(r) * scale_);
      if (got && Near(*got, colour)) return Clock::now();
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }

  // The first screenshot that can be read; ends the test with a failure when none comes.
  Image ShotNow() {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      if (auto shot = Shot()) return *shot;
      std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("no screenshot of the window within 10 s");
  }

  // (x, y) in the window's own pixels.
  void ClickAt(int x, int y, int button = 1) {
    const RunResult r = RunTool({"xdotool", "mousemove", "--window", window_, std::to_string(x * scale_),
                                 std::to_string(y * scale_), "click", std::to_string(button)});
    EXPECT_EQ(r.status, 0) << "xdotool could not click at " << x << ", " << y;
  }

  // The same step in the window and on the mirror.
  void Click(Control c) {
    const auto [x, y] = SpotOf(c);
    ClickAt(x, y);
    mirror_->form.Click(c);
  }
  // xdotool's button 3 is the right button; the mirror gets the game's own number for it.
  void Press(int c, int r, int xButton = 1) {
    ClickAt(Centre(c), Centre(r), xButton);
    mirror_->Press(c, r, xButton == 3 ? 2 : xButton);
  }

  // Polls screenshots until the window shows `want`.
  ::testing::AssertionResult Shows(const View& want, std::chrono::milliseconds limit = 6s) {
    const auto deadline = Clock::now() + limit;
    View last;
    bool any = false;
    std::optional<Image> lastShot;
    while (Clock::now() < deadline) {
      if (auto shot = Shot()) {
        last = Seen(*shot);
        any = true;
        if (Same(last, want)) return ::testing::AssertionSuccess();
        lastShot = std::move(shot);
      }
      std::this_thread::sleep_for(30ms);
    }
    if (lastShot) Keep(*lastShot);
    return ::testing::AssertionFailure() << "expected:\n"
                                         << Describe(want) << "seen:\n"
                                         << (any ? Describe(last) : std::string("no screenshot\n"));
  }
  ::testing::AssertionResult ShowsMirror(std::chrono::milliseconds limit = 6s) {
    return Shows(Expected(*mirror_), limit);
  }

  // A failed comparison leaves its last screenshot in the working directory, for a look.
  static void Keep(const Image& shot) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ofstream out(std::string("e2e-failure-") + info->name() + ".ppm", std::ios::binary);
    out << "P6\n" << shot.width << ' ' << shot.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  }

  // The person's first legal square in reading order.
  std::pair<int, int> FirstLegal() {
    const auto squares = LegalInReadingOrder(mirror_->g(), SideToMove(mirror_->g()));
    EXPECT_FALSE(squares.empty());
    return squares.empty() ? std::pair{0, 0} : squares.front();
  }

  // Starts a game against the computer and makes the person's first move; returns when the
  // window shows that move with the computer thinking, and the time of the press.
  Clock::time_point StartAndMove() {
    Click(Control::kaisi);
    EXPECT_TRUE(ShowsMirror());
    const auto [c, r] = FirstLegal();
    const auto pressed = Clock::now();
    Press(c, r);
    EXPECT_TRUE(mirror_->w.PausePending());
    EXPECT_TRUE(ShowsMirror());
    return pressed;
  }

  // QT_SCALE_FACTOR of the game; set before SetUp.
  int scale_ = 1;
  // The game's command line after its name; set before SetUp.
  std::vector<std::string> args_;
  std::string display_;
  std::string runtimeDir_;
  std::string window_;
  pid_t server_ = -1;
  pid_t game_ = -1;
  // Set before SetUp: the game's window is framed by a window manager.
  bool windowManager_ = false;
  pid_t manager_ = -1;
  std::optional<Rig> mirror_;
};

View OpeningView() { return {Opening(), 'W', kYellow}; }

// ---------------------------------------------------------------------------------------------

TEST_F(GameWindow, OpensWithTheOpeningPosition) {
  ASSERT_TRUE(Shows(OpeningView()));
  const Image shot = ShotNow();
  ASSERT_EQ(shot.width, 398);
  ASSERT_EQ(shot.height, 322);

  const View seen = Seen(shot);
  EXPECT_EQ(seen.board, Opening());
  EXPECT_EQ(seen.board, BoardText(mirror_->g()));
  EXPECT_EQ(seen.indicator, 'W');
  EXPECT_TRUE(Near(shot.At(kIndicatorX, kIndicatorY), kWhite, 0)) << Describe(shot.At(kIndicatorX, kIndicatorY));
  EXPECT_TRUE(Near(shot.At(Centre(4), Centre(4)), kBlack, 0));
  EXPECT_TRUE(Near(shot.At(Centre(5), Centre(5)), kBlack, 0));
  EXPECT_TRUE(Near(shot.At(Centre(4), Centre(5)), kWhite, 0));
  EXPECT_TRUE(Near(shot.At(Centre(5), Centre(4)), kWhite, 0));
  EXPECT_TRUE(Near(shot.At(Centre(1), Centre(1)), kGreen, 0)) << Describe(shot.At(Centre(1), Centre(1)));

  struct Area {
    const char* name;
    Rect rect;
    Rgb colour;
  };
  const Area areas[] = {
      {"status line", kStatusLine, kYellow},
      {"score line", kScoreLine, kYellow},
      {"first player's frame", kFrame1, kWhite},
      {"second player's frame", kFrame2, kBlack},
      {"window below the board", {5, 275, 140, 8}, kWindowBack},
  };
  for (const Area& a : areas) {
    SCOPED_TRACE(a.name);
    const Rgb mode = shot.Mode(a.rect.left + 1, a.rect.top + 1, a.rect.width - 2, a.rect.height - 2);
    EXPECT_TRUE(Near(mode, a.colour, 0)) << Describe(mode);
  }

  // The black grid between the squares: a line crosses the middle of each row at x = 30 * i.
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE("grid line " + std::to_string(i));
    bool line = false;
    for (int x = kCell * i - 1; x <= kCell * i + 1; ++x) line = line || Near(shot.At(x, Centre(3)), kBlack, 40);
    EXPECT_TRUE(line);
  }
}

TEST_F(GameWindow, PressesBeforeTheStartChangeNothing) {
  // (3, 4) and (5, 3) would be legal for white once a game runs.
  Press(3, 4);
  Press(5, 3, 3);
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(Shows(OpeningView(), 1s));
  EXPECT_EQ(BoardText(mirror_->g()), Opening());
}

// Against the computer to the end: each press of the person and each answer of the computer is
// compared with the mirror, square by square.
TEST_F(GameWindow, WholeGameAgainstTheComputer) {
  Click(Control::kaisi);
  ASSERT_TRUE(ShowsMirror());
  int presses = 0;
  int answers = 0;
  int passes = 0;
  int timed = 0;
  auto shortestWait = std::chrono::milliseconds::max();
  while (mirror_->g().playing == 1) {
    ASSERT_LT(++presses, 70) << "the game does not end";
    const GameState& g = mirror_->g();
    // Taken before the press, so the wait measured from here can only be longer than the real one.
    const auto pressed = Clock::now();
    // Now and then the right button, which plays just as well.
    const int button = presses % 3 == 0 ? 3 : 1;
    if (g.mustPass == 1) {
      ++passes;
      // The pass: a press anywhere outside the controls, here on the number strip.
      SCOPED_TRACE("pass at press " + std::to_string(presses));
      Press(0, 0, button);
    } else {
      // The last legal square in reading order: this game runs to a full board and takes the
      // person through passes on the way.
      const auto squares = LegalInReadingOrder(g, SideToMove(g));
      ASSERT_FALSE(squares.empty());
      const auto [c, r] = squares.back();
      SCOPED_TRACE("press " + std::to_string(presses) + " at (" + std::to_string(c) + ", " + std::to_string(r) + ")");
      Press(c, r, button);
    }
    if (mirror_->w.PausePending()) {
      GameState probe = mirror_->g();
      std::int16_t computerCol = 0;
      std::int16_t computerRow = 0;
      const bool computerPlays = ChooseComputerSquare(probe, computerCol, computerRow) > 0;
      // The person's disc shows while the computer thinks.
      ASSERT_TRUE(ShowsMirror()) << "after press " << presses;
      if (computerPlays) {
        // The computer's disc lands on the screen no sooner than two seconds after the press.
        const std::optional<Clock::time_point> landed =
            WhenDiscShows(computerCol, computerRow, SideToMove(mirror_->g()) == BLACK ? kBlack : kWhite);
        ASSERT_TRUE(landed.has_value()) << "the computer's disc at (" << computerCol << ", " << computerRow
                                        << ") did not appear";
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(*landed - pressed);
        EXPECT_GE(waited.count(), 2000) << "from the press to the computer's move on the screen";
        shortestWait = std::min(shortestWait, waited);
        ++timed;
      }
      mirror_->w.RunPause();
      ++answers;
    }
    ASSERT_TRUE(ShowsMirror()) << "after the answer to press " << presses;
    ASSERT_EQ(CheckInvariants(mirror_->g()), "");
    EXPECT_EQ(TextAtRightEdge(ShotNow()), "") << "after the answer to press " << presses;
  }
  std::cout << "[ game     ] " << presses << " presses, " << passes << " passes, " << answers << " computer answers\n"
            << BoardText(mirror_->g());
  std::cout << "[ pause    ] shortest of " << timed
            << " waits from the press to the computer's move on the screen: " << shortestWait.count() << " ms\n";
  EXPECT_GT(passes, 0) << "the person was meant to pass in this game";
  EXPECT_EQ(mirror_->g().discCount[BLACK] + mirror_->g().discCount[WHITE], 64);
  const View end = Seen(ShotNow());
  EXPECT_TRUE(Near(end.status, kLightCyan, 0)) << Describe(end.status);

  // 開始 is enabled again: it starts a new game.
  Click(Control::kaisi);
  EXPECT_TRUE(Shows(OpeningView()));
  EXPECT_TRUE(ShowsMirror());
}

// During the computer's pause the board is the computer's: presses on squares that would turn
// discs for either side are dropped, and the computer's move then lands as the mirror says.
TEST_F(GameWindow, PressesDuringTheComputersPauseChangeNothing) {
  const auto pressed = StartAndMove();
  ASSERT_FALSE(HasFailure());
  const View before = Expected(*mirror_);
  GameState probe = mirror_->g();
  std::int16_t computerCol = 0;
  std::int16_t computerRow = 0;
  ASSERT_GT(ChooseComputerSquare(probe, computerCol, computerRow), 0);

  // A square the computer could play but will not, and one the person could play next.
  std::vector<std::pair<int, int>> targets;
  for (const auto& square : LegalInReadingOrder(mirror_->g(), SideToMove(mirror_->g()))) {
    if (square != std::pair<int, int>{computerCol, computerRow}) {
      targets.push_back(square);
      break;
    }
  }
  const auto personNext = LegalInReadingOrder(mirror_->g(), mirror_->g().moveColor);
  if (!personNext.empty()) targets.push_back(personNext.front());
  ASSERT_FALSE(targets.empty());
  for (const auto& [c, r] : targets) Press(c, r);
  ASSERT_LT(Clock::now() - pressed, 1500ms) << "the presses came too late to fall into the pause";
  EXPECT_TRUE(mirror_->w.PausePending());
  EXPECT_EQ(Describe(Expected(*mirror_)), Describe(before));
  EXPECT_TRUE(Shows(before));

  mirror_->w.RunPause();
  EXPECT_EQ(mirror_->g().board[computerCol][computerRow], mirror_->g().moveColor) << "the computer played elsewhere";
  ASSERT_TRUE(ShowsMirror());
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(ShowsMirror(1s));

  // The game goes on as usual.
  const auto [c, r] = FirstLegal();
  Press(c, r);
  ASSERT_TRUE(ShowsMirror());
  mirror_->w.RunPause();
  EXPECT_TRUE(ShowsMirror());
}

// 開始 is disabled during a game; an option button enables it again, and pressing it while the
// computer thinks drops the computer's pending move and starts a clean game.
TEST_F(GameWindow, StartDuringThePauseAfterAMoveStartsACleanGame) {
  const auto pressed = StartAndMove();
  ASSERT_FALSE(HasFailure());
  // "Computer" stays the second player.
  Click(Control::Option4);
  Click(Control::kaisi);
  ASSERT_LT(Clock::now() - pressed, 1800ms) << "開始 came too late to fall into the pause";
  EXPECT_FALSE(mirror_->w.PausePending());
  EXPECT_TRUE(Shows(OpeningView()));
  EXPECT_TRUE(ShowsMirror());

  // Well past the end of the cancelled pause nothing has landed.
  std::this_thread::sleep_until(pressed + 2800ms);
  EXPECT_TRUE(Shows(OpeningView(), 1s));

  // The new game plays as usual.
  const auto [c, r] = FirstLegal();
  Press(c, r);
  ASSERT_TRUE(ShowsMirror());
  mirror_->w.RunPause();
  EXPECT_TRUE(ShowsMirror());
}

TEST_F(GameWindow, StartDuringTheComputersOpeningPauseStartsACleanGame) {
  // The computer plays first; the second frame switches to "Player2".
  Click(Control::Option2);
  Click(Control::kaisi);
  const auto firstStart = Clock::now();
  ASSERT_TRUE(mirror_->w.PausePending());
  EXPECT_TRUE(ShowsMirror());

  // Halfway through the pause: choose again (this enables 開始) and start anew.
  std::this_thread::sleep_until(firstStart + 1000ms);
  Click(Control::Option2);
  Click(Control::kaisi);
  ASSERT_LT(Clock::now() - firstStart, 1800ms) << "開始 came too late to fall into the pause";
  ASSERT_TRUE(mirror_->w.PausePending());
  EXPECT_TRUE(ShowsMirror());

  // When the first pause would have run out, the new one still runs: the board is untouched.
  std::this_thread::sleep_until(firstStart + 2500ms);
  EXPECT_TRUE(Shows(OpeningView(), 300ms));

  // The new pause ends with the computer's one opening move at (3, 4).
  mirror_->w.RunPause();
  const std::string afterOpening =
      Board({"........", "........", "........", "..WWW...", "...WB...", "........", "........", "........"});
  EXPECT_EQ(BoardText(mirror_->g()), afterOpening);
  ASSERT_TRUE(ShowsMirror());
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(Shows({afterOpening, 'B', kYellow}, 1s));
}

TEST_F(GameWindow, QuitDuringThePauseEndsTheProgramAtOnce) {
  StartAndMove();
  ASSERT_FALSE(HasFailure());
  QuitAndExpectTheEndAtOnce("");
}

// With "Player2" chosen for the second player, two people take turns at the window: every
// accepted press is a move for the side to move, and no computer answers.
TEST_F(GameWindow, TwoPeoplePlayWhenNoComputerIsChosen) {
  Click(Control::Option3);
  Click(Control::kaisi);
  ASSERT_FALSE(mirror_->form.ComputerPlays());
  ASSERT_TRUE(Shows(OpeningView()));

  for (int move = 0; move < 8; ++move) {
    SCOPED_TRACE("move " + std::to_string(move + 1));
    ASSERT_EQ(mirror_->g().mustPass, 0);
    // White opens, then the sides alternate.
    EXPECT_EQ(SideToMove(mirror_->g()), move % 2 == 0 ? WHITE : BLACK);
    const auto squares = LegalInReadingOrder(mirror_->g(), SideToMove(mirror_->g()));
    ASSERT_FALSE(squares.empty());
    // Vary the choice so that the game is not always the same shape.
    const auto [c, r] = squares[static_cast<std::size_t>(move) % squares.size()];
    Press(c, r);
    ASSERT_FALSE(mirror_->w.PausePending());
    ASSERT_TRUE(ShowsMirror());
    EXPECT_EQ(Expected(*mirror_).indicator, move % 2 == 0 ? 'B' : 'W');
  }

  // Presses that cannot be moves: the number strip, an occupied square, a square that turns
  // nothing; and 開始, which is disabled while the game runs.
  const View during = Expected(*mirror_);
  const auto legal = LegalInReadingOrder(mirror_->g(), SideToMove(mirror_->g()));
  std::optional<std::pair<int, int>> turnsNothing;
  for (int r = 1; r <= 8 && !turnsNothing; ++r) {
    for (int c = 1; c <= 8 && !turnsNothing; ++c) {
      const std::pair<int, int> square{c, r};
      if (mirror_->g().board[c][r] == EMPTY && std::find(legal.begin(), legal.end(), square) == legal.end()) {
        turnsNothing = square;
      }
    }
  }
  ASSERT_TRUE(turnsNothing.has_value());
  Press(0, 3);
  Press(4, 4);
  Press(turnsNothing->first, turnsNothing->second);
  ClickAt(SpotOf(Control::kaisi).first, SpotOf(Control::kaisi).second);
  EXPECT_EQ(Describe(Expected(*mirror_)), Describe(during));
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(Shows(during, 1s)) << "nothing answers for the second player, and 開始 stays disabled";
}

// ---------------------------------------------------------------------------------------------
// At QT_SCALE_FACTOR=2, every pixel of the window is four on the screen.

class GameWindowAtScaleTwo : public GameWindow {
 protected:
  void SetUp() override {
    scale_ = 2;
    GameWindow::SetUp();
  }
};

// What each move and each answer paints reaches the screen whole at twice the pixels: every disc
// read at several points, the turn indicator, the status line, and texts clear of the edges.
TEST_F(GameWindowAtScaleTwo, MovesAndAnswersReachTheScreen) {
  ASSERT_TRUE(Shows(OpeningView()));
  const Image shot = ShotNow();
  EXPECT_EQ(shot.width, 796);
  EXPECT_EQ(shot.height, 644);
  Click(Control::kaisi);
  ASSERT_TRUE(ShowsMirror());
  for (int move = 1; move <= 6 && mirror_->g().playing == 1; ++move) {
    SCOPED_TRACE("move " + std::to_string(move));
    const auto [c, r] = FirstLegal();
    Press(c, r);
    ASSERT_TRUE(ShowsMirror());
    mirror_->w.RunPause();
    ASSERT_TRUE(ShowsMirror());
    EXPECT_EQ(TextAtRightEdge(ShotNow()), "");
  }
}

// ---------------------------------------------------------------------------------------------
// Under a window manager

// Where the window manager put the game's inner area, and the width of its frame: "x y width height
// frameLeft frameRight frameTop frameBottom", or empty.
struct Placed {
  int x = 0, y = 0, width = 0, height = 0;
  int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
};

std::optional<Placed> PlacedWindow(const std::string& window) {
  const RunResult info = RunTool({"xwininfo", "-id", window});
  const RunResult extents = RunTool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
  auto number = [](const std::string& text, const std::string& after) -> std::optional<int> {
    const std::size_t at = text.find(after);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(text.c_str() + at + after.size());
  };
  const auto x = number(info.out, "Absolute upper-left X:");
  const auto y = number(info.out, "Absolute upper-left Y:");
  const auto w = number(info.out, "Width:");
  const auto h = number(info.out, "Height:");
  if (!x || !y || !w || !h) return std::nullopt;
  Placed p{*x, *y, *w, *h};
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const std::size_t eq = extents.out.find('=');
  if (eq != std::string::npos) {
    std::sscanf(extents.out.c_str() + eq + 1, "%d, %d, %d, %d", &p.frameLeft, &p.frameRight, &p.frameTop,
                &p.frameBottom);
  }
  return p;
}

class GameWindowUnderWindowManager : public GameWindow {
 protected:
  void SetUp() override {
    windowManager_ = true;
    GameWindow::SetUp();
  }
  // The window manager frames the window and places it a moment after it is mapped.
  std::optional<Placed> Settled() {
    std::optional<Placed> placed;
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      placed = PlacedWindow(window_);
      if (placed && placed->frameTop > 0) break;
      std::this_thread::sleep_for(50ms);
    }
    return placed;
  }
};

// The inner area, not the frame, stands at its designed place: 912, 1392 twips, 61, 93 pixels.
TEST_F(GameWindowUnderWindowManager, TheInnerAreaOpensAtItsDesignedPlace) {
  const std::optional<Placed> placed = Settled();
  ASSERT_TRUE(placed.has_value());
  EXPECT_GT(placed->frameTop, 0) << "the window manager gave the window no title bar";
  EXPECT_EQ(placed->x, 61);
  EXPECT_EQ(placed->y, 93);
  EXPECT_EQ(placed->width, 398);
  EXPECT_EQ(placed->height, 322);
  // And the window plays as usual there.
  ASSERT_TRUE(Shows(OpeningView()));
  Click(Control::kaisi);
  const auto [c, r] = FirstLegal();
  Press(c, r);
  EXPECT_TRUE(ShowsMirror());
}

class GameWindowUnderWindowManagerAtScaleTwo : public GameWindowUnderWindowManager {
 protected:
  void SetUp() override {
    scale_ = 2;
    GameWindowUnderWindowManager::SetUp();
  }
};

// At twice the pixels the designed place would put the bottom row (the score line, 終了) below a
// 1024 x 768 screen: the window moves up just enough to stay whole, title bar included.
TEST_F(GameWindowUnderWindowManagerAtScaleTwo, TheWindowStaysWholeOnTheScreen) {
  const std::optional<Placed> placed = Settled();
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(placed->width, 796);
  EXPECT_EQ(placed->height, 644);
  EXPECT_GE(placed->x - placed->frameLeft, 0);
  EXPECT_GE(placed->y - placed->frameTop, 0);
  EXPECT_LE(placed->x + placed->width + placed->frameRight, 1024);
  EXPECT_LE(placed->y + placed->height + placed->frameBottom, 768);
  // Only as far as needed: the left stays at the designed place.
  EXPECT_EQ(placed->x, 122);
  ASSERT_TRUE(Shows(OpeningView()));
}

// ---------------------------------------------------------------------------------------------
// The keys, as real key events from X: 待った, the transcript through the X clipboard, the view
// aids, the help and quitting. The game keeps its settings in a folder of its own here.

class KeysWindow : public GameWindow {
 protected:
  void SetUp() override {
    std::string dir = (std::filesystem::temp_directory_path() / "zaruki-e2e-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    settingsDir_ = dir;
    if (const char* before = getenv("XDG_CONFIG_HOME")) settingsBefore_ = before;
    // The game takes its environment from this process.
    setenv("XDG_CONFIG_HOME", settingsDir_.c_str(), 1);
    GameWindow::SetUp();
    if (HasFatalFailure()) return;
    // Keys go to the window with the keyboard focus; with no window manager, nothing gives it.
    ASSERT_EQ(RunTool({"xdotool", "windowfocus", "--sync", window_}).status, 0);
  }

  void TearDown() override {
    Stop(clipboardOwner_);
    GameWindow::TearDown();
    if (settingsBefore_) {
      setenv("XDG_CONFIG_HOME", settingsBefore_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(settingsDir_, ignored);
  }

  // Keys as xdotool names them, "ctrl+z", pressed and released as a player would.
  void Key(const std::string& keys) {
    const RunResult r = RunTool({"xdotool", "key", keys});
    EXPECT_EQ(r.status, 0) << "xdotool could not press " << keys;
  }

  std::string Clipboard() { return RunTool({"xclip", "-o", "-selection", "clipboard"}).out; }

  // xclip owns the clipboard and hands `text` to whoever asks, until it is ended.
  void OfferOnClipboard(const std::string& text) {
    Stop(clipboardOwner_);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    clipboardOwner_ = Spawn({"xclip", "-quiet", "-selection", "clipboard"}, {}, {{fds[0], 0}}, true);
    close(fds[0]);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    const auto deadline = Clock::now() + 5s;
    while (Clipboard() != text && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(Clipboard(), text);
  }

  // The square that a pause of the mirror filled, as the transcript writes it.
  std::string RunPauseAndName() {
    const GameState before = mirror_->g();
    EXPECT_TRUE(mirror_->w.RunPause());
    for (int c = 1; c <= 8; ++c) {
      for (int r = 1; r <= 8; ++r) {
        if (before.board[c][r] == EMPTY && mirror_->g().board[c][r] != EMPTY) return Name(c, r);
      }
    }
    return "";
  }
  static std::string Name(int c, int r) { return {static_cast<char>('a' + c - 1), static_cast<char>('0' + r)}; }

  std::string settingsDir_;
  std::optional<std::string> settingsBefore_;
  pid_t clipboardOwner_ = -1;
};

// 待った in a game against the computer: after its answer, back to before the person's move with
// the answer taken back too; during its pause, the pending move never lands; with nothing left to
// take back, nothing changes.
TEST_F(KeysWindow, TakeBackInAGameAgainstTheComputer) {
  Click(Control::kaisi);
  ASSERT_TRUE(ShowsMirror());
  const View opening = Expected(*mirror_);
  auto [c, r] = FirstLegal();
  Press(c, r);
  mirror_->w.RunPause();
  ASSERT_TRUE(ShowsMirror());
  const View afterFirst = Expected(*mirror_);
  std::tie(c, r) = FirstLegal();
  Press(c, r);
  mirror_->w.RunPause();
  ASSERT_TRUE(ShowsMirror());

  Key("ctrl+z");
  ASSERT_TRUE(mirror_->form.TakeBack());
  EXPECT_EQ(Describe(Expected(*mirror_)), Describe(afterFirst));
  ASSERT_TRUE(Shows(afterFirst));

  // During the pause: the person's move goes back, and the computer's move never comes.
  std::tie(c, r) = FirstLegal();
  const auto pressed = Clock::now();
  Press(c, r);
  ASSERT_TRUE(ShowsMirror());
  Key("ctrl+z");
  ASSERT_LT(Clock::now() - pressed, 1800ms) << "待った came too late to fall into the pause";
  ASSERT_TRUE(mirror_->form.TakeBack());
  ASSERT_TRUE(Shows(afterFirst));
  std::this_thread::sleep_until(pressed + 2800ms);
  EXPECT_TRUE(Shows(afterFirst, 1s));

  Key("ctrl+z");
  ASSERT_TRUE(mirror_->form.TakeBack());
  ASSERT_TRUE(Shows(opening));
  Key("ctrl+z");
  EXPECT_FALSE(mirror_->form.TakeBack());
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(Shows(opening, 1s));

  // And the game goes on.
  std::tie(c, r) = FirstLegal();
  Press(c, r);
  mirror_->w.RunPause();
  EXPECT_TRUE(ShowsMirror());
}

// Ctrl+C puts the game on the X clipboard as the moves played: the person's presses and the
// computer's answers, in order.
TEST_F(KeysWindow, CopyPutsTheMovesPlayedOnTheClipboard) {
  Click(Control::kaisi);
  ASSERT_TRUE(ShowsMirror());
  std::string played;
  for (int move = 0; move < 3; ++move) {
    const auto squares = LegalInReadingOrder(mirror_->g(), SideToMove(mirror_->g()));
    ASSERT_FALSE(squares.empty());
    const auto [c, r] = squares[static_cast<std::size_t>(move) % squares.size()];
    Press(c, r);
    played += Name(c, r);
    played += RunPauseAndName();
    ASSERT_TRUE(ShowsMirror());
  }
  ASSERT_EQ(played.size(), 12u);
  Key("ctrl+c");
  const auto deadline = Clock::now() + 5s;
  while (Clipboard() != played && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Clipboard(), played);
  EXPECT_EQ(mirror_->form.Transcript(), played);
}

// Ctrl+V replays the transcript on the X clipboard in a new game; the game goes on from there,
// the computer answering. One that cannot be replayed changes nothing.
TEST_F(KeysWindow, PasteReplaysTheTranscriptOnTheClipboard) {
  // A game in progress first: the paste starts a new one.
  Click(Control::kaisi);
  const auto [c, r] = FirstLegal();
  Press(c, r);
  mirror_->w.RunPause();
  ASSERT_TRUE(ShowsMirror());

  const std::string transcript = "C4 c3\nd3 e3\n";
  OfferOnClipboard(transcript);
  Key("ctrl+v");
  ASSERT_TRUE(mirror_->form.Replay(transcript));
  EXPECT_EQ(BoardText(mirror_->g()),
            Board({"........", "........", "..BBB...", "..WWB...", "...WB...", "........", "........", "........"}));
  ASSERT_TRUE(ShowsMirror());
  // The person's turn: no computer move comes.
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(ShowsMirror(1s));

  // One move more, at the computer's turn: it thinks and answers.
  OfferOnClipboard("c4c3d3");
  Key("ctrl+v");
  ASSERT_TRUE(mirror_->form.Replay("c4c3d3"));
  ASSERT_TRUE(mirror_->w.PausePending());
  ASSERT_TRUE(ShowsMirror());
  mirror_->w.RunPause();
  ASSERT_TRUE(ShowsMirror());
  const View before = Expected(*mirror_);

  for (const std::string bad : {"c4c4", "hello", " "}) {
    SCOPED_TRACE(bad);
    OfferOnClipboard(bad);
    Key("ctrl+v");
    EXPECT_FALSE(mirror_->form.Replay(bad));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Shows(before, 1s));
  }
}

// H and L draw their marks over the board, F1 opens the list of keys, Ctrl+Q quits, and the
// marks are still on at the next start.
TEST_F(KeysWindow, ViewAidsHelpAndQuitFromTheKeyboard) {
  Click(Control::kaisi);
  ASSERT_TRUE(ShowsMirror());
  Key("h");
  const auto legal = LegalInReadingOrder(mirror_->g(), SideToMove(mirror_->g()));
  ASSERT_EQ(legal.size(), 4u);
  auto marked = [&](int c, int r, Rgb colour) {
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      const Image shot = ShotNow();
      // The mark is a small dot: a quarter of a square from the middle, the board shows.
      if (Near(shot.At(Centre(c), Centre(r)), colour) && !Near(shot.At(Centre(c) + kCell / 4, Centre(r)), colour)) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  for (const auto& [c, r] : legal) EXPECT_TRUE(marked(c, r, kWhite)) << "hint at " << Name(c, r);

  const auto [c, r] = legal.front();
  Press(c, r);
  Key("l");
  EXPECT_TRUE(marked(c, r, {220, 0, 0})) << "the last move";
  mirror_->w.RunPause();

  Key("F1");
  const RunResult help = RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "キー操作"});
  EXPECT_EQ(help.status, 0) << "no window captioned キー操作 appeared";

  ASSERT_EQ(RunTool({"xdotool", "windowfocus", "--sync", window_}).status, 0);
  const auto pressed = Clock::now();
  Key("ctrl+q");
  const std::optional<int> status = WaitForExit(game_, 5s);
  ASSERT_TRUE(status.has_value()) << "the program still runs 5 s after Ctrl+Q";
  game_ = -1;
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  std::cout << "[ quit     ] " << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count()
            << " ms from Ctrl+Q to the end of the process\n";

  // The choices are kept where the desktop keeps programs' settings.
  std::ifstream settings(settingsDir_ + "/zaruki/zaruki.conf");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("hints=true"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("lastMove=true"), std::string::npos) << text.str();
}

// ---------------------------------------------------------------------------------------------
// The 検討 window (F3), on the screen of the real program.

// What the 検討 window shows, read from its screenshot: the graph is the first band of white rows
// from the top; below it the small board, and the list with the selected row in the toolkit's
// highlight.
struct ReviewSeen {
  int graphTop = -1;
  int graphBottom = -1;
  int curveColumns = 0;  // columns of the plot where the curve, exact or estimated, passes off the zero line
  int markedPixels = 0;  // the marked moves' points, red or orange
  int markedLeft = 0;    // the leftmost and rightmost marked pixels
  int markedRight = 0;
  bool selectedAtRight = false;  // the selection's blue line in the last tenth of the graph
  int boardGreen = 0;            // pixels of the small board's green
  bool highlightedRow = false;   // a row of the list in one strong colour across

  std::string Describe() const {
    return "graph rows " + std::to_string(graphTop) + "-" + std::to_string(graphBottom) + ", curve in " +
           std::to_string(curveColumns) + " columns, " + std::to_string(markedPixels) + " marked pixels from x " +
           std::to_string(markedLeft) + " to " + std::to_string(markedRight) + ", selection at right " +
           (selectedAtRight ? "yes" : "no") + ", board green " + std::to_string(boardGreen) + ", highlighted row " +
           (highlightedRow ? "yes" : "no");
  }
};

ReviewSeen ReadReview(const Image& shot) {
  ReviewSeen seen;
  auto whiteRow = [&](int y) {
    int white = 0;
    for (int x = 0; x < shot.width; ++x) white += shot.At(x, y) == kWhite;
    return white * 2 > shot.width;
  };
  int y = 0;
  while (y < shot.height && !whiteRow(y)) ++y;
  seen.graphTop = y;
  if (seen.graphTop >= shot.height) return seen;
  // The plot's frame and its zero line cross the white: a few rows that are not white belong to it.
  int lastWhite = y;
  for (; y < shot.height && y - lastWhite <= 3; ++y) {
    if (whiteRow(y)) lastWhite = y;
  }
  seen.graphBottom = lastWhite;
  // The zero line is the row of the plot darkest across; the curve is what is dark off it.
  auto dark = [](Rgb c) { return c.r < 110 && c.g < 110 && c.b < 110; };
  int zero = seen.graphTop;
  int mostDark = -1;
  for (int row = seen.graphTop; row <= seen.graphBottom; ++row) {
    int n = 0;
    for (int x = 0; x < shot.width; ++x) n += dark(shot.At(x, row));
    if (n > mostDark) {
      mostDark = n;
      zero = row;
    }
  }
  // The curve's grey, dark where its values are exact and lighter where they are estimates;
  // lighter still are the plot's frame and its lines at every tenth move.
  auto inked = [](Rgb c) {
    return std::max({c.r, c.g, c.b}) < 160 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 40;
  };
  // Below the graph's label, above its move numbers, right of its scale.
  const int top = seen.graphTop + 22;
  const int bottom = seen.graphBottom - 20;
  const int left = 45;
  seen.markedLeft = shot.width;
  for (int x = left; x < shot.width - 8; ++x) {
    bool curve = false;
    for (int row = top; row <= bottom; ++row) {
      const Rgb c = shot.At(x, row);
      if (inked(c) && std::abs(row - zero) > 3) curve = true;
      if (Near(c, {210, 0, 0}, 40) || Near(c, {230, 140, 0}, 40)) {
        ++seen.markedPixels;
        seen.markedLeft = std::min(seen.markedLeft, x);
        seen.markedRight = std::max(seen.markedRight, x);
      }
      if (Near(c, {0, 90, 220}, 40) && x > shot.width * 9 / 10) seen.selectedAtRight = true;
    }
    seen.curveColumns += curve;
  }
  for (int row = seen.graphBottom + 1; row < shot.height; ++row) {
    std::map<std::uint32_t, int> counts;
    for (int x = 0; x < shot.width; ++x) {
      const Rgb c = shot.At(x, row);
      seen.boardGreen += c == kGreen;
      if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) >= 60 && !(c == kGreen)) {
        ++counts[(std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b];
      }
    }
    for (const auto& [colour, n] : counts) {
      if (n * 5 > shot.width * 3) seen.highlightedRow = true;
    }
  }
  return seen;
}

class ReviewWindowOnScreen : public KeysWindow {
 protected:
  // A game between two people played to its end with real clicks: each side plays its first
  // square in reading order, and passes where it has none.
  void PlayAWholeGameBetweenTwoPeople() {
    Click(Control::Option3);
    Click(Control::kaisi);
    ASSERT_TRUE(ShowsMirror());
    int presses = 0;
    while (mirror_->g().playing == 1) {
      ASSERT_LT(++presses, 70) << "the game does not end";
      const GameState& g = mirror_->g();
      if (g.mustPass == 1) {
        Press(0, 0);
      } else {
        const auto [c, r] = FirstLegal();
        const Rgb disc = SideToMove(g) == BLACK ? kBlack : kWhite;
        Press(c, r);
        ASSERT_TRUE(WhenDiscShows(c, r, disc).has_value()) << "press " << presses;
      }
    }
    ASSERT_TRUE(ShowsMirror());
  }
  // The 検討 window's X window, once it shows.
  std::string ReviewWindowId() {
    const RunResult found = RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^検討$"});
    return found.status == 0 ? found.out.substr(0, found.out.find('\n')) : std::string();
  }
  std::optional<Image> ShotOf(const std::string& window) {
    const RunResult r = RunTool({"import", "-window", window, "-depth", "8", "ppm:-"});
    return r.status == 0 ? ParsePpm(r.out) : std::nullopt;
  }
};

// A real game played to its end, then F3: the 検討 window shows the graph across the whole game
// with its marked moves and the last move selected, the small board and the list.
TEST_F(ReviewWindowOnScreen, AfterAWholeGameF3ShowsTheGraphAndTheList) {
  PlayAWholeGameBetweenTwoPeople();
  const std::string transcript = mirror_->form.Transcript();
  std::cout << "[ game     ] " << transcript.size() / 2 << " moves: " << transcript << "\n";
  const auto pressed = Clock::now();
  Key("F3");
  const std::string review = ReviewWindowId();
  ASSERT_FALSE(review.empty()) << "no window captioned 検討 appeared";
  // The picture settles once every move is judged: unchanged for longer than the slowest single
  // step takes, a solve at 22 empty squares on a busy machine, which a sanitized build takes
  // several times as long over.
#ifdef ZARUKI_SANITIZED
  constexpr auto kSettled = 15s;
  constexpr auto kLimit = 150s;
#else
  constexpr auto kSettled = 3s;
  constexpr auto kLimit = 60s;
#endif
  std::optional<Image> last;
  ReviewSeen seen;
  auto changed = pressed;
  bool settled = false;
  while (!settled && Clock::now() - pressed < kLimit) {
    std::this_thread::sleep_for(500ms);
    std::optional<Image> shot = ShotOf(review);
    if (!shot) continue;
    if (!last || last->rgb != shot->rgb) changed = Clock::now();
    seen = ReadReview(*shot);
    settled = Clock::now() - changed >= kSettled && seen.curveColumns > 0;
    last = std::move(shot);
  }
  ASSERT_TRUE(settled) << "the 検討 window still changes "
                       << std::chrono::duration_cast<std::chrono::seconds>(kLimit).count()
                       << " s after F3: " << seen.Describe();
  std::cout << "[ review   ] the last change seen "
            << std::chrono::duration_cast<std::chrono::milliseconds>(changed - pressed).count()
            << " ms after F3 (screenshots every 0.5 s): " << seen.Describe() << "\n";
  EXPECT_GT(seen.graphBottom - seen.graphTop, 100) << seen.Describe();
  // The curve runs across most of the plot: 60 moves take all of it.
  EXPECT_GT(seen.curveColumns, last->width / 3) << seen.Describe();
  EXPECT_GT(seen.markedPixels, 0) << "no marked move in a game of first squares: " << seen.Describe();
  EXPECT_TRUE(seen.selectedAtRight) << "the last move is selected: " << seen.Describe();
  EXPECT_GT(seen.boardGreen, 100 * 100) << seen.Describe();
  EXPECT_TRUE(seen.highlightedRow) << seen.Describe();
  if (HasFailure()) Keep(*last);
  // The game window underneath is as the game left it.
  EXPECT_TRUE(ShowsMirror(1s));
}

// Ctrl+Q while the review of a whole game is still being worked out ends the program at once.
TEST_F(ReviewWindowOnScreen, CtrlQWhileTheReviewIsWorkedOutEndsAtOnce) {
  Click(Control::Option3);
  const std::string game =
      "d3e3f2e2f4g1f1c3h1g4e6d2d1c4b5e7h4c5b6g3b4a5c6c1e8b3h2f5f6g6c2d7a6e1d6a4b1f7g7h8h6c7a3h3a7g5h5h7f3g8d8a2a1c8b8"
      "f8b7a8b2g2";
  OfferOnClipboard(game);
  Key("ctrl+v");
  ASSERT_TRUE(mirror_->form.Replay(game));
  ASSERT_TRUE(ShowsMirror());
  Key("F3");
  ASSERT_FALSE(ReviewWindowId().empty()) << "no window captioned 検討 appeared";
  std::this_thread::sleep_for(300ms);
  ExpectTheEndAtOnce([&] { Key("ctrl+q"); }, "Ctrl+Q", ", with the review at work,");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The top level, chosen on the command line: the engine thinks during the designed pause. The
// mirror cannot know its moves; it is told each one as the screen shows it, and plays it through
// the same steps, so that each move is checked legal and its turned discs are checked too.

class GameWindowAtTheTopLevel : public GameWindow {
 protected:
  void SetUp() override {
    args_ = {"--level", std::to_string(kTopLevel)};
    GameWindow::SetUp();
    if (HasFatalFailure()) return;
    mirror_->form.SetLevel(kTopLevel);
  }

  // Polls the centres of the squares that are empty on the mirror's board, all in one picture,
  // until one of them shows `colour`: that square and the time it was first seen, or nothing
  // within 6 s.
  std::optional<std::pair<std::pair<int, int>, Clock::time_point>> WhenANewDiscShows(Rgb colour) {
    std::vector<std::pair<int, int>> squares;
    std::vector<std::pair<int, int>> points;
    for (int c = 1; c <= 8; ++c) {
      for (int r = 1; r <= 8; ++r) {
        if (mirror_->g().board[c][r] != EMPTY) continue;
        squares.emplace_back(c, r);
        points.emplace_back(Centre(c) * scale_, Centre(r) * scale_);
      }
    }
    PixelReader reader(display_, std::stoul(window_));
    const auto deadline = Clock::now() + 6s;
    while (Clock::now() < deadline) {
      if (const auto seen = reader.AtEach(points)) {
        for (std::size_t i = 0; i < squares.size(); ++i) {
          if (Near((*seen)[i], colour)) return std::pair{squares[i], Clock::now()};
        }
      }
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }

  // CPU time of the whole process so far, threads that have ended included, in clock ticks.
  std::chrono::milliseconds ProcessCpu() const {
    std::ifstream in("/proc/" + std::to_string(game_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which ends at the last ')': utime and stime are the
    // 12th and 13th of them.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i >= 12) ticks += std::stol(field);
    }
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
  }

  // CPU time of the game's threads that run now, from the scheduler's own account, finer than
  // clock ticks.
  std::chrono::nanoseconds GameCpu() const {
    std::uint64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(game_) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
      std::ifstream in(task.path() / "schedstat");
      std::uint64_t running = 0;
      if (in >> running) total += running;
    }
    return std::chrono::nanoseconds(total);
  }
};

// A whole game at the top level with real presses: each computer move appears on the screen no
// sooner than 2.0 s after the press and no later than 2.05 s plus the screen's own delay, which is
// measured at each press as the time the person's own disc took to show; each is a legal move,
// and the discs it turns are those the rules turn. While the game waits for the person, the
// program uses no CPU.
TEST_F(GameWindowAtTheTopLevel, WholeGameWithEveryMoveInsideThePause) {
  Click(Control::kaisi);
  ASSERT_TRUE(ShowsMirror());
  int presses = 0;
  int moves = 0;
  int passes = 0;
  int idleChecks = 0;
  long shortest = 1000000;
  long longest = 0;
  long longestScreen = 0;
  long longestOverScreen = -1000000;
  while (mirror_->g().playing == 1) {
    ASSERT_LT(++presses, 70) << "the game does not end";
    const GameState& g = mirror_->g();
    const auto pressed = Clock::now();
    Clock::time_point personShown = pressed;
    if (g.mustPass == 1) {
      SCOPED_TRACE("pass at press " + std::to_string(presses));
      Press(0, 0);
    } else {
      const auto squares = LegalInReadingOrder(g, SideToMove(g));
      ASSERT_FALSE(squares.empty());
      const auto [c, r] = squares.back();
      const Rgb person = SideToMove(g) == BLACK ? kBlack : kWhite;
      SCOPED_TRACE("press " + std::to_string(presses) + " at (" + std::to_string(c) + ", " + std::to_string(r) + ")");
      Press(c, r);
      const auto shown = WhenDiscShows(c, r, person);
      ASSERT_TRUE(shown.has_value()) << "the person's disc did not appear";
      personShown = *shown;
    }
    if (!mirror_->w.PausePending()) {
      ASSERT_TRUE(ShowsMirror()) << "after press " << presses;
      continue;
    }
    const std::int16_t computer = SideToMove(mirror_->g());
    const auto legal = LegalInReadingOrder(mirror_->g(), computer);
    if (legal.empty()) {
      // The computer passes when its pause ends.
      mirror_->w.searcher = [](const GameState&, int) { return -1; };
    } else {
      const auto landed = WhenANewDiscShows(computer == BLACK ? kBlack : kWhite);
      ASSERT_TRUE(landed.has_value()) << "no move of the computer appeared after press " << presses;
      const auto [square, when] = *landed;
      EXPECT_NE(std::find(legal.begin(), legal.end(), square), legal.end())
          << "the computer played (" << square.first << ", " << square.second << "), not a legal move";
      const long waited = std::chrono::duration_cast<std::chrono::milliseconds>(when - pressed).count();
      const long screen = std::chrono::duration_cast<std::chrono::milliseconds>(personShown - pressed).count();
      EXPECT_GE(waited, 2000) << "from the press to the computer's move on the screen";
      // The screen's delay is the person's own disc's; a few milliseconds more for the reading of
      // the screen itself, which is done twice (a sanitized build paints more slowly still).
#ifdef ZARUKI_SANITIZED
      constexpr long kReadingMs = 100;
#else
      constexpr long kReadingMs = 20;
#endif
      EXPECT_LE(waited, 2050 + screen + kReadingMs)
          << "from the press to the computer's move, with " << screen << " ms of screen delay";
      shortest = std::min(shortest, waited);
      longest = std::max(longest, waited);
      longestScreen = std::max(longestScreen, screen);
      longestOverScreen = std::max(longestOverScreen, waited - screen);
      ++moves;
      mirror_->w.searcher = [square = square](const GameState&, int) {
        return (square.second - 1) * 8 + (square.first - 1);
      };
    }
    if (legal.empty()) ++passes;
    ASSERT_TRUE(mirror_->w.RunPause());
    ASSERT_TRUE(ShowsMirror()) << "after the answer to press " << presses;
    ASSERT_EQ(CheckInvariants(mirror_->g()), "");
    // The person's turn: the search has ended with the pause, and the program sits idle.
    if (mirror_->g().playing == 1 && idleChecks < 3 && moves % 8 == 1) {
      ++idleChecks;
      const auto before = GameCpu();
      std::this_thread::sleep_for(1s);
      const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(GameCpu() - before);
      EXPECT_LT(used.count(), 50) << "CPU time in 1 s of waiting for the person";
      std::cout << "[ idle     ] " << used.count() << " ms of CPU in 1 s of waiting for the person\n";
    }
  }
  std::cout << "[ game     ] " << presses << " presses, " << moves << " computer moves, " << passes
            << " computer passes\n"
            << BoardText(mirror_->g());
  std::cout << "[ pause    ] from the press to the computer's move on the screen: " << shortest << " to " << longest
            << " ms; screen delay up to " << longestScreen << " ms; less the screen delay, up to " << longestOverScreen
            << " ms\n";
  EXPECT_GT(moves, 10);
  EXPECT_GT(idleChecks, 0);
  // The thinking itself used CPU, on threads that have ended since.
  const auto thought = ProcessCpu();
  std::cout << "[ cpu      ] " << thought.count() << " ms of CPU in the whole game\n";
  EXPECT_GT(thought, std::chrono::seconds(1));
  const View end = Seen(ShotNow());
  EXPECT_TRUE(Near(end.status, kLightCyan, 0)) << Describe(end.status);
}

// 終了 while the top level thinks: its search is stopped and the program ends within 0.5 s.
TEST_F(GameWindowAtTheTopLevel, QuitDuringTheThinkingEndsTheProgramAtOnce) {
  const auto pressed = StartAndMove();
  ASSERT_FALSE(HasFailure());
  // Well into the search.
  std::this_thread::sleep_until(pressed + 1000ms);
  QuitAndExpectTheEndAtOnce(" during the top level's thinking");
}

// 開始 while the top level thinks: a clean game, and no disc of the abandoned search ever lands.
TEST_F(GameWindowAtTheTopLevel, StartDuringTheThinkingStartsACleanGame) {
  const auto pressed = StartAndMove();
  ASSERT_FALSE(HasFailure());
  std::this_thread::sleep_until(pressed + 1000ms);
  Click(Control::Option4);
  Click(Control::kaisi);
  ASSERT_LT(Clock::now() - pressed, 1800ms) << "開始 came too late to fall into the pause";
  EXPECT_FALSE(mirror_->w.PausePending());
  EXPECT_TRUE(Shows(OpeningView()));
  // Well past the end of the abandoned pause nothing has landed.
  std::this_thread::sleep_until(pressed + 2800ms);
  EXPECT_TRUE(Shows(OpeningView(), 1s));

  // The new game plays on at the top level: the computer's answer is a legal move.
  const auto [c, r] = FirstLegal();
  Press(c, r);
  ASSERT_TRUE(mirror_->w.PausePending());
  const std::int16_t computer = SideToMove(mirror_->g());
  const auto legal = LegalInReadingOrder(mirror_->g(), computer);
  const auto landed = WhenANewDiscShows(computer == BLACK ? kBlack : kWhite);
  ASSERT_TRUE(landed.has_value());
  EXPECT_NE(std::find(legal.begin(), legal.end(), landed->first), legal.end());
  mirror_->w.searcher = [square = landed->first](const GameState&, int) {
    return (square.second - 1) * 8 + (square.first - 1);
  };
  ASSERT_TRUE(mirror_->w.RunPause());
  EXPECT_TRUE(ShowsMirror());
}
