// What the engine says of a game, move by move: the value of the move played, the best move and
// its value, and the discs lost between them. Plain C++ over the engine and the game record; the
// window shows it, `zaruki-solve --review` prints it.
//
// A value is the final disc difference for the side that moved, with best play after the move:
// exact near the end, where the engine solves to the end of the game, and from a search of a
// fixed depth before that. Each verdict is worked out from its own position alone, with no clock
// and a table of its own, so the same game always gives the same values, whatever the order the
// moves are looked at in and however busy the machine is.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/board.h"
#include "record/moves.h"

namespace review {

// A move of the game as the review looks at it: which move of the game it is, who played it and
// where, and the position it was played in. Passes are not moves: a side with no square passes
// and the next move is the other side's again.
struct Ply {
  int number = 0;           // 1 for the game's first move
  Move move;                // the square played and the colour that played it
  engine::Position before;  // the discs before the move, the mover's as `player`
};

// The moves of a game, each with the position it was played in. The moves are the record's (or
// a transcript's as read), legal in turn from the opening.
std::vector<Ply> Plies(const std::vector<Move>& moves);
// The square of a move, 0 (a1) to 63 (h8).
int SquareOf(const Move& move);

// Moves with this many empty squares before them, and fewer, are solved to the end; before that
// every square's value comes from a search of kSearchDepth plies after the move.
inline constexpr int kExactEmpties = 16;
inline constexpr int kSearchDepth = 8;

// How bad a move is, by the discs it lost.
enum class Mark { None, Inaccuracy, Mistake };

// The losses that earn a mark. A solved loss is certain, so a few discs already count. A searched
// value is the evaluation's guess of the final difference. Measured on 340 moves at 20 empty
// squares against solving, its guess of a loss was off by 4.4 discs on average; of the 68 moves
// that truly lost 2 discs or none, 3 were searched as losing 12 or more (17 to 19), none 20 or
// more. So searched moves are marked only well beyond that.
inline constexpr int kExactInaccuracy = 4;
inline constexpr int kExactMistake = 10;
inline constexpr int kSearchedInaccuracy = 12;
inline constexpr int kSearchedMistake = 20;

struct Verdict {
  int number = 0;
  Move move;
  engine::Position before;
  int square = engine::kPass;      // the square played, 0 (a1) to 63 (h8)
  int value = 0;                   // the move played, for the side that moved
  int bestSquare = engine::kPass;  // the best move there (the move played when it is as good)
  int bestValue = 0;
  int loss = 0;            // bestValue - value, never negative
  bool exact = false;      // `value` is the game's result with best play after the move
  bool bestExact = false;  // so is `bestValue`
  Mark mark = Mark::None;
  // The value of every square where the side could play, for the side that moved; nothing
  // where it could not. Those that are not exact are the engine's estimates.
  std::array<std::optional<int>, 64> values{};
  std::array<bool, 64> exactValues{};
};

// A value of the search, in hundredths of a disc, as whole discs: rounded to the nearest, halves
// away from zero (+150 is +2, +149 is +1), and kept to what a game can end with.
int Discs(int hundredths);

// The verdict on one move. Stops at once and answers nothing when `stop` (which may be null)
// becomes true.
std::optional<Verdict> Judge(const Ply& ply, const std::atomic<bool>* stop = nullptr);

// The mark a loss earns; `exact` says whether the values were solved to the end.
Mark MarkFor(int loss, bool exact);

// One side's account of the game.
struct Summary {
  int moves = 0;                 // its moves judged
  int lost = 0;                  // discs lost by its moves, in all
  int marked = 0;                // its moves with a mark
  std::optional<Verdict> worst;  // the move that lost most, the earliest of equals; none when none lost
};
Summary Summarize(const std::vector<Verdict>& verdicts, std::int16_t color);

// Works out the verdicts of a game on a thread of its own. Each verdict is handed to `done` on
// that thread as it is found; `finished` is called there once all are in. Stop() stops the work
// at once and waits for the thread; nothing is handed over after it returns.
class Worker {
 public:
  using Done = std::function<void(const Verdict&)>;
  using Finished = std::function<void()>;

  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker();

  // Stops earlier work, then judges `plies` in the order given.
  void Start(std::vector<Ply> plies, Done done, Finished finished);
  void Stop();
  bool Busy() const { return busy_.load(); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> busy_{false};
};

}  // namespace review
