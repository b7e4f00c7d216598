#include "window/form.h"

#include <algorithm>
#include <utility>

#include "computer/computer.h"
#include "rules/rules.h"
#include "window/geometry.h"

void Form1::Load() {
  Telling telling(*this);
  w_.SetWindowCaption(WindowCaptionFor(level_));
  g_.boardSize = 8;
  g_.playing = 0;
  g_.firstIsComputer = 0;
  g_.secondIsComputer = 1;
  g_.cellSize = CellSizeFor(w_.InnerWidth(), w_.InnerHeight(), g_.boardSize);
  PlaceControls(w_, g_);
  NewGame();
}

void Form1::NewGame() {
  Telling telling(*this);
  w_.ClearSurface();
  w_.SetBackColor(Control::Label2, kYellow);
  for (auto& column : g_.board) {
    for (auto& square : column) square = EMPTY;
  }
  g_.mustPass = 0;
  history_.Clear();
  DrawBoard();
  DrawDisc(w_, g_, 4, 4, 0);
  DrawDisc(w_, g_, 5, 5, 0);
  DrawDisc(w_, g_, 4, 5, 15);
  DrawDisc(w_, g_, 5, 4, 15);
  g_.board[4][4] = BLACK;
  g_.board[5][5] = BLACK;
  g_.board[5][4] = WHITE;
  g_.board[4][5] = WHITE;
  DrawTurnIndicator(w_, g_, 15);
  w_.SetTop(Control::te, static_cast<float>(5 * g_.boardSize));
  w_.SetLeft(Control::te, static_cast<float>((g_.boardSize + 3) * g_.cellSize));
  w_.SetCaption(Control::te, "先手");
  g_.moveColor = BLACK;
  g_.discCount[BLACK] = 2;
  g_.discCount[WHITE] = 2;
  ShowScore();
  w_.SetCaption(Control::Label2, "");
}

// The green board, its grid and the column and row numbers.
void Form1::DrawBoard() {
  const float cell = g_.cellSize;
  const float boardEnd = static_cast<float>((g_.boardSize + 1) * g_.cellSize);
  w_.Box(cell, cell, boardEnd, boardEnd, Palette(2));
  for (int i = 1; i <= g_.boardSize + 1; ++i) {
    const float at = static_cast<float>(i * g_.cellSize);
    w_.Line(at, cell, at, boardEnd, Palette(0));
    w_.Line(cell, at, boardEnd, at, Palette(0));
  }
  for (int i = 1; i <= 8; ++i) {
    w_.Text(static_cast<float>(i * g_.cellSize) + cell / 4.0f, cell / 4.0f, NumberText(i));
    w_.Text(cell / 4.0f, static_cast<float>(i * g_.cellSize) + cell / 4.0f, NumberText(i));
  }
}

void Form1::ShowScore() {
  w_.SetCaption(Control::Label1, "白：" + NumberText(g_.discCount[WHITE]) + " 黒：" + NumberText(g_.discCount[BLACK]));
}

void Form1::Click(Control control) {
  Telling telling(*this);
  switch (control) {
    case Control::Option1:
      g_.firstIsComputer = 0;
      w_.SetEnabled(Control::kaisi, true);
      break;
    case Control::Option3:
      g_.secondIsComputer = 0;
      w_.SetEnabled(Control::kaisi, true);
      break;
    case Control::Option2:
      g_.firstIsComputer = 1;
      w_.SetEnabled(Control::kaisi, true);
      if (g_.secondIsComputer == 1) {
        w_.Select(Control::Option3);
        g_.secondIsComputer = 0;
      }
      break;
    case Control::Option4:
      g_.secondIsComputer = 1;
      w_.SetEnabled(Control::kaisi, true);
      if (g_.firstIsComputer == 1) {
        w_.Select(Control::Option1);
        g_.firstIsComputer = 0;
      }
      break;
    case Control::kaisi: StartGame(); break;
    case Control::owari:
      w_.CancelPause();
      w_.Quit();
      break;
    default: break;
  }
}

void Form1::StartGame() {
  BeginGame();
  if (g_.firstIsComputer == 1) {
    thinking_ = true;
    Tell();
    ComputerMove(g_, w_, level_, [this] {
      Telling telling(*this);
      thinking_ = false;
      ComputerPlayed();
      ShowScore();
    });
  }
}

void Form1::BeginGame() {
  // A computer move still in its pause belongs to the abandoned game: it never lands.
  if (thinking_) {
    w_.CancelPause();
    thinking_ = false;
    // The status line goes back to the size the computer's move would have left it at.
    w_.SetFontSize(Control::Label2, 16);
  }
  NewGame();
  g_.playing = 1;
  started_ = true;
  w_.SetEnabled(Control::kaisi, false);
  // With a person in both frames two people play at this screen, taking turns.
  computerPlays_ = g_.firstIsComputer == 1 || g_.secondIsComputer == 1;
}

void Form1::MouseDown(int /*button*/, int /*shift*/, float x, float y) {
  Telling telling(*this);
  // While the computer thinks the board is its own: presses are dropped without any check.
  if (g_.playing == 0 || thinking_) return;
  if (g_.mustPass == 1) {
    PressPass();
  } else {
    PressMove(x, y);
  }
}

void Form1::PressPass() {
  history_.AddTurn(g_);
  ShowPass(w_, g_.moveColor);
  Pass();
  if (computerPlays_ && DiscsOnBoard() < 64) {
    ComputerAnswers();
    return;
  }
  FinishPress();
}

// The side to move passes: from now on it is the side that acted last. The indicator and its
// label turn to the other side.
void Form1::Pass() {
  g_.moveColor = Opposite(g_.moveColor);
  DrawTurnIndicator(w_, g_, 16 - g_.moveColor);
  WriteTurnLabel(w_, g_);
  // Between two people a pass is not a move: if the other side cannot move either, the game
  // ends with this press.
  if (!computerPlays_) g_.moveMade = 0;
}

// A disc of the side to move on (col, row), turning what it brackets; moveMade tells whether
// anything turned.
void Form1::Place(std::int16_t col, std::int16_t row) {
  g_.col = col;
  g_.row = row;
  g_.moveColor = Opposite(g_.moveColor);
  g_.board[g_.col][g_.row] = g_.moveColor;
  g_.moveMade = 0;
  ForEachDirection(g_, [&] { FlipRay(g_, w_, g_.col, g_.row, g_.dirX, g_.dirY); });
}

void Form1::PressMove(float x, float y) {
  g_.col = SquareOf(x, g_.cellSize, g_.boardSize);
  g_.row = SquareOf(y, g_.cellSize, g_.boardSize);
  const bool onBoard = g_.col >= 1 && g_.col <= g_.boardSize && g_.row >= 1 && g_.row <= g_.boardSize;
  if (onBoard && g_.board[g_.col][g_.row] == EMPTY) {
    const GameState before = g_;
    Place(g_.col, g_.row);
    ShowScore();
    w_.Repaint(Control::Label1);
    // A move that turned discs is kept, with the turn it was made at, for 待った and the transcript.
    if (g_.moveMade == 1) {
      history_.AddTurn(before);
      history_.AddMove({g_.col, g_.row, g_.moveColor});
    }
    if (g_.moveMade == 0) {
      g_.board[g_.col][g_.row] = EMPTY;
      g_.moveColor = Opposite(g_.moveColor);
    } else if (!computerPlays_) {
      // Between two people nothing else writes the status line: a pass notice would otherwise
      // seem to describe every later position.
      w_.SetBackColor(Control::Label2, kYellow);
      w_.SetCaption(Control::Label2, "");
    } else if (DiscsOnBoard() < 64) {
      ComputerAnswers();
      return;
    }
  }
  FinishPress();
}

void Form1::ComputerAnswers() {
  thinking_ = true;
  // The review leaves the engine to the computer before its search starts.
  Tell();
  ComputerMove(g_, w_, level_, [this] {
    Telling telling(*this);
    thinking_ = false;
    ComputerPlayed();
    ShowScore();
    FinishPress();
  });
}

// Keeps the computer's move, when it moved rather than passed, in the game record.
void Form1::ComputerPlayed() {
  if (g_.moveMade == 1) history_.AddMove({g_.col, g_.row, g_.moveColor});
}

void Form1::FinishPress() {
  CheckMustPass(g_, g_.col, g_.row);
  CheckGameEnd(g_, w_);
}

// ---------------------------------------------------------------------------------------------
// Beyond the designed window: 待った, the transcript and what the view aids ask.

bool Form1::TakeBack() {
  Telling telling(*this);
  const std::optional<Turn> turn = history_.TakeBack(computerPlays_);
  if (!turn) {
    w_.Beep();
    return false;
  }
  if (thinking_) {
    w_.CancelPause();
    thinking_ = false;
    w_.SetFontSize(Control::Label2, 16);
  }
  const bool reopens = g_.playing == 0;
  // The choices in the frames stay as they are now selected: they are for the next start.
  const std::int16_t firstIsComputer = g_.firstIsComputer;
  const std::int16_t secondIsComputer = g_.secondIsComputer;
  g_ = turn->state;
  g_.firstIsComputer = firstIsComputer;
  g_.secondIsComputer = secondIsComputer;
  g_.playing = 1;
  ShowTurn();
  if (reopens) w_.SetEnabled(Control::kaisi, false);
  return true;
}

// The window as it was at the turn now in g_: the picture is built anew from the board with the
// drawing of a new game and of a move, and the status line is plain.
void Form1::ShowTurn() {
  w_.ClearSurface();
  DrawBoard();
  for (int c = 1; c <= g_.boardSize; ++c) {
    for (int r = 1; r <= g_.boardSize; ++r) {
      if (g_.board[c][r] != EMPTY) DrawDisc(w_, g_, c, r, g_.board[c][r] - 1);
    }
  }
  DrawTurnIndicator(w_, g_, 16 - g_.moveColor);
  WriteTurnLabel(w_, g_);
  ShowScore();
  w_.SetBackColor(Control::Label2, kYellow);
  w_.SetCaption(Control::Label2, "");
}

void Form1::SetLevel(int level) {
  if (level < kFirstLevel || level > kTopLevel || level == level_) return;
  level_ = level;
  w_.SetWindowCaption(WindowCaptionFor(level_));
}

std::string Form1::Transcript() const { return WriteTranscript(history_.Moves()); }

bool Form1::Replay(const std::string& text) {
  Telling telling(*this);
  // The whole transcript is read and played through on a board of its own first: the game is
  // touched only once all of it is known to replay.
  const TranscriptReading reading = ReadTranscript(text);
  if (reading.error != TranscriptError::None) {
    w_.SetBackColor(Control::Label2, kYellow);
    w_.SetCaption(Control::Label2, RefusalText(reading));
    return false;
  }
  Replay(reading.moves);
  return true;
}

void Form1::Replay(const std::vector<Move>& moves) {
  Telling telling(*this);
  BeginGame();
  const std::int16_t computer = !computerPlays_ ? EMPTY : g_.firstIsComputer == 1 ? WHITE : BLACK;
  // Each step as the turn sequence would have taken it, without the computer's choice or pause:
  // a player's turn is kept for 待った, and before a player's turn the pass check runs.
  auto personToMove = [&] { return Opposite(g_.moveColor) != computer; };
  for (const Move& m : moves) {
    if (Opposite(g_.moveColor) != m.color) {
      if (personToMove()) history_.AddTurn(g_);
      Pass();
      g_.moveMade = 0;
      if (personToMove()) CheckMustPass(g_, g_.col, g_.row);
    }
    if (personToMove()) history_.AddTurn(g_);
    Place(m.col, m.row);
    history_.AddMove({g_.col, g_.row, g_.moveColor});
    if (personToMove()) CheckMustPass(g_, g_.col, g_.row);
  }
  ShowScore();
  // Then on as after the last of those moves: the computer answers when it is its turn.
  if (Opposite(g_.moveColor) == computer && DiscsOnBoard() < 64) {
    ComputerAnswers();
  } else {
    FinishPress();
  }
}

std::vector<Move> Form1::PlayableSquares() const {
  if (g_.playing == 0 || thinking_) return {};
  return LegalMoves(g_, Opposite(g_.moveColor));
}

std::optional<Move> Form1::LastMove() const {
  const auto& moves = history_.Moves();
  if (moves.empty()) return std::nullopt;
  return moves.back();
}

void Form1::AddObserver(GameObserver& observer) {
  observers_.push_back(&observer);
  observer.RecordChanged(history_.Moves(), g_.playing != 0);
  observer.ThinkingChanged(thinking_);
}

void Form1::RemoveObserver(GameObserver& observer) { std::erase(observers_, &observer); }

void Form1::Tell() {
  const bool record = history_.Changes() != toldChanges_ || g_.playing != toldPlaying_;
  const bool thinking = thinking_ != toldThinking_;
  const bool started = std::exchange(started_, false);
  toldChanges_ = history_.Changes();
  toldPlaying_ = g_.playing;
  toldThinking_ = thinking_;
  if (!record && !thinking && !started) return;
  // Told from a copy, as an observer may be added or removed while they are told; one removed
  // meanwhile is not told.
  const std::vector<GameObserver*> observers = observers_;
  for (GameObserver* observer : observers) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) continue;
    if (started) observer->GameStarted();
    if (record || started) observer->RecordChanged(history_.Moves(), g_.playing != 0);
    if (thinking) observer->ThinkingChanged(thinking_);
  }
}

std::string RefusalText(const TranscriptReading& reading) {
  const std::string refused = "棋譜が不正";
  switch (reading.error) {
    case TranscriptError::None: return "";
    case TranscriptError::Empty: return refused + "：空";
    case TranscriptError::TooLong: return refused + "：長い";
    case TranscriptError::NotASquare:
    case TranscriptError::NotLegal:
    case TranscriptError::AfterTheEnd: break;
  }
  // The digits close up to the colon: with the game's blank before them the text would have to be
  // condensed further to fit the status line.
  return refused + "：" + std::to_string(reading.at);
}
