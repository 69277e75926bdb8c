// MacroPlayer over SystemInputBackend and the scripted null facility: the
// order of progress, events and pauses, the speed and its floor, stops,
// failures and the buttons released at the end. Times are only checked from
// below; an upper bound shows only as a run that ends at all (within a
// generous deadline) where a faulty one would wait for days.
#include <pthread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/null/null.h"
#include "input_backend.h"
#include "macro.h"

namespace tivorn {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double DEADLINE_S = 20.0;

MacroEvent event(double delay, const std::string& kind, int x, int y,
                 const std::string& button = "left", int dx = 0, int dy = 0) {
  return MacroEvent{delay, kind, x, y, button, dx, dy};
}

// One player whose backend calls and callbacks land in one log, in the
// order the worker made them.
struct PlayerTest : testing::Test {
  std::shared_ptr<input::NullFacility> facility = std::make_shared<input::NullFacility>();
  SystemInputBackend backend{facility};

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> log;
  std::vector<bool> playing_in_finish;
  std::string progress_thread;
  std::function<void(long long, long long)> progress_hook;

  std::unique_ptr<MacroPlayer> player = std::make_unique<MacroPlayer>(
      backend,
      [this](long long loop, long long total) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        add("progress " + std::to_string(loop) + "/" + std::to_string(total), name);
        if (progress_hook) progress_hook(loop, total);
      },
      [this](const std::string& reason) {
        {
          std::lock_guard lock(mutex);
          playing_in_finish.push_back(self->playing());
        }
        add("finished " + reason);
      });

  // The player as its own callbacks see it, also while it is destroyed.
  MacroPlayer* self = player.get();

  void SetUp() override {
    facility->on_call([this](const std::string& line) { add(line); });
  }

  void add(const std::string& line, const std::string& thread = {}) {
    {
      std::lock_guard lock(mutex);
      log.push_back(line);
      if (!thread.empty()) progress_thread = thread;
    }
    changed.notify_all();
  }

  bool wait_for(const std::string& line) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::duration<double>(DEADLINE_S), [&] {
      return std::find(log.begin(), log.end(), line) != log.end();
    });
  }

  // Plays and waits for the end; the log afterwards.
  std::vector<std::string> play(const Macro& macro, long long repeat = 1, double speed = 1.0,
                                long long pause_ms = 0) {
    EXPECT_TRUE(player->play(macro, repeat, speed, pause_ms));
    EXPECT_TRUE(player->join(DEADLINE_S)) << "the run did not end";
    std::lock_guard lock(mutex);
    return log;
  }
};

const Macro CLICK({event(0, "press", 10, 20), event(0, "release", 10, 20)});

TEST_F(PlayerTest, AMacroWithoutEventsIsRefused) {
  EXPECT_FALSE(player->play(Macro()));
  EXPECT_FALSE(player->playing());
  EXPECT_TRUE(player->join(0.0));
  EXPECT_TRUE(log.empty());
}

TEST_F(PlayerTest, LoopsReportProgressAndPauseOnlyBetweenLoops) {
  const auto start = Clock::now();
  const auto lines = play(CLICK, 3, 1.0, 200);
  const std::vector<std::string> one_loop = {"move 10 20", "press left", "move 10 20",
                                             "release left"};
  std::vector<std::string> expected;
  for (int loop = 1; loop <= 3; ++loop) {
    expected.push_back("progress " + std::to_string(loop) + "/3");
    expected.insert(expected.end(), one_loop.begin(), one_loop.end());
  }
  expected.push_back("finished Fertig");
  EXPECT_EQ(lines, expected);
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.4);  // two pauses
  EXPECT_EQ(progress_thread, "tivorn-macro");
  EXPECT_EQ(playing_in_finish, std::vector<bool>{false});

  // No pause follows the last loop: with one that lasts for years, a single
  // loop still ends.
  log.clear();
  EXPECT_EQ(play(CLICK, 1, 1.0, 1'000'000'000'000LL).back(), "finished Fertig");
}

TEST_F(PlayerTest, EndlessPlayingCountsLoopsUntilStopped) {
  ASSERT_TRUE(player->play(CLICK, 0, 1.0, 10));
  ASSERT_TRUE(wait_for("progress 3/0"));
  EXPECT_TRUE(player->playing());
  EXPECT_FALSE(player->play(CLICK));  // refused while running
  player->stop();
  ASSERT_TRUE(player->join(DEADLINE_S));
  std::lock_guard lock(mutex);
  EXPECT_EQ(log.back(), "finished Gestoppt");
  EXPECT_EQ(log[0], "progress 1/0");
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("finished", 0) == 0; }),
            1);
}

TEST_F(PlayerTest, ANegativeRepeatPlaysNothing) {
  EXPECT_EQ(play(CLICK, -2), std::vector<std::string>{"finished Fertig"});
}

TEST_F(PlayerTest, TheSpeedDividesDelaysButNotPausesAndHasAFloor) {
  // 1000 s at speed 1000 is one second.
  const Macro slow({event(1000, "move", 1, 2)});
  EXPECT_EQ(play(slow, 1, 1000.0).back(), "finished Fertig");

  // A speed of 0 (or below) plays at 0.05: 0.05 s become 1 s, instead of
  // forever at 0 or no wait at all below it.
  const Macro short_wait({event(0.05, "move", 1, 2)});
  for (const double speed : {0.0, -1.0, 0.01}) {
    SCOPED_TRACE(speed);
    log.clear();
    const auto start = Clock::now();
    EXPECT_EQ(play(short_wait, 1, speed).back(), "finished Fertig");
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  }

  // The pause between loops is the same at any speed.
  log.clear();
  const auto start = Clock::now();
  play(Macro({event(0, "move", 1, 2)}), 2, 1000.0, 300);
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.3);
}

TEST_F(PlayerTest, EachKindMovesFirstAndThenActs) {
  const Macro macro({event(0, "move", 1, 2), event(0, "scroll", 3, 4, "left", -1, 2),
                     event(0, "press", 5, 6, "right"), event(0, "release", 7, 8, "right")});
  EXPECT_EQ(play(macro), (std::vector<std::string>{"progress 1/1", "move 1 2", "move 3 4",
                                                   "scroll -1 2", "move 5 6", "press right",
                                                   "move 7 8", "release right",
                                                   "finished Fertig"}));
}

MacroEvent key(double delay, const std::string& kind, const std::string& name) {
  MacroEvent e = event(delay, kind, 50, 60);
  e.key = name;
  return e;
}

TEST_F(PlayerTest, KeyEventsPressTheirKeyWithoutMovingThePointer) {
  const Macro macro({key(0, "key_down", "shift"), key(0, "key_down", "a"), key(0, "key_down", "a"),
                     key(0, "key_up", "a"), event(0, "press", 5, 6), event(0, "release", 5, 6),
                     key(0, "key_up", "shift"), key(0, "key_down", "\u20ac"),
                     key(0, "key_up", "\u20ac")});
  EXPECT_EQ(play(macro), (std::vector<std::string>{"progress 1/1", "key_down shift", "key_down a",
                                                   "key_down a", "key_up a", "move 5 6",
                                                   "press left", "move 5 6", "release left",
                                                   "key_up shift", "key_down \u20ac",
                                                   "key_up \u20ac", "finished Fertig"}));
}

// Whatever ends the run, a key it pressed is let go: a stop, a failure, or
// a macro (from a file) that never releases it; keys before buttons.
TEST_F(PlayerTest, KeysStillHeldAtTheEndAreReleased) {
  const Macro stopped({key(0, "key_down", "ctrl"), event(0, "press", 1, 1),
                       key(1e6, "key_up", "ctrl")});
  ASSERT_TRUE(player->play(stopped));
  ASSERT_TRUE(wait_for("press left"));
  player->stop();
  ASSERT_TRUE(player->join(DEADLINE_S));
  EXPECT_EQ(log, (std::vector<std::string>{"progress 1/1", "key_down ctrl", "move 1 1", "press left",
                                           "key_up ctrl", "release left", "finished Gestoppt"}));

  log.clear();
  facility->fail_on("key_down", 2, "Taste geht nicht");
  EXPECT_EQ(play(Macro({key(0, "key_down", "shift"), key(0, "key_down", "b")})),
            (std::vector<std::string>{"progress 1/1", "key_down shift", "key_down b", "key_up shift",
                                      "finished Fehler: Taste geht nicht"}));

  log.clear();
  EXPECT_EQ(play(Macro({key(0, "key_down", "alt"), key(0, "key_down", "x"), key(0, "key_up", "x")}), 2),
            (std::vector<std::string>{"progress 1/2", "key_down alt", "key_down x", "key_up x",
                                      "progress 2/2", "key_down alt", "key_down x", "key_up x",
                                      "key_up alt", "finished Fertig"}));

  // A key the facility does not know ends the run like any other failure.
  log.clear();
  EXPECT_EQ(play(Macro({key(0, "key_down", "shift"), key(0, "key_down", "hyper")})),
            (std::vector<std::string>{"progress 1/1", "key_down shift", "key_up shift",
                                      "finished Fehler: Unbekannte Taste: 'hyper'"}));
}

TEST_F(PlayerTest, AStopBetweenPressAndReleaseReleasesTheButton) {
  const Macro macro({event(0, "press", 10, 20, "middle"), event(1e6, "release", 10, 20, "middle")});
  ASSERT_TRUE(player->play(macro));
  ASSERT_TRUE(wait_for("press middle"));
  player->stop();
  ASSERT_TRUE(player->join(DEADLINE_S));
  EXPECT_EQ(log, (std::vector<std::string>{"progress 1/1", "move 10 20", "press middle",
                                           "release middle", "finished Gestoppt"}));
  EXPECT_EQ(playing_in_finish, std::vector<bool>{false});
}

TEST_F(PlayerTest, ButtonsStillHeldAtTheEndAreReleasedEvenWhenOneReleaseFails) {
  // A macro from a file may end with presses; held spans the loops.
  const Macro macro({event(0, "press", 1, 1, "left"), event(0, "press", 2, 2, "right")});
  facility->fail_on("release", 1, "Taste klemmt");
  const auto lines = play(macro, 1);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.back(), "finished Fertig");
  // Both releases were tried, whichever failed.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("release ", 0) == 0; }),
            2);
}

TEST_F(PlayerTest, AFailureEndsTheRunWithFehlerAndItsMessage) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> expected;
  };
  const Macro macro({event(0, "move", 1, 1), event(0, "press", 2, 2),
                     event(0, "scroll", 3, 3, "left", 0, -3), event(0, "release", 4, 4)});
  const std::vector<Case> cases = {
      {"backend, third event",
       [&] { facility->fail_on("scroll", 1, "Scrollen geht nicht"); },
       {"progress 1/1", "move 1 1", "move 2 2", "press left", "move 3 3", "scroll 0 -3",
        "release left", "finished Fehler: Scrollen geht nicht"}},
      {"progress callback",
       [&] { progress_hook = [](long long, long long) { throw std::runtime_error("voll"); }; },
       {"progress 1/1", "finished Fehler: voll"}},
      {"failed press is not held",
       [&] { facility->fail_on("press", 1, ""); },
       {"progress 1/1", "move 1 1", "move 2 2", "press left", "finished Fehler: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fresh = std::make_shared<input::NullFacility>();
    facility.swap(fresh);
    SystemInputBackend failing_backend(facility);
    facility->on_call([this](const std::string& line) { add(line); });
    progress_hook = nullptr;
    log.clear();
    c.arrange();
    MacroPlayer failing(failing_backend,
                        [this](long long loop, long long total) {
                          add("progress " + std::to_string(loop) + "/" + std::to_string(total));
                          if (progress_hook) progress_hook(loop, total);
                        },
                        [this](const std::string& reason) { add("finished " + reason); });
    ASSERT_TRUE(failing.play(macro));
    ASSERT_TRUE(failing.join(DEADLINE_S));
    std::lock_guard lock(mutex);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(PlayerTest, APlayerServesRunAfterRunAndJoinsOnDestruction) {
  EXPECT_EQ(play(CLICK).back(), "finished Fertig");
  EXPECT_FALSE(player->playing());
  log.clear();
  EXPECT_EQ(play(CLICK).back(), "finished Fertig");

  // A stop while idle is left set until the next play clears it.
  player->stop();
  log.clear();
  EXPECT_EQ(play(CLICK).back(), "finished Fertig");

  // Destroyed during an endless run: stopped and joined, on_finished called
  // before the destructor returns.
  log.clear();
  ASSERT_TRUE(player->play(Macro({event(1e9, "move", 1, 1)}), 0));
  ASSERT_TRUE(wait_for("progress 1/0"));
  player.reset();
  std::lock_guard lock(mutex);
  EXPECT_EQ(log.back(), "finished Gestoppt");
}

}  // namespace
}  // namespace tivorn
