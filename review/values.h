// What the review has found out about positions, and the verdicts that follow from it.
//
// Everything worked out is the value of some position, known by its discs and side to move: a
// square's value is that of the position it leaves. So it is kept by position, and a position met
// again, after 待った, in a pasted game or in another game, is never worked out twice. The verdicts
// are not kept: they are derived from the positions' values again whenever these grow, which takes
// microseconds, because the value of a move depends on the game that follows it (see review.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/board.h"
#include "review/review.h"

namespace review {

class Values {
 public:
  // What is known of one position, for its side to move.
  struct Known {
    std::optional<int> estimate;  // the search of Settings::depth plies, in hundredths of a disc
    // The search of Settings::checkPlies more, where a mark rests on this position's value.
    std::optional<int> checked;
    std::optional<int> exact;     // the final disc difference with best play
    // With `exact`, where the review solved the position as one of a game's: a square reaching it.
    int best = engine::kPass;
  };

  explicit Values(Settings settings = {}) : settings_(settings) {}
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;

  // How the values were worked out; the same for all of them.
  const Settings& settings() const { return settings_; }

  // Filled on the work's threads and read on others': each call takes the lock.
  Known Find(const engine::Position& p) const;
  void SetEstimate(const engine::Position& p, int hundredths);
  void SetChecked(const engine::Position& p, int hundredths);
  void SetExact(const engine::Position& p, int discs);
  void SetSolved(const engine::Position& p, int discs, int best);
  std::size_t Size() const;
  void Clear();

 private:
  struct Hash {
    std::size_t operator()(const engine::Position& p) const;
  };
  const Settings settings_;
  mutable std::mutex mutex_;
  std::unordered_map<engine::Position, Known, Hash> known_;
};

// The position a move leaves, as the game goes on from it: the other side to move, or the same
// side after the other's pass, or the end of the game.
struct Successor {
  engine::Position position;
  bool sameSide = false;  // the side that moved moves again: the other had to pass
  bool over = false;      // the game ends here; FinalScore(position) is its result
};
Successor SuccessorOf(const std::vector<Ply>& plies, std::size_t index);

engine::Position After(const engine::Position& p, int square);
bool GameOver(const engine::Position& p);

// The verdicts of a game's moves from what `values` holds, from the last move back: a move's
// verdict once the value of the position it leaves and the values of its other squares are
// known, and the deeper search of its best square where its loss would earn a mark; nothing for
// the others. `wanted`, where given, gets the positions whose deeper search is still to be done:
// those the values in hand ask for, going on past each with the value it has so far.
std::vector<std::optional<Verdict>> Derive(const std::vector<Ply>& plies, const Values& values,
                                           std::vector<engine::Position>* wanted = nullptr);

}  // namespace review
