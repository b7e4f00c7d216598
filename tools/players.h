// A player of the measuring tools: a level of the computer, with for the searching levels any of
// these after it, each after a comma, to try the level otherwise than it plays in the game:
//   features    judges the middle game by the ten features instead of the patterns' values
//   patterns    judges it by the patterns' values
//   threads=T   searches on T threads (the top level takes every core it may run on)
//   patterns=F  judges it by the patterns' values in the file F (the shipped form, or the form
//               they were shipped in before) instead of those the game is built with
//   selectivity=C  cuts the middle game's search where a shallow search foretells the deep one
//               with C spreads to spare (0: no cut)
// so "6,features" is the top level as it was before it had patterns, "6,threads=1" the top
// level on one thread, and "6,patterns=old.bin" the top level judging by other values.
#pragma once

#include <atomic>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "computer/computer.h"
#include "computer/levels.h"
#include "engine/engine.h"
#include "tools/pattern_file.h"

struct Player {
  std::string name;
  int level = 0;
  engine::Level settings{};
  std::shared_ptr<const engine::PatternWeights> values;  // from a file, for patterns=F
};

inline bool ReadNumber(const std::string& text, int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

inline std::optional<Player> ReadPlayer(const std::string& text) {
  Player player;
  player.name = text;
  std::size_t comma = text.find(',');
  if (!ReadNumber(text.substr(0, comma), player.level) || player.level < kFirstLevel || player.level > kTopLevel)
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
        std::fprintf(stderr, "%s holds no patterns' values\n", option.substr(9).c_str());
        return std::nullopt;
      }
      player.values = std::make_shared<const engine::PatternWeights>(fit);
      player.settings.values = player.values.get();
      player.settings.patterns = true;
    } else if (option.rfind("selectivity=", 0) == 0) {
      const std::string value = option.substr(12);
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), player.settings.selectivity);
      if (error != std::errc() || end != value.data() + value.size() || player.settings.selectivity < 0)
        return std::nullopt;
    } else if (option.rfind("threads=", 0) == 0) {
      if (!ReadNumber(option.substr(8), player.settings.threads) || player.settings.threads < 1) return std::nullopt;
    } else {
      return std::nullopt;
    }
    comma = next;
  }
  return player;
}

// The player's move by `deadline`.
inline engine::Choice PlayerMove(const engine::Position& p, const Player& player, engine::Clock::time_point deadline,
                                 const std::atomic<bool>* stop = nullptr) {
  if (player.level < engine::kFirstSearchLevel) return LevelMove(p, player.level, deadline, stop);
  return engine::ChooseMove(p, player.settings, deadline, stop);
}
