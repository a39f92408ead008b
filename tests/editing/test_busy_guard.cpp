#include <gtest/gtest.h>

#include <optional>

#include "editing/busy_guard.h"
#include "editing/editor_session.h"
#include "editing/session_writes.h"

namespace zelmor::test {
namespace {

// Guards held by different owners end in any order; the flag must end with the last one, and the
// hourglass must be put back as often as it was shown.
TEST(BusyGuard, TheFlagEndsWithTheLastGuardWhateverTheOrder) {
  EditorSession session;
  int cursors = 0;
  session.ShowBusyCursor = [&cursors](bool busy) { cursors += busy ? 1 : -1; };
  for (const bool firstEndsFirst : {true, false}) {
    std::optional<BusyGuard> resting;
    std::optional<BusyGuard> command;
    resting.emplace(session, BusyReason::kResting);
    command.emplace(session);
    EXPECT_TRUE(Write(session).State().Occupe());
    EXPECT_TRUE(Write(session).State().CommandRunning());
    if (firstEndsFirst) {
      resting.reset();
      EXPECT_TRUE(Write(session).State().Occupe());
      command.reset();
    } else {
      command.reset();
      EXPECT_TRUE(Write(session).State().Occupe());
      EXPECT_FALSE(Write(session).State().CommandRunning());
      resting.reset();
    }
    EXPECT_FALSE(Write(session).State().Occupe()) << "first ends first: " << firstEndsFirst;
    EXPECT_FALSE(Write(session).State().CommandRunning());
    EXPECT_EQ(cursors, 0);
  }
}

TEST(BusyGuard, AnErrorInsideTheScopeEndsItsGuard) {
  EditorSession session;
  try {
    BusyGuard busy(session);
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(Write(session).State().Occupe());
}

}  // namespace
}  // namespace zelmor::test
