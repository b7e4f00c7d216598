// Form1, the game window's logic: start-up, new game, the score line, the buttons and the
// presses on the board, with the turn sequence between the players.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "record/game_observer.h"
#include "record/history.h"
#include "record/transcript.h"
#include "rules/game_state.h"
#include "window/services.h"

class Form1 {
 public:
  explicit Form1(WindowServices& window) : w_(window) {}
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Raised once, before the window is first shown.
  void Load();
  void NewGame();
  void ShowScore();

  // The Click events of kaisi, owari and Option1 to Option4.
  void Click(Control control);
  // A press of any mouse button on the window outside its controls, in pixels.
  void MouseDown(int button, int shift, float x, float y);

  GameState& State() { return g_; }
  const GameState& State() const { return g_; }
  // The computer is in its pause; its move has not been made yet.
  bool ComputerThinking() const { return thinking_; }
  // The running game has a computer player (chosen when the game started).
  bool ComputerPlays() const { return computerPlays_; }

  // Beyond the designed window: the game record and the view aids, reached from the keyboard.

  // 待った. Against the computer, back to the position before the person's last move, the
  // computer's answer and any passes since taken back too; between two people, one move or one
  // pass. A pending computer move is dropped, and a game that has ended is reopened. With
  // nothing to take back, one beep and no change; false then.
  bool TakeBack();
  // The game so far in the common notation, "c4c3d3…"; empty before the first move.
  std::string Transcript() const;
  // Starts a new game with the choices now selected and plays the transcript's moves in it; the
  // game then goes on from there. A transcript that cannot be replayed changes nothing but the
  // status line, which says so and why (RefusalText); false then.
  bool Replay(const std::string& text);
  // The same with the moves already read: a part of this game's own record, from its first move,
  // as the 検討 window's ここから打つ hands it over. Every move is legal in turn from the opening,
  // as the record's are. No moves start the game afresh, as 開始 does.
  void Replay(const std::vector<Move>& moves);
  // The computer's strength, kFirstLevel (the designed computer) to kTopLevel. A new level
  // holds from the computer's next move on; a move it is already thinking about keeps the level
  // it began with. The window's caption names any level but the first. Out of range: ignored.
  void SetLevel(int level);
  int Level() const { return level_; }
  // The squares where the player to move may play; none while the computer thinks or no game
  // is in progress.
  std::vector<Move> PlayableSquares() const;
  // The disc placed last in this game, if any, and how many discs were placed.
  std::optional<Move> LastMove() const;
  std::size_t MoveCount() const { return history_.Moves().size(); }
  // The moves of the game record, in order; passes are not in it.
  const std::vector<Move>& Moves() const { return history_.Moves(); }

  // Those who follow the game (the 検討 window) are told when a game begins, when the record
  // changes and when the computer's pause begins and ends: once each handler has done its work, and as the pause
  // begins, before the computer's search starts. An observer is told the game as it stands when
  // it is added; one removed is told nothing more. Observers are not owned.
  void AddObserver(GameObserver& observer);
  void RemoveObserver(GameObserver& observer);

 private:
  // Held by each handler: the outermost tells the observers what changed once it is done.
  class Telling {
   public:
    explicit Telling(Form1& form) : form_(form) { ++form_.handling_; }
    ~Telling() {
      if (--form_.handling_ == 0) form_.Tell();
    }
    Telling(const Telling&) = delete;
    Telling& operator=(const Telling&) = delete;

   private:
    Form1& form_;
  };
  // Tells the observers what has changed since they were last told.
  void Tell();

  void StartGame();
  void BeginGame();
  void DrawBoard();
  void PressPass();
  void Pass();
  void Place(std::int16_t col, std::int16_t row);
  void ComputerPlayed();
  void ShowTurn();
  void PressMove(float x, float y);
  void ComputerAnswers();
  void FinishPress();
  int DiscsOnBoard() const { return g_.discCount[BLACK] + g_.discCount[WHITE]; }

  WindowServices& w_;
  GameState g_;
  bool computerPlays_ = true;
  bool thinking_ = false;
  int level_ = 1;
  History history_;
  std::vector<GameObserver*> observers_;
  int handling_ = 0;
  // What the observers were last told.
  std::size_t toldChanges_ = 0;
  std::int16_t toldPlaying_ = 0;
  bool toldThinking_ = false;
  // A game has begun since the observers were last told.
  bool started_ = false;
};

// What the status line says of a transcript that cannot be replayed: 棋譜が不正, then briefly why,
// short enough for the status line at its size: "棋譜が不正：12" where the reading stopped at the
// 12th move, "棋譜が不正：空" for a clipboard without text, "棋譜が不正：長い" past the longest
// text that is read.
std::string RefusalText(const TranscriptReading& reading);
