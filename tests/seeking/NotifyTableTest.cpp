// Notify, Cancel and CancelAll on the notification table of a stopped
// control.
#include <tuple>

#include "tests/playback/PlaybackHarness.h"

namespace {

using namespace playtest;

using Entry = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Copies the entries out in index order, so comparing two results also checks the order of the
// table and its duplicates.
std::vector<Entry> Table(const TZoetra& z) {
  std::vector<Entry> entries;
  for (int i = 0; i < z.GetNotifyCount(); ++i) {
    const TNotifyEntry& e = z.GetNotification(i);
    entries.emplace_back(e.Loop, e.Frame, e.Param);
  }
  return entries;
}

class NotifyTable : public ::testing::Test {
 protected:
  // Goes through Notify one entry at a time, so the order of the list becomes the order of the
  // table.
  void Fill(TZoetra& z, const std::vector<Entry>& entries) {
    for (const auto& [loop, frame, param] : entries) z.Notify(loop, frame, param);
  }

  Host host;
  testsupport::TempFile file{NumberedFrames(8)};
};

TEST_F(NotifyTable, NotifyAppendsAsGivenUpToForty) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  EXPECT_EQ(z.GetNotifyCount(), 0);
  // Duplicates and unreachable positions are taken as they are.
  const std::vector<Entry> first = {
      {1, 3, 7}, {1, 3, 7}, {0, 0, -5}, {99, 1000, 1}, {-1, 2, 0}};
  Fill(z, first);
  EXPECT_EQ(Table(z), first);

  // Five entries are in already, so the loop adds 35 more, i from 5 to 39, and the table is
  // exactly full at 40.
  std::vector<Entry> full = first;
  for (int i = static_cast<int>(first.size()); i < MaxNotifications; ++i) {
    full.emplace_back(2, i, 1000 + i);
    z.Notify(2, i, 1000 + i);
  }
  ASSERT_EQ(z.GetNotifyCount(), 40);
  z.Notify(5, 5, 5);  // the 41st: dropped
  EXPECT_EQ(z.GetNotifyCount(), 40);
  EXPECT_EQ(Table(z), full);

  z.CancelAll();
  EXPECT_EQ(z.GetNotifyCount(), 0);
  // An emptied table takes entries again, and the new one comes first with nothing left of the old
  // forty.
  z.Notify(4, 4, 4);
  EXPECT_EQ(Table(z), (std::vector<Entry>{{4, 4, 4}}));
}

TEST_F(NotifyTable, CancelRemovesTheRangeAndKeepsTheOrderOfTheRest) {
  struct Case {
    const char* name;
    // The upper bounds come before the lower ones, in the argument order of Cancel.
    std::int32_t toLoop, toFrame, fromLoop, fromFrame;
    std::vector<Entry> kept;
  };
  const std::vector<Entry> table = {
      {2, 5, 1}, {3, 10, 2},  // adjacent matches at the start
      {2, 11, 3}, {4, 6, 4},
      {2, 7, 5}, {3, 5, 6},   // adjacent matches in the middle
      {1, 7, 7}, {3, 4, 8},
      {2, 10, 9}, {2, 10, 10},  // equal matches at the end
  };
  // Loop and frame are matched as two separate ranges, both ends included. {2, 11} stays although
  // it lies between (2, 5) and (3, 10) in playing order, because 11 is outside 5..10. Neighbouring
  // matches would expose a removal that skips the entry moving into the freed place.
  const Case cases[] = {
      {"loops 2..3 x frames 5..10", 3, 10, 2, 5,
       {{2, 11, 3}, {4, 6, 4}, {1, 7, 7}, {3, 4, 8}}},
      {"lower bounds above upper bounds", 2, 5, 3, 10, table},
      {"one position", 4, 6, 4, 6,
       {{2, 5, 1}, {3, 10, 2}, {2, 11, 3}, {2, 7, 5}, {3, 5, 6}, {1, 7, 7},
        {3, 4, 8}, {2, 10, 9}, {2, 10, 10}}},
      {"everything", 100, 100, 0, 0, {}},
      {"the last two", 2, 10, 2, 8,
       {{2, 5, 1}, {3, 10, 2}, {2, 11, 3}, {4, 6, 4}, {2, 7, 5}, {3, 5, 6},
        {1, 7, 7}, {3, 4, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cancel changes the table, so each case starts from a new control.
    Player p(host, file.path());
    TZoetra& z = *p.control;
    Fill(z, table);
    z.Cancel(c.toLoop, c.toFrame, c.fromLoop, c.fromFrame);
    EXPECT_EQ(Table(z), c.kept);
  }
}

TEST_F(NotifyTable, OpenAndEjectEmptyTheTableAndNoFileTakesNothing) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  Fill(z, {{1, 2, 3}, {4, 5, 6}});
  z.Open();  // the same file again
  EXPECT_EQ(z.GetNotifyCount(), 0);

  // Open has just emptied the table; without a new entry the check after ReLoad would pass
  // whatever ReLoad did.
  Fill(z, {{1, 2, 3}});
  z.ReLoad();
  EXPECT_EQ(z.GetNotifyCount(), 0);

  Fill(z, {{1, 2, 3}});
  z.Eject();
  EXPECT_EQ(z.GetNotifyCount(), 0);
  z.Notify(1, 2, 3);
  EXPECT_EQ(z.GetNotifyCount(), 0);

  // Unlike the ejected control above, this one has never opened a file.
  TZoetra fresh(nullptr);
  fresh.Notify(1, 2, 3);
  EXPECT_EQ(fresh.GetNotifyCount(), 0);
}

}  // namespace
