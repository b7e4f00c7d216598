// zaruki-match: two levels of the computer play each other and the score is counted.
//
//   zaruki-match PLAYER_A PLAYER_B [--openings N] [--jobs J] [--plies P] [--time SECONDS]
//
// A player is a level, 1 to 6, with for the searching levels any of these after it, each after a
// comma, to try the level otherwise than it plays in the game:
//   features    judges the middle game by the ten features instead of the patterns' values
//   patterns    judges it by the patterns' values
//   threads=T   searches on T threads (the top level takes every core)
//   patterns=F  judges it by the patterns' values in the file F (the shipped form, or the form
//               they were shipped in before) instead of those the game is built with
// so "6,features" is the top level as it was before it had patterns, "6,threads=1" the top
// level on one thread, and "6,patterns=old.bin" the top level judging by other values.
//
// The games start from N fixed openings (default 100), each reached by P random moves (default
// 8) from the start with a fixed seed, so that every run plays the same openings. Each opening is
// played twice, A taking each colour once, so neither player profits from a lucky opening. Every
// move is given the top level's thinking time, or SECONDS; the lower levels finish sooner by
// themselves. J games run at once (default 1), each on a thread of its own.
//
// Prints one line for each finished game and then the total from A's side: wins, draws, losses,
// the score rate (a win 1, a draw a half) with its 95 % interval, and the mean disc difference.
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "computer/computer.h"
#include "computer/levels.h"
#include "engine/engine.h"
#include "tools/pattern_file.h"

namespace {

using engine::Bits;
using engine::Clock;
using engine::Position;

// Positions `plies` random moves from the start, each different, the side to move with a move.
std::vector<Position> Openings(int count, int plies) {
  std::vector<Position> out;
  std::set<std::pair<Bits, Bits>> seen;
  std::mt19937 rng(20261214);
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
    if (seen.insert({p.player, p.opponent}).second) out.push_back(p);
  }
  return out;
}

bool ReadNumber(const char* text, int& out) {
  const std::string s = text;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size();
}

struct Player {
  std::string name;
  int level = 0;
  engine::Level settings{};
  std::shared_ptr<const engine::PatternWeights> values;  // from a file, for patterns=F
};

std::optional<Player> ReadPlayer(const std::string& text) {
  Player player;
  player.name = text;
  std::size_t comma = text.find(',');
  if (!ReadNumber(text.substr(0, comma).c_str(), player.level) || player.level < kFirstLevel ||
      player.level > kTopLevel)
    return std::nullopt;
  if (player.level < engine::kFirstSearchLevel) return comma == std::string::npos ? std::optional(player) : std::nullopt;
  player.settings = engine::LevelSettings(player.level);
  while (comma != std::string::npos) {
    const std::size_t next = text.find(',', comma + 1);
    const std::string option = text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    if (option == "features") {
      player.settings.patterns = false;
    } else if (option == "patterns") {
      player.settings.patterns = true;
    } else if (option.rfind("patterns=", 0) == 0) {
      engine::PatternFit fit;
      if (!ReadPatternFile(option.substr(9), fit)) {
        std::fprintf(stderr, "zaruki-match: %s holds no patterns' values\n", option.substr(9).c_str());
        return std::nullopt;
      }
      player.values = std::make_shared<const engine::PatternWeights>(fit);
      player.settings.patterns = true;
    } else if (option.rfind("threads=", 0) == 0) {
      if (!ReadNumber(option.substr(8).c_str(), player.settings.threads) || player.settings.threads < 1)
        return std::nullopt;
    } else {
      return std::nullopt;
    }
    comma = next;
  }
  return player;
}

// The top level's way of choosing (engine::ChooseMove), judging by values of the player's own.
engine::Choice ChooseWithValues(const Position& p, const Player& player, Clock::time_point deadline) {
  const engine::Level& settings = player.settings;
  engine::Search search(settings.tableBits, nullptr, player.values.get());
  search.SetThreads(settings.threads > 0 ? settings.threads : static_cast<int>(std::thread::hardware_concurrency()));
  const int empty = p.EmptyCount();
  const bool solve = empty <= settings.exactEmpties &&
                     (empty < settings.unsureEmpties || deadline - Clock::now() >= std::chrono::seconds(1));
  engine::SearchResult r;
  if (solve) {
    const Clock::time_point now = Clock::now();
    const engine::SearchResult preview =
        search.Think(p, empty >= settings.unsureEmpties ? settings.depth : std::min(empty, 6),
                     std::min(now + (deadline - now) / 10, deadline), nullptr);
    const engine::SearchResult solved = search.Solve(p, deadline, nullptr);
    r = solved.stopped ? preview : solved;
  } else {
    r = search.Think(p, settings.depth, deadline, nullptr);
  }
  engine::Choice choice;
  choice.square = r.square;
  return choice;
}

engine::Choice Move(const Position& p, const Player& player, Clock::duration time) {
  const Clock::time_point deadline = Clock::now() + time;
  if (player.level < engine::kFirstSearchLevel) return LevelMove(p, player.level, deadline, nullptr);
  if (player.values) return ChooseWithValues(p, player, deadline);
  return engine::ChooseMove(p, player.settings, deadline, nullptr);
}

// Plays a game from `start`, `first` moving first; returns the final disc difference for `first`.
int Play(Position start, const Player& first, const Player& second, Clock::duration time) {
  Position p = start;
  bool firstToMove = true;
  for (;;) {
    const Bits moves = engine::Moves(p);
    if (moves == 0) {
      if (engine::Moves(p.opponent, p.player) == 0) {
        const int score = engine::FinalScore(p);
        return firstToMove ? score : -score;
      }
      p = p.Passed();
      firstToMove = !firstToMove;
      continue;
    }
    const Player& player = firstToMove ? first : second;
    const engine::Choice c = Move(p, player, time);
    if (c.square < 0 || (moves & engine::Bit(c.square)) == 0) {
      std::fprintf(stderr, "zaruki-match: %s answered an illegal move\n", player.name.c_str());
      std::exit(3);
    }
    p = engine::Play(p, c.square, engine::Flips(c.square, p.player, p.opponent));
    firstToMove = !firstToMove;
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: zaruki-match PLAYER_A PLAYER_B [--openings N] [--jobs J] [--plies P] [--time SECONDS]\n"
               "  a player is a level 1-6, for 2-6 with ,features ,patterns ,patterns=FILE or ,threads=T after it\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Player> players;
  int openings = 100;
  int jobs = 1;
  int plies = 8;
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
    int* option = arg == "--openings" ? &openings : arg == "--jobs" ? &jobs : arg == "--plies" ? &plies : nullptr;
    if (option != nullptr) {
      if (i + 1 >= argc || !ReadNumber(argv[++i], *option) || *option < 1) return Usage();
      continue;
    }
    const std::optional<Player> player = ReadPlayer(arg);
    if (!player) return Usage();
    players.push_back(*player);
  }
  if (players.size() != 2) return Usage();
  const Player& a = players[0];
  const Player& b = players[1];

  const std::vector<Position> starts = Openings(openings, plies);
  const int games = 2 * openings;
  std::vector<int> results(static_cast<std::size_t>(games));
  std::atomic<int> next{0};
  std::mutex print;
  const Clock::time_point begin = Clock::now();
  auto worker = [&] {
    for (int game; (game = next.fetch_add(1)) < games;) {
      const Position& start = starts[static_cast<std::size_t>(game / 2)];
      // Even games: A moves first from the opening; odd games: B does.
      const bool aFirst = game % 2 == 0;
      const int firstScore = Play(start, aFirst ? a : b, aFirst ? b : a, time);
      const int score = aFirst ? firstScore : -firstScore;
      results[static_cast<std::size_t>(game)] = score;
      const std::lock_guard<std::mutex> lock(print);
      std::printf("game %3d  opening %3d  %s first  %s %+d\n", game + 1, game / 2 + 1, (aFirst ? a : b).name.c_str(),
                  a.name.c_str(), score);
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
  for (auto& t : threads) t.join();

  int wins = 0, draws = 0, losses = 0;
  double discs = 0;
  for (int r : results) {
    wins += r > 0;
    draws += r == 0;
    losses += r < 0;
    discs += r;
  }
  const double n = games;
  const double rate = (wins + 0.5 * draws) / n;
  double variance = 0;
  for (int r : results) {
    const double s = r > 0 ? 1.0 : r == 0 ? 0.5 : 0.0;
    variance += (s - rate) * (s - rate);
  }
  variance /= n;
  const double margin = 1.96 * std::sqrt(variance / n);
  std::printf(
      "%s against %s: %d games, %d wins, %d draws, %d losses; score %.1f %% (95 %% interval %.1f to "
      "%.1f %%); mean disc difference %+.1f; %.0f s\n",
      a.name.c_str(), b.name.c_str(), games, wins, draws, losses, 100 * rate, 100 * std::max(0.0, rate - margin),
      100 * std::min(1.0, rate + margin), discs / n, std::chrono::duration<double>(Clock::now() - begin).count());
  return 0;
}
