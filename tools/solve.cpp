// zaruki-solve: the engine's answer for positions read from standard input, or its review of
// games.
//
//   zaruki-solve [--level N] < positions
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
//
// The move is "pass" when the side to move cannot move, and "end" when the game is over. A line
// that is not a position gets one line on standard error naming it, the others are still
// answered, and the exit status is then 1.
//
// With --review each line holds a game's transcript as the game copies it ("f5d6c3…", blanks and
// capitals allowed; blank lines are skipped), and each move of it gets one line: its number, the
// square played and its value, the best square and its value, the values being the final disc
// difference for the side that moved with best play after the move, as the review window shows
// them (solved from 16 empty squares, searched before):
//
//   31 b7 -6 a8 +2
//
// A transcript that cannot be read gets one line on standard error naming the move where the
// reading stopped; the other lines are still reviewed, and the exit status is then 1.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/engine.h"
#include "record/transcript.h"
#include "review/review.h"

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
  std::fprintf(stderr, "usage: zaruki-solve [--level %d..%d] < positions\n", engine::kFirstLevel, engine::kTopLevel);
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
    for (const review::Ply& ply : review::Plies(read.moves)) {
      const review::Verdict v = *review::Judge(ply);
      std::printf("%d %s %s %s %s\n", v.number, engine::SquareName(v.square).c_str(), Signed(v.value).c_str(),
                  engine::SquareName(v.bestSquare).c_str(), Signed(v.bestValue).c_str());
      std::fflush(stdout);
    }
  }
  return allRead ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--review") return ReviewTranscripts();
  int level = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(nullptr);
      return 0;
    }
    if (arg == "--level" && i + 1 < argc) {
      const std::string value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
      if (error != std::errc() || end != value.data() + value.size() || level < engine::kFirstLevel ||
          level > engine::kTopLevel) {
        return Usage(("not a level: " + value).c_str());
      }
      continue;
    }
    return Usage(("unknown argument: " + arg).c_str());
  }

  // The solver keeps one table for all the lines: positions of one game share much.
  engine::Search solver(22);
  std::string line;
  int number = 0;
  bool allRead = true;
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
    if (level != 0) {
      const engine::Choice c = engine::ChooseMove(p, level, start + engine::kTopLevelThinking, nullptr);
      answer = over ? "end" : engine::SquareName(c.square);
    } else {
      const engine::SearchResult r = solver.Solve(p, Clock::time_point::max(), nullptr);
      answer = (over ? std::string("end") : engine::SquareName(r.square)) + " " + Signed(r.score);
    }
    std::printf("%s %s\n", answer.c_str(), Seconds(Clock::now() - start).c_str());
    std::fflush(stdout);
  }
  return allRead ? 0 : 1;
}
