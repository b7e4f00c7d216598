// The game so far, behind 待った and the transcript: every disc placed, and the position at each
// turn a player took, so that a take-back can show that turn again.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "record/moves.h"
#include "rules/game_state.h"

// The game as it stood when a player was about to press: the whole state, and how many discs
// had been placed by then.
struct Turn {
  GameState state;
  std::size_t moves = 0;
  // The player had no square that turns a disc, so the press was a pass.
  bool IsPass() const { return state.mustPass == 1; }
};

class History {
 public:
  void Clear();
  // A player acts at `state`: a move or a pass follows.
  void AddTurn(const GameState& state);
  void AddMove(const Move& move) {
    moves_.push_back(move);
    ++changes_;
  }

  // Takes back the last turn, or with `movesOnly` every turn back to the last one at which a
  // disc was placed, and the moves since; nothing when there is no such turn.
  std::optional<Turn> TakeBack(bool movesOnly);

  const std::vector<Move>& Moves() const { return moves_; }
  // How many times the record has been cleared, added to or taken back: a new game counts, even
  // one whose record is as empty as the last.
  std::size_t Changes() const { return changes_; }

 private:
  std::vector<Turn> turns_;
  std::vector<Move> moves_;
  std::size_t changes_ = 0;
};
