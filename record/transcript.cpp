/*
 * Turns a list of moves into text and back. Reading drops the blanks, takes the rest two
 * characters at a time and plays each square on a private board, where LegalMoves both checks the
 * square and shows when a side has to pass. The board's moveColor holds the side that moved last,
 * so the side to move is its opposite. The first error ends the reading and discards the moves
 * read so far.
 */
#include "record/transcript.h"

#include <algorithm>

#include "rules/rules.h"
#include "window/null_window.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The column of a letter a to h (either case), or 0.
int ColumnOf(char c) {
  if (c >= 'a' && c <= 'h') return c - 'a' + 1;
  if (c >= 'A' && c <= 'H') return c - 'A' + 1;
  return 0;
}

GameState Opening() {
  GameState g;
  g.boardSize = 8;
  g.board[4][4] = BLACK;
  g.board[5][5] = BLACK;
  g.board[5][4] = WHITE;
  g.board[4][5] = WHITE;
  g.discCount[BLACK] = 2;
  g.discCount[WHITE] = 2;
  // The side that moved last; white moves first.
  g.moveColor = BLACK;
  return g;
}

bool Contains(const std::vector<Move>& moves, int col, int row) {
  return std::any_of(moves.begin(), moves.end(), [&](const Move& m) { return m.col == col && m.row == row; });
}

}  // namespace

std::string WriteTranscript(const std::vector<Move>& moves) {
  std::string out;
  for (const Move& m : moves) out += SquareName(m);
  return out;
}

TranscriptReading ReadTranscript(std::string_view text) {
  TranscriptReading reading;
  auto fail = [&reading](TranscriptError error, std::size_t at) {
    reading.error = error;
    reading.at = static_cast<int>(at);
    reading.moves.clear();
    return reading;
  };
  // Blanks count towards this limit, as they are still in the text here.
  if (text.size() > kTranscriptMaxChars) return fail(TranscriptError::TooLong, 0);

  std::string squares;
  for (const char c : text) {
    if (!IsBlank(c)) squares += c;
  }
  if (squares.empty()) return fail(TranscriptError::Empty, 0);

  GameState g = Opening();
  NullWindow window;
  for (std::size_t i = 0; i < squares.size(); i += 2) {
    // Numbers the moves from 1: characters 0 and 1 are move 1, characters 2 and 3 move 2.
    const std::size_t at = i / 2 + 1;
    const int col = ColumnOf(squares[i]);
    // A lone letter at the end gets row 0, so it fails below as NotASquare.
    const int row = i + 1 < squares.size() ? squares[i + 1] - '0' : 0;
    if (col == 0 || row < 1 || row > 8) return fail(TranscriptError::NotASquare, at);

    std::int16_t side = Opposite(g.moveColor);
    std::vector<Move> legal = LegalMoves(g, side);
    if (legal.empty()) {
      legal = LegalMoves(g, g.moveColor);
      if (legal.empty()) return fail(TranscriptError::AfterTheEnd, at);
      // The side to move has no square: it passes, and the other side plays this one.
      g.moveColor = side;
      // `legal` already holds this side's squares from the second LegalMoves call.
      side = Opposite(side);
    }
    if (!Contains(legal, col, row)) return fail(TranscriptError::NotLegal, at);

    g.col = static_cast<std::int16_t>(col);
    g.row = static_cast<std::int16_t>(row);
    g.moveColor = side;
    g.board[g.col][g.row] = side;
    g.moveMade = 0;
    // The next square is checked against this board, so the discs must be turned first.
    ForEachDirection(g, [&] { FlipRay(g, window, g.col, g.row, g.dirX, g.dirY); });
    reading.moves.push_back({g.col, g.row, side});
  }
  return reading;
}
