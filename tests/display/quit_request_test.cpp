// request_quit(): closing the window from outside it the way its close
// button does. On the UI thread it closes at once; from any other thread it
// goes through the UI thread's event loop; without a receiver it reaches
// nobody.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "quit_request.h"
#include "tk/tk.h"
#include "tk_wait.h"

namespace tivorn {
namespace {

using test::pump_until;
using test::QuitReceiver;
using test::request_quit;

class QuitRequest : public ::testing::Test {
 protected:
  tk::Interp tk;  // the UI thread's Tcl, whose event loop carries the requests
  std::vector<std::thread::id> quit_on;
  std::function<void()> note_quit = [this] { quit_on.push_back(std::this_thread::get_id()); };

  // A request from another thread; whether it reached a receiver.
  static bool request_from_another_thread() {
    bool taken = false;
    std::thread([&] { taken = request_quit(); }).join();
    return taken;
  }
};

TEST_F(QuitRequest, WithoutAReceiverNobodyIsAsked) {
  EXPECT_FALSE(request_quit());
  EXPECT_FALSE(request_from_another_thread());
  {
    QuitReceiver receiver(note_quit);
  }
  EXPECT_FALSE(request_quit());
  EXPECT_TRUE(quit_on.empty());
}

TEST_F(QuitRequest, OnTheUiThreadTheCloseRunsBeforeTheRequestReturns) {
  QuitReceiver receiver(note_quit);
  EXPECT_TRUE(request_quit());
  EXPECT_EQ(quit_on, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(QuitRequest, FromAnotherThreadTheCloseRunsOnTheUiThread) {
  QuitReceiver receiver(note_quit);
  EXPECT_TRUE(request_from_another_thread());
  EXPECT_TRUE(quit_on.empty()) << "ran before the UI thread's event loop came to it";
  ASSERT_TRUE(pump_until(tk, [&] { return !quit_on.empty(); }));
  EXPECT_EQ(quit_on, std::vector<std::thread::id>{std::this_thread::get_id()});
}

// A request on its way when its receiver went (the window closed by other
// means meanwhile) must not reach a later receiver.
TEST_F(QuitRequest, ARequestForAReceiverThatIsGoneIsDropped) {
  std::optional<QuitReceiver> first;
  first.emplace(note_quit);
  EXPECT_TRUE(request_from_another_thread());
  first.reset();
  bool later_asked = false;
  QuitReceiver later([&] { later_asked = true; });
  // Something that surely comes after the queued request.
  bool marker = false;
  tk::Callbacks timers(tk);
  timers.after(50, [&] { marker = true; });
  ASSERT_TRUE(pump_until(tk, [&] { return marker; }));
  EXPECT_FALSE(later_asked);
  EXPECT_TRUE(quit_on.empty());
}

}  // namespace
}  // namespace tivorn
