#include "engine/board.h"

#include <array>

namespace engine {

#ifdef ZARUKI_POPCNT_AT_RUN_TIME
namespace detail {
const bool kHasPopcnt = [] {
  __builtin_cpu_init();  // needed where start-up code asks before the library has looked
  return __builtin_cpu_supports("popcnt") != 0;
}();
}  // namespace detail
#endif

namespace {

std::uint64_t PerftInner(const Position& p, int depth) {
  const Bits moves = Moves(p);
  if (moves == 0) {
    // A pass is a ply of its own; when neither side can move the game has ended.
    if (Moves(p.opponent, p.player) == 0) return 1;
    return depth == 1 ? 1 : PerftInner(p.Passed(), depth - 1);
  }
  // The last ply's moves are counted, not made.
  if (depth == 1) return static_cast<std::uint64_t>(Count(moves));
  std::uint64_t total = 0;
  for (Bits left = moves; left != 0; left &= left - 1) {
    const int square = std::countr_zero(left);
    total += PerftInner(Play(p, square, Flips(square, p.player, p.opponent)), depth - 1);
  }
  return total;
}

// A fixed generator, so that the keys are the same in every run and every build.
constexpr std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// For each of the 16 bytes of a position (8 of the side to move, 8 of the other side) and each
// of its 256 values, the exclusive or of the keys of the discs it holds.
struct ByteKeys {
  std::array<std::array<std::uint64_t, 256>, 16> table{};
};
constexpr ByteKeys MakeByteKeys() {
  ByteKeys k;
  std::uint64_t state = 0x5A52554B49ull;
  std::uint64_t square[128] = {};
  for (auto& s : square) s = SplitMix(state);
  for (int b = 0; b < 16; ++b) {
    for (int v = 0; v < 256; ++v) {
      std::uint64_t key = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (v & (1 << bit)) key ^= square[b * 8 + bit];
      k.table[b][v] = key;
    }
  }
  return k;
}
constexpr ByteKeys kByteKeys = MakeByteKeys();

}  // namespace

std::uint64_t Perft(const Position& p, int depth) { return depth <= 0 ? 1 : PerftInner(p, depth); }

std::string SquareName(int square) {
  if (square < 0 || square > 63) return "pass";
  return {static_cast<char>('a' + Column(square)), static_cast<char>('1' + Row(square))};
}

Position FromGameState(const GameState& g, std::int16_t toMove) {
  Position p;
  for (int c = 1; c <= 8; ++c) {
    for (int r = 1; r <= 8; ++r) {
      const Bits bit = Bit((r - 1) * 8 + (c - 1));
      if (g.board[c][r] == toMove) p.player |= bit;
      if (g.board[c][r] == Opposite(toMove)) p.opponent |= bit;
    }
  }
  return p;
}

GameState ToGameState(const Position& p, std::int16_t toMove) {
  GameState g;
  g.boardSize = 8;
  for (int square = 0; square < 64; ++square) {
    std::int16_t& cell = g.board[Column(square) + 1][Row(square) + 1];
    if (p.player & Bit(square)) cell = toMove;
    if (p.opponent & Bit(square)) cell = Opposite(toMove);
  }
  g.moveColor = Opposite(toMove);
  g.discCount[toMove] = static_cast<std::int16_t>(Count(p.player));
  g.discCount[Opposite(toMove)] = static_cast<std::int16_t>(Count(p.opponent));
  return g;
}

std::optional<TextPosition> ParsePosition(std::string_view line, std::string& error) {
  if (const auto semicolon = line.find(';'); semicolon != std::string_view::npos) line = line.substr(0, semicolon);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.size() != 66 || (line[64] != ' ' && line[64] != '\t')) {
    error = "expected 64 squares, a blank and the side to move";
    return std::nullopt;
  }
  const char side = line[65];
  if (side != 'X' && side != 'O') {
    error = "the side to move must be X or O";
    return std::nullopt;
  }
  Bits x = 0;
  Bits o = 0;
  for (int square = 0; square < 64; ++square) {
    const char c = line[static_cast<std::size_t>(square)];
    if (c == 'X') {
      x |= Bit(square);
    } else if (c == 'O') {
      o |= Bit(square);
    } else if (c != '-') {
      error = "square " + SquareName(square) + " is '" + std::string(1, c) + "', not X, O or -";
      return std::nullopt;
    }
  }
  TextPosition t;
  t.toMove = side;
  t.position = side == 'X' ? Position{x, o} : Position{o, x};
  return t;
}

std::uint64_t Key(const Position& p) {
  std::uint64_t key = 0;
  for (int b = 0; b < 8; ++b) {
    key ^= kByteKeys.table[b][(p.player >> (8 * b)) & 0xFF];
    key ^= kByteKeys.table[8 + b][(p.opponent >> (8 * b)) & 0xFF];
  }
  return key;
}

}  // namespace engine
