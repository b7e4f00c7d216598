// The game record as text: the squares played in the common notation, "c4c3d3c5…", with the
// columns a to h from left to right and the rows 1 to 8 from top to bottom. Passes are not
// written: a side that has no square to play passes where the text goes on with the other side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "record/moves.h"

enum class TranscriptError { None, Empty, TooLong, NotASquare, NotLegal, AfterTheEnd };

struct TranscriptReading {
  TranscriptError error = TranscriptError::None;
  // The move, counted from 1, at which the reading stopped; 0 when it did not.
  int at = 0;
  // Every move with the colour that plays it, read from the opening position.
  std::vector<Move> moves;
};

// Longer texts are not looked at: no transcript of a game needs this many characters.
inline constexpr std::size_t kTranscriptMaxChars = 4096;

std::string WriteTranscript(const std::vector<Move>& moves);

// Reads a transcript and plays it through on a board of its own, from the opening position,
// where the first player (white) moves first. Blanks and upper-case letters are accepted.
TranscriptReading ReadTranscript(std::string_view text);
