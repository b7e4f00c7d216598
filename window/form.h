// Form1, the game window's logic: start-up, new game, the score line, the buttons and the
// presses on the board, with the turn sequence between the players.
#pragma once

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

 private:
  void StartGame();
  void PressPass();
  void PressMove(float x, float y);
  void ComputerAnswers();
  void FinishPress();
  int DiscsOnBoard() const { return g_.discCount[BLACK] + g_.discCount[WHITE]; }

  WindowServices& w_;
  GameState g_;
  bool computerPlays_ = true;
  bool thinking_ = false;
};
