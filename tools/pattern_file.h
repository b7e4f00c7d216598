// Pattern values read from a file for the tools that compare them: the shipped form, or the form
// the values were shipped in before (fifteen stages of four numbers of empty squares, 16-bit
// numbers, runs of zeros counted), laid out on today's stages so that the tools can play and
// measure the earlier values beside the new ones.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/evaluation.h"

namespace earlier {

inline bool Get16(std::string_view& in, int& v) {
  if (in.size() < 2) return false;
  v = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8));
  in.remove_prefix(2);
  return true;
}

inline int Stage(int empty) { return empty <= 4 ? 0 : empty >= 60 ? 14 : (empty - 1) / 4; }

inline bool Decode(std::string_view in, engine::PatternFit& fit) {
  constexpr char kMagic[8] = {'Z', 'R', 'K', 'P', 'A', 'T', '1', '\n'};
  if (in.size() < sizeof kMagic || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return false;
  in.remove_prefix(sizeof kMagic);
  engine::PatternStageValues stages[15];
  for (engine::PatternStageValues& stage : stages) {
    for (int& s : stage.scalars)
      if (!Get16(in, s)) return false;
    for (int pat = 0; pat < engine::pattern::kCount; ++pat) {
      std::vector<std::int16_t>& values = stage.values[static_cast<std::size_t>(pat)];
      const auto size = static_cast<std::size_t>(engine::PatternCanonicalCount(pat));
      while (values.size() < size) {
        int v = 0;
        if (!Get16(in, v)) return false;
        if (v != 0) {
          values.push_back(static_cast<std::int16_t>(v));
          continue;
        }
        int run = 0;
        if (!Get16(in, run)) return false;
        const auto count = static_cast<std::size_t>(static_cast<std::uint16_t>(run));
        if (count == 0 || values.size() + count > size) return false;
        values.insert(values.end(), count, 0);
      }
    }
  }
  if (!in.empty()) return false;
  for (int empty = 60; empty >= 1; --empty)
    fit[static_cast<std::size_t>(engine::PatternStage(empty))] = stages[Stage(empty)];
  return true;
}

}  // namespace earlier

// The values in the file at `path`, in either form; false when it holds neither.
inline bool ReadPatternFile(const std::string& path, engine::PatternFit& fit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return engine::DecodePatterns(bytes, fit) || earlier::Decode(bytes, fit);
}
