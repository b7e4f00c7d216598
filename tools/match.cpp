// zaruki-match: two players of the computer play each other and the score is counted.
//
//   zaruki-match PLAYER_A PLAYER_B [--openings N] [--jobs J] [--plies P] [--even D]
//                [--time SECONDS] [--cores LIST]
//
// A player is a level with its options, as tools/players.h reads them ("6", "6,features",
// "6,threads=2"), or "run:PROGRAM ARGUMENTS" for a program that answers moves as zaruki-pipe
// does: so one build of the engine can play another, for example
//   zaruki-match 6,threads=2 "run:../old/build/tools/zaruki-pipe 6,threads=2" --jobs 6 --cores 2-13
//
// The games start from N fixed openings (default 100), each reached by P random moves (default
// 8) from the start with a fixed seed, so that every run plays the same openings. With --even D,
// only those the engine itself judges close to even: a 12-ply search with the top level's
// judgement and cuts values them within D discs of a draw (most random openings are decided
// already, and from those whoever has the winning side wins both games). Each opening is
// played twice, A taking each colour once, so neither player profits from a lucky opening. Every
// move is given the top level's thinking time, or SECONDS; the lower levels finish sooner by
// themselves. J games run at once (default 1), each on a thread of its own. With --cores (a list
// such as "2-13" or "2,3,8,9") the cores are shared out among the J games, each game with its
// players' threads and programs kept to its own share: give the players as many threads.
//
// Prints one line for each finished game and then the total from A's side: wins, draws, losses,
// the score rate (a win 1, a draw a half) with its 95 % interval, and the mean disc difference;
// then the same by opening: an opening's two games are one trial, since a random opening often
// favours one colour so much that whoever has it wins.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/evaluation.h"
#include "tools/players.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

// The plies of the search that judges whether an opening is close to even.
constexpr int kEvenPlies = 12;

// Positions `plies` random moves from the start, each different, the side to move with a move;
// where `even` is above 0, only those a search values within `even` discs of a draw.
std::vector<Position> Openings(int count, int plies, int even) {
  std::vector<Position> out;
  std::set<std::pair<Bits, Bits>> seen;
  std::mt19937 rng(20261214);
  int drawn = 0;
  while (static_cast<int>(out.size()) < count) {
    Position p = engine::kOpening;
    for (int ply = 0; ply < plies; ++ply) {
      Bits moves = engine::Moves(p);
      if (moves == 0) break;
      int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
      while (pick-- > 0) moves &= moves - 1;
      const int square = std::countr_zero(moves);
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    }
    if (engine::Moves(p) == 0) continue;
    if (!seen.insert({p.player, p.opponent}).second) continue;
    ++drawn;
    if (even > 0) {
      engine::Search judge(20, nullptr, &engine::GamePatterns());
      judge.SetSelectivity(engine::kTopSelectivity);
      if (std::abs(judge.Value(p, kEvenPlies)) > 100 * even) continue;
    }
    out.push_back(p);
  }
  if (even > 0) std::printf("%d openings within %d discs of even, of %d drawn\n", count, even, drawn);
  return out;
}

// A player of either kind: a level played here, or a program on a pipe.
struct Contender {
  std::string name;
  std::optional<Player> level;
  std::vector<std::string> command;  // the program and its arguments
};

std::optional<Contender> ReadContender(const std::string& text) {
  Contender c;
  c.name = text;
  if (text.rfind("run:", 0) == 0) {
    std::istringstream words(text.substr(4));
    for (std::string word; words >> word;) c.command.push_back(word);
    if (c.command.empty()) return std::nullopt;
    return c;
  }
  c.level = ReadPlayer(text);
  if (!c.level) return std::nullopt;
  return c;
}

// A program answering moves on a pipe, started on the cores of the thread that starts it.
class Program {
 public:
  explicit Program(const std::vector<std::string>& command) {
    // Closed on exec: a program started later on another thread would otherwise keep this one's
    // ends open, and never let it see the end of its input when its games are over.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) Fail("no pipe");
    pid_ = fork();
    if (pid_ < 0) Fail("no process");
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<char*> argv;
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      std::fprintf(stderr, "zaruki-match: cannot run %s\n", argv[0]);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Program() {
    std::fclose(to_);
    std::fclose(from_);
    waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  int Move(const Position& p, Clock::duration time) {
    // The side to move is always written as X.
    std::string text(64, '-');
    for (int s = 0; s < 64; ++s) {
      if (p.player & engine::Bit(s)) text[static_cast<std::size_t>(s)] = 'X';
      if (p.opponent & engine::Bit(s)) text[static_cast<std::size_t>(s)] = 'O';
    }
    std::fprintf(to_, "%s X %.6f\n", text.c_str(), std::chrono::duration<double>(time).count());
    std::fflush(to_);
    char answer[64];
    if (std::fgets(answer, sizeof answer, from_) == nullptr) Fail("a program stopped answering");
    const std::string square(answer, std::strcspn(answer, "\r\n"));
    for (int s = 0; s < 64; ++s)
      if (engine::SquareName(s) == square) return s;
    return engine::kPass;
  }

 private:
  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "zaruki-match: %s\n", why);
    std::exit(3);
  }
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Where one game at a time is played: its cores, and its own copy of each program.
struct Seat {
  std::vector<int> cores;
  std::unique_ptr<Program> programs[2];
};

int Move(Seat& seat, int which, const Contender& c, const Position& p, Clock::duration time) {
  if (c.level) return PlayerMove(p, *c.level, Clock::now() + time).square;
  std::unique_ptr<Program>& program = seat.programs[which];
  if (!program) program = std::make_unique<Program>(c.command);
  return program->Move(p, time);
}

// Plays a game from `start`, A moving first when `aFirst`; returns the final disc difference for A.
int Play(Seat& seat, Position start, const Contender (&players)[2], bool aFirst, Clock::duration time) {
  Position p = start;
  int toMove = aFirst ? 0 : 1;
  for (;;) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) {
        const int score = engine::FinalScore(p);
        return toMove == 0 ? score : -score;
      }
      p = p.Passed();
      toMove = 1 - toMove;
      continue;
    }
    const int square = Move(seat, toMove, players[toMove], p, time);
    if (square < 0 || (moves & engine::Bit(square)) == 0) {
      std::fprintf(stderr, "zaruki-match: %s answered an illegal move\n", players[toMove].name.c_str());
      std::exit(3);
    }
    p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
    toMove = 1 - toMove;
  }
}

// "2-5,8,9" as the cores 2, 3, 4, 5, 8, 9.
std::optional<std::vector<int>> ReadCores(const std::string& text) {
  std::vector<int> cores;
  std::istringstream parts(text);
  for (std::string part; std::getline(parts, part, ',');) {
    const std::size_t dash = part.find('-');
    int first = 0, last = 0;
    if (!ReadNumber(part.substr(0, dash), first)) return std::nullopt;
    last = first;
    if (dash != std::string::npos && !ReadNumber(part.substr(dash + 1), last)) return std::nullopt;
    if (first < 0 || last < first || last >= CPU_SETSIZE) return std::nullopt;
    for (int c = first; c <= last; ++c) cores.push_back(c);
  }
  if (cores.empty()) return std::nullopt;
  return cores;
}

// The mean of `values` and the half-width of its 95 % interval.
std::pair<double, double> MeanAndMargin(const std::vector<double>& values) {
  const double n = static_cast<double>(values.size());
  double mean = 0;
  for (double v : values) mean += v / n;
  double variance = 0;
  for (double v : values) variance += (v - mean) * (v - mean) / n;
  return {mean, 1.96 * std::sqrt(variance / n)};
}

int Usage() {
  std::fprintf(stderr,
               "usage: zaruki-match PLAYER_A PLAYER_B [--openings N] [--jobs J] [--plies P] [--even D] "
               "[--time SECONDS] [--cores LIST]\n"
               "  a player is a level 1-6, for 2-6 with ,features ,patterns ,patterns=FILE ,selectivity=C or ,threads=T after it,\n"
               "  or run:PROGRAM ARGUMENTS for a program that answers as zaruki-pipe does\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Contender> players;
  int openings = 100;
  int jobs = 1;
  int plies = 8;
  int even = 0;
  std::vector<int> cores;
  Clock::duration time = engine::kTopLevelThinking;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--time") {
      double seconds = 0;
      const std::string value = i + 1 < argc ? argv[++i] : "";
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc() || end != value.data() + value.size() || !(seconds > 0 && seconds <= 60)) return Usage();
      time = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
      continue;
    }
    if (arg == "--cores") {
      const std::optional<std::vector<int>> read = i + 1 < argc ? ReadCores(argv[++i]) : std::nullopt;
      if (!read) return Usage();
      cores = *read;
      continue;
    }
    int* option = arg == "--openings" ? &openings
                  : arg == "--jobs"   ? &jobs
                  : arg == "--plies"  ? &plies
                  : arg == "--even"   ? &even
                                      : nullptr;
    if (option != nullptr) {
      if (i + 1 >= argc || !ReadNumber(argv[++i], *option) || *option < 1) return Usage();
      continue;
    }
    const std::optional<Contender> player = ReadContender(arg);
    if (!player) return Usage();
    players.push_back(*player);
  }
  if (players.size() != 2) return Usage();
  if (!cores.empty() && static_cast<int>(cores.size()) < jobs) {
    std::fprintf(stderr, "zaruki-match: fewer cores than games at once\n");
    return 2;
  }
  // A program that ends early must not end the match by its closed pipe.
  signal(SIGPIPE, SIG_IGN);
  const Contender both[2] = {players[0], players[1]};
  const Contender& a = both[0];
  const Contender& b = both[1];

  const std::vector<Position> starts = Openings(openings, plies, even);
  const int games = 2 * openings;
  std::vector<int> results(static_cast<std::size_t>(games));
  std::atomic<int> next{0};
  std::mutex print;
  const Clock::time_point begin = Clock::now();
  std::vector<Seat> seats(static_cast<std::size_t>(jobs));
  if (!cores.empty()) {
    const std::size_t share = cores.size() / static_cast<std::size_t>(jobs);
    for (std::size_t j = 0; j < seats.size(); ++j)
      seats[j].cores.assign(cores.begin() + static_cast<std::ptrdiff_t>(j * share),
                            cores.begin() + static_cast<std::ptrdiff_t>((j + 1) * share));
  }
  auto worker = [&](Seat& seat) {
    if (!seat.cores.empty()) {
      // The threads the players start, and the programs, inherit this thread's cores.
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c : seat.cores) CPU_SET(c, &set);
      pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    }
    for (int game; (game = next.fetch_add(1)) < games;) {
      const Position& start = starts[static_cast<std::size_t>(game / 2)];
      // Even games: A moves first from the opening; odd games: B does.
      const bool aFirst = game % 2 == 0;
      const int score = Play(seat, start, both, aFirst, time);
      results[static_cast<std::size_t>(game)] = score;
      const std::lock_guard<std::mutex> lock(print);
      std::printf("game %3d  opening %3d  %s first  %s %+d\n", game + 1, game / 2 + 1, (aFirst ? a : b).name.c_str(),
                  a.name.c_str(), score);
      std::fflush(stdout);
    }
    for (auto& program : seat.programs) program.reset();
  };
  std::vector<std::thread> threads;
  for (Seat& seat : seats) threads.emplace_back(worker, std::ref(seat));
  for (auto& t : threads) t.join();

  int wins = 0, draws = 0, losses = 0;
  std::vector<double> scores, discs, pairScores, pairDiscs;
  for (int r : results) {
    wins += r > 0;
    draws += r == 0;
    losses += r < 0;
    scores.push_back(r > 0 ? 1.0 : r == 0 ? 0.5 : 0.0);
    discs.push_back(r);
  }
  for (std::size_t i = 0; i + 1 < scores.size(); i += 2) {
    pairScores.push_back((scores[i] + scores[i + 1]) / 2);
    pairDiscs.push_back((discs[i] + discs[i + 1]) / 2);
  }
  const auto [rate, margin] = MeanAndMargin(scores);
  const auto [pairRate, pairMargin] = MeanAndMargin(pairScores);
  const auto [meanDiscs, discMargin] = MeanAndMargin(pairDiscs);
  std::printf(
      "%s against %s: %d games, %d wins, %d draws, %d losses; score %.1f %% (95 %% interval %.1f to "
      "%.1f %%); mean disc difference %+.1f; %.0f s\n",
      a.name.c_str(), b.name.c_str(), games, wins, draws, losses, 100 * rate, 100 * std::max(0.0, rate - margin),
      100 * std::min(1.0, rate + margin), meanDiscs, std::chrono::duration<double>(Clock::now() - begin).count());
  std::printf("by opening (%d pairs): score %.1f %% (95 %% interval %.1f to %.1f %%); disc difference %+.2f "
              "(95 %% interval %+.2f to %+.2f)\n",
              openings, 100 * pairRate, 100 * std::max(0.0, pairRate - pairMargin),
              100 * std::min(1.0, pairRate + pairMargin), meanDiscs, meanDiscs - discMargin, meanDiscs + discMargin);
  return 0;
}
