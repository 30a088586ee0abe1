// The enabled and visible states follow the chosen table, its columns and the grid's rows.
#include "framework/App.h"
#include "framework/MenuItem.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/db/StatementTrace.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/SecondProcess.h"

using mwtest::BusyTimeoutFor;
using mwtest::MainWindowTest;

namespace {

struct Expect {
  const char* state;
  bool deleteList, newRow, deleteRow, editRow, addColumn, deleteColumn, print;
  bool searchEnabled, searchVisible, tableShown;
  const char* count;
  bool exportItem, importItem;
};

std::string Describe(Window1& w) {
  auto& t = *w.Toolbar11;
  std::string s;
  auto b = [&](const char* n, bool v) { s += std::string(n) + "=" + (v ? "1 " : "0 "); };
  b("deleteList", t.tiDeleteList->Enabled());
  b("newRow", t.tiNewRow->Enabled());
  b("deleteRow", t.tiDeleteRow->Enabled());
  b("editRow", t.tiEditRow->Enabled());
  b("addColumn", t.tiAddColumn->Enabled());
  b("deleteColumn", t.tiDeleteColumn->Enabled());
  b("print", t.tiPrint->Enabled());
  b("searchEnabled", w.SearchField->Enabled());
  b("searchVisible", w.SearchField->Visible());
  b("table", w.stTable->Visible());
  b("count", w.stCount->Visible());
  w.RunEnableMenuItems();
  b("export", w.FileExport()->Enabled());
  b("import", w.FileImport()->Enabled());
  return s + "'" + w.stCount->Text() + "'";
}

std::string Describe(const Expect& e) {
  std::string s;
  auto b = [&](const char* n, bool v) { s += std::string(n) + "=" + (v ? "1 " : "0 "); };
  b("deleteList", e.deleteList);
  b("newRow", e.newRow);
  b("deleteRow", e.deleteRow);
  b("editRow", e.editRow);
  b("addColumn", e.addColumn);
  b("deleteColumn", e.deleteColumn);
  b("print", e.print);
  b("searchEnabled", e.searchEnabled);
  b("searchVisible", e.searchVisible);
  b("table", e.tableShown);
  b("count", e.tableShown);
  b("export", e.exportItem);
  b("import", e.importItem);
  return s + "'" + e.count + "'";
}

}  // namespace

TEST_F(MainWindowTest, EnablingRulesFollowTheWindowsState) {
  MakeDatabase({{"Empty", {}, {}},
                {"NoRows", {{"Name", ""}}, {}},
                {"Full", {{"Name", ""}, {"City", ""}}, {{"Ann", "Oslo"}, {"Bob", "Rome"}}}});
  Open();

  const Expect table[] = {
      {"nothing chosen", false, false, false, false, false, false, false, false, false, false, "0 Records", false,
       false},
      {"table without columns", true, false, false, false, true, false, false, false, true, true, "0 Records", false,
       true},
      {"columns, no rows", true, true, false, false, true, true, false, true, true, true, "0 Records", false, true},
      {"rows, none selected", true, true, false, false, true, true, true, true, true, true, "2 Records", true, true},
      {"a row selected", true, true, true, true, true, true, true, true, true, true, "2 Records", true, true},
      {"list deselected, grid row still selected", false, false, true, true, false, false, false, false, false, false,
       "2 Records", false, false},
  };
  const std::function<void()> steps[] = {
      [] {},
      [&] { Choose("Empty"); },
      [&] { Choose("NoRows"); },
      [&] { Choose("Full"); },
      [&] { w->lbItems->ListIndex(1); },
      [&] { ChooseNone(); },
  };
  for (size_t i = 0; i < std::size(table); ++i) {
    steps[i]();
    SCOPED_TRACE(table[i].state);
    EXPECT_EQ(Describe(*w), Describe(table[i]));
    // Always the same, whatever the state.
    EXPECT_TRUE(w->Toolbar11->tiNewList->Enabled());
    EXPECT_TRUE(MenuEnabled(w->FIleNew()));
    EXPECT_TRUE(MenuEnabled(w->HelpManual()));
    EXPECT_TRUE(MenuEnabled(w->MenuAbout()));
    EXPECT_TRUE(MenuEnabled(w->FilePageSetup()));
    EXPECT_TRUE(MenuEnabled(w->HelpHomePage()));
    EXPECT_TRUE(MenuEnabled(w->FileAddPassword()));
    EXPECT_FALSE(MenuEnabled(w->FileRemovePassword()));
    EXPECT_EQ(w->stCount->Left(), w->lbSource->Width() + 5);
    EXPECT_EQ(w->Title(), "Orvanta " + fw::App::Current()->ShortVersion());
    // The menu items copy the toolbar's states.
    EXPECT_EQ(MenuEnabled(w->DatabaseNewRow()), w->Toolbar11->tiNewRow->Enabled());
    EXPECT_EQ(MenuEnabled(w->DatabaseEditRow()), w->Toolbar11->tiEditRow->Enabled());
    EXPECT_EQ(MenuEnabled(w->DatabaseDeleteRow()), w->Toolbar11->tiDeleteRow->Enabled());
    EXPECT_EQ(MenuEnabled(w->DatabaseAddColumn()), w->Toolbar11->tiAddColumn->Enabled());
    EXPECT_EQ(MenuEnabled(w->DatabaseDeleteColumn()), w->Toolbar11->tiDeleteColumn->Enabled());
    EXPECT_EQ(MenuEnabled(w->FileDelete()), w->Toolbar11->tiDeleteList->Enabled());
    EXPECT_EQ(MenuEnabled(w->FilePrint()), w->Toolbar11->tiPrint->Enabled());
  }
}

// Another program keeps the data file locked while the user goes from one list to another: the
// choice waits for the lock once, says once that the list could not be read, and leaves nothing of
// the list shown before under the new list's name (its headings would become the new list's
// columns in the record editor, the search and the sort). Nothing that works on the list's columns
// or rows is offered until it is read. A lock that goes within the wait is waited out, as ever.
TEST_F(MainWindowTest, AListALockKeepsFromBeingReadWaitsOnceAndShowsNothingOfTheListBefore) {
  MakeDatabase({{"Authors", {{"Name", "Link"}, {"Born", ""}}, {{"Le Guin", "1929"}, {"Lem", "1921"}}},
                {"Books", {{"Title", ""}}, {{"Dune"}, {"Emma"}}}});
  const BusyTimeoutFor timeout(2000);
  Open();
  ClickSource("Authors");
  ASSERT_EQ(Headings(), (std::vector<std::string>{"Name", "Born"}));
  const Expect unread = {"a list not read", true, false, false, false, false, false, false, false, true, true,
                         "List not read", false, false};
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    std::string seen;
    AnswerMessage("OK", &seen);
    fw::testing::ClearShownMessages();
    fw::db::testing::ResetLockWaits();
    ClickSource("Books");
    fw::testing::Snapshot(*w);  // the window paints with the lock still held
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, "Error reading list: database is locked|No record could be read.");
    EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
    const auto waits = fw::db::testing::LockWaits();
    EXPECT_EQ(waits.begun, 1);
    EXPECT_EQ(waits.ranOut, 1);

    EXPECT_EQ(w->stTable->Text(), "Books");
    EXPECT_EQ(Headings(), (std::vector<std::string>{""}));
    EXPECT_FALSE(w->lbItems->HasHeading());
    EXPECT_EQ(w->lbItems->ListCount(), 0);
    EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"-", "All*"}));
    EXPECT_EQ(Describe(*w), Describe(unread));
  }
  // The lock is gone, but the grid still shows nothing read: nothing is offered on that.
  EXPECT_FALSE(MenuEnabled(w->DatabaseNewRow()));
  EXPECT_FALSE(MenuEnabled(w->DatabaseAddColumn()));
  EXPECT_FALSE(MenuEnabled(w->FileImport()));

  // Chosen again, under a lock that goes within the wait: waited out, and the lists load.
  fw::db::testing::ResetLockWaits();
  orvtest::BriefLock brief(DataFile());
  ASSERT_TRUE(brief.Holding());
  ClickSource("Authors");
  EXPECT_EQ(fw::db::testing::LockWaits().begun, 1);
  EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 0);
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", "Born"}));
  ClickSource("Books");
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Title"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Dune", "Emma"}));
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Title", "-", "All*"}));
  const Expect read = {"read again", true, true, false, false, true, true, true, true, true, true, "2 Records", true,
                       true};
  EXPECT_EQ(Describe(*w), Describe(read));
  EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
}

// With a single list there is no other one to choose: a click on the list a lock kept from being
// read reads it again, while a click on a list that was read changes nothing.
TEST_F(MainWindowTest, AClickOnTheListALockKeptFromBeingReadReadsItAgain) {
  MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}, {"Emma"}}}});
  const BusyTimeoutFor timeout(300);
  fw::db::testing::StatementCounter loads("_rowid from \"Books\"");
  Open();
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    AnswerMessage("OK");
    ClickSource("Books");
    fw::testing::ClearModalHooks();
    ASSERT_EQ(w->stCount->Text(), "List not read");
  }
  ClickSource("Books");
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Title"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Dune", "Emma"}));
  EXPECT_EQ(w->stCount->Text(), "2 Records");
  EXPECT_TRUE(MenuEnabled(w->DatabaseNewRow()));

  loads.Reset();
  ClickSource("Books");
  EXPECT_EQ(loads.Count(), 0);
  EXPECT_EQ(w->stCount->Text(), "2 Records");
}

// A list a lock kept from being read stays not read once the lock is gone: the window's states,
// worked out again on the next event (here a drag of the splitter), offer nothing on its columns or
// rows until it is read.
TEST_F(MainWindowTest, AfterTheLockTheCommandsOfAListNotReadStayOff) {
  MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}, {"Emma"}}}});
  const BusyTimeoutFor timeout(300);
  Open();
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    AnswerMessage("OK");
    ClickSource("Books");
    fw::testing::ClearModalHooks();
  }
  const Expect unread = {"a list not read", true, false, false, false, false, false, false, false, true, true,
                         "List not read", false, false};
  ASSERT_EQ(Describe(*w), Describe(unread));
  fw::testing::MouseDown(*w, 200, 300);
  fw::testing::MouseMoveTo(*w, 230, 300, true);
  fw::testing::MouseMoveTo(*w, 260, 300, true);
  fw::testing::MouseUp(*w, 260, 300);
  ASSERT_EQ(w->stCount->Left(), 265) << "the states were not worked out again";
  EXPECT_EQ(Describe(*w), Describe(unread));
}

TEST_F(MainWindowTest, OneRowCountsAsOneRecordsAndTheSplitterMovesTheCount) {
  MakeDatabase({{"One", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  Choose("One");
  EXPECT_EQ(w->stCount->Text(), "1 Records");
  w->lbSource->Width(150);
  w->SmartSplitter1_Moved(-50);
  EXPECT_EQ(w->stCount->Left(), 155);
}

TEST_F(MainWindowTest, ProtectedDatabaseOffersRemovePassword) {
  MakeDatabase({{"Secret", {{"Name", ""}}, {{"x"}}}}, "pa55word");
  fw::testing::OnNextModal([](fw::Window& login) {
    auto* pw = dynamic_cast<fw::TextField*>(login.Control("txtPassword"));
    auto* ok = dynamic_cast<fw::PushButton*>(login.Control("btnOK"));
    ASSERT_TRUE(pw && ok);
    pw->Text("pa55word");
    ok->Push();
  });
  Open();
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"Secret"}));
  EXPECT_TRUE(MenuEnabled(w->FileRemovePassword()));
  EXPECT_FALSE(MenuEnabled(w->FileAddPassword()));
}
