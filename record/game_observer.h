// What the game tells those who follow it, such as the 検討 window: the record as it now stands,
// and the computer's pause. The game (Form1) tells them between its own steps, never in the middle
// of one, so that they always see a game that holds together.
#pragma once

#include <vector>

#include "record/moves.h"

class GameObserver {
 public:
  virtual ~GameObserver() = default;

  // The record has changed: a move, 待った, a paste, 開始 (a new game, even one as empty as the
  // last), or the game has ended or been reopened. `inPlay` is false before the first 開始 and
  // once the game has ended.
  virtual void RecordChanged(const std::vector<Move>& moves, bool inPlay) = 0;
  // A new game has begun, by 開始 or a replayed transcript: told just before the record it
  // starts, which may be the same as the last game's.
  virtual void GameStarted() {}
  // The computer's pause has begun (true), before its search starts; or it has ended (false), by
  // its move or its pass, or because 待った, 開始 or a paste dropped it.
  virtual void ThinkingChanged(bool thinking) = 0;
};
