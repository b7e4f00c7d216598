// The one place that knows every level: level 1 is the game's own computer, the levels above it
// the searching engine's. The search thread asks here, and so do the tools that match the levels.
#pragma once

#include <atomic>

#include "engine/engine.h"
#include "rules/game_state.h"

// The move of `level` (kFirstLevel to kTopLevel) for the side to move, as engine::ChooseMove
// answers it for the levels it serves: a legal move, or engine::kPass when there is none, by the
// deadline or at once when `stop` (which may be null) becomes true. Level 1 neither waits nor
// searches: it is the designed computer's square, and its score the designed weighted count.
engine::Choice LevelMove(const engine::Position& p, int level, engine::Clock::time_point deadline,
                         const std::atomic<bool>* stop);

// The same for a position of the game: the side to move is the one opposite g.moveColor.
engine::Choice LevelMove(const GameState& g, int level, engine::Clock::time_point deadline,
                         const std::atomic<bool>* stop);
