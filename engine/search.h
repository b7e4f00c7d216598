// The engine's search: a negamax alpha-beta search with null-window re-searches, deepened one ply
// at a time, and an exact solver for the end of the game. Both share a transposition table.
//
// A Search belongs to one thinking at a time. It touches nothing outside itself but the stop flag
// it is handed, so several can run on threads of their own.
//
// Its parts, a file each: the entry points below (search.cpp); the middle game (midgame.cpp); the
// exact solver and its root (endgame.cpp); the last few squares (last_squares.cpp); move ordering
// (ordering.h); the transposition table (table.h); what a search may spend (budget.h); the units
// of a score (score.h); and the work on many threads (threads.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/board.h"
#include "engine/budget.h"
#include "engine/evaluation.h"
#include "engine/table.h"

namespace engine {

struct SearchResult {
  int square = kPass;  // the move chosen, kPass when the side to move has none
  // Midgame: the value in hundredths of a disc. Exact: the final disc difference with best play.
  int score = 0;
  int depth = 0;         // the deepest search finished, in plies
  bool exact = false;    // the score is the game's final result with best play
  bool stopped = false;  // the deadline or the stop flag ended the search
  std::uint64_t nodes = 0;
  // On many threads: the moves of positions below the root handed out among the threads.
  std::uint64_t sharedMoves = 0;
};

struct Candidate;

class Search {
 public:
  // A table of 2^tableBits entries of 16 bytes; its memory is taken as it is used. The middle
  // game is judged with `patterns` when given, else with the features and `weights`, the game's
  // own unless others are given.
  explicit Search(int tableBits = 20, const WeightTable* weights = nullptr, const PatternWeights* patterns = nullptr);
  ~Search();
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Deepens from one ply to `maxDepth`, and answers the best move of the deepest search that
  // finished before the deadline or the stop flag, or of the search that was cut off, where it had
  // found a better move among the moves it completed (`depth` is then the deepest one finished).
  // With `timeSaving` it starts no deeper search that is unlikely to finish in the time left.
  SearchResult Think(const Position& p, int maxDepth, Clock::time_point deadline, const std::atomic<bool>* stop,
                     bool timeSaving = false);

  // The number of threads Think searches on, sharing the table: 1 (the default) to kMostThreads.
  void SetThreads(int threads);
  // How selectively the middle game is searched (selective.h): the number of spreads a shallow
  // search's forecast must clear for a deep search to be cut; 0 (the default) for no cut at all.
  // The exact solver is never selective.
  void SetSelectivity(double confidence) { confidence_ = confidence; }
  static constexpr int kMostThreads = 8;

  // The final disc difference with best play, and a move that reaches it, on the threads that
  // SetThreads gives. When the deadline or the stop flag comes first, `stopped` is set and the
  // move is not to be trusted.
  SearchResult Solve(const Position& p, Clock::time_point deadline, const std::atomic<bool>* stop);
  // The same within a window, on one thread: the final disc difference where it lies strictly
  // between `alpha` and `beta`, else a bound on it (at most `alpha`, or at least `beta`). A window
  // around a score already half known costs a fraction of the whole solve. `halt`, where given, ends
  // it as the stop flag does: a question that another thread's answer may make needless.
  SearchResult Solve(const Position& p, int alpha, int beta, Clock::time_point deadline, const std::atomic<bool>* stop,
                     const std::atomic<bool>* halt = nullptr);

  // A search of its own for another thread, sharing this one's table and judgement: what the one
  // learns of a position the other finds there.
  std::unique_ptr<Search> Partner() const { return Helper(); }

  // The value of the position by a full search of `depth` plies, with no deadline: in hundredths
  // of a disc, or the final disc difference times 100 where every line reaches the game's end.
  int Value(const Position& p, int depth);
  // The same, ended at once when `stop` (which may be null) becomes true; Stopped() then says so
  // and the value is not to be trusted.
  int Value(const Position& p, int depth, const std::atomic<bool>* stop);
  // Whether the last search was ended by its deadline or its stop flag before it was done.
  bool Stopped() const { return budget_.Over(); }

 private:
  // The middle game (midgame.cpp).
  int Midgame(const Position& p, int depth, int alpha, int beta);
  int Root(const Position& p, int depth, int& bestSquare);
  // The bound a selective cut returns for a search of `depth` plies, where a shallow search makes it
  // so likely that the deep one would fail high or low.
  std::optional<int> ProbCut(const Position& p, int depth, int alpha, int beta);

  // The exact solver (endgame.cpp): the order of its moves, with a short search for it, and the
  // solve. `cut`: one move is expected to be good enough for beta, as opposed to every move
  // failing. `known` is the side to move's moves where the caller has them already.
  int Shallow(const Position& p, int depth, int alpha, int beta);
  int OrderEndgameMoves(const Position& p, Bits moves, int tableMove, Candidate* out);
  static constexpr Bits kUnknownMoves = ~Bits{0};
  int Endgame(const Position& p, int alpha, int beta, bool passed, bool cut, Bits known = kUnknownMoves);
  int SolveRoot(const Position& p, int alpha, int beta, int& bestSquare);
  // The final score with best play, and in `bestSquare` a move that reaches it.
  int SolveScore(const Position& p, int& bestSquare);
  // The same within a window: the score inside it, else a bound on its side.
  int SolveWindow(const Position& p, int alpha, int beta, int& bestSquare);

  // The last few squares (last_squares.cpp). At this many empty squares and fewer the solver tries
  // the empty squares one by one instead of generating moves; a position where every move is
  // expected to fail is searched whole whatever the order, so there it does so from one more.
  static constexpr int kSmallEmpty = 5;
  static constexpr int kAllSmallEmpty = 6;
  int EndgameShallow(const Position& p, int alpha, int beta, bool passed);
  int EndgameSmall(Bits player, Bits opponent, int* squares, int count, int alpha, int beta, bool passed);
  int LastTwo(Bits player, Bits opponent, int a, int b, int alpha, int beta, bool passed);

  // Many threads (threads.cpp). A helper shares this search's table, judgement, deadline and stop
  // flag, with a budget of its own.
  Search(std::shared_ptr<TranspositionTable> table, const WeightTable* weights, const PatternWeights* patterns,
         const Budget& budget, int tableEmpty);
  std::unique_ptr<Search> Helper() const;
  struct Team;
  struct Branch;
  // A position of at least this many plies may share out its moves after the first, where another
  // thread waits for work; the moves of a shallower one are over too soon to be worth handing out.
  static constexpr int kFewestSharedPlies = 2;
  // The rest of Midgame's loop over `list` once its first move has been searched, on every thread
  // of the team that comes to help; nothing where no thread waits or no branch is free.
  std::optional<int> Share(const Position& p, int depth, int alpha0, int alpha, int beta, const Candidate* list,
                           int n, int best, int bestSquare);
  // Searches one free move of `branch`, or where that is null of the deepest branch with one;
  // false where there was none. `lock` holds the team's mutex, and holds it again on return.
  bool TakeBranchMove(Branch* branch, std::unique_lock<std::mutex>& lock);
  // The same for a branch opened below `branch` (by a thread searching one of its moves, or below
  // that), for a thread waiting for its own branch's last moves.
  bool TakeMoveBelow(const Branch* branch, std::unique_lock<std::mutex>& lock);
  int RootTogether(Team& team, const Position& p, int depth, int guess, bool guessing, int& bestSquare);
  void TakeRootMoves(Team& team, std::unique_lock<std::mutex>& lock);
  void Serve(Team& team);
  // The answer to one question of a solve on many threads: is the score above `test`? `cut` when
  // its halt flag, the stop flag or the deadline ended it first.
  struct Answer {
    int value = 0;
    int square = kPass;
    bool cut = false;
  };
  Answer Ask(const Position& p, int test, const std::atomic<bool>* halt);
  // The score, and in `bestSquare` a move that reaches it; the budget is over when stopped.
  int SolveTogether(const Position& p, int guess, int& bestSquare);

  int Judge(const Position& p) const { return patterns_ ? patterns_->Evaluate(p) : Evaluate(p, *weights_); }
  // The same where the moves of the side to move are known.
  int Judge(const Position& p, Bits moves) const {
    return patterns_ ? patterns_->Evaluate(p, moves) : Evaluate(p, *weights_);
  }
  std::uint64_t Nodes() const { return budget_.Nodes(); }

  std::shared_ptr<TranspositionTable> table_;
  const WeightTable* weights_;
  const PatternWeights* patterns_;
  Budget budget_;
  int threads_ = 1;
  // On many threads: the team this search belongs to while Think runs, and the branch whose move
  // it is searching, if any.
  Team* team_ = nullptr;
  Branch* branch_ = nullptr;
  double confidence_ = 0;
  // The fewest empty squares at which the solver uses the table, chosen for each solve.
  int tableEmpty_ = 10;
};

// The processors this process may run on (its affinity mask, which `taskset` sets), from 1 to
// Search::kMostThreads: the threads to search on where every core is to be used.
int CoresAvailable();

}  // namespace engine
