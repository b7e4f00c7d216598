// Games for the review's measuring tools: the engine against itself at mixed levels, with
// mistakes, so that there are moves that lose a few discs and moves that lose the game. The same
// seed always gives the same games.
#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "record/moves.h"

// A game from the start: two to four random moves, then each side a level of its own from 2 to 5,
// with one move in `mistakeOdds` a random one instead. With `full` only games that fill the board
// (60 moves) are kept; the others are played and dropped.
inline std::vector<Move> ReviewGame(std::mt19937& rng, int mistakeOdds = 8, bool full = false) {
  for (;;) {
    std::vector<Move> moves;
    engine::Position p = engine::kOpening;
    std::int16_t toMove = WHITE;
    const int levels[2] = {std::uniform_int_distribution<int>(2, 5)(rng),
                           std::uniform_int_distribution<int>(2, 5)(rng)};
    const int opening = std::uniform_int_distribution<int>(2, 4)(rng);
    for (;;) {
      engine::Bits legal = engine::Moves(p);
      if (legal == 0) {
        if (engine::Moves(p.opponent, p.player) == 0) break;
        p = p.Passed();
        toMove = Opposite(toMove);
        continue;
      }
      int square;
      if (static_cast<int>(moves.size()) < opening || std::uniform_int_distribution<int>(1, mistakeOdds)(rng) == 1) {
        int pick = std::uniform_int_distribution<int>(0, engine::Count(legal) - 1)(rng);
        while (pick-- > 0) legal &= legal - 1;
        square = std::countr_zero(legal);
      } else {
        square =
            engine::ChooseMove(p, levels[toMove == WHITE ? 0 : 1], engine::Clock::time_point::max(), nullptr).square;
      }
      moves.push_back({static_cast<std::int16_t>(square % 8 + 1), static_cast<std::int16_t>(square / 8 + 1), toMove});
      p = engine::Play(p, square, engine::Flips(square, p.player, p.opponent));
      toMove = Opposite(toMove);
    }
    if (!full || moves.size() == 60) return moves;
  }
}
