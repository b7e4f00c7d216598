// zaruki-review-time: how long the review of a whole game takes, as the 検討 window does it, on
// games the engine plays against itself.
//
//   zaruki-review-time [--games N] [--threads T]
//
// The games are those of the review's measuring tools (tools/review_games.h), 60 moves each. For
// each game it prints the clock's time from the start of the work to the first verdict, to the
// last exact one and to the last of all, with the processor time the process used meanwhile;
// then the medians. The work is on T threads (default: every core the process may run on), so
// run it as `taskset -c 0,1 zaruki-review-time` for the figures of a 2-core machine.
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "review/review.h"
#include "review/values.h"
#include "review/work.h"
#include "tools/review_games.h"

namespace {

using engine::Clock;

double ProcessSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool ReadCount(const std::string& text, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 1;
}

int Usage() {
  std::fprintf(stderr, "usage: zaruki-review-time [--games N] [--threads T]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int games = 5;
  int threads = engine::CoresAvailable();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--games" && i + 1 < argc && ReadCount(argv[++i], games)) continue;
    if (arg == "--threads" && i + 1 < argc && ReadCount(argv[++i], threads)) continue;
    return Usage();
  }

  const review::Settings settings;
  std::printf(
      "solved from %d empty squares (every square from %d), searched %d plies before (selectivity %.2f); %d "
      "threads\n",
      settings.exactEmpties, settings.everyExactEmpties, settings.depth, settings.selectivity, threads);
  std::printf("%-6s %10s %14s %10s %12s\n", "game", "first (s)", "exact all (s)", "all (s)", "CPU (s)");
  std::mt19937 rng(2024);
  std::vector<double> first;
  std::vector<double> exact;
  std::vector<double> all;
  std::vector<double> cpu;
  for (int game = 1; game <= games; ++game) {
    const std::vector<review::Ply> plies = review::Plies(ReviewGame(rng, 8, true));
    review::Values values(settings);
    review::Worker worker(threads);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    double firstAt = 0;
    double exactAt = 0;
    const double cpuStart = ProcessSeconds();
    const Clock::time_point start = Clock::now();
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    worker.Start(
        plies, values,
        [&] {
          const std::vector<std::optional<review::Verdict>> verdicts = review::Derive(plies, values);
          const bool any = std::any_of(verdicts.begin(), verdicts.end(), [](const auto& v) { return v.has_value(); });
          int exactMissing = 0;
          for (std::size_t i = 0; i < plies.size(); ++i) {
            if (plies[i].before.EmptyCount() <= settings.exactEmpties && !verdicts[i]) ++exactMissing;
          }
          const std::lock_guard lock(mutex);
          if (any && firstAt == 0) firstAt = since();
          if (exactMissing == 0 && exactAt == 0) exactAt = since();
        },
        [&] {
          const std::lock_guard lock(mutex);
          done = true;
          finished.notify_all();
        });
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return done; });
    }
    const double wall = since();
    worker.Stop();
    const double used = ProcessSeconds() - cpuStart;
    first.push_back(firstAt);
    exact.push_back(exactAt);
    all.push_back(wall);
    cpu.push_back(used);
    std::printf("%-6d %10.3f %14.2f %10.2f %12.2f\n", game, firstAt, exactAt, wall, used);
    std::fflush(stdout);
  }
  std::printf("%-6s %10.3f %14.2f %10.2f %12.2f\n", "median", Median(first), Median(exact), Median(all), Median(cpu));
  return 0;
}
