// Adding, editing and deleting rows from the main window, through the real record editor.
#include <functional>
#include <memory>
#include <optional>

#include "app/FileTypes1.h"
#include "carbon/CarbonTesting.h"
#include "editing/RecordEditor.h"
#include "framework/Listbox.h"
#include "framework/MessageDialog.h"
#include "framework/PushButton.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/wFieldList.h"
#include "support/SecondProcess.h"
#include "transfer/wImport.h"

#include <QMainWindow>
#include <QWindow>

// The toolkit's entry for a key from the platform (exported by its GUI library; its test library
// declares it the same way).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

using mwtest::FailIfAnythingOpens;
using mwtest::BusyTimeoutFor;
using mwtest::MainWindowTest;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Answers the next record editor: types one text per field editor (appended to what it holds;
// nullptr leaves a field alone), then presses "Save" or "Cancel".
void AnswerEditor(std::vector<const char*> typed, bool save, int* opened = nullptr) {
  fw::testing::OnNextModal([=](fw::Window& win) {
    auto* e = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(e, nullptr) << "expected the record editor";
    if (opened) ++*opened;
    for (size_t i = 0; i < typed.size() && i < e->Containers.size(); ++i)
      if (typed[i]) e->Containers[i]->efValue->Type(typed[i]);
    EXPECT_TRUE(fw::testing::Push(win, save ? "Save" : "Cancel"));
  });
}

// Presses the button `caption` of a dialog with a real click, as the user does.
void ClickButton(fw::Window& win, const std::string& caption) {
  for (const auto& c : win.Controls())
    if (auto* b = dynamic_cast<fw::PushButton*>(c.get()); b && b->Visible() && b->Caption() == caption) {
      fw::testing::Click(*b, 5, 5);
      return;
    }
  ADD_FAILURE() << "no button " << caption << " in the window \"" << win.Title() << "\"";
  win.Hide();
}

// Answers the next message with a real click on its button `caption`. A message the click left up
// fails the test at once instead of keeping it waiting for ever.
void ClickInMessage(const std::string& caption, std::string* seen) {
  fw::testing::OnNextModal([=](fw::Window& win) {
    if (auto* dlg = fw::MessageDialog::FromWindow(win)) *seen += dlg->Message() + "|" + dlg->Explanation() + "\n";
    ClickButton(win, caption);
    if (win.Visible()) {
      ADD_FAILURE() << "the click on " << caption << " left the message up: " << *seen;
      win.Hide();
    }
  });
}

// A key pressed and released as the desktop hands it to the toolkit: through the window system
// interface (the entry the toolkit's own test library uses), which tries the menu shortcuts first.
void PlatformShortcut(fw::Window& win, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWindow* native = win.NativeWindow() ? win.NativeWindow()->windowHandle() : nullptr;
  ASSERT_NE(native, nullptr);
  qt_handleKeyEvent(native, QEvent::KeyPress, key, modifiers);
  qt_handleKeyEvent(native, QEvent::KeyRelease, key, modifiers);
  fw::testing::ProcessEvents(0);
}

class RowCommandsTest : public MainWindowTest {
 protected:
  // The next window, the record editor: `typed` added to its fields in order, then Save pressed with
  // another program holding the data file from then on (in `held`, until the test lets it go).
  void SaveWhileHeld(std::unique_ptr<orvtest::LockHolder>& held, const std::vector<std::string>& typed,
                     orvtest::LockHolder::Hold hold = orvtest::LockHolder::Hold::Exclusive, int* opened = nullptr) {
    fw::testing::OnNextModal([this, &held, typed, hold, opened](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      if (opened) ++*opened;
      for (size_t i = 0; i < typed.size() && i < e->Containers.size(); ++i) e->Containers[i]->efValue->Type(typed[i]);
      held = std::make_unique<orvtest::LockHolder>(DataFile(), "", -1, hold);
      ASSERT_TRUE(held->Holding());
      ClickButton(win, "Save");
    });
  }

  // The committed rows, read through a second connection.
  Rows Committed(const std::string& table, const std::vector<std::string>& columns) {
    fw::SQLDatabase other;
    other.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
    EXPECT_TRUE(other.Connect()) << other.ErrorMessage();
    std::string sql = "select ";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + fw::db::QuoteIdentifier(columns[i]);
    Rows out;
    auto rs = other.SQLSelect(sql + " from " + fw::db::QuoteIdentifier(table) + " order by _rowid");
    for (; rs && !rs->Eof(); rs->MoveNext()) {
      std::vector<std::string> row;
      for (int i = 1; i <= rs->FieldCount(); ++i) row.push_back(rs->IdxField(i)->StringValue());
      out.push_back(row);
    }
    if (rs) rs->Close();
    other.Close();
    return out;
  }
  Rows Grid() const {
    Rows out;
    for (int r = 0; r < w->lbItems->ListCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < w->lbItems->ColumnCount(); ++c) row.push_back(w->lbItems->Cell(r, c));
      out.push_back(row);
    }
    return out;
  }
  void OpenPeople() {
    MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {{"Ann", "30"}, {"Bob", "40"}}}});
    Open();
    Choose("People");
  }
};

TEST_F(RowCommandsTest, ANewRowIsAppendedWithItsRowIdEvenOutsideTheSearch) {
  OpenPeople();
  w->PerformSearch("Ann");
  ASSERT_EQ(Grid(), (Rows{{"Ann", "30"}}));
  AnswerEditor({"Zed", "5x1"}, true);
  w->Toolbar11->tiNewRow->Push();
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Zed", "51"}}));
  EXPECT_EQ(w->lbItems->RowTag(1), "3");
  EXPECT_EQ(w->lbItems->ListIndex(), -1);
  EXPECT_EQ(w->stCount->Text(), "2 Records");
  EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}, {"Bob", "40"}, {"Zed", "51"}}));

  // The new row can be edited at once through the row id it was given.
  AnswerEditor({"a"}, true);
  w->EditRow(1);
  EXPECT_EQ(Committed("People", {"Name"}).back(), (std::vector<std::string>{"Zeda"}));
  EXPECT_EQ(w->lbItems->Cell(1, 0), "Zeda");
}

TEST_F(RowCommandsTest, ACancelledNewRowAddsNothing) {
  OpenPeople();
  AnswerEditor({"Zed"}, false);
  EXPECT_TRUE(ChooseMenu(w->DatabaseNewRow()));
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bob", "40"}}));
  EXPECT_EQ(w->stCount->Text(), "2 Records");
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Ann"}, {"Bob"}}));
}

TEST_F(RowCommandsTest, ATableWithoutColumnsOpensNoEditor) {
  MakeDatabase({{"Empty", {}, {}}});
  Open();
  Choose("Empty");
  std::string seen;
  AnswerMessage("OK", &seen);
  std::vector<std::string> opened;
  FailIfAnythingOpens(&opened);  // after the message: the editor
  w->NewRow();
  EXPECT_EQ(seen, "No columns in table.|You need to add at least one column before you can enter any data.");
  EXPECT_EQ(opened, std::vector<std::string>{});
  EXPECT_EQ(fw::testing::PendingModalHooks(), 1);
  fw::testing::ClearModalHooks();
  EXPECT_EQ(w->lbItems->ListCount(), 0);
}

TEST_F(RowCommandsTest, EditingRefreshesTheRowAndCancelShowsTheStoredValues) {
  OpenPeople();
  w->lbItems->ListIndex(1);
  AnswerEditor({"by", "1"}, true);
  w->Toolbar11->tiEditRow->Push();
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bobby", "401"}}));
  EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}, {"Bobby", "401"}}));

  // A cancelled edit leaves the row as the table holds it.
  AnswerEditor({"zzz"}, false);
  w->EditRow(0);
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bobby", "401"}}));
  EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}, {"Bobby", "401"}}));

  // A row that shows other values than the table holds is not the row the table has under its id:
  // no editor opens on it, and the list is read again.
  w->lbItems->Cell(0, 0, "stale");
  std::string seen;
  AnswerMessage("OK", &seen);
  std::vector<std::string> opened;
  FailIfAnythingOpens(&opened);
  w->EditRow(0);
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "The row was changed or deleted by another program.|"
                  "It was not opened for editing. The list is read again to show what it holds now.");
  EXPECT_EQ(opened, std::vector<std::string>{});
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bobby", "401"}}));
  EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}, {"Bobby", "401"}}));
}

TEST_F(RowCommandsTest, EditRowWithoutARowOrWithAFailingSelectOpensNoEditor) {
  OpenPeople();
  std::vector<std::string> opened;
  for (int row : {-1, 99}) {
    FailIfAnythingOpens(&opened);
    w->EditRow(row);
    EXPECT_EQ(fw::testing::PendingModalHooks(), 1) << "row " << row << ": the stand-in was used";
    fw::testing::ClearModalHooks();
  }
  EXPECT_EQ(opened, std::vector<std::string>{});
  // The table went away behind the grid's back: the select fails.
  DBModule::db->SQLExecute("drop table People");
  ASSERT_FALSE(DBModule::db->Error()) << DBModule::db->ErrorMessage();
  std::string seen;
  AnswerMessage("OK", &seen);
  w->EditRow(0);
  EXPECT_EQ(seen.rfind("Error: select \"Name\",\"Age\",_rowid from \"People\" where _rowid=?|", 0), 0u) << seen;
  EXPECT_NE(seen.find("no such table"), std::string::npos) << seen;
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bob", "40"}}));
  DBModule::db->Rollback();
}

TEST_F(RowCommandsTest, DeleteRowAsksFirstAndCommitsTheDeletion) {
  OpenPeople();
  w->lbItems->ListIndex(0);
  std::string seen;
  AnswerMessage("Do not delete", &seen);
  w->Toolbar11->tiDeleteRow->Push();
  EXPECT_EQ(seen, "Ok to delete this row?|All data in the row will be lost.");
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bob", "40"}}));
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Ann"}, {"Bob"}}));

  AnswerMessage("Delete");
  EXPECT_TRUE(ChooseMenu(w->DatabaseDeleteRow()));
  EXPECT_EQ(Grid(), (Rows{{"Bob", "40"}}));
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Bob"}}));
  EXPECT_EQ(w->stCount->Text(), "1 Records");

  // The last row: an empty grid, and nothing left to edit or delete.
  w->lbItems->ListIndex(0);
  EXPECT_TRUE(w->Toolbar11->tiDeleteRow->Enabled());
  AnswerMessage("Delete");
  w->DeleteRow();
  EXPECT_EQ(w->lbItems->ListCount(), 0);
  EXPECT_EQ(w->stCount->Text(), "0 Records");
  EXPECT_FALSE(w->Toolbar11->tiEditRow->Enabled());
  EXPECT_FALSE(w->Toolbar11->tiDeleteRow->Enabled());
  EXPECT_TRUE(Committed("People", {"Name"}).empty());
}

// Another program holds the data file while the user deletes a row: the deletion, asked first and
// refused, waits for the lock once, and the rest of the command (after the user acknowledged the
// refusal with a press in its message) fails at once instead of freezing the window again.
TEST_F(RowCommandsTest, ADeletionALockRefusesWaitsOnceAcrossItsDialogs) {
  const BusyTimeoutFor timeout(1000);
  OpenPeople();
  w->lbItems->ListIndex(0);
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    std::string seen;
    ClickInMessage("Delete", &seen);
    ClickInMessage("OK", &seen);
    fw::db::testing::ResetLockWaits();
    fw::testing::SendShortcut(*w, "Cmd+D");
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, "Ok to delete this row?|All data in the row will be lost.\n"
                    "Unable to delete selected row|database is locked\n");
    EXPECT_EQ(fw::db::testing::LockWaits().begun, 1);
    EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 1);
    EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bob", "40"}}));
  }
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Ann"}, {"Bob"}}));
}

// A row command that another program's lock refuses leaves the list shown as it was, so the
// commands on its columns and rows stay offered, during the lock and after it. A click on the
// chosen list, or Return on it, then reads it again: the row the other program added in the
// meantime shows.
TEST_F(RowCommandsTest, ACommandALockRefusedKeepsTheListsCommandsAndTheListReadsAgain) {
  const BusyTimeoutFor timeout(300);
  std::unique_ptr<orvtest::LockHolder> other;
  auto lockNow = [&] {
    other = std::make_unique<orvtest::LockHolder>(DataFile(), "", -1);
    EXPECT_TRUE(other->Holding());
  };
  std::string seen;
  // The editor is open when the lock comes; its Save is refused, and the editor is then left.
  auto saveUnderLock = [&] {
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      e->Containers[0]->efValue->Type("Zed");
      lockNow();
      ClickInMessage("OK", &seen);
      ClickButton(win, "Save");
      if (win.Visible()) ClickButton(win, "Cancel");
    });
  };
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* refusal;
    bool byReturn;
  };
  const Case cases[] = {
      {"a row's deletion",
       [&] {
         w->lbItems->ListIndex(0);
         lockNow();
         ClickInMessage("Delete", &seen);
         ClickInMessage("OK", &seen);
         fw::testing::SendShortcut(*w, "Cmd+D");
       },
       "Ok to delete this row?|All data in the row will be lost.\n"
       "Unable to delete selected row|database is locked",
       false},
      {"an edited row's Save",
       [&] {
         w->lbItems->ListIndex(0);
         saveUnderLock();
         fw::testing::SendShortcut(*w, "Cmd+E");
       },
       "Error updating record: database is locked|", true},
      {"a new row's Save",
       [&] {
         saveUnderLock();
         fw::testing::SendShortcut(*w, "Cmd+N");
       },
       "Error saving record: database is locked|", false},
  };
  MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {{"Ann", "30"}, {"Bob", "40"}}}});
  Open();
  ClickSource("People");
  auto commandsOn = [&] {
    return std::vector<bool>{w->Toolbar11->tiNewRow->Enabled(), w->Toolbar11->tiDeleteColumn->Enabled(),
                             w->SearchField->Enabled(), MenuEnabled(w->DatabaseNewRow()),
                             MenuEnabled(w->DatabaseDeleteColumn())};
  };
  const std::vector<bool> allOn(5, true);
  int added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rows before = Grid();
    seen.clear();
    // The user works in the main window: the desktop has made it the active one again.
    fw::testing::Activate(*w);
    std::vector<std::string> opened;
    c.run();
    FailIfAnythingOpens(&opened);
    fw::testing::ClearModalHooks();
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_EQ(seen, std::string(c.refusal) + "\n");
    // The list is shown as it was, with its count, and so are the commands on it.
    EXPECT_EQ(Grid(), before);
    EXPECT_EQ(w->stCount->Text(), std::to_string(before.size()) + " Records");
    EXPECT_EQ(commandsOn(), allOn);
    other.reset();

    // Another program adds a row; the chosen list, clicked or given Return, shows it.
    fw::SQLDatabase second;
    second.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
    ASSERT_TRUE(second.Connect());
    second.SQLExecute("insert into \"People\" (\"Name\") values (?)", {"Other " + std::to_string(++added)});
    second.Commit();
    second.Close();
    if (c.byReturn) {
      w->lbSource->SetFocus();
      fw::testing::SendKey(*w, std::string(1, '\r'));
    } else {
      ClickSource("People");
    }
    EXPECT_EQ(w->lbItems->ListCount(), static_cast<int>(before.size()) + 1);
    EXPECT_EQ(w->stCount->Text(), std::to_string(before.size() + 1) + " Records");
    EXPECT_EQ(commandsOn(), allOn);
  }
}

// Books with four rows, and another list to choose.
const std::vector<mwtest::TableSpec> kLibrary = {
    {"Books",
     {{"Title", ""}, {"Author", ""}},
     {{"The Time Machine", "Wells"}, {"Dune", "Herbert"}, {"Emma", "Austen"}, {"Ulysses", "Joyce"}}},
    {"Authors", {{"Name", ""}}, {{"Wells"}}}};

// Deletes the grid's first row while another program holds the file: the deletion is refused.
void RefusedDeletion(const std::string& dataFile, Window1& win) {
  std::string seen;
  orvtest::LockHolder other(dataFile, "", -1);
  ASSERT_TRUE(other.Holding());
  win.lbItems->ListIndex(0);
  fw::testing::Activate(win);
  ClickInMessage("Delete", &seen);
  ClickInMessage("OK", &seen);
  fw::testing::SendShortcut(win, "Cmd+D");
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen,
            "Ok to delete this row?|All data in the row will be lost.\n"
            "Unable to delete selected row|database is locked\n");
}

// What another program does to the file meanwhile, in one transaction.
void OtherProgramRuns(const std::string& dataFile, const std::vector<std::string>& statements) {
  fw::SQLDatabase second;
  second.DatabaseFile(fw::FolderItem::FromPath(dataFile));
  ASSERT_TRUE(second.Connect()) << second.ErrorMessage();
  for (const auto& sql : statements) {
    second.SQLExecute(sql);
    ASSERT_FALSE(second.Error()) << sql << ": " << second.ErrorMessage();
  }
  second.Commit();
  second.Close();
}

// Books made again by another program with the given columns, keeping its rows' titles and authors
// (the second column, when there is one, takes the authors).
std::vector<std::string> BooksRebuiltAs(const std::string& columns, const std::string& values) {
  return {"create table Rebuilt (_rowid integer primary key, " + columns + ")",
          "insert into Rebuilt select _rowid, " + values + " from Books", "drop table Books",
          "alter table Rebuilt rename to Books"};
}

// The search the user typed stays through the reading again that a click on the chosen list makes
// after a refused command: the field still holds it, and the list is read under it.
TEST_F(RowCommandsTest, AClickThatReadsTheListAgainAfterARefusalKeepsTheTypedSearch) {
  const BusyTimeoutFor timeout(300);
  MakeDatabase(kLibrary);
  Open();
  ClickSource("Books");
  const int32_t field = w->SearchField->Handle();
  carbon::testing::TypeText(field, "Time");
  ASSERT_EQ(Column(0), (std::vector<std::string>{"The Time Machine"}));
  RefusedDeletion(DataFile(), *w);
  // Read again, not merely left alone: the other program's change shows.
  OtherProgramRuns(DataFile(), {"update Books set Title='The Time Machine (1895)' where Title='The Time Machine'"});
  ClickSource("Books");
  EXPECT_EQ(carbon::testing::ShownText(field), "Time");
  EXPECT_EQ(w->SearchField->Text(), "Time");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"The Time Machine (1895)"}));
  EXPECT_EQ(w->stCount->Text(), "1 Records");
  EXPECT_EQ(carbon::testing::ShownPlaceholder(field), "All");
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Title", "Author", "-", "All*"}));
}

// The same by Return on the source list keeps the column the search looks in and the heading the
// list is sorted by, which go on from there; only choosing another list clears them.
TEST_F(RowCommandsTest, ReturnThatReadsTheListAgainKeepsTheSearchColumnAndTheSortUntilAnotherListIsChosen) {
  const BusyTimeoutFor timeout(300);
  MakeDatabase(kLibrary);
  Open();
  ClickSource("Books");
  const int32_t field = w->SearchField->Handle();
  carbon::testing::OnNextPopUp([](carbon::MenuRef) { return carbon::testing::PopUpChoice{0, 1}; });  // Title
  carbon::testing::ClickSearchIcon(field);
  carbon::testing::TypeText(field, "Time");
  // A press on the heading "Title", twice: descending.
  const int headingY = w->lbItems->HeaderHeight() / 2;
  fw::testing::Click(*w->lbItems, 30, headingY);
  fw::testing::Click(*w->lbItems, 30, headingY);
  ASSERT_EQ(w->SortDir, "desc");
  ASSERT_EQ(Column(0), (std::vector<std::string>{"The Time Machine"}));

  RefusedDeletion(DataFile(), *w);
  {
    // Return while the file is still held: the list cannot be read, which is said once, after one
    // wait; the search and the sort stay for the next reading.
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    std::string seen;
    ClickInMessage("OK", &seen);
    fw::db::testing::ResetLockWaits();
    w->lbSource->SetFocus();
    fw::testing::SendKey(*w, std::string(1, '\r'));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, "Error reading list: database is locked|No record could be read.\n");
    EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 1);
    EXPECT_EQ(carbon::testing::ShownText(field), "Time");
    EXPECT_EQ(carbon::testing::ShownPlaceholder(field), "Title");
    EXPECT_EQ(w->SortDir, "desc");
  }
  // A title the search finds, and an author it must not look in.
  OtherProgramRuns(DataFile(),
                   {"insert into Books (Title, Author) values ('Time Regained', 'Proust'), ('Clocks', 'Tim Timewell')"});
  w->lbSource->SetFocus();
  fw::testing::SendKey(*w, std::string(1, '\r'));
  EXPECT_EQ(carbon::testing::ShownText(field), "Time");
  EXPECT_EQ(carbon::testing::ShownPlaceholder(field), "Title");
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Title*", "Author", "-", "All"}));
  EXPECT_EQ(w->SortDir, "desc");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Time Regained", "The Time Machine"}));
  EXPECT_EQ(w->stCount->Text(), "2 Records");
  // The sort goes on from where it was: the next press ascends.
  fw::testing::Click(*w->lbItems, 30, headingY);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"The Time Machine", "Time Regained"}));

  ClickSource("Authors");
  ClickSource("Books");
  EXPECT_EQ(carbon::testing::ShownText(field), "");
  EXPECT_EQ(carbon::testing::ShownPlaceholder(field), "All");
  EXPECT_EQ(w->SortDir, "");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"The Time Machine", "Dune", "Emma", "Ulysses", "Time Regained",
                                                 "Clocks"}));
}

// While the list could not be read as it is, another program changed its columns: a reading again
// keeps the search and the sort only on columns the list still has. A sort or search on a column
// that is gone would be refused and show the list as empty.
TEST_F(RowCommandsTest, AReadingAgainDropsTheSortOrSearchColumnTheListNoLongerHas) {
  const BusyTimeoutFor timeout(300);
  struct Case {
    const char* what;
    int searchItem;  // the search menu's item chosen (1: Title, 2: Author)
    const char* typed;
    int sortedColumn;  // the heading pressed once (ascending)
    std::vector<std::string> change;  // what the other program does to the columns
    std::vector<std::string> headings, menu, titles;
    const char* placeholder;
    const char* sortDir;
  };
  const Case cases[] = {
      {"the sorted column is dropped", 1, "m", 1, BooksRebuiltAs("Title", "Title"), {"Title"}, {"Title*", "-", "All"},
       {"The Time Machine", "Emma"}, "Title", ""},
      {"the searched column is renamed", 2, "Wells", 0, BooksRebuiltAs("Title, Writer", "Title, Author"),
       {"Title", "Writer"}, {"Title", "Writer", "-", "All*"}, {"The Time Machine"}, "All", "asc"},
  };
  MakeDatabase(kLibrary);
  Open();
  const int32_t field = w->SearchField->Handle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClickSource("Authors");
    OtherProgramRuns(DataFile(), {"drop table Books", "create table Books (_rowid integer primary key, Title, Author)",
                                  "insert into Books (Title, Author) values ('The Time Machine', 'Wells'), "
                                  "('Dune', 'Herbert'), ('Emma', 'Austen'), ('Ulysses', 'Joyce')"});
    ClickSource("Books");
    const int item = c.searchItem;
    carbon::testing::OnNextPopUp([item](carbon::MenuRef) { return carbon::testing::PopUpChoice{0, item}; });
    carbon::testing::ClickSearchIcon(field);
    carbon::testing::TypeText(field, c.typed);
    int x = 0, y = 0, width = 0, height = 0;
    w->lbItems->CellBounds(0, c.sortedColumn, x, y, width, height);
    fw::testing::Click(*w->lbItems, x + width / 2, w->lbItems->HeaderHeight() / 2);
    ASSERT_EQ(w->SortDir, "asc");

    RefusedDeletion(DataFile(), *w);
    OtherProgramRuns(DataFile(), c.change);
    ClickSource("Books");
    EXPECT_EQ(Headings(), c.headings);
    EXPECT_EQ(Column(0), c.titles);
    EXPECT_EQ(carbon::testing::ShownText(field), c.typed);
    EXPECT_EQ(carbon::testing::ShownPlaceholder(field), c.placeholder);
    EXPECT_EQ(SearchMenu(), c.menu);
    EXPECT_EQ(w->SortDir, c.sortDir);
  }
}

// A menu shortcut as the desktop delivers it: the key goes to the window system interface, which
// finds the menu's shortcut and sends that, so no key press reaches a widget. It begins an action of
// its own all the same: after an earlier action's wait for the lock ran out, the deletion it asks
// for waits out a brief lock and the row goes.
TEST_F(RowCommandsTest, AShortcutTheDesktopDeliversBeginsItsOwnActionAndWaitsOutABriefLock) {
  const BusyTimeoutFor timeout(2000);
  OpenPeople();
  w->lbItems->ListIndex(0);
  fw::testing::Activate(*w);
  std::string seen;
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    ClickInMessage("Delete", &seen);
    ClickInMessage("OK", &seen);
    fw::db::testing::ResetLockWaits();
    PlatformShortcut(*w, Qt::Key_D, Qt::ControlModifier);
    fw::testing::ClearModalHooks();
    ASSERT_EQ(fw::db::testing::LockWaits().ranOut, 1);
  }
  fw::testing::Activate(*w);  // the desktop hands the keyboard back to the window
  orvtest::BriefLock brief(DataFile());
  ASSERT_TRUE(brief.Holding());
  seen.clear();
  ClickInMessage("Delete", &seen);
  std::vector<std::string> opened;
  FailIfAnythingOpens(&opened);
  fw::db::testing::ResetLockWaits();
  PlatformShortcut(*w, Qt::Key_D, Qt::ControlModifier);
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Ok to delete this row?|All data in the row will be lost.\n");
  EXPECT_EQ(opened, std::vector<std::string>{});
  EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 0);
  EXPECT_EQ(Grid(), (Rows{{"Bob", "40"}}));
  brief.Release();
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Bob"}}));
}

// The user saves a new row while another program holds the data file past the wait: the refusal
// is said once, and the editor stays up with every value as typed. The second Save is a press of
// its own: a lock held for a moment then is waited out, and the row is stored once.
TEST_F(RowCommandsTest, AFailedSaveOfANewRowKeepsTheEditorAndSavingAgainStoresTheRowOnce) {
  const BusyTimeoutFor timeout(2000);
  OpenPeople();
  std::unique_ptr<orvtest::LockHolder> held;
  std::unique_ptr<orvtest::BriefLock> brief;
  int opened = 0;
  SaveWhileHeld(held, {"Cy", "50"}, orvtest::LockHolder::Hold::Exclusive, &opened);
  std::string seen;
  ClickInMessage("OK", &seen);
  bool keptUp = false;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* e = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(e, nullptr) << "expected the record editor";
    keptUp = true;
    EXPECT_FALSE(e->result);
    EXPECT_EQ(e->Containers[0]->efValue->Text(), "Cy");
    EXPECT_EQ(e->Containers[1]->efValue->Text(), "50");
    EXPECT_EQ(e->Containers[1]->Value, "50");
    held.reset();
    brief = std::make_unique<orvtest::BriefLock>(DataFile());
    EXPECT_TRUE(brief->Holding());
    ClickButton(win, "Save");
  });
  std::vector<std::string> more;
  FailIfAnythingOpens(&more);
  fw::db::testing::ResetLockWaits();
  fw::testing::SendShortcut(*w, "Cmd+N");
  fw::testing::ClearModalHooks();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(keptUp) << "the editor closed after the failed save";
  EXPECT_EQ(seen, "Error saving record: database is locked|\n");
  EXPECT_EQ(fw::db::testing::LockWaits().begun, 2);
  EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 1);
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bob", "40"}, {"Cy", "50"}}));
  brief.reset();
  EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}, {"Bob", "40"}, {"Cy", "50"}}));
}

// The same for a row being edited: after the refusal the editor shows what was typed; Cancel
// then leaves the row as the file holds it, and Save, once the lock is gone, stores it.
TEST_F(RowCommandsTest, AFailedSaveOfAnEditedRowKeepsWhatWasTypedForCancelOrSaveAgain) {
  const BusyTimeoutFor timeout(300);
  OpenPeople();
  for (const bool saveAgain : {false, true}) {
    SCOPED_TRACE(saveAgain ? "saved again" : "cancelled");
    w->lbItems->ListIndex(1);
    std::unique_ptr<orvtest::LockHolder> held;
    SaveWhileHeld(held, {"by", "1"});
    std::string seen;
    ClickInMessage("OK", &seen);
    bool keptUp = false;
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      keptUp = true;
      EXPECT_EQ(e->Containers[0]->efValue->Text(), "Bobby");
      EXPECT_EQ(e->Containers[1]->Value, "401");
      held.reset();
      ClickButton(win, saveAgain ? "Save" : "Cancel");
    });
    std::vector<std::string> more;
    FailIfAnythingOpens(&more);
    fw::testing::SendShortcut(*w, "Cmd+E");
    fw::testing::ClearModalHooks();
    EXPECT_TRUE(keptUp) << "the editor closed after the failed save";
    EXPECT_EQ(seen, "Error updating record: database is locked|\n");
    const Rows expected = saveAgain ? Rows{{"Ann", "30"}, {"Bobby", "401"}} : Rows{{"Ann", "30"}, {"Bob", "40"}};
    EXPECT_EQ(Grid(), expected);
    EXPECT_EQ(Committed("People", {"Name", "Age"}), expected);
  }
}

// While "Error saving record" is up over the record editor, neither the keys and clicks the
// desktop still hands to the editor's window nor those a test sends to its fields get through: the
// field clicked takes neither the focus nor the digits typed, and once the message is answered the
// editor holds exactly what was typed before.
TEST_F(RowCommandsTest, AMessageOverTheEditorTakesItsKeysAndClicksUntilAnswered) {
  struct Delivery {
    const char* what;
    std::function<void(RecordEditor&, fw::Control&)> clickAndType;
  };
  const std::vector<Delivery> deliveries = {
      {"as the window system delivers them",
       [](RecordEditor& e, fw::Control& field) {
         fw::testing::ClickIn(field, field.Width() - 4, field.Height() / 2);
         fw::testing::TypeKeyIn(e, "7");
       }},
      {"straight to the field",
       [](RecordEditor& e, fw::Control& field) {
         fw::testing::Click(field, field.Width() - 4, field.Height() / 2);
         fw::testing::SendKey(e, "7");
         fw::testing::SendKey(field, "8");
         fw::testing::PressKey(e, "9");
       }},
  };
  const BusyTimeoutFor timeout(300);
  OpenPeople();
  for (const Delivery& d : deliveries) {
    SCOPED_TRACE(d.what);
    std::unique_ptr<orvtest::LockHolder> held;
    RecordEditor* editor = nullptr;
    fw::testing::OnNextModal([&](fw::Window& win) {
      editor = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(editor, nullptr) << "expected the record editor";
      editor->Containers[0]->efValue->Type("Cy");
      editor->Containers[1]->efValue->Type("50");
      held = std::make_unique<orvtest::LockHolder>(DataFile(), "", -1);
      ASSERT_TRUE(held->Holding());
      ClickButton(win, "Save");
    });
    std::string seen;
    bool tried = false;
    fw::testing::OnNextModal([&](fw::Window& msg) {
      if (auto* dlg = fw::MessageDialog::FromWindow(msg)) seen += dlg->Message() + "\n";
      if (editor) {
        fw::Control& age = *editor->Containers[1]->efValue;
        const bool focusedBefore = age.HasFocus();
        d.clickAndType(*editor, age);
        fw::testing::ProcessEvents(0);
        EXPECT_TRUE(msg.Visible()) << "the message went before it was answered";
        EXPECT_EQ(age.HasFocus(), focusedBefore) << "the click reached the field behind the message";
        EXPECT_EQ(editor->Containers[0]->efValue->Text(), "Cy");
        EXPECT_EQ(editor->Containers[1]->efValue->Text(), "50");
        tried = true;
      }
      ClickButton(msg, "OK");
    });
    bool keptUp = false;
    fw::testing::OnNextModal([&](fw::Window& win) {
      keptUp = &win == editor;
      if (keptUp) {
        EXPECT_EQ(editor->Containers[0]->efValue->Text(), "Cy");
        EXPECT_EQ(editor->Containers[1]->efValue->Text(), "50");
      }
      held.reset();
      ClickButton(win, "Cancel");
    });
    std::vector<std::string> more;
    FailIfAnythingOpens(&more);
    fw::testing::SendShortcut(*w, "Cmd+N");
    fw::testing::ClearModalHooks();
    held.reset();
    EXPECT_EQ(seen, "Error saving record: database is locked\n");
    EXPECT_TRUE(tried);
    EXPECT_TRUE(keptUp) << "the editor closed after the failed save";
    EXPECT_EQ(more, std::vector<std::string>{});
    EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}, {"Bob", "40"}}));
  }
}

// A failed save of a row whose values are not all texts (an empty value another program stored as
// NULL, a number stored as a number), then Cancel: the row is still the one the user saw, so the
// editor opens on it again and Delete Row deletes it, with no word of another program.
TEST_F(RowCommandsTest, ARowWhoseSaveFailedAndWasCancelledIsStillTheOneSeen) {
  const BusyTimeoutFor timeout(300);
  MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {{"Ann", "30"}, {"Bob", "40"}}}});
  OtherProgramRuns(DataFile(), {"update People set Name=NULL, Age=40 where Name='Bob'"});
  Open();
  Choose("People");
  w->lbItems->ListIndex(1);
  std::unique_ptr<orvtest::LockHolder> held;
  SaveWhileHeld(held, {"Bo", "1"});
  std::string seen;
  ClickInMessage("OK", &seen);
  fw::testing::OnNextModal([&](fw::Window& win) {
    held.reset();
    ClickButton(win, "Cancel");
  });
  std::vector<std::string> more;
  FailIfAnythingOpens(&more);
  fw::testing::SendShortcut(*w, "Cmd+E");
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Error updating record: database is locked|\n");

  int opened = 0;
  AnswerEditor({}, false, &opened);
  ClickInMessage("OK", &seen);
  FailIfAnythingOpens(&more);
  fw::testing::SendShortcut(*w, "Cmd+E");
  fw::testing::ClearModalHooks();
  EXPECT_EQ(opened, 1);

  w->lbItems->ListIndex(1);
  AnswerMessage("Delete");
  ClickInMessage("OK", &seen);
  FailIfAnythingOpens(&more);
  EXPECT_TRUE(ChooseMenu(w->DatabaseDeleteRow()));
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Error updating record: database is locked|\n");
  EXPECT_EQ(more, std::vector<std::string>{});
  EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}}));
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}}));
}

// Another program reading the file lets the editor's change be written but not committed: the Save
// fails and the editor stays up with what was typed; once the read has ended, the next Save stores
// it, or Cancel leaves the row, and the grid, as the file holds them.
TEST_F(RowCommandsTest, AnEditWhoseCommitAReadRefusedIsStoredBySavingAgainOrLeftByCancel) {
  const BusyTimeoutFor timeout(300);
  OpenPeople();
  for (const bool saveAgain : {false, true}) {
    SCOPED_TRACE(saveAgain ? "saved again" : "cancelled");
    w->lbItems->ListIndex(1);
    std::unique_ptr<orvtest::LockHolder> held;
    SaveWhileHeld(held, {"by"}, orvtest::LockHolder::Hold::Reading);
    std::string seen;
    ClickInMessage("OK", &seen);
    bool keptUp = false;
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      keptUp = true;
      EXPECT_EQ(e->Containers[0]->efValue->Text(), "Bobby");
      held.reset();
      ClickButton(win, saveAgain ? "Save" : "Cancel");
    });
    std::vector<std::string> more;
    FailIfAnythingOpens(&more);
    fw::testing::SendShortcut(*w, "Cmd+E");
    fw::testing::ClearModalHooks();
    EXPECT_TRUE(keptUp) << "the editor closed after the failed save";
    EXPECT_EQ(seen.rfind("Error updating record: ", 0), 0u) << seen;
    EXPECT_EQ(more, std::vector<std::string>{});
    const Rows expected = saveAgain ? Rows{{"Ann", "30"}, {"Bobby", "40"}} : Rows{{"Ann", "30"}, {"Bob", "40"}};
    EXPECT_EQ(Committed("People", {"Name", "Age"}), expected);
    EXPECT_EQ(Grid(), expected);
  }
}

// Another program holds the data file when the user asks for a new row: the columns' formats
// cannot be read, and an editor without them would take any text for a number and offer no
// calendar or value list. The command says so once and opens nothing; once the lock is gone, the
// editor opens with every column's format.
TEST_F(RowCommandsTest, ANewRowWhoseFormatsALockKeepsFromBeingReadOpensNoEditor) {
  const BusyTimeoutFor timeout(300);
  MakeDatabase({{"Things", {{"Name", ""}, {"Qty", "Number"}, {"When", "Date"}, {"Kind", "List"}}, {{"a"}}}});
  Open();
  Choose("Things");
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    std::string seen;
    ClickInMessage("OK", &seen);
    std::vector<std::string> opened;
    FailIfAnythingOpens(&opened);
    fw::db::testing::ResetLockWaits();
    fw::testing::SendShortcut(*w, "Cmd+N");
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, "Error reading list: database is locked|The formats of its columns could not be read.\n");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(fw::db::testing::LockWaits().begun, 1);
    EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 1);
    EXPECT_EQ(Grid(), (Rows{{"a", "", "", ""}}));
  }
  // A row chosen with a click brings the commands up to date once the lock is gone; the window is
  // the active one again, as after a click on its frame.
  int x = 0, y = 0, cw = 0, ch = 0;
  w->lbItems->CellBounds(0, 1, x, y, cw, ch);
  fw::testing::Click(*w->lbItems, x + cw / 2, y + ch / 2);
  fw::testing::Activate(*w);
  std::vector<std::string> types;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto* e = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(e, nullptr) << "expected the record editor";
    for (const auto& fe : e->Containers) types.push_back(fe->DataType);
    auto& qty = *e->Containers[1]->efValue;
    qty.SetFocus();
    for (const char* key : {"5", "x", "0"}) fw::testing::SendKey(qty, key);
    e->Containers[0]->efValue->Type("b");
    ClickButton(win, "Save");
  });
  fw::testing::SendShortcut(*w, "Cmd+N");
  EXPECT_EQ(types, (std::vector<std::string>{"Text", "Number", "Date", "List"}));
  EXPECT_EQ(Committed("Things", {"Name", "Qty"}), (Rows{{"a", ""}, {"b", "50"}}));
}

// A repaint while another program holds the data file cannot read the columns' formats, and does
// not wait for them; nothing it could not read is kept. Once the lock is gone the URL column is
// drawn as links again and a double-click opens the address, with no change of the selection in
// between. A double-click whose column's format cannot be read says so and opens nothing.
TEST_F(RowCommandsTest, AColumnFormatALockKeepsFromBeingReadIsNeverUsedOrKept) {
  const BusyTimeoutFor timeout(300);
  const std::string url = "http://a.example/xxxxxxxxxxxxxxxx";
  MakeDatabase({{"Sites", {{"Title", "Text"}, {"Address", "URL"}}, {{"one", url}, {"two", url}}}});
  Open();
  Choose("Sites");
  w->lbItems->ListIndex(0);  // the states are recomputed: no format is known
  int x = 0, y = 0, cw = 0, ch = 0;
  w->lbItems->CellBounds(0, 1, x, y, cw, ch);
  // The links of the row that is not selected are drawn in pure blue.
  auto blueLinks = [&](const fw::PicturePtr& shot) {
    int bx = 0, by = 0, bw = 0, bh = 0, blue = 0;
    w->lbItems->CellBounds(1, 1, bx, by, bw, bh);
    for (int px = bx; px < bx + bw; ++px)
      for (int py = by; py < by + bh; ++py)
        if (shot->Pixel(px, py) == fw::RGB(0, 0, 255)) ++blue;
    return blue;
  };
  auto doubleClick = [&] {
    fw::testing::MouseMoveTo(*w->lbItems, x + 20, y + ch / 2, false);
    fw::testing::Click(*w->lbItems, x + 20, y + ch / 2, true);
  };
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    // Painted while the formats cannot be read: plain text, and the window does not freeze.
    fw::db::testing::ResetLockWaits();
    fw::PicturePtr locked = fw::testing::Snapshot(*w->lbItems);
    ASSERT_TRUE(locked);
    EXPECT_EQ(blueLinks(locked), 0);
    EXPECT_EQ(fw::db::testing::LockWaits().begun, 0);
  }
  fw::PicturePtr shot = fw::testing::Snapshot(*w->lbItems);
  ASSERT_TRUE(shot);
  EXPECT_GT(blueLinks(shot), 10) << "the URL column is drawn as plain text";
  std::vector<std::string> opened;
  FailIfAnythingOpens(&opened);
  doubleClick();
  fw::testing::ClearModalHooks();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(fw::testing::TakeOpened(), (std::vector<std::string>{url}));
  ASSERT_EQ(w->lbItems->ListIndex(), 0);

  // Under the lock again, with no format known: the double-click says so and opens nothing.
  w->lbItems->ListIndex(-1);
  w->lbItems->ListIndex(0);
  orvtest::LockHolder other(DataFile(), "", -1);
  ASSERT_TRUE(other.Holding());
  std::string seen;
  ClickInMessage("OK", &seen);
  FailIfAnythingOpens(&opened);
  doubleClick();
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Error reading list: database is locked|The formats of its columns could not be read.\n");
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(fw::testing::TakeOpened().empty());
}

TEST_F(RowCommandsTest, AFailedDeletionKeepsTheRowAndSaysWhy) {
  OpenPeople();
  DBModule::db->SQLExecute(
      "create trigger keep before delete on People begin select raise(abort,'rows are kept'); end");
  DBModule::db->Commit();
  w->lbItems->ListIndex(1);
  AnswerMessage("Delete");
  std::string seen;
  AnswerMessage("OK", &seen);
  w->DeleteRow();
  EXPECT_EQ(seen, "Unable to delete selected row|rows are kept");
  EXPECT_EQ(Grid(), (Rows{{"Ann", "30"}, {"Bob", "40"}}));
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Ann"}, {"Bob"}}));
}

TEST_F(RowCommandsTest, RowGesturesOpenTheEditorOnTheirRow) {
  OpenPeople();
  int opened = 0;
  auto expectEditorOn = [&](const char* name) {
    fw::testing::OnNextModal([&opened, name](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr);
      ++opened;
      EXPECT_EQ(e->Containers[0]->Value, name);
      fw::testing::Push(win, "Cancel");
    });
  };
  expectEditorOn("Bob");
  EXPECT_TRUE(w->lbItems_CellClick(1, 0, 16, 5));
  EXPECT_FALSE(w->lbItems_CellClick(1, 0, 17, 5));
  fw::testing::SendKey(*w->lbItems, "\r");  // no row selected: nothing
  w->lbItems->ListIndex(0);
  expectEditorOn("Ann");
  fw::testing::SendKey(*w->lbItems, "\r");
  fw::testing::SendKey(*w->lbItems, std::string(1, char(3)));  // Enter is not Return
  expectEditorOn("Ann");
  w->Toolbar11->tiEditRow->Push();
  expectEditorOn("Ann");
  EXPECT_TRUE(ChooseMenu(w->DatabaseEditRow()));
  EXPECT_EQ(opened, 4);
  // A double click below the last row opens nothing.
  w->lbItems_MouseMove(5, w->lbItems->Height() - 2);
  w->lbItems_DoubleClick();
  EXPECT_EQ(opened, 4);
}

TEST_F(RowCommandsTest, OddNamesAreQuotedAndValuesBound) {
  MakeDatabase({{"it's \"odd\"", {{"a b", ""}, {"x\"y", ""}}, {{"1", "2"}}}});
  Open();
  Choose("it's \"odd\"");
  AnswerEditor({"3", "'; drop table _prefs; --"}, true);
  w->NewRow();
  w->lbItems->ListIndex(0);
  AnswerEditor({nullptr, "0"}, true);
  w->EditRow(0);
  EXPECT_EQ(Committed("it's \"odd\"", {"a b", "x\"y"}), (Rows{{"1", "20"}, {"3", "'; drop table _prefs; --"}}));
  AnswerMessage("Delete");
  w->DeleteRow();
  EXPECT_EQ(Committed("it's \"odd\"", {"a b"}), (Rows{{"3"}}));
  EXPECT_EQ(Grid(), (Rows{{"3", "'; drop table _prefs; --"}}));
}

}  // namespace

// A column command the user cancels, or that another program's lock refuses, changes no column:
// the search keeps looking in the column the user chose for it, through the command and through
// the reading again that a click on the chosen list makes after a refusal. So does a column added.
// Another program's row holds the text only in its title, which a search of every column would show.
TEST_F(RowCommandsTest, AColumnCommandThatChangesNoColumnKeepsTheColumnTheSearchLooksIn) {
  const BusyTimeoutFor timeout(300);
  FileTypes1::_Initialize();
  const std::string file = dir.File("import.csv");
  orvtest::WriteFile(file, "Kim,Kipling\n");
  using Hold = orvtest::LockHolder::Hold;
  std::string seen;
  auto answer = [](const std::string& caption, std::function<void(fw::Window&)> before = nullptr) {
    fw::testing::OnNextModal([=](fw::Window& win) {
      if (before) before(win);
      ClickButton(win, caption);
    });
  };
  struct Case {
    const char* what;
    std::optional<Hold> hold;  // another program's lock while the command runs
    std::function<void()> command;
    const char* told;
    std::vector<std::string> menu;
  };
  const std::vector<std::string> kept = {"Title", "Author*", "-", "All"};
  const Case cases[] = {
      {"Add Column cancelled", std::nullopt,
       [&] {
         answer("Cancel");
         w->Toolbar11->tiAddColumn->Push();
       },
       "", kept},
      {"Add Column refused", Hold::Exclusive,
       [&] {
         answer("Create", [](fw::Window& win) { dynamic_cast<NewColumn&>(win).txtColumnName->Text("Year"); });
         ClickInMessage("OK", &seen);
         w->Toolbar11->tiAddColumn->Push();
       },
       "Error altering table: database is locked|\n", kept},
      {"Delete Column cancelled", std::nullopt,
       [&] {
         answer("Cancel");
         w->Toolbar11->tiDeleteColumn->Push();
       },
       "", kept},
      {"Delete Column refused", Hold::Writing,
       [&] {
         answer("Delete", [](fw::Window& win) { dynamic_cast<wFieldList&>(win).lbFields->ListIndex(0); });
         ClickInMessage("Delete", &seen);
         ClickInMessage("OK", &seen);
         w->Toolbar11->tiDeleteColumn->Push();
       },
       "Are you sure you want to delete Title|All data in this column will be lost\n"
       "Error creating temp table: database is locked|\n",
       kept},
      {"Import refused", Hold::Writing,
       [&] {
         fw::testing::OnNextFileDialog(file);
         answer("Import");
         ClickInMessage("OK", &seen);
         EXPECT_TRUE(ChooseMenu(w->FileImport()));
       },
       "Error importing file|database is locked\n", kept},
      {"Add Column", std::nullopt,
       [&] {
         answer("Create", [](fw::Window& win) { dynamic_cast<NewColumn&>(win).txtColumnName->Text("Year"); });
         w->Toolbar11->tiAddColumn->Push();
       },
       "", {"Title", "Author*", "Year", "-", "All"}},
  };
  MakeDatabase(kLibrary);
  Open();
  ClickSource("Books");
  const int32_t field = w->SearchField->Handle();
  carbon::testing::OnNextPopUp([](carbon::MenuRef) { return carbon::testing::PopUpChoice{0, 2}; });  // Author
  carbon::testing::ClickSearchIcon(field);
  carbon::testing::TypeText(field, "Wells");
  ASSERT_EQ(Column(0), (std::vector<std::string>{"The Time Machine"}));
  OtherProgramRuns(DataFile(), {"insert into Books (Title, Author) values ('Wells of Time', 'Proust')"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    {
      std::unique_ptr<orvtest::LockHolder> other;
      if (c.hold) {
        other = std::make_unique<orvtest::LockHolder>(DataFile(), "", -1, *c.hold);
        ASSERT_TRUE(other->Holding());
      }
      w->lbItems->ListIndex(0);
      c.command();
      fw::testing::ClearModalHooks();
    }
    EXPECT_EQ(seen, c.told);
    if (c.hold) ClickSource("Books");
    EXPECT_EQ(carbon::testing::ShownText(field), "Wells");
    EXPECT_EQ(carbon::testing::ShownPlaceholder(field), "Author");
    EXPECT_EQ(SearchMenu(), c.menu);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"The Time Machine"}));
    // A search typed again looks where the field says.
    carbon::testing::PressKey(field, 8);
    carbon::testing::TypeText(field, "s");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"The Time Machine"}));
  }
}

namespace {

// What the user is told when a row command finds its row no longer the one the grid showed.
const std::string kRowChanged = "The row was changed or deleted by another program.|";
const std::string kNotDeleted = kRowChanged + "It was not deleted. The list is read again to show what it holds now.\n";
const std::string kNotOpened =
    kRowChanged + "It was not opened for editing. The list is read again to show what it holds now.\n";
// A Save the editor made: it stays up, and the list is read again once it has closed.
const std::string kNotSaved =
    "The row was changed by another program.|Your changes were not saved. The editor now shows the row as it is, "
    "with your changes: Save stores them over it, Cancel leaves it as it is.\n";
const std::string kSavedRowDeleted =
    "The row was deleted by another program.|Your changes were not saved. They stay in the editor to be copied; "
    "Cancel closes it.\n";
const std::string kSaveOfADeletedRow =
    "The row was deleted by another program.|Your changes cannot be saved. Cancel closes the editor.\n";

// Another copy of the program deletes D-X and adds K-B-1, which the engine gives D-X's row id.
const std::vector<std::string> kReplaceDX = {"delete from People where Name='D-X'",
                                             "insert into People (Name, Age) values ('K-B-1', '7')"};

// The rows of `table` as the file holds them: the row id, then each column's type and value.
Rows Typed(const std::string& dataFile, const std::string& table, const std::vector<std::string>& columns) {
  fw::SQLDatabase other;
  other.DatabaseFile(fw::FolderItem::FromPath(dataFile));
  EXPECT_TRUE(other.Connect()) << other.ErrorMessage();
  std::string sql = "select _rowid";
  for (const auto& c : columns)
    sql += ",typeof(" + fw::db::QuoteIdentifier(c) + ")||':'||" + fw::db::QuoteIdentifier(c);
  Rows out;
  auto rs = other.SQLSelect(sql + " from " + fw::db::QuoteIdentifier(table) + " order by _rowid");
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    std::vector<std::string> row;
    for (int i = 1; i <= rs->FieldCount(); ++i)
      row.push_back(rs->IdxField(i)->IsNull() ? "null" : rs->IdxField(i)->StringValue());
    out.push_back(row);
  }
  if (rs) rs->Close();
  other.Close();
  return out;
}

}  // namespace

// Copies A and B show the same list; B deletes D-X and adds K-B-1, which takes D-X's row id. A's
// deletion of the D-X its grid still shows deletes nothing: A is told, and the list is read again
// under its search and sort. The row then shown is deleted as usual.
TEST_F(RowCommandsTest, ADeletionOfARowAnotherProgramReplacedChangesNothingAndReadsTheListAgain) {
  MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {{"A-1", "30"}, {"Bob", "40"}, {"D-X", "50"}}}});
  Open();
  ClickSource("People");
  carbon::testing::TypeText(w->SearchField->Handle(), "-");
  w->lbItems->Event_HeaderPressed(0);
  w->lbItems->Event_HeaderPressed(0);
  ASSERT_EQ(Grid(), (Rows{{"D-X", "50"}, {"A-1", "30"}}));
  ASSERT_EQ(orvtest::RunInSecondProgram(DataFile(), kReplaceDX), "");
  ASSERT_EQ(Typed(DataFile(), "People", {"Name"}).back(), (std::vector<std::string>{"3", "text:K-B-1"}));

  w->lbItems->ListIndex(0);
  fw::testing::Activate(*w);
  std::string seen;
  ClickInMessage("Delete", &seen);
  ClickInMessage("OK", &seen);
  fw::testing::SendShortcut(*w, "Cmd+D");
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Ok to delete this row?|All data in the row will be lost.\n" + kNotDeleted);
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"A-1"}, {"Bob"}, {"K-B-1"}}));
  EXPECT_EQ(Grid(), (Rows{{"K-B-1", "7"}, {"A-1", "30"}}));
  EXPECT_EQ(w->SearchField->Text(), "-");
  EXPECT_EQ(w->stCount->Text(), "2 Records");
  EXPECT_EQ(w->lbItems->ListIndex(), -1);
  EXPECT_FALSE(w->Toolbar11->tiDeleteRow->Enabled());
  EXPECT_FALSE(w->Toolbar11->tiEditRow->Enabled());
  EXPECT_TRUE(w->Toolbar11->tiNewRow->Enabled());

  w->lbItems->ListIndex(0);
  fw::testing::Activate(*w);
  seen.clear();
  ClickInMessage("Delete", &seen);
  fw::testing::SendShortcut(*w, "Cmd+D");
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Ok to delete this row?|All data in the row will be lost.\n");
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"A-1"}, {"Bob"}}));
  EXPECT_EQ(Grid(), (Rows{{"A-1", "30"}}));
}

// The same replacement met by an edit: before the editor opens (it does not open on another row
// as if it were the one shown) and while it is open (its Save changes nothing). Another program's
// change to another row, or none, lets the save land.
TEST_F(RowCommandsTest, AnEditOfARowAnotherProgramReplacedChangesNothingAndReadsTheListAgain) {
  enum class When { None, BeforeOpen, WhileOpen, OtherRowWhileOpen };
  struct Case {
    const char* what;
    When when;
    const char* told;
    Rows stored, shown;
  };
  const Case cases[] = {
      {"nothing meanwhile", When::None, "", {{"A-1", "30"}, {"Bob", "40"}, {"D-Xz", "50"}},
       {{"A-1", "30"}, {"Bob", "40"}, {"D-Xz", "50"}}},
      {"replaced before the editor opens", When::BeforeOpen, kNotOpened.c_str(),
       {{"A-1", "30"}, {"Bob", "40"}, {"K-B-1", "7"}}, {{"A-1", "30"}, {"Bob", "40"}, {"K-B-1", "7"}}},
      {"replaced while the editor is open", When::WhileOpen, kNotSaved.c_str(),
       {{"A-1", "30"}, {"Bob", "40"}, {"K-B-1", "7"}}, {{"A-1", "30"}, {"Bob", "40"}, {"K-B-1", "7"}}},
      {"another row changed while the editor is open", When::OtherRowWhileOpen, "",
       {{"A-1", "31"}, {"Bob", "40"}, {"D-Xz", "50"}}, {{"A-1", "30"}, {"Bob", "40"}, {"D-Xz", "50"}}},
  };
  MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {}}, {"Other", {{"Name", ""}}, {}}});
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherProgramRuns(DataFile(), {"delete from People", "insert into People (_rowid, Name, Age) values "
                                                        "(1, 'A-1', '30'), (2, 'Bob', '40'), (3, 'D-X', '50')"});
    ClickSource("Other");
    ClickSource("People");
    if (c.when == When::BeforeOpen) ASSERT_EQ(orvtest::RunInSecondProgram(DataFile(), kReplaceDX), "");
    int opened = 0;
    if (c.when != When::BeforeOpen) fw::testing::OnNextModal([&](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      ++opened;
      EXPECT_EQ(e->Containers[0]->Value, "D-X");
      e->Containers[0]->efValue->Type("z");
      if (c.when == When::WhileOpen) EXPECT_EQ(orvtest::RunInSecondProgram(DataFile(), kReplaceDX), "");
      if (c.when == When::OtherRowWhileOpen)
        EXPECT_EQ(orvtest::RunInSecondProgram(DataFile(), {"update People set Age='31' where Name='A-1'"}), "");
      ClickButton(win, "Save");
      if (win.Visible()) ClickButton(win, "Cancel");
    });
    std::string seen;
    ClickInMessage("OK", &seen);
    std::vector<std::string> unexpected;
    FailIfAnythingOpens(&unexpected);
    w->lbItems->ListIndex(2);
    fw::testing::Activate(*w);
    fw::testing::SendShortcut(*w, "Cmd+E");
    fw::testing::ClearModalHooks();
    EXPECT_EQ(opened, c.when == When::BeforeOpen ? 0 : 1);
    EXPECT_EQ(seen, c.told);
    EXPECT_EQ(unexpected, std::vector<std::string>{});
    EXPECT_EQ(Committed("People", {"Name", "Age"}), c.stored);
    EXPECT_EQ(Grid(), c.shown);
    EXPECT_EQ(w->lbItems->ListIndex(), *c.told ? -1 : 2);
    EXPECT_EQ(w->Toolbar11->tiEditRow->Enabled(), !*c.told);
  }
}

// A row is the one the user saw only while every stored value is the one read, its type included:
// a NULL is not an empty text, a number is not its digits as text, a real is not another real the
// grid shows with the same digits, a blob is not the text of its bytes. A row whose values are
// untouched is changed, whatever the grid could not show of them. Each case is met by a deletion,
// by the editor when it opens, and by the editor's Save.
TEST_F(RowCommandsTest, ARowIsTheOneSeenOnlyWhileItsStoredValuesAreExactlyThoseRead) {
  struct Case {
    const char* label;
    const char* stored;  // as SQL, so that the value has the type it gives
    const char* later;   // what another program stores instead; nullptr: nothing
  };
  const Case cases[] = {
      {"null kept", "null", nullptr},
      {"null to empty", "null", "''"},
      {"empty to null", "''", "null"},
      {"empty kept", "''", nullptr},
      {"digits to number", "'5'", "5"},
      {"number kept", "5", nullptr},
      {"number to digits", "5", "'5'"},
      {"real kept", "0.1+0.2", nullptr},
      {"real to a real shown alike", "0.1+0.2", "0.3"},
      {"blob kept", "x'4142'", nullptr},
      {"blob to its text", "x'4142'", "'AB'"},
      {"text kept", "'plain'", nullptr},
      {"text changed", "'plain'", "'plain!'"},
  };
  enum class By { Deletion, EditorOpening, Save };
  MakeDatabase({{"Values", {{"Label", ""}, {"Val", ""}}, {}}, {"Other", {{"Name", ""}}, {}}});
  Open();
  for (By by : {By::Deletion, By::EditorOpening, By::Save}) {
    SCOPED_TRACE(by == By::Deletion ? "deletion" : by == By::EditorOpening ? "editor opening" : "save");
    std::vector<std::string> fill = {"delete from \"Values\""};
    for (const Case& c : cases)
      fill.push_back(std::string("insert into \"Values\" (Label, Val) values ('") + c.label + "', " + c.stored + ")");
    OtherProgramRuns(DataFile(), fill);
    ClickSource("Other");
    ClickSource("Values");
    ASSERT_EQ(w->lbItems->ListCount(), static_cast<int>(std::size(cases)));
    // The grid shows both reals alike: only what it read of them tells them apart.
    EXPECT_EQ(w->lbItems->Cell(7, 1), "0.3");
    EXPECT_EQ(w->lbItems->Cell(8, 1), "0.3");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // The grid is read again after each refusal: its row of this case is looked up by label.
      int row = -1;
      for (int r = 0; r < w->lbItems->ListCount(); ++r)
        if (w->lbItems->Cell(r, 0) == c.label) row = r;
      ASSERT_GE(row, 0);
      const std::string who = std::string("Label='") + c.label + "'";
      const std::string change = c.later ? std::string("update \"Values\" set Val=") + c.later + " where " + who : "";
      if (c.later && by != By::Save) ASSERT_EQ(orvtest::RunInSecondProgram(DataFile(), {change}), "");
      std::string seen;
      int opened = 0;
      std::vector<std::string> unexpected;
      w->lbItems->ListIndex(row);
      fw::testing::Activate(*w);
      if (by == By::Deletion) {
        ClickInMessage("Delete", &seen);
        ClickInMessage("OK", &seen);
        FailIfAnythingOpens(&unexpected);
        fw::testing::SendShortcut(*w, "Cmd+D");
      } else if (by == By::Save || !c.later) {
        fw::testing::OnNextModal([&](fw::Window& win) {
          auto* e = dynamic_cast<RecordEditor*>(&win);
          ASSERT_NE(e, nullptr) << "expected the record editor";
          ++opened;
          e->Containers[0]->efValue->Type("!");
          if (c.later) EXPECT_EQ(orvtest::RunInSecondProgram(DataFile(), {change}), "");
          ClickButton(win, "Save");
          if (win.Visible()) ClickButton(win, "Cancel");
        });
      }
      if (by != By::Deletion) {
        ClickInMessage("OK", &seen);
        FailIfAnythingOpens(&unexpected);
        fw::testing::SendShortcut(*w, "Cmd+E");
      }
      fw::testing::ClearModalHooks();
      EXPECT_EQ(unexpected, std::vector<std::string>{});
      const std::string told = !c.later                 ? ""
                               : by == By::Deletion      ? kNotDeleted
                               : by == By::EditorOpening ? kNotOpened
                                                         : kNotSaved;
      EXPECT_EQ(seen, (by == By::Deletion ? "Ok to delete this row?|All data in the row will be lost.\n" : "") + told);
      EXPECT_EQ(opened, by == By::Save || (by == By::EditorOpening && !c.later) ? 1 : 0);
      // What the file holds: the other program's value when it changed one, else the command's work.
      fw::SQLDatabase other;
      other.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
      ASSERT_TRUE(other.Connect());
      auto count = [&](const std::string& label) {
        auto rs = other.SQLSelect("select count(*) from \"Values\" where Label=? and Val is " +
                                      std::string(c.later ? c.later : c.stored),
                                  {label});
        return rs && !rs->Eof() ? rs->IdxField(1)->StringValue() : "?";
      };
      const bool changed = !c.later;
      EXPECT_EQ(count(c.label), changed ? "0" : "1");
      EXPECT_EQ(count(std::string(c.label) + "!"), changed && by != By::Deletion ? "1" : "0");
      other.Close();
      // The grid shows the row as the file now holds it, and a refused row is still in it.
      if (!changed) {
        bool listed = false;
        for (int r = 0; r < w->lbItems->ListCount(); ++r) listed = listed || w->lbItems->Cell(r, 0) == c.label;
        EXPECT_TRUE(listed);
      }
    }
  }
}

// A column added from the window is shown blank in every row while the file holds NULL there; a
// row edited in the window holds what was saved. Both are still the rows the user saw.
TEST_F(RowCommandsTest, RowsChangedFromTheWindowItselfAreStillTheOnesSeen) {
  OpenPeople();
  fw::testing::OnNextModal([](fw::Window& win) {
    dynamic_cast<NewColumn&>(win).txtColumnName->Text("Town");
    ClickButton(win, "Create");
  });
  w->Toolbar11->tiAddColumn->Push();
  ASSERT_EQ(w->lbItems->ColumnCount(), 3);
  // Each command from the keyboard of the main window, the active one again after each sheet.
  auto shortcut = [&](const char* keys) {
    fw::testing::Activate(*w);
    fw::testing::SendShortcut(*w, keys);
  };
  // The first row is edited (its new column stays NULL), then both rows are edited and deleted.
  w->lbItems->ListIndex(0);
  AnswerEditor({"n"}, true);
  shortcut("Cmd+E");
  EXPECT_EQ(Typed(DataFile(), "People", {"Name", "Town"}),
            (Rows{{"1", "text:Annn", "null"}, {"2", "text:Bob", "null"}}));
  std::string seen;
  for (int row : {0, 1}) {
    w->lbItems->ListIndex(row);
    AnswerEditor({nullptr, "1"}, true);
    shortcut("Cmd+E");
  }
  EXPECT_EQ(Typed(DataFile(), "People", {"Name", "Age", "Town"}),
            (Rows{{"1", "text:Annn", "text:301", "null"}, {"2", "text:Bob", "text:401", "null"}}));
  for (int left : {1, 0}) {
    w->lbItems->ListIndex(0);
    ClickInMessage("Delete", &seen);
    shortcut("Cmd+D");
    fw::testing::ClearModalHooks();
    EXPECT_EQ(w->lbItems->ListCount(), left);
    EXPECT_EQ(Committed("People", {"Name"}).size(), static_cast<size_t>(left));
  }
  EXPECT_EQ(seen, "Ok to delete this row?|All data in the row will be lost.\n"
                  "Ok to delete this row?|All data in the row will be lost.\n");
  // A row added in the window, its fields left empty, holds empty texts and is deleted as shown.
  AnswerEditor({}, true);
  shortcut("Cmd+N");
  EXPECT_EQ(Typed(DataFile(), "People", {"Name", "Town"}), (Rows{{"1", "text:", "text:"}}));
  w->lbItems->ListIndex(0);
  AnswerMessage("Delete");
  shortcut("Cmd+D");
  EXPECT_TRUE(Committed("People", {"Name"}).empty());
}

// Copy B changes or deletes the row while copy A's editor is open on it with a change typed in. A's
// Save writes nothing, says what happened, and keeps the editor up with what was typed. A row still
// there is read again: the field typed in keeps what was typed, the others show the row as it is
// now, and the next Save stores what the editor shows over it, once; Cancel leaves it as B left it.
// A deleted row is never made again: Save says so each time and writes nothing, and Cancel closes.
// Once the editor has closed, the grid shows the list as the file holds it.
TEST_F(RowCommandsTest, ASaveRefusedForARowAnotherProgramChangedKeepsWhatWasTyped) {
  struct Case {
    const char* what;
    const char* meanwhile;  // what copy B does to Eve
    std::string told;       // what A's Saves say
    std::vector<std::string> shown;  // the editor's fields after the first Save
    bool saveAgain;
    Rows stored;
    Rows updates;  // every change of a row of People, in order, as the file logged it
  };
  const Case cases[] = {
      {"another field changed, saved again", "update People set Age='41' where Name='Eve'", kNotSaved,
       {"Eve-A", "41"}, true, {{"Ann", "30"}, {"Eve-A", "41"}}, {{"Eve", "41"}, {"Eve-A", "41"}}},
      {"the field typed in changed, saved again", "update People set Name='Evelyn' where Name='Eve'", kNotSaved,
       {"Eve-A", "40"}, true, {{"Ann", "30"}, {"Eve-A", "40"}}, {{"Evelyn", "40"}, {"Eve-A", "40"}}},
      {"changed, cancelled", "update People set Age='41' where Name='Eve'", kNotSaved, {"Eve-A", "41"}, false,
       {{"Ann", "30"}, {"Eve", "41"}}, {{"Eve", "41"}}},
      {"deleted, saved again", "delete from People where Name='Eve'", kSavedRowDeleted + kSaveOfADeletedRow,
       {"Eve-A", "40"}, true, {{"Ann", "30"}}, {}},
      {"deleted, cancelled", "delete from People where Name='Eve'", kSavedRowDeleted, {"Eve-A", "40"}, false,
       {{"Ann", "30"}}, {}},
  };
  MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {}}, {"Other", {{"Name", ""}}, {}}});
  OtherProgramRuns(DataFile(), {"create table _updates (_rowid integer primary key, name, age)",
                                "create trigger Logged after update on People begin "
                                "insert into _updates (name, age) values (new.Name, new.Age); end"});
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OtherProgramRuns(DataFile(), {"delete from People", "delete from _updates",
                                  "insert into People (_rowid, Name, Age) values (1, 'Ann', '30'), (2, 'Eve', '40')"});
    ClickSource("Other");
    ClickSource("People");
    std::string seen;
    std::vector<std::string> shown;
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "expected the record editor";
      fw::TextField& name = *e->Containers[0]->efValue;
      for (const char* key : {"\x04", "-", "A"}) fw::testing::SendKey(name, key);
      EXPECT_EQ(e->Containers[0]->Value, "Eve-A");
      EXPECT_EQ(orvtest::RunInSecondProgram(DataFile(), {c.meanwhile}), "");
      ClickButton(win, "Save");
    });
    ClickInMessage("OK", &seen);
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto* e = dynamic_cast<RecordEditor*>(&win);
      ASSERT_NE(e, nullptr) << "the editor did not stay up";
      for (const auto& fe : e->Containers) shown.push_back(fe->efValue->Text());
      ClickButton(win, c.saveAgain ? "Save" : "Cancel");
    });
    const bool deleted = c.stored.size() == 1;
    if (c.saveAgain && deleted) {
      ClickInMessage("OK", &seen);
      fw::testing::OnNextModal([](fw::Window& win) { ClickButton(win, "Cancel"); });
    }
    std::vector<std::string> unexpected;
    FailIfAnythingOpens(&unexpected);
    w->lbItems->ListIndex(1);
    fw::testing::Activate(*w);
    fw::testing::SendShortcut(*w, "Cmd+E");
    fw::testing::ClearModalHooks();
    EXPECT_EQ(unexpected, std::vector<std::string>{});
    EXPECT_EQ(seen, c.told);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Committed("People", {"Name", "Age"}), c.stored);
    EXPECT_EQ(Committed("_updates", {"name", "age"}), c.updates);
    EXPECT_EQ(Grid(), c.stored);
    EXPECT_EQ(orvtest::ExclusiveLockRefusal(DataFile()), "");
  }
}
