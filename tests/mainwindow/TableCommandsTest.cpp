// Choosing, creating and deleting tables; adding and deleting columns.
#include <algorithm>
#include <functional>

#include "carbon/CarbonTesting.h"
#include "framework/Clipboard.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/db/StatementTrace.h"
#include "mainwindow/InputBox.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/NewColumn.h"
#include "mainwindow/wFieldList.h"
#include "support/SecondProcess.h"
#include "transfer/wExport.h"

using mwtest::BusyTimeoutFor;
using mwtest::MainWindowTest;

namespace {
// Answers the new-table dialog: types the name, then presses Create (or cancels when name is null).
void AnswerInputBox(const char* name, bool pressReturn = false) {
  fw::testing::OnNextModal([=](fw::Window& win) {
    auto* box = dynamic_cast<InputBox*>(&win);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->StaticText1->Text(), "New Table Name");
    EXPECT_EQ(box->efFieldName->Text(), "");
    if (!name) {
      box->btnCancel->Push();
      return;
    }
    box->efFieldName->Text(name);
    if (pressReturn)
      fw::testing::PressKey(*box, "\r");
    else
      box->btnCreate->Push();
  });
}

void AnswerNewColumn(const char* title, const char* format) {
  fw::testing::OnNextModal([=](fw::Window& win) {
    auto* dlg = dynamic_cast<NewColumn*>(&win);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->btnCreate->Enabled());
    EXPECT_EQ(dlg->mnuFormat->Text(), "Text");
    if (!title) {
      dlg->btnCancel->Push();
      return;
    }
    dlg->txtColumnName->Text(title);
    EXPECT_TRUE(dlg->btnCreate->Enabled());
    for (int i = 0; i < dlg->mnuFormat->ListCount(); ++i)
      if (dlg->mnuFormat->List(i) == format) dlg->mnuFormat->ListIndex(i);
    dlg->btnCreate->Push();
  });
}
}  // namespace

TEST_F(MainWindowTest, ChoosingATableLoadsItAndResetsSortAndSearch) {
  MakeDatabase({{"People", {{"Name", ""}, {"City", ""}}, {{"Ann", "Oslo"}, {"Bob", "Rome"}}},
                {"Books", {{"Title", ""}}, {{"Dune"}}}});
  Open();
  Choose("People");
  EXPECT_EQ(w->stTable->Text(), "People");
  EXPECT_TRUE(w->stTable->Visible());
  EXPECT_EQ(DBModule::CurrentTable, "People");
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", "City"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Name", "City", "-", "All*"}));
  EXPECT_EQ(w->SearchField->Placeholder(), "All");
  // Row ids are kept in the row tags.
  EXPECT_FALSE(w->lbItems->RowTag(0).empty());

  w->lbItems_HeaderPressed(0);
  w->PerformSearch("o");
  EXPECT_NE(w->SortClause, "");
  EXPECT_NE(w->WhereClause, "");
  Choose("Books");
  EXPECT_EQ(w->SortDir, "");
  EXPECT_EQ(w->SortClause, "");
  EXPECT_EQ(w->WhereClause, "");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Dune"}));
  EXPECT_EQ(DBModule::CurrentTable, "Books");
}

TEST_F(MainWindowTest, NewTableFromTheToolbarIsCreatedChosenAndShown) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  Choose("People");
  w->lbItems_HeaderPressed(0);
  AnswerInputBox("Books", /*pressReturn=*/true);
  w->Toolbar11->tiNewList->Push();
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People", "Books"}));
  ASSERT_NE(w->lbSource->GetSelectedRow(), nullptr);
  EXPECT_EQ(w->lbSource->GetSelectedRow()->Text, "Books");
  EXPECT_EQ(w->stTable->Text(), "Books");
  EXPECT_EQ(DBModule::CurrentTable, "Books");
  EXPECT_EQ(Headings(), (std::vector<std::string>{" "}));
  EXPECT_EQ(w->lbItems->ListCount(), 0);
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"-", "All*"}));
  EXPECT_EQ(w->SortDir, "");
  EXPECT_EQ(w->SortClause, "");
  EXPECT_EQ(w->stCount->Text(), "0 Records");
  EXPECT_TRUE(w->Toolbar11->tiAddColumn->Enabled());
  EXPECT_TRUE(w->Toolbar11->tiDeleteList->Enabled());
  EXPECT_FALSE(w->Toolbar11->tiNewRow->Enabled());
  EXPECT_FALSE(w->Toolbar11->tiDeleteColumn->Enabled());
  EXPECT_FALSE(w->SearchField->Enabled());
  EXPECT_TRUE(DBModule::TableExists("Books"));
}

TEST_F(MainWindowTest, NewTableRefusedOrCancelledChangesNothing) {
  MakeDatabase({{"People", {{"Name", ""}}, {}}});
  Open();
  Choose("People");

  // Cancelled: no store call at all.
  AnswerInputBox(nullptr);
  EXPECT_TRUE(ChooseMenu(w->FIleNew()));
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People"}));

  // Escape typed in the name field and the window manager's close both cancel, whatever was typed.
  struct Way {
    const char* name;
    std::function<void(InputBox&)> leave;
  };
  for (const Way& way : {Way{"Escape", [](InputBox& box) { fw::testing::SendKey(box, std::string(1, char(27))); }},
                         Way{"close box", [](InputBox& box) { fw::testing::CloseBox(box); }}}) {
    bool asked = false, result = true;
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto* box = dynamic_cast<InputBox*>(&win);
      asked = box != nullptr;
      if (!box) return win.Hide();
      EXPECT_TRUE(box->efFieldName->HasFocus());
      for (const char* key : {"C", "a", "r", "s"}) fw::testing::SendKey(*box, key);
      way.leave(*box);
      result = box->Result;
      EXPECT_FALSE(box->Visible()) << way.name << " left the box open";
      // Closed anyway, so that the test goes on instead of waiting on the box.
      if (box->Visible()) box->btnCancel->Push();
    });
    EXPECT_TRUE(ChooseMenu(w->FIleNew()));
    EXPECT_TRUE(asked) << way.name;
    EXPECT_FALSE(result) << way.name;
    EXPECT_FALSE(DBModule::TableExists("Cars")) << way.name;
    EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People"})) << way.name;
  }

  // A name that exists, one starting with "_" (the store's own, which the window would hide from
  // then on) or with "sqlite_" in any capitals (the engine's own): the store's alert, which says
  // whose names those are, nothing added, the dialog does not come back.
  const std::pair<const char*, const char*> refused[] = {
      {"People", "A list with that name already exists|"},
      {"PEOPLE", "A list with that name already exists|"},  // capitals of A to Z make no other name
      {"_secret", "A list name cannot start with \"_\": such names belong to Orvanta.|"},
      {"sqlite_notes", "A list name cannot start with \"sqlite_\": such names belong to the database.|"},
      {"SQLite_Notes", "A list name cannot start with \"sqlite_\": such names belong to the database.|"},
      {"sqlite_master", "A list name cannot start with \"sqlite_\": such names belong to the database.|"},
  };
  for (const auto& [name, message] : refused) {
    SCOPED_TRACE(name);
    std::string seen;
    AnswerInputBox(name);
    AnswerMessage("OK", &seen);
    EXPECT_TRUE(ChooseMenu(w->FIleNew()));
    EXPECT_EQ(seen, message);
    EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People"}));
    EXPECT_EQ(w->stTable->Text(), "People");
  }
  // Capitals of letters beyond A to Z do make another name, as the engine compares names.
  for (const char* name : {"äpfel", "ÄPFEL"}) {
    AnswerInputBox(name);
    EXPECT_TRUE(ChooseMenu(w->FIleNew()));
    EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  }
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People", "äpfel", "ÄPFEL"}));
  // Not after a restart either.
  CloseWindow();
  Open();
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People", "äpfel", "ÄPFEL"}));
  EXPECT_FALSE(DBModule::TableExists("_secret"));
}

TEST_F(MainWindowTest, DeleteTableAsksAndRebuildsTheSourceList) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}, {"Books", {}, {}}});
  Open();
  const std::vector<std::string> headingsWithoutTable = Headings();
  Choose("People");
  w->lbItems->ListIndex(0);
  ASSERT_TRUE(MenuEnabled(w->DatabaseEditRow()));

  std::string seen;
  AnswerMessage("Don't Delete", &seen);
  w->Toolbar11->tiDeleteList->Push();
  EXPECT_EQ(seen, "Are you sure you want to delete People?|All data in this table will be lost.");
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"People", "Books"}));

  AnswerMessage("Delete");
  EXPECT_TRUE(ChooseMenu(w->FileDelete()));
  EXPECT_EQ(SourceRows(), (std::vector<std::string>{"Books"}));
  EXPECT_FALSE(DBModule::TableExists("People"));
  EXPECT_EQ(w->lbSource->GetSelectedRow(), nullptr);
  // The deleted list's rows and headings go with it; nothing offers to edit a row that is gone.
  EXPECT_EQ(w->lbItems->ListCount(), 0);
  EXPECT_EQ(Headings(), headingsWithoutTable);
  EXPECT_EQ(w->stCount->Text(), "0 Records");
  EXPECT_FALSE(w->Toolbar11->tiEditRow->Enabled());
  EXPECT_FALSE(MenuEnabled(w->DatabaseEditRow()));
  EXPECT_FALSE(w->Toolbar11->tiDeleteRow->Enabled());
  EXPECT_FALSE(w->stTable->Visible());
  EXPECT_FALSE(w->Toolbar11->tiDeleteList->Enabled());
}

TEST_F(MainWindowTest, AddColumnTakesThePlaceholderHeadingOfAnEmptyTable) {
  MakeDatabase({{"Empty", {}, {}}});
  Open();
  Choose("Empty");
  AnswerNewColumn("Name", "URL");
  w->Toolbar11->tiAddColumn->Push();
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name"}));
  EXPECT_EQ(DBModule::GetColProp("Empty", "Name", "format", "?"), "URL");
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Name", "-", "All*"}));
  EXPECT_TRUE(w->Toolbar11->tiNewRow->Enabled());
  EXPECT_TRUE(w->Toolbar11->tiDeleteColumn->Enabled());
}

// A list whose only column was deleted keeps its rows in the file but shows none, as any list
// without columns; the column added next shows them all again, counted, and they can be printed.
TEST_F(MainWindowTest, AColumnAddedToAListThatLostItsOnlyColumnShowsItsRows) {
  MakeDatabase({{"Notes", {{"Only", ""}}, {{"one"}, {"two"}}}});
  Open();
  Choose("Notes");
  AnswerColumnListDelete("Only");
  EXPECT_TRUE(ChooseMenu(w->DatabaseDeleteColumn()));
  ASSERT_EQ(Headings(), (std::vector<std::string>{" "}));
  EXPECT_EQ(w->lbItems->ListCount(), 0);
  EXPECT_EQ(w->stCount->Text(), "0 Records");

  AnswerNewColumn("Again", "Text");
  EXPECT_TRUE(ChooseMenu(w->DatabaseAddColumn()));
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Again"}));
  EXPECT_EQ(w->lbItems->ListCount(), 2);
  EXPECT_EQ(w->stCount->Text(), "2 Records");
  EXPECT_TRUE(w->Toolbar11->tiPrint->Enabled());
  EXPECT_TRUE(MenuEnabled(w->FilePrint()));
  // Each row is the one in the file, so the row commands reach it.
  std::vector<std::string> tags;
  for (int i = 0; i < w->lbItems->ListCount(); ++i) tags.push_back(w->lbItems->RowTag(i));
  EXPECT_EQ(tags, (std::vector<std::string>{"1", "2"}));
}

TEST_F(MainWindowTest, AddColumnAppendsABlankColumnInPlace) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}, {"Bob"}}}});
  Open();
  Choose("People");
  w->lbItems_HeaderPressed(0);
  std::string sort = w->SortClause;
  w->lbItems->ListIndex(1);
  std::string tag = w->lbItems->RowTag(1);
  AnswerNewColumn(" City ", "Text");
  EXPECT_TRUE(ChooseMenu(w->DatabaseAddColumn()));
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", " City "}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{" ", " "}));
  EXPECT_EQ(w->lbItems->ListIndex(), 1);
  EXPECT_EQ(w->lbItems->RowTag(1), tag);
  EXPECT_EQ(w->SortClause, sort);
  EXPECT_TRUE(DBModule::FieldExists("People", " City "));
}

TEST_F(MainWindowTest, AddColumnCancelledOrRefusedLeavesTheGrid) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  Choose("People");

  AnswerNewColumn(nullptr, nullptr);
  w->Toolbar11->tiAddColumn->Push();
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name"}));

  // Escape in the name field cancels.
  fw::testing::OnNextModal([](fw::Window& win) {
    auto& dlg = dynamic_cast<NewColumn&>(win);
    dlg.txtColumnName->Text("Zip");
    fw::testing::SendKey(*dlg.txtColumnName, std::string(1, char(27)));
    EXPECT_FALSE(dlg.result);
    EXPECT_FALSE(dlg.Visible());
  });
  w->Toolbar11->tiAddColumn->Push();
  EXPECT_FALSE(DBModule::FieldExists("People", "Zip"));

  // A name that exists, or one starting with "_" (the store's own, which the grid would hide after
  // the next load): the store's message, which says whose names those are, and neither the column
  // nor its format is made.
  const std::pair<const char*, const char*> refused[] = {
      {"Name", "A column with that name already exists.|Please choose another name."},
      {"_secret", "A column name cannot start with \"_\".|Such names belong to Orvanta. Please choose another name."},
  };
  for (const auto& [name, message] : refused) {
    SCOPED_TRACE(name);
    std::string seen;
    AnswerNewColumn(name, "URL");
    AnswerMessage("OK", &seen);
    w->Toolbar11->tiAddColumn->Push();
    EXPECT_EQ(seen, message);
    EXPECT_EQ(Headings(), (std::vector<std::string>{"Name"}));
    EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Name", "-", "All*"}));
  }
  Choose("People");
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name"}));
  EXPECT_FALSE(DBModule::FieldExists("People", "_secret"));
  // The engine keeps names starting with "sqlite_" for tables, not for columns: such a column is
  // the user's like any other.
  AnswerNewColumn("sqlite_notes", "Text");
  w->Toolbar11->tiAddColumn->Push();
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", "sqlite_notes"}));
  Choose("People");
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name", "sqlite_notes"}));
  EXPECT_EQ(DBModule::GetColProp("People", "_secret", "format", "none"), "none");
}

TEST_F(MainWindowTest, NewColumnDialogRules) {
  auto dlg = std::make_shared<NewColumn>();
  dlg->EnsureOpen();
  EXPECT_FALSE(dlg->btnCreate->Enabled());
  std::vector<std::string> formats;
  for (int i = 0; i < dlg->mnuFormat->ListCount(); ++i) formats.push_back(dlg->mnuFormat->List(i));
  EXPECT_EQ(formats, (std::vector<std::string>{"Text", "Number", "Date", "URL", "Link", "List"}));
  dlg->txtColumnName->Text("  ");
  EXPECT_TRUE(dlg->btnCreate->Enabled());
  dlg->txtColumnName->Text("");
  EXPECT_FALSE(dlg->btnCreate->Enabled());
  // Escape from the pop-up or at a button cancels; other keys are left alone, and Return presses
  // Create once a name is typed.
  const std::string escape(1, char(27));
  struct Way {
    const char* name;
    std::function<void(NewColumn&)> act;
    bool result;
  };
  const Way ways[] = {
      {"Escape in the pop-up", [&](NewColumn& d) { fw::testing::SendKey(*d.mnuFormat, escape); }, false},
      {"Escape at a button", [&](NewColumn& d) { fw::testing::SendKey(*d.btnCancel, escape); }, false},
      {"Return in the name field",
       [](NewColumn& d) {
         fw::testing::SendKey(*d.txtColumnName, "\r");  // Create is still disabled
         EXPECT_TRUE(d.Visible());
         fw::testing::SendKey(*d.txtColumnName, "Z");
         fw::testing::SendKey(*d.txtColumnName, "\r");
       },
       true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    auto d = std::make_shared<NewColumn>();
    fw::testing::OnNextModal([&](fw::Window& win) {
      auto& nc = dynamic_cast<NewColumn&>(win);
      fw::testing::SendKey(*nc.mnuFormat, "a");
      EXPECT_TRUE(nc.Visible());
      way.act(nc);
    });
    d->ShowModal();
    EXPECT_FALSE(d->Visible());
    EXPECT_EQ(d->result, way.result);
  }
}

TEST_F(MainWindowTest, DeleteColumnThroughTheColumnList) {
  MakeDatabase({{"People", {{"Name", ""}, {"City", ""}, {"_secret", ""}}, {{"Ann", "Oslo"}, {"Bob", "Rome"}}}});
  Open();
  Choose("People");
  w->lbItems_HeaderPressed(0);
  w->PerformSearch("o");

  // Declined: the dialog stays with its selection, then Cancel leaves everything.
  fw::testing::OnNextModal([this](fw::Window& win) {
    auto& list = dynamic_cast<wFieldList&>(win);
    std::vector<std::string> names;
    for (int i = 0; i < list.lbFields->ListCount(); ++i) names.push_back(list.lbFields->Cell(i, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "City"}));
    EXPECT_FALSE(list.btnDelete->Enabled());
    list.lbFields->ListIndex(1);
    EXPECT_TRUE(list.btnDelete->Enabled());
    std::string seen;
    AnswerMessage("Cancel", &seen);
    list.btnDelete->Push();
    EXPECT_EQ(seen, "Are you sure you want to delete City|All data in this column will be lost");
    EXPECT_TRUE(list.Visible());
    EXPECT_EQ(list.lbFields->ListIndex(), 1);
    list.btnCancel->Push();
  });
  w->Toolbar11->tiDeleteColumn->Push();
  EXPECT_TRUE(DBModule::FieldExists("People", "City"));
  EXPECT_NE(w->WhereClause, "");

  // Confirmed: the column goes, the grid is reloaded without search or sort.
  fw::testing::OnNextModal([this](fw::Window& win) {
    auto& list = dynamic_cast<wFieldList&>(win);
    list.lbFields->ListIndex(1);
    AnswerMessage("Delete");
    list.btnDelete->Push();
  });
  EXPECT_TRUE(ChooseMenu(w->DatabaseDeleteColumn()));
  EXPECT_FALSE(DBModule::FieldExists("People", "City"));
  EXPECT_TRUE(DBModule::FieldExists("People", "_secret"));
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Name"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(w->SortDir, "");
  EXPECT_EQ(w->WhereClause, "");
  EXPECT_EQ(w->SortClause, "");
  EXPECT_EQ(SearchMenu(), (std::vector<std::string>{"Name", "-", "All*"}));

  // Escape in the list cancels the dialog.
  fw::testing::OnNextModal([](fw::Window& win) {
    auto& list = dynamic_cast<wFieldList&>(win);
    fw::testing::SendKey(*list.lbFields, std::string(1, char(27)));
    EXPECT_FALSE(list.Visible());
  });
  w->Toolbar11->tiDeleteColumn->Push();
  EXPECT_TRUE(DBModule::FieldExists("People", "Name"));
}

// Wherever a command drops the search condition, the search field is emptied with it, so that it
// never shows a filter that no longer applies; emptying it runs no search of its own.
TEST_F(MainWindowTest, CommandsThatDropTheSearchEmptyTheSearchField) {
  fw::db::testing::StatementCounter searches("like '%");
  MakeDatabase({{"People", {{"Name", ""}, {"City", ""}}, {{"Ann", "Oslo"}, {"Brit", "Rome"}, {"Bram", "Bonn"}}},
                {"Books", {{"Title", ""}}, {{"Brave"}, {"Dune"}, {"Emma"}}}});
  Open();
  const int32_t view = w->SearchField->Handle();
  ASSERT_NE(view, 0);
  auto deleteCity = [&] {
    fw::testing::OnNextModal([this](fw::Window& win) {
      auto& list = dynamic_cast<wFieldList&>(win);
      list.lbFields->ListIndex(1);
      AnswerMessage("Delete");
      list.btnDelete->Push();
    });
    w->Toolbar11->tiDeleteColumn->Push();
  };
  struct Way {
    const char* name;
    const char* list;  // where "Br" is typed first
    std::function<void()> act;
  };
  const Way ways[] = {
      {"choosing another list", "People", [&] { Choose("Books"); }},
      {"creating a list", "Books",
       [&] {
         AnswerInputBox("Films");
         w->Toolbar11->tiNewList->Push();
       }},
      {"deleting a column", "People", deleteCity},
      {"deleting the list", "People",
       [&] {
         AnswerMessage("Delete");
         w->Toolbar11->tiDeleteList->Push();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Choose(way.list);
    if (!carbon::testing::ShownText(view).empty()) carbon::testing::ClickCancelButton(view);
    carbon::testing::FocusView(view);
    carbon::testing::TypeText(view, "Br");
    ASSERT_EQ(carbon::testing::ShownText(view), "Br");
    ASSERT_EQ(w->lbItems->ListCount(), way.list == std::string("Books") ? 1 : 2) << "the typed search filters";

    searches.Reset();
    way.act();
    EXPECT_EQ(carbon::testing::ShownText(view), "");
    EXPECT_FALSE(carbon::testing::CancelButtonShown(view));
    EXPECT_EQ(w->WhereClause, "");
    EXPECT_EQ(searches.Count(), 0) << searches.Seen().front();
    if (!w->lbSource->GetSelectedRow()) continue;
    // Every row is shown, and an export writes every row.
    auto rs = DBModule::db->SQLSelect("select count(*) from " + fw::db::QuoteIdentifier(w->stTable->Text()));
    ASSERT_TRUE(rs);
    const int stored = std::stoi(rs->IdxField(1)->StringValue());
    EXPECT_EQ(w->lbItems->ListCount(), stored);
    if (stored == 0) continue;
    fw::testing::OnNextModal([](fw::Window& win) {
      auto& d = dynamic_cast<wExport&>(win);
      d.popExport->ListIndex(2);
      EXPECT_TRUE(fw::testing::Push(win, "Save To Clipboard"));
    });
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    const std::string text = fw::Clipboard().Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), stored) << text;
  }
}

// A second copy of the program keeps the data file locked (it imports): choosing a list says once
// that it could not be read, instead of showing it with no records and no word.
TEST_F(MainWindowTest, ChoosingAListAnotherProgramKeepsLockedSaysSoOnce) {
  MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}, {"Emma"}}}});
  const BusyTimeoutFor timeout(150);
  Open();
  orvtest::LockHolder other(DataFile(), "", -1);
  ASSERT_TRUE(other.Holding());
  std::string seen;
  AnswerMessage("OK", &seen);
  fw::testing::ClearShownMessages();
  Choose("Books");
  fw::testing::ProcessEvents(100);  // the grid paints with the lock still held
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Error reading list: database is locked|No record could be read.");
  EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
  other.Release();
  ChooseNone();
  Choose("Books");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Dune", "Emma"}));
}

// A second copy of the program takes the data file's lock after the list was shown. The columns
// offered for removal are never an empty list without a word, and a removal that cannot read the
// columns says why instead of calling the chosen column missing; nothing is removed.
TEST_F(MainWindowTest, RemovingAColumnWhileAnotherProgramKeepsTheFileLockedSaysSo) {
  MakeDatabase({{"Books", {{"Title", ""}, {"Year", ""}}, {{"Dune", "1965"}}}});
  const BusyTimeoutFor timeout(150);
  Open();
  Choose("Books");
  ASSERT_TRUE(w->Toolbar11->tiDeleteColumn->Enabled());

  // Locked before the column list opens: the list is not offered.
  {
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    std::string seen;
    std::vector<std::string> opened;
    AnswerMessage("OK", &seen);
    mwtest::FailIfAnythingOpens(&opened);
    w->Toolbar11->tiDeleteColumn->Push();
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, "Error reading list: database is locked|");
  }

  // Locked while the list is open: the removal says what stopped it.
  ChooseNone();
  Choose("Books");
  ASSERT_TRUE(w->Toolbar11->tiDeleteColumn->Enabled());
  std::string confirmed, seen;
  fw::testing::OnNextModal([&](fw::Window& win) {
    auto& list = dynamic_cast<wFieldList&>(win);
    ASSERT_EQ(list.lbFields->ListCount(), 2);
    orvtest::LockHolder other(DataFile(), "", -1);
    ASSERT_TRUE(other.Holding());
    list.lbFields->ListIndex(1);
    AnswerMessage("Delete", &confirmed);
    AnswerMessage("OK", &seen);
    list.btnDelete->Push();
  });
  w->Toolbar11->tiDeleteColumn->Push();
  EXPECT_EQ(confirmed, "Are you sure you want to delete Year|All data in this column will be lost");
  EXPECT_EQ(seen, "Error deleting column: database is locked|");
  EXPECT_TRUE(DBModule::FieldExists("Books", "Year"));
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Title", "Year"}));
}
