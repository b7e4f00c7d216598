// zaruki-solve: the engine's answer for positions read from standard input, or its review of
// games.
//
//   zaruki-solve [--level N | --check] [--threads T] < positions
//   zaruki-solve --review < transcripts
//
// Each line holds one position: 64 characters for a1, b1, .., h1, a2, .., h8 (X for the discs of
// the side that moves first, which is white in the game, O for the other side's, - for empty), a
// blank, and X or O for the side to move; anything after a ';' is ignored, and blank lines are
// skipped. For each position it prints one line:
//
//   without --level   the best move, the final disc difference for the side to move with best
//                     play (empty squares at the end go to the winner) and the time taken:
//                       c4 +2 0.412 s
//   with --level N    that level's move and the time it took:
//                       c4 1.903 s
//   with --check      the solver's answer as without --level, timed in processor seconds with a
//                     fresh table of the top level's size for each position, the positions it
//                     went through, and the score written after the ';' (the first
//                     "square:score" there, the best move's) beside it, with "differs" where the
//                     two are not the same:
//                       c4 +2 0.412 s 9876543 positions, given +2
//                     then a last line with the total time and positions and how many agreed.
//                     The exit status is 1 when a score differs.
//   with --threads T  the solver and the level search on T threads (1 to 8); without it the
//                     solver works on one, and a level on as many as it does in the game (the
//                     top level on every core the program may run on). --check then times each
//                     solve by the clock.
//
// The move is "pass" when the side to move cannot move, and "end" when the game is over. A line
// that is not a position gets one line on standard error naming it, the others are still
// answered, and the exit status is then 1.
//
// With --review each line holds a game's transcript as the game copies it ("f5d6c3…", blanks and
// capitals allowed; blank lines are skipped), and each move of it gets one line: its number, the
// square played and its value, the best square and its value, and the move's mark (mistake,
// inaccuracy or none). The values are the final disc difference for the side that moved with
// best play after the move, as the review window shows them: exact from 22 empty squares, and
// before that the engine's estimates, written with a ~ in front:
//
//   31 b7 -6 a8 +2 inaccuracy
//   12 c3 ~-3 c3 ~-3 none
//
// A transcript that cannot be read gets one line on standard error naming the move where the
// reading stopped; the other lines are still reviewed, and the exit status is then 1.
#include <time.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "computer/computer.h"
#include "computer/levels.h"
#include "engine/engine.h"
#include "record/transcript.h"
#include "review/review.h"
#include "review/work.h"

namespace {

using engine::Clock;

std::string Seconds(Clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(d).count());
  return text;
}

std::string Signed(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

int Usage(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "zaruki-solve: %s\n", message);
  std::fprintf(stderr, "usage: zaruki-solve [--level %d..%d | --check] [--threads T] < positions\n", kFirstLevel, kTopLevel);
  std::fprintf(stderr, "       zaruki-solve --review < transcripts\n");
  return 2;
}

// Why a transcript could not be read, after "the reading stopped at move N".
const char* Reason(TranscriptError error) {
  switch (error) {
    case TranscriptError::NotASquare: return "not a square";
    case TranscriptError::NotLegal: return "not a legal move";
    case TranscriptError::AfterTheEnd: return "the game is already over";
    default: return "";
  }
}

std::string ReviewValue(int value, bool exact) { return (exact ? "" : "~") + Signed(value); }

const char* MarkName(review::Mark mark) {
  switch (mark) {
    case review::Mark::Mistake: return "mistake";
    case review::Mark::Inaccuracy: return "inaccuracy";
    default: return "none";
  }
}

// --review: the verdict on every move of each transcript on standard input.
int ReviewTranscripts() {
  std::string line;
  int number = 0;
  bool allRead = true;
  while (std::getline(std::cin, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const TranscriptReading read = ReadTranscript(line);
    if (read.error == TranscriptError::TooLong) {
      std::fprintf(stderr, "zaruki-solve: line %d: longer than any game's transcript\n", number);
      allRead = false;
      continue;
    }
    if (read.error != TranscriptError::None) {
      std::fprintf(stderr, "zaruki-solve: line %d: the reading stopped at move %d: %s\n", number, read.at,
                   Reason(read.error));
      allRead = false;
      continue;
    }
    for (const review::Verdict& v : review::Review(review::Plies(read.moves))) {
      std::printf("%d %s %s %s %s %s\n", v.number, engine::SquareName(v.square).c_str(),
                  ReviewValue(v.value, v.exact).c_str(), engine::SquareName(v.bestSquare).c_str(),
                  ReviewValue(v.bestValue, v.bestExact).c_str(), MarkName(v.mark));
    }
    std::fflush(stdout);
  }
  return allRead ? 0 : 1;
}

// The processor time this thread has used: unlike the clock, it does not run on while another
// program has the core.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The score after the first "square:" following the ';', as in "; A2:+38; C7:+36".
std::optional<int> GivenScore(const std::string& line) {
  const std::size_t semicolon = line.find(';');
  if (semicolon == std::string::npos) return std::nullopt;
  const std::size_t colon = line.find(':', semicolon);
  if (colon == std::string::npos) return std::nullopt;
  std::size_t at = colon + 1;
  if (at < line.size() && line[at] == '+') ++at;
  int score = 0;
  const auto [end, error] = std::from_chars(line.data() + at, line.data() + line.size(), score);
  if (error != std::errc()) return std::nullopt;
  return score;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--review") return ReviewTranscripts();
  int level = 0;
  bool check = false;
  int threads = 1;
  bool threadsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(nullptr);
      return 0;
    }
    if (arg == "--level" && i + 1 < argc) {
      const std::string value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
      if (error != std::errc() || end != value.data() + value.size() || level < kFirstLevel || level > kTopLevel) {
        return Usage(("not a level: " + value).c_str());
      }
      continue;
    }
    if (arg == "--check") {
      check = true;
      continue;
    }
    if (arg == "--threads" && i + 1 < argc) {
      const std::string value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
      if (error != std::errc() || end != value.data() + value.size() || threads < 1 ||
          threads > engine::Search::kMostThreads) {
        return Usage(("not a number of threads: " + value).c_str());
      }
      threadsGiven = true;
      continue;
    }
    return Usage(("unknown argument: " + arg).c_str());
  }

  // The solver keeps one table for all the lines: positions of one game share much.
  engine::Search solver(22, nullptr, &engine::GamePatterns());
  solver.SetThreads(threads);
  std::string line;
  int number = 0;
  bool allRead = true;
  int solved = 0;
  int agreed = 0;
  double totalSeconds = 0;
  std::uint64_t totalNodes = 0;
  while (std::getline(std::cin, line)) {
    ++number;
    const std::string_view content = std::string_view(line).substr(0, line.find(';'));
    if (content.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    std::string error;
    const auto read = engine::ParsePosition(line, error);
    if (!read) {
      std::fprintf(stderr, "zaruki-solve: line %d: %s\n", number, error.c_str());
      allRead = false;
      continue;
    }
    const engine::Position& p = read->position;
    const Clock::time_point start = Clock::now();
    const bool over = engine::Moves(p) == 0 && engine::Moves(p.opponent, p.player) == 0;
    std::string answer;
    if (check) {
      // The top level's table, new as in a game, and its evaluation, by which it orders its moves.
      engine::Search fresh(20, nullptr, &engine::GamePatterns());
      fresh.SetThreads(threads);
      const double before = ThreadSeconds();
      const engine::SearchResult r = fresh.Solve(p, Clock::time_point::max(), nullptr);
      // On many threads the time is the clock's: the processor time of them all is not the wait.
      const double seconds = threads > 1 ? std::chrono::duration<double>(Clock::now() - start).count()
                                         : ThreadSeconds() - before;
      const std::optional<int> given = GivenScore(line);
      ++solved;
      agreed += given == r.score;
      totalSeconds += seconds;
      totalNodes += r.nodes;
      std::printf("%s %s %.3f s %llu positions, given %s%s\n", over ? "end" : engine::SquareName(r.square).c_str(),
                  Signed(r.score).c_str(), seconds, static_cast<unsigned long long>(r.nodes),
                  given ? Signed(*given).c_str() : "none", given == r.score ? "" : ", differs");
      std::fflush(stdout);
      continue;
    }
    if (level != 0) {
      const Clock::time_point deadline = start + engine::kTopLevelThinking;
      engine::Choice c;
      if (threadsGiven && level >= engine::kFirstSearchLevel) {
        engine::Level settings = engine::LevelSettings(level);
        settings.threads = threads;
        c = engine::ChooseMove(p, settings, deadline, nullptr);
      } else {
        c = LevelMove(p, level, deadline, nullptr);
      }
      answer = over ? "end" : engine::SquareName(c.square);
    } else {
      const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
      answer = (over ? std::string("end") : engine::SquareName(r.square)) + " " + Signed(r.score);
    }
    std::printf("%s %s\n", answer.c_str(), Seconds(Clock::now() - start).c_str());
    std::fflush(stdout);
  }
  if (check) {
    std::printf("total %.3f s %llu positions, %d of %d as given\n", totalSeconds,
                static_cast<unsigned long long>(totalNodes), agreed, solved);
    if (agreed != solved) return 1;
  }
  return allRead ? 0 : 1;
}
