/*
 * Each turn stores the move count at its start, so a take-back can cut both lists to match.
 */
#include "record/history.h"

void History::Clear() {
  turns_.clear();
  moves_.clear();
  ++changes_;
}

void History::AddTurn(const GameState& state) { turns_.push_back({state, moves_.size()}); }

std::optional<Turn> History::TakeBack(bool movesOnly) {
  // One past the turn to return; trailing passes skipped here are dropped along with it.
  std::size_t keep = turns_.size();
  while (keep > 0 && movesOnly && turns_[keep - 1].IsPass()) --keep;
  if (keep == 0) return std::nullopt;
  Turn turn = turns_[keep - 1];
  turns_.resize(keep - 1);
  moves_.resize(turn.moves);
  ++changes_;
  return turn;
}
