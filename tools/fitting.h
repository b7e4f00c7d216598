// What the two fitting tools share: a random legal move of their games, and work shared among
// threads in a way that does not change what it computes.
#pragma once

#include <atomic>
#include <bit>
#include <random>
#include <thread>
#include <vector>

#include "engine/board.h"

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
