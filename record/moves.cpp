/*
 * Finds a side's moves by trying a disc on each empty square of a scratch board, and names squares
 * for the transcript.
 */
#include "record/moves.h"

#include "rules/rules.h"

std::vector<Move> LegalMoves(const GameState& g, std::int16_t color) {
  // The trial discs go on a copy, counted as the rules count a real move.
  GameState trial = g;
  std::vector<Move> out;
  for (trial.col = 1; trial.col <= 8; ++trial.col) {
    for (trial.row = 1; trial.row <= 8; ++trial.row) {
      if (trial.board[trial.col][trial.row] != EMPTY) continue;
      // Reset for each square, or a count left from an earlier one would make this one look
      // playable.
      trial.flipCount = 0;
      trial.board[trial.col][trial.row] = color;
      ForEachDirection(trial, [&] { CountRay(trial, trial.col, trial.row, trial.dirX, trial.dirY); });
      // Taken off again so that the next square is tried on the original board.
      trial.board[trial.col][trial.row] = EMPTY;
      if (trial.flipCount > 0) out.push_back({trial.col, trial.row, color});
    }
  }
  return out;
}

std::string SquareName(const Move& move) {
  return {static_cast<char>('a' + move.col - 1), static_cast<char>('0' + move.row)};
}
