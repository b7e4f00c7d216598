// The threads of this process, as the system counts them, for the tests that every thread a
// search or the review started is joined.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

inline int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// The count once it has come down to `expected`, or after half a second. A joined thread can
// still be counted for a moment: the system wakes the joining thread as the other ends, before
// it takes the thread off its count. A thread left running is still there after half a second.
inline int ThreadsOnceJoined(int expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  int now = ThreadsNow();
  while (now != expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now = ThreadsNow();
  }
  return now;
}
