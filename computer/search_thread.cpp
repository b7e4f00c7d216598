#include "computer/search_thread.h"

#include "computer/levels.h"

SearchThread::~SearchThread() { Stop(); }

void SearchThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void SearchThread::Start(const GameState& g, int level, Clock::time_point deadline) {
  Stop();
  stop_ = false;
  busy_ = true;
  const std::uint64_t generation = ++generation_;
  // The engine reads its own copy: the game's state goes on changing on the window's thread.
  const engine::Position position = engine::FromGameState(g, engine::SideToMove(g));
  thread_ = std::thread([this, position, level, deadline, generation] {
    const engine::Choice choice = LevelMove(position, level, deadline, &stop_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      answered_ = generation;
      square_ = choice.square;
      nodes_ = choice.nodes;
    }
    busy_ = false;
  });
}

int SearchThread::Answer() {
  if (!thread_.joinable()) return engine::kPass;
  // Due by now: a search still at work gives the best move it has.
  if (busy_) stop_ = true;
  Join();
  const std::lock_guard<std::mutex> lock(mutex_);
  if (answered_ != generation_) return engine::kPass;
  lastNodes_ = nodes_;
  return square_;
}

void SearchThread::Stop() {
  stop_ = true;
  Join();
  // Whatever it found belongs to nobody now.
  ++generation_;
}
