// What the two fitting tools share: a random legal move of their games, and work shared among
// threads in a way that does not change what it computes.
#pragma once

#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/board.h"

// A whole number above zero, the whole of `text`: an option of the fitting tools.
inline bool ReadPositive(const char* text, int& out) {
  const char* end = text + std::strlen(text);
  const auto [last, error] = std::from_chars(text, end, out);
  return error == std::errc() && last == end && out > 0;
}

// One of `moves`, drawn with `rng`.
inline int RandomMove(engine::Bits moves, std::mt19937& rng) {
  int pick = std::uniform_int_distribution<int>(0, engine::Count(moves) - 1)(rng);
  while (pick-- > 0) moves &= moves - 1;
  return std::countr_zero(moves);
}

// Runs `work(i)` for i in [0, count) on `jobs` threads.
template <typename Work>
void Parallel(int count, int jobs, Work work) {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) {
    threads.emplace_back([&] {
      for (int i; (i = next.fetch_add(1)) < count;) work(i);
    });
  }
  for (auto& t : threads) t.join();
}
