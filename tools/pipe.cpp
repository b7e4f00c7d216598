// zaruki-pipe: a player of the computer answering moves on a pipe, so that a match can set one
// build of the engine against another.
//
//   zaruki-pipe PLAYER
//
// PLAYER is as zaruki-match takes it (tools/players.h). Each line on standard input is a position
// in zaruki-solve's form (64 characters, a blank, the side to move), then a blank and the seconds
// the move may take; each answer is a line with the square, or "pass", written at once.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "tools/players.h"

int main(int argc, char** argv) {
  const std::optional<Player> player = argc == 2 ? ReadPlayer(argv[1]) : std::nullopt;
  if (!player) {
    std::fprintf(stderr, "usage: zaruki-pipe PLAYER < positions\n");
    return 2;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const engine::Clock::time_point start = engine::Clock::now();
    const std::size_t blank = line.rfind(' ');
    double seconds = 0;
    std::string error;
    const auto read = blank == std::string::npos ? std::nullopt : engine::ParsePosition(line.substr(0, blank), error);
    const auto [end, bad] = std::from_chars(line.data() + blank + 1, line.data() + line.size(), seconds);
    if (!read || bad != std::errc() || !(seconds > 0)) {
      std::fprintf(stderr, "zaruki-pipe: not a position and a time: %s\n", line.c_str());
      return 1;
    }
    const auto time = std::chrono::duration_cast<engine::Clock::duration>(std::chrono::duration<double>(seconds));
    const engine::Choice c = PlayerMove(read->position, *player, start + time);
    std::printf("%s\n", engine::SquareName(c.square).c_str());
    std::fflush(stdout);
  }
  return 0;
}
