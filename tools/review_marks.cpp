// zaruki-review-marks: how well the review's marks land, on games the engine plays against itself.
//
//   zaruki-review-marks [--games N] [--depth D] [--review-depth R] [--selectivity C] [--check K]
//                       [--threads T]
//
// The games are those of the review's measuring tools (tools/review_games.h): mixed levels, with
// mistakes, ending wherever they end. Each is reviewed as the 検討 window does it (or with its
// searches R plies deep and with confidence C, and a square that a mark rests on K plies deeper,
// to choose them by), and again as a reference that searches every estimated square to D plies
// (default 12) in full, none deeper; from 22 empty squares both are exact and so the same. A
// move's true loss is the reference's. It prints:
//
//   - how far the review's estimates are from the reference's, in discs on average: the value of
//     the move played and the loss;
//   - of the moves that truly lose 8 discs or more, how many the review marks, and of those that
//     lose 2 or fewer, how many it marks, exact and estimated apart;
//   - for the estimated moves, what a mark from each loss up would catch and wrongly catch, and
//     how many of the moves it marks truly lose 10 discs or more, to choose the thresholds by;
//   - each move it marks that truly loses 2 discs or fewer, with both losses, to look at;
//   - on every game, white's losses less black's against the opening's value less the result:
//     the largest difference, which is 0 where the losses add up.
//
// Runs on T threads (default: every core the process may run on).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/search.h"
#include "review/review.h"
#include "review/values.h"
#include "review/work.h"
#include "tools/review_games.h"

namespace {

bool ReadCount(const std::string& text, int& out, int least = 1) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= least;
}

bool ReadConfidence(const std::string& text, double& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zaruki-review-marks [--games N] [--depth D] [--review-depth R] [--selectivity C] "
               "[--check K] [--threads T]\n");
  return 2;
}

// Counts of moves, as "marked of all (percent)".
struct Share {
  int of = 0;
  int marked = 0;
  void Add(bool isMarked) {
    ++of;
    if (isMarked) ++marked;
  }
  void Print(const char* what) const {
    std::printf("  %-44s %4d of %4d (%5.1f %%)\n", what, marked, of, of > 0 ? 100.0 * marked / of : 0.0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int games = 20;
  int depth = 12;
  int reviewDepth = review::kSearchDepth;
  double selectivity = review::kSearchSelectivity;
  int check = review::kCheckPlies;
  int threads = engine::CoresAvailable();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--games" && i + 1 < argc && ReadCount(argv[++i], games)) continue;
    if (arg == "--depth" && i + 1 < argc && ReadCount(argv[++i], depth)) continue;
    if (arg == "--review-depth" && i + 1 < argc && ReadCount(argv[++i], reviewDepth)) continue;
    if (arg == "--selectivity" && i + 1 < argc && ReadConfidence(argv[++i], selectivity)) continue;
    if (arg == "--check" && i + 1 < argc && ReadCount(argv[++i], check, 0)) continue;
    if (arg == "--threads" && i + 1 < argc && ReadCount(argv[++i], threads)) continue;
    return Usage();
  }
  review::Settings settings;
  settings.depth = reviewDepth;
  settings.selectivity = selectivity;
  settings.checkPlies = check;
  review::Settings deep = settings;
  deep.depth = depth;
  deep.selectivity = 0;
  deep.checkPlies = 0;
  std::printf(
      "review: exact from %d empty squares, searched %d plies before (selectivity %.2f), a marked move's best "
      "square %d more; reference: %d plies in full; %d games\n",
      settings.exactEmpties, settings.depth, settings.selectivity, settings.checkPlies, deep.depth, games);

  // Losses of the estimated moves, the review's and the reference's, to try thresholds on.
  struct Loss {
    int review = 0;
    int truth = 0;
  };
  std::vector<Loss> estimated;
  double valueError = 0;
  double lossError = 0;
  Share bigExact;
  Share bigEstimated;
  Share smallExact;
  Share smallEstimated;
  int worstAccount = 0;
  std::mt19937 rng(2031);
  for (int game = 1; game <= games; ++game) {
    const std::vector<review::Ply> plies = review::Plies(ReviewGame(rng));
    const std::vector<review::Verdict> got = review::Review(plies, settings, threads);
    const std::vector<review::Verdict> truth = review::Review(plies, deep, threads);
    if (got.size() != plies.size() || truth.size() != plies.size()) {
      std::fprintf(stderr, "game %d: not every move was judged\n", game);
      return 1;
    }
    int account = 0;  // white's losses less black's
    for (std::size_t i = 0; i < plies.size(); ++i) {
      const review::Verdict& v = got[i];
      const review::Verdict& t = truth[i];
      const bool marked = v.mark != review::Mark::None;
      const bool exact = v.exact && v.bestExact;
      account += v.move.color == WHITE ? v.loss : -v.loss;
      if (!exact) {
        estimated.push_back({v.loss, t.loss});
        valueError += std::abs(v.value - t.value);
        lossError += std::abs(v.loss - t.loss);
      }
      if (t.loss >= 8) (exact ? bigExact : bigEstimated).Add(marked);
      if (t.loss <= 2) (exact ? smallExact : smallEstimated).Add(marked);
      if (t.loss <= 2 && marked) {
        std::printf("game %2d: move %d (%d empty squares) marked, losing %d by the review and %d by the reference\n",
                    game, v.number, v.before.EmptyCount(), v.loss, t.loss);
      }
    }
    // The opening's value for white, and the result for white.
    const review::Verdict& first = got.front();
    const review::Successor end = review::SuccessorOf(plies, plies.size() - 1);
    const review::Verdict& last = got.back();
    const int result = last.move.color == WHITE ? last.value : -last.value;
    const int shortfall = first.bestValue - result;
    worstAccount = std::max(worstAccount, std::abs(account - shortfall));
    std::printf("game %2d: %2zu moves, %s, white lost %+d net, opening %+d, result %+d\n", game, plies.size(),
                end.over ? "to the end" : "unfinished", account, first.bestValue, result);
    std::fflush(stdout);
  }

  const double n = static_cast<double>(std::max<std::size_t>(estimated.size(), 1));
  std::printf("\nestimated moves: %zu; off the reference by %.2f discs in value, %.2f in loss, on average\n",
              estimated.size(), valueError / n, lossError / n);
  std::printf("marked with the review's thresholds (exact %d/%d, estimated %d/%d):\n", review::kExactInaccuracy,
              review::kExactMistake, review::kSearchedInaccuracy, review::kSearchedMistake);
  Share big = bigExact;
  big.of += bigEstimated.of;
  big.marked += bigEstimated.marked;
  Share small = smallExact;
  small.of += smallEstimated.of;
  small.marked += smallEstimated.marked;
  big.Print("moves losing 8 or more, marked");
  bigExact.Print("  of them exact");
  bigEstimated.Print("  of them estimated");
  small.Print("moves losing 2 or fewer, marked");
  smallExact.Print("  of them exact");
  smallEstimated.Print("  of them estimated");
  std::printf("\nestimated moves marked from a loss of t up:\n%4s %24s %24s %24s\n", "t", "losing 8+ caught",
              "losing 2- caught", "of those, losing 10+");
  for (int t = 2; t <= 24; ++t) {
    Share caught;
    Share wrong;
    Share bad;  // of the moves it marks, those that truly lose 10 or more
    for (const Loss& l : estimated) {
      if (l.truth >= 8) caught.Add(l.review >= t);
      if (l.truth <= 2) wrong.Add(l.review >= t);
      if (l.review >= t) bad.Add(l.truth >= 10);
    }
    std::printf("%4d %12d of %4d %6.1f%% %12d of %4d %6.1f%% %12d of %4d %6.1f%%\n", t, caught.marked, caught.of,
                caught.of ? 100.0 * caught.marked / caught.of : 0.0, wrong.marked, wrong.of,
                wrong.of ? 100.0 * wrong.marked / wrong.of : 0.0, bad.marked, bad.of,
                bad.of ? 100.0 * bad.marked / bad.of : 0.0);
  }
  std::printf("\nlosses against the result: off by at most %d discs in a game\n", worstAccount);
  return 0;
}
