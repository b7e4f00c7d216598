// The engine's search: a negamax alpha-beta search with null-window re-searches, deepened one ply
// at a time, and an exact solver for the end of the game. Both share a transposition table.
//
// A Search belongs to one thinking at a time. It touches nothing outside itself but the stop flag
// it is handed, so several can run on threads of their own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/board.h"
#include "engine/evaluation.h"

namespace engine {

using Clock = std::chrono::steady_clock;

struct SearchResult {
  int square = kPass;  // the move chosen, kPass when the side to move has none
  // Midgame: the value in hundredths of a disc. Exact: the final disc difference with best play.
  int score = 0;
  int depth = 0;         // the deepest search finished, in plies
  bool exact = false;    // the score is the game's final result with best play
  bool stopped = false;  // the deadline or the stop flag ended the search
  std::uint64_t nodes = 0;
};

// A move with the discs it turns and its place in the order of search.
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
  static constexpr int kMostThreads = 8;

  // The final disc difference with best play, and a move that reaches it, on the threads that
  // SetThreads gives. When the deadline or the stop flag comes first, `stopped` is set and the
  // move is not to be trusted.
  SearchResult Solve(const Position& p, Clock::time_point deadline, const std::atomic<bool>* stop);
  // The same within a window, on one thread: the final disc difference where it lies strictly
  // between `alpha` and `beta`, else a bound on it (at most `alpha`, or at least `beta`). A window
  // around a score already half known costs a fraction of the whole solve.
  SearchResult Solve(const Position& p, int alpha, int beta, Clock::time_point deadline, const std::atomic<bool>* stop);

  // The value of the position by a full search of `depth` plies, with no deadline: in hundredths
  // of a disc, or the final disc difference times 100 where every line reaches the game's end.
  int Value(const Position& p, int depth);
  // The same, ended at once when `stop` (which may be null) becomes true; Stopped() then says so
  // and the value is not to be trusted.
  int Value(const Position& p, int depth, const std::atomic<bool>* stop);
  // Whether the last search was ended by its deadline or its stop flag before it was done.
  bool Stopped() const { return aborted_; }

 private:
  struct Entry;
  // What the table holds on a position, when it holds anything.
  struct Stored {
    bool found = false;
    int lower = 0;
    int upper = 0;
    int depth = 0;
    int move = -1;
    explicit operator bool() const { return found; }
  };
  struct Unmap {
    std::size_t bytes;
    void operator()(Entry* e) const;
  };

  int Midgame(const Position& p, int depth, int alpha, int beta);
  // `cut`: one move is expected to be good enough for beta, as opposed to every move failing.
  // `known` is the side to move's moves where the caller has them already.
  static constexpr Bits kUnknownMoves = ~Bits{0};
  int Endgame(const Position& p, int alpha, int beta, bool passed, bool cut, Bits known = kUnknownMoves);
  int Shallow(const Position& p, int depth, int alpha, int beta);
  int OrderEndgameMoves(const Position& p, Bits moves, int tableMove, Candidate* out);
  int EndgameShallow(const Position& p, int alpha, int beta, bool passed);
  int LastTwo(Bits player, Bits opponent, int a, int b, int alpha, int beta, bool passed);
  int EndgameSmall(Bits player, Bits opponent, int* squares, int count, int alpha, int beta, bool passed);
  int Root(const Position& p, int depth, int& bestSquare);
  int SolveRoot(const Position& p, int alpha, int beta, int& bestSquare);
  // The score, and in `bestSquare` a move that reaches it; aborted_ when stopped.
  int SolveTogether(const Position& p, int guess, int& bestSquare);

  // A helper of a search on many threads, sharing its table.
  Search(std::shared_ptr<Entry> table, std::uint64_t mask, const WeightTable* weights, const PatternWeights* patterns);
  // A helper of this search: its table, judgement, deadline and stop flag.
  std::unique_ptr<Search> Helper() const;
  int Judge(const Position& p) const { return patterns_ ? patterns_->Evaluate(p) : Evaluate(p, *weights_); }
  // The same where the moves of the side to move are known.
  int Judge(const Position& p, Bits moves) const {
    return patterns_ ? patterns_->Evaluate(p, moves) : Evaluate(p, *weights_);
  }
  // The moves of the root shared out among threads.
  struct Team;
  int RootTogether(Team& team, const Position& p, int depth, int guess, bool guessing, int& bestSquare);
  void TakeRootMoves(Team& team, std::unique_lock<std::mutex>& lock);
  void Serve(Team& team);
  // The pair of entries where a position's key belongs.
  Entry* PairOf(std::uint64_t key) const;
  static Stored Read(const Entry& e, std::uint64_t key);
  Stored Probe(std::uint64_t key);
  void Store(std::uint64_t key, int depth, int score, int alpha, int beta, int move, int worth);
  bool TimeUp();

  std::shared_ptr<Entry> table_;
  const WeightTable* weights_;
  const PatternWeights* patterns_;
  std::uint64_t mask_ = 0;
  std::uint64_t nodes_ = 0;
  // The clock and the stop flag are read every few thousand positions: often enough to stop
  // within a fraction of a millisecond, seldom enough to cost nothing.
  static constexpr std::uint64_t kCheckEvery = 2048;
  std::uint64_t nextCheck_ = 0;
  Clock::time_point deadline_{};
  const std::atomic<bool>* stop_ = nullptr;
  bool aborted_ = false;
  // Set when what a helper of a solve is doing has become needless.
  const std::atomic<bool>* halt_ = nullptr;
  int threads_ = 1;
  // The fewest empty squares at which the solver uses the table, chosen for each solve.
  int tableEmpty_ = 10;
};

}  // namespace engine
