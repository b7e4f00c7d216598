// The keys the game window answers besides the mouse, as the help window (F1) and
// `zaruki --help` list them.
#pragma once

struct KeyHelp {
  const char* keys;
  const char* japanese;  // the help window's wording
  const char* english;   // the command line's
};

inline constexpr KeyHelp kKeyList[] = {
    {"Tab", "選択・ボタン・盤へ移る", "move between the choices, the buttons and the board"},
    {"← ↑ → ↓", "盤のマスを選ぶ", "choose a square on the board"},
    // Return rather than Enter: keypad Enter, which plays too, is a screen reader's own command key.
    {"Space / Return", "選んだマスに打つ（パス）", "play on that square (or pass when you have no move)"},
    {"Ctrl+Z", "待った（手を戻す）", "待った: take back your last move"},
    {"Ctrl+C", "棋譜をコピー", "copy the game as a transcript (c4c3d3...)"},
    {"Ctrl+V", "棋譜を貼り付けて再現", "replay the transcript on the clipboard in a new game"},
    {"H", "打てる場所を表示／非表示", "show or hide the squares where you may play"},
    {"L", "最後の手を表示／非表示", "show or hide the last move"},
    {"F1", "キー操作の一覧", "this list of keys"},
    {"F2", "強さを選ぶ", "choose how strongly the computer plays (levels 1 to 6)"},
    {"F3", "検討（一手ごとの評価とグラフ）", "review the game: the engine's verdict on every move, with a graph"},
    {"Ctrl+Q", "終了", "quit"},
};

// What the help window says besides the keys: how a player passes, and how the transcript names
// the board's squares (columns a to h are the numbers along the top, from the left; rows 1 to 8
// the numbers down the left side, from the top).
struct HelpNote {
  const char* topic;
  const char* japanese;
};

inline constexpr HelpNote kHelpNotes[] = {
    {"パス", "打てる場所がない時、盤のどこかを押す（Space / Return も）"},
    {"棋譜", "a〜h は盤の上の 1〜8、数字は左の 1〜8"},
    // The frames' choices are read when a game starts: one changed during a game waits for 開始.
    {"先手・後手", "変更は次の開始から"},
};
