// What the engine's tests share: the game's rules used the way the game uses them, plain solvers
// that know nothing of the engine's search, positions of random games, and a watchdog for searches
// on many threads, so that one that never ends fails in seconds instead of hanging the binary.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "rules/game_state.h"

using engine::Bit;
using engine::Bits;
using engine::Clock;
using engine::Position;

// ---- The game's rules ----

GameState RulesOpening();
// The squares the side to move (opposite g.moveColor) can play, found with a trial disc and the
// eight ray scans.
std::vector<std::pair<int, int>> RulesMoves(GameState& g);
// The move made as a press makes it: the disc placed, then FlipRay in every direction.
GameState RulesPlay(GameState g, int c, int r);
GameState RulesPass(GameState g);
std::uint64_t RulesPerft(GameState& g, int depth);
// A plain solver over the rules: the final disc difference for the side to move with best play,
// empty squares at the end to the winner. Alpha-beta in the board's order, nothing remembered.
int RulesSolve(GameState& g, int alpha, int beta);
Bits RulesMoveMask(GameState& g);

// ---- Positions ----

// Positions of random games played with the engine's generator, every position of each game,
// passes and finished games among them.
std::vector<Position> RandomPositions(int games, std::uint32_t seed);
// A position written as the tool reads it: eight rows of eight squares from a1 to h8, X for the
// side that moves first, O for the other side, - for empty, and the side to move.
Position Written(const std::array<const char*, 8>& rows, char toMove);
// A position in zaruki-solve's one-line form.
Position Read(const char* text);
// The position as zaruki-solve reads it, for the messages of a failed check.
std::string Text(const Position& p);
Position After(const Position& p, int square);
bool GameOver(const Position& p);
// A position of a random game with `empty` empty squares and at least two moves.
Position WithEmpties(int empty, std::uint32_t seed);
// A position of a random game with `empty` empty squares and a move to make.
Position WithMoveAndEmpties(int empty, std::uint32_t seed);

// ---- Plain solvers ----

// The final disc difference for the side to move when the game ends here, empty squares to the
// winner: counted here, not taken from the engine.
int PlainFinal(const Position& p);

// The final disc difference with best play by plain alpha-beta over the engine's moves and turned
// discs (which the board's tests check against the rules): the moves in the squares' order,
// nothing remembered, nothing guessed. Gives up, answering nothing, after `limit` positions.
class PlainSolver {
 public:
  explicit PlainSolver(std::uint64_t limit = ~std::uint64_t{0}) : limit_(limit) {}
  // For the tests' own positions: with the empty squares left at the end given to nobody.
  bool emptyToWinner = true;
  std::optional<int> Solve(const Position& p);

 private:
  int Inner(const Position& p, int alpha, int beta);
  std::uint64_t limit_;
  std::uint64_t nodes_ = 0;
};

int PlainSolve(const Position& p);

// ---- Threads ----

// The threads of this process, as the system counts them.

// How long a search that is working as it should may take to hear its stop or to end its helpers,
// in a sanitizer build and on a busy machine included: several seconds, where it takes
// milliseconds.
#ifdef ZARUKI_SANITIZED
inline constexpr std::chrono::seconds kHeardWithin{20};
#else
inline constexpr std::chrono::seconds kHeardWithin{5};
#endif

// Waits for `running` until `limit`; a search that is not done by then never heard its stop or
// never ended its helpers. Waiting on would hang the binary (the future's end waits for its
// thread), so the test's failure is printed and the binary ends at once.
template <class T>
T AwaitOrEnd(std::future<T>& running, std::chrono::milliseconds limit, const char* what) {
  if (running.wait_for(limit) != std::future_status::ready) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s.%s: %s not done after %lld ms: the test binary ends here\n",
                 test ? test->test_suite_name() : "?", test ? test->name() : "?", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  return running.get();
}

// Runs `work` on a thread of its own and answers what it answers, within kHeardWithin plus
// `expected`, or ends the binary failing.
template <class F>
auto Bounded(const char* what, F work, std::chrono::milliseconds expected = std::chrono::milliseconds(0)) {
  auto running = std::async(std::launch::async, std::move(work));
  return AwaitOrEnd(running, expected + kHeardWithin, what);
}
