// Starts a program and measures how long it takes until its top-level window is on the screen
// with its first frame painted.
//
//   window_probe PROGRAM [ARGS...]
//
// Prints one line, "startup_ms=<t> map_ms=<t> cpu_ms=<t> pid=<pid> window=<id>", and exits leaving
// the program running (the caller ends it by its pid). The clock starts just before the fork;
// cpu_ms is the CPU time all the program's threads had used by the first frame, which a busy
// machine stretches far less than the time on the clock.
//
// How the first frame is recognised: the probe listens on the root window for new top-level
// windows (SubstructureNotify) and puts a Damage monitor on each as soon as it is created, before
// it can be drawn into. Once the program's window (found by its _NET_WM_PID) is mapped, every
// Damage report on it is a drawing by the program; at each one the probe reads the window back
// and takes the first report after which the window is no longer one plain colour (an unpainted
// window shows only the black root behind it, Xvfb -br) as the first frame. No polling: the probe
// sleeps in the X event queue and takes no CPU from the program it measures.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Errors on windows that vanish while we look at them are expected; ignore them.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

long WindowPid(Display* display, Window window) {
  static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && count == 1) {
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// CPU time used so far by all threads of `pid`, from /proc/PID/task/*/schedstat (nanoseconds).
double CpuMilliseconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  unsigned long long total = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
      unsigned long long ns = 0;
      if (std::fscanf(f, "%llu", &ns) == 1) total += ns;
      std::fclose(f);
    }
  }
  closedir(dir);
  return static_cast<double>(total) / 1e6;
}

void Report(double startupMs, double mapMs, pid_t pid, Window window) {
  std::printf("startup_ms=%.1f map_ms=%.1f cpu_ms=%.1f pid=%d window=%lu\n", startupMs, mapMs, CpuMilliseconds(pid),
              static_cast<int>(pid), window);
}

// True when the window holds more than one colour, i.e. the program has drawn into it.
bool Painted(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  for (int y = 0; y < image->height && !varied; ++y) {
    for (int x = 0; x < image->width; ++x) {
      if (XGetPixel(image, x, y) != first) {
        varied = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return varied;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_probe: cannot open the display\n");
    return 2;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "window_probe: the X server has no DAMAGE extension\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("window_probe: fork");
    return 2;
  }
  if (pid == 0) {
    // The program must not hold the caller's stdout open, or a caller reading our output
    // would wait for the program to end.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    std::perror("window_probe: exec");
    _exit(127);
  }

  std::map<Window, Damage> monitors;
  Window target = None;
  double mapMs = -1;
  const int fd = ConnectionNumber(display);
  constexpr double kTimeoutMs = 30000;
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        const Window w = event.xcreatewindow.window;
        monitors[w] = XDamageCreate(display, w, XDamageReportRawRectangles);
      } else if (event.type == MapNotify && event.xmap.event == root && target == None) {
        if (WindowPid(display, event.xmap.window) == pid) {
          target = event.xmap.window;
          mapMs = MillisecondsSince(t0);
          if (Painted(display, target)) {  // drawn before the map reached us
            Report(mapMs, mapMs, pid, target);
            return 0;
          }
        }
      } else if (event.type == damageEvent + XDamageNotify && target != None) {
        const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        if (damage->drawable == target) {
          const double ms = MillisecondsSince(t0);
          if (Painted(display, target)) {
            Report(ms, mapMs, pid, target);
            return 0;
          }
        }
      }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "window_probe: %s ended before showing its window\n", argv[1]);
      return 1;
    }
    if (MillisecondsSince(t0) > kTimeoutMs) {
      std::fprintf(stderr, "window_probe: no painted window from %s within %.0f s\n", argv[1], kTimeoutMs / 1000);
      kill(pid, SIGTERM);
      return 1;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) < 0 && errno != EINTR) return 2;
  }
}
