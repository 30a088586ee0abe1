#include <memory>
#include <string>
#include <vector>

#include "editing/frmCalendar.h"
#include "editing/wEditList.h"
#include "editing/wTextEdit.h"
#include "EditingFixture.h"
#include "framework/FileDialogs.h"
#include "framework/FolderItem.h"
#include "support/SecondProcess.h"

namespace edittest {
namespace {

std::vector<std::string> Rows(const fw::PopupMenu& p) {
  std::vector<std::string> out;
  for (int i = 0; i < p.ListCount(); ++i) out.push_back(p.List(i) + (i == p.ListIndex() ? "*" : ""));
  return out;
}

using FieldEditorTest = EditingTest;

TEST_F(FieldEditorTest, EachFormatShowsItsControls) {
  struct Case {
    std::string format;
    bool box, arrow, list, readOnly;
  };
  const Case cases[] = {
      {"Text", true, true, false, false}, {"Number", true, false, false, false}, {"Date", true, true, false, true},
      {"URL", true, false, false, false}, {"Link", true, true, false, false},    {"List", false, false, true, false},
      {"Other", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    FieldEditor fe("Col", "v", c.format, "T");
    EXPECT_EQ(fe.stField->Text(), "Col");
    EXPECT_EQ(fe.Value, "v");
    EXPECT_EQ(fe.efValue->Visible(), c.box);
    EXPECT_EQ(fe.PopupArrow1->Visible(), c.arrow);
    EXPECT_EQ(fe.popList->Visible(), c.list);
    EXPECT_EQ(fe.efValue->ReadOnly(), c.readOnly);
    EXPECT_EQ(fe.popList->Top(), c.list ? 1 : 46);
    EXPECT_EQ(fe.Width(), 432);
    EXPECT_EQ(fe.Height(), 24);
  }
}

TEST_F(FieldEditorTest, NumbersAreFilteredAsTheyAreTyped) {
  MakeTable("T", {{"N", "Number"}, {"D", "Date"}});
  RunEditor(nullptr, [](RecordEditor& e) {
    auto& n = *e.Containers[0];
    n.efValue->Type("12.5.-e,3 x");
    EXPECT_EQ(n.efValue->Text(), "12.53");
    n.efValue->SelectAll();
    n.efValue->Type(".");  // refused although the "." is selected
    n.efValue->Type("\b");
    EXPECT_EQ(n.efValue->Text(), "12.5");
    EXPECT_EQ(n.Value, "12.5");
    // Keys that edit rather than type pass the filter: arrows, forward delete; so do letters
    // beyond ASCII.
    n.efValue->SelStart(4);
    fw::testing::SendKey(*n.efValue, std::string(1, char(28)));
    EXPECT_EQ(n.efValue->SelStart(), 3);
    fw::testing::SendKey(*n.efValue, std::string(1, char(127)));
    EXPECT_EQ(n.efValue->Text(), "12.");
    EXPECT_EQ(n.Value, "12.");
    fw::testing::SendKey(*n.efValue, "\xc3\xa9");
    EXPECT_EQ(n.efValue->Text(), "12.\xc3\xa9");
    fw::testing::SendKey(*n.efValue, "7");
    fw::testing::SendKey(*n.efValue, "x");
    EXPECT_EQ(n.efValue->Text(), "12.\xc3\xa9" "7");
    // Text that does not come through the keys is not filtered.
    n.efValue->Text("abc");
    EXPECT_EQ(n.Value, "abc");
    // A date cannot be typed into.
    e.Containers[1]->efValue->Type("2020");
    EXPECT_EQ(e.Containers[1]->efValue->Text(), "");
    fw::testing::Push(e, "Cancel");
  });
}

TEST_F(FieldEditorTest, ValueListsShowWithoutEmptyValuesAndChooseTheCurrentValue) {
  MakeTable("T", {{"Color", "List"}}, {{"green"}, {"purple"}});
  ASSERT_TRUE(DBModule::SetColProp("T", "Color", "List", "red||||green||blue"));
  FieldEditor fresh("Color", "", "List", "T");
  EXPECT_EQ(Rows(*fresh.popList), (std::vector<std::string>{"Edit List...", "-", "red", "green", "blue"}));
  FieldEditor green("Color", "green", "List", "T");
  EXPECT_EQ(Rows(*green.popList), (std::vector<std::string>{"Edit List...", "-", "red", "green*", "blue"}));
  // A value outside the list shows no choice and is kept.
  FieldEditor other("Color", "purple", "List", "T");
  EXPECT_EQ(other.popList->ListIndex(), -1);
  EXPECT_EQ(other.Value, "purple");
  other.popList->ListIndex(4);
  EXPECT_EQ(other.Value, "blue");
  FieldEditor none("Color", "", "List", "Missing");
  EXPECT_EQ(Rows(*none.popList), (std::vector<std::string>{"Edit List...", "-"}));
}

TEST_F(FieldEditorTest, EditListStoresTheLinesAsTheColumnPropertyAndCancelStoresNothing) {
  MakeTable("T", {{"Color", "List"}}, {{"green"}});
  ASSERT_TRUE(DBModule::SetColProp("T", "Color", "List", "red||green"));
  RunEditor(SelectRow(0), [](RecordEditor& e) {
    auto& f = *e.Containers[0];
    // "Cancel" in the value-list editor: nothing stored, rows and value as they were.
    fw::testing::OnNextModal([](fw::Window& w) {
      auto& d = dynamic_cast<wEditList&>(w);
      EXPECT_EQ(d.efList->Text(), "red\ngreen");
      d.efList->Text("zzz");
      fw::testing::Push(w, "Cancel");
    });
    f.popList->ListIndex(0);
    EXPECT_EQ(DBModule::GetColProp("T", "Color", "List", "?"), "red||green");
    EXPECT_EQ(Rows(*f.popList), (std::vector<std::string>{"Edit List...", "-", "red", "green*"}));
    EXPECT_EQ(f.Value, "green");

    fw::testing::OnNextModal([](fw::Window& w) {
      auto& d = dynamic_cast<wEditList&>(w);
      d.efList->Text("red\nblue\na||b\n");
      fw::testing::Push(w, "OK");
    });
    f.popList->ListIndex(0);
    EXPECT_EQ(DBModule::GetColProp("T", "Color", "List", "?"), "red||blue||a||b||");
    // The value stays although the list no longer holds it.
    EXPECT_EQ(Rows(*f.popList), (std::vector<std::string>{"Edit List...", "-", "red", "blue", "a", "b"}));
    EXPECT_EQ(f.Value, "green");
    EXPECT_FALSE(f.efValue->Visible());

    fw::testing::OnNextModal([](fw::Window& w) {
      EXPECT_EQ(dynamic_cast<wEditList&>(w).efList->Text(), "red\nblue\na\nb\n");
      fw::testing::Push(w, "OK");
    });
    f.popList->ListIndex(0);
    f.popList->ListIndex(3);
    EXPECT_EQ(f.Value, "blue");
    fw::testing::Push(e, "Save");
  });
  EXPECT_EQ(Committed("T", {"Color"}), (std::vector<std::vector<std::string>>{{"blue"}}));
  // An emptied list is stored as the empty text.
  FieldEditor later("Color", "", "List", "T");
  fw::testing::OnNextModal([](fw::Window& w) {
    dynamic_cast<wEditList&>(w).efList->Text("");
    fw::testing::Push(w, "OK");
  });
  later.EditList();
  EXPECT_EQ(DBModule::GetColProp("T", "Color", "List", "?"), "");
  EXPECT_EQ(Rows(*later.popList), (std::vector<std::string>{"Edit List...", "-"}));
}

TEST_F(FieldEditorTest, TheSeparatorRowIsPassedOverByTheKeysAndNeverSaved) {
  MakeTable("T", {{"Color", "List"}}, {{"red"}});
  ASSERT_TRUE(DBModule::SetColProp("T", "Color", "List", "red||green"));
  RunEditor(SelectRow(0), [](RecordEditor& e) {
    auto& f = *e.Containers[0];
    ASSERT_EQ(f.popList->ListIndex(), 2);
    f.popList->SetFocus();
    // Up from the first value goes past the separator to "Edit List...", which opens the editor.
    int opened = 0;
    fw::testing::OnNextModal([&opened](fw::Window& w) {
      ++opened;
      EXPECT_NE(dynamic_cast<wEditList*>(&w), nullptr);
      fw::testing::Push(w, "Cancel");
    });
    fw::testing::SendKey(*f.popList, std::string(1, char(30)));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(f.Value, "red");
    EXPECT_EQ(Rows(*f.popList), (std::vector<std::string>{"Edit List...", "-", "red*", "green"}));
    // Down, Down, Up: green, then red again.
    fw::testing::SendKey(*f.popList, std::string(1, char(31)));
    EXPECT_EQ(f.Value, "green");
    fw::testing::SendKey(*f.popList, std::string(1, char(30)));
    EXPECT_EQ(f.Value, "red");
    fw::testing::Push(e, "Save");
  });
  EXPECT_EQ(Committed("T", {"Color"}), (std::vector<std::vector<std::string>>{{"red"}}));
}

// Answers the next modal window, which must be a message: records it and presses its action button.
// Any other window is hidden, so that the test fails instead of waiting on it.
void ExpectMessage(std::vector<std::string>* seen) {
  fw::testing::OnNextModal([seen](fw::Window& w) {
    fw::MessageDialog* d = fw::MessageDialog::FromWindow(w);
    if (!d) {
      ADD_FAILURE() << "expected a message, not the window \"" << w.Title() << "\"";
      w.Hide();
      return;
    }
    seen->push_back(d->Message() + "|" + d->Explanation());
    d->Push(d->ActionButton());
  });
}

// Another program holds the data file while the user edits a column's value list: a list that
// cannot be read is not offered for editing as an empty one, and an OK that cannot store the list
// says so. Either way the pop-up keeps showing the list the file holds, and once the lock is gone
// the same steps store the list.
TEST_F(FieldEditorTest, AValueListALockKeepsFromBeingReadOrStoredIsReportedAndThePopupKeepsTheStoredList) {
  ShortenLockWait(300);
  MakeTable("T", {{"Color", "List"}}, {{"red"}});
  ASSERT_TRUE(DBModule::SetColProp("T", "Color", "List", "red||green"));
  const std::vector<std::string> stored = {"Edit List...", "-", "red*", "green"};
  std::vector<std::string> seen;
  RunEditor(SelectRow(0), [&](RecordEditor& e) {
    auto& f = *e.Containers[0];
    f.popList->SetFocus();
    const std::string up(1, char(30));  // from the first value up to "Edit List..."
    {
      // The list cannot be read: nothing opens.
      orvtest::LockHolder other(DataPath(), "", -1);
      ASSERT_TRUE(other.Holding());
      ExpectMessage(&seen);
      fw::testing::SendKey(*f.popList, up);
      fw::testing::ClearModalHooks();
      EXPECT_EQ(seen, (std::vector<std::string>{"Error reading column property: database is locked|"}));
      EXPECT_EQ(Rows(*f.popList), stored);
      EXPECT_EQ(f.Value, "red");
    }
    // The list is read, but the OK meets the lock.
    std::unique_ptr<orvtest::LockHolder> other;
    fw::testing::OnNextModal([&](fw::Window& w) {
      auto& d = dynamic_cast<wEditList&>(w);
      EXPECT_EQ(d.efList->Text(), "red\ngreen");
      d.efList->Text("red\ngreen\nblue");
      other = std::make_unique<orvtest::LockHolder>(DataPath(), "", -1);
      EXPECT_TRUE(other->Holding());
      fw::testing::Click(*d.btnOK, 5, 5);
      // The refusal keeps the editor up; the user leaves it.
      if (w.Visible()) fw::testing::Click(*d.btnCancel, 5, 5);
    });
    ExpectMessage(&seen);
    seen.clear();
    fw::db::testing::ResetLockWaits();
    fw::testing::SendKey(*f.popList, up);
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, (std::vector<std::string>{"Error updating column property: database is locked|"}));
    EXPECT_EQ(fw::db::testing::LockWaits().ranOut, 1);
    EXPECT_EQ(Rows(*f.popList), stored);
    other.reset();
    EXPECT_EQ(DBModule::GetColProp("T", "Color", "List", "?"), "red||green");

    // The lock is gone: the same steps store the list, and the pop-up shows it.
    fw::testing::OnNextModal([](fw::Window& w) {
      auto& d = dynamic_cast<wEditList&>(w);
      d.efList->Text("red\ngreen\nblue");
      fw::testing::Click(*d.btnOK, 5, 5);
    });
    fw::testing::SendKey(*f.popList, up);
    EXPECT_EQ(Rows(*f.popList), (std::vector<std::string>{"Edit List...", "-", "red*", "green", "blue"}));
    fw::testing::Push(e, "Cancel");
  });
  EXPECT_EQ(DBModule::GetColProp("T", "Color", "List", "?"), "red||green||blue");
}

// Another program reads the file when Edit List's OK is pressed: the change is written, but its
// commit is refused. While the refusal waits for the user, and after it, the program holds no lock
// on the file: once the reader has gone, a third program is granted the file's exclusive lock.
TEST_F(FieldEditorTest, AValueListWhoseCommitAReaderRefusesHoldsNoLockWhileItIsToldOrAfter) {
  ShortenLockWait(150);
  MakeTable("T", {{"Color", "List"}}, {{"red"}});
  ASSERT_TRUE(DBModule::SetColProp("T", "Color", "List", "red||green"));
  std::unique_ptr<orvtest::LockHolder> reader;
  std::string told = "<not told>", lockWhileTold = "<not asked>", lockAfter = "<not asked>";
  RunEditor(SelectRow(0), [&](RecordEditor& e) {
    auto& f = *e.Containers[0];
    f.popList->SetFocus();
    fw::testing::OnNextModal([&](fw::Window& w) {
      auto& d = dynamic_cast<wEditList&>(w);
      d.efList->Text("red\ngreen\nblue");
      reader = std::make_unique<orvtest::LockHolder>(DataPath(), "", -1, orvtest::LockHolder::Hold::Reading);
      EXPECT_TRUE(reader->Holding());
      fw::testing::Click(*d.btnOK, 5, 5);
      if (w.Visible()) w.Hide();
    });
    fw::testing::OnNextModal([&](fw::Window& w) {
      fw::MessageDialog* m = fw::MessageDialog::FromWindow(w);
      ASSERT_NE(m, nullptr) << "expected the refusal, not the window \"" << w.Title() << "\"";
      told = m->Message() + "|" + m->Explanation();
      reader.reset();
      lockWhileTold = orvtest::ExclusiveLockRefusal(DataPath());
      m->Push(m->ActionButton());
    });
    fw::testing::SendKey(*f.popList, std::string(1, char(30)));  // up from the first value to "Edit List..."
    fw::testing::ClearModalHooks();
    lockAfter = orvtest::ExclusiveLockRefusal(DataPath());
    fw::testing::Push(e, "Cancel");
  });
  EXPECT_EQ(told, "Error updating column property: database is locked|");
  EXPECT_EQ(lockWhileTold, "") << "the program holds a lock on the file while it tells the user";
  EXPECT_EQ(lockAfter, "") << "the program holds a lock on the file after it told the user";
  EXPECT_EQ(DBModule::GetColProp("T", "Color", "List", "?"), "red||green");
}

// Values added in the value-list editor survive an OK that another program's lock refuses: the
// editor stays up with them, so that OK stores them once the file is free (once: one property row,
// and the pop-up offers them), and Cancel leaves the list the file holds.
TEST_F(FieldEditorTest, AnOKALockRefusesKeepsTheValueListEditorUpWithWhatWasTyped) {
  ShortenLockWait(300);
  MakeTable("Books", {{"Genre", "List"}}, {{"Fiction"}});
  ASSERT_TRUE(DBModule::SetColProp("Books", "Genre", "List", "Fiction||History"));
  const std::string typed = "Fiction\nHistory\nDrama\nScience";
  struct Case {
    const char* then;  // the button pressed after the refusal, once the lock is gone
    std::string stored;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"Cancel", "Fiction||History", {"Edit List...", "-", "Fiction*", "History"}},
      {"OK", "Fiction||History||Drama||Science", {"Edit List...", "-", "Fiction*", "History", "Drama", "Science"}},
  };
  // Every value list the file holds for the column, read through a second connection.
  auto StoredLists = [this] {
    fw::SQLDatabase other;
    other.DatabaseFile(fw::FolderItem::FromPath(DataPath()));
    EXPECT_TRUE(other.Connect()) << other.ErrorMessage();
    std::vector<std::string> out;
    auto rs = other.SQLSelect("select value from _col_props where list_id='Books' and col_id='Genre' and property='List'");
    for (; rs && !rs->Eof(); rs->MoveNext()) out.push_back(rs->IdxField(1)->StringValue());
    if (rs) rs->Close();
    other.Close();
    return out;
  };
  RunEditor(SelectRow(0), [&](RecordEditor& e) {
    auto& f = *e.Containers[0];
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("then ") + c.then);
      bool upAfterRefusal = false;
      std::string keptText;
      std::vector<std::string> seen;
      fw::testing::OnNextModal([&](fw::Window& w) {
        auto& d = dynamic_cast<wEditList&>(w);
        d.efList->SelStart(static_cast<int>(d.efList->Text().size()));
        d.efList->Type("\nDrama\nScience");
        {
          orvtest::LockHolder other(DataPath(), "", -1);
          ASSERT_TRUE(other.Holding());
          ExpectMessage(&seen);
          fw::testing::Click(*d.btnOK, 5, 5);
          upAfterRefusal = w.Visible();
          keptText = d.efList->Text();
        }
        if (w.Visible()) fw::testing::Click(c.then == std::string("OK") ? *d.btnOK : *d.btnCancel, 5, 5);
        if (w.Visible()) {
          ADD_FAILURE() << c.then << " left the value-list editor up";
          w.Hide();
        }
      });
      f.popList->SetFocus();
      fw::testing::SendKey(*f.popList, std::string(1, char(30)));  // from the first value up to "Edit List..."
      fw::testing::ClearModalHooks();
      EXPECT_EQ(seen, (std::vector<std::string>{"Error updating column property: database is locked|"}));
      EXPECT_TRUE(upAfterRefusal) << "the refused OK closed the editor";
      EXPECT_EQ(keptText, typed);
      EXPECT_EQ(DBModule::GetColProp("Books", "Genre", "List", "?"), c.stored);
      EXPECT_EQ(StoredLists(), std::vector<std::string>{c.stored});
      EXPECT_EQ(Rows(*f.popList), c.rows);
      EXPECT_EQ(f.Value, "Fiction");
    }
    fw::testing::Push(e, "Cancel");
  });
}

TEST_F(FieldEditorTest, PickersFillDateLinkAndLongText) {
  MakeTable("T", {{"When", "Date"}, {"File", "Link"}, {"Notes", "Text"}});
  const std::string file = dir.Path() + "/my file (1).txt";
  orvtest::WriteFile(file, "x");
  RunEditor(nullptr, [&](RecordEditor& e) {
    auto& when = *e.Containers[0];
    auto& link = *e.Containers[1];
    auto& notes = *e.Containers[2];
    // The calendar: a cancelled pick keeps the text, a clicked day fills it.
    fw::testing::OnNextModal([](fw::Window& w) { fw::testing::Push(w, "Cancel"); });
    EXPECT_TRUE(when.PopupArrow1_MouseDown(3, 3));
    EXPECT_EQ(when.Value, "");
    fw::testing::OnNextModal([](fw::Window& w) {
      auto& c = dynamic_cast<frmCalendar&>(w);
      c.ScrollBar1->Value(frmCalendar::PageOf(2024, 2));
      fw::testing::ProcessEvents(0);
      fw::testing::Click(*c.Day(32), 10, 10);  // 29 February 2024
    });
    fw::testing::Click(*when.PopupArrow1, 5, 5);
    EXPECT_EQ(when.efValue->Text(), "2024-02-29");
    EXPECT_EQ(when.Value, "2024-02-29");

    // A link typed is kept as typed; a chosen file replaces it by its shell-form path.
    link.efValue->Type("typed");
    EXPECT_EQ(link.Value, "typed");
    fw::testing::OnNextFileDialog("");
    link.PopupArrow1_MouseDown(0, 0);
    EXPECT_EQ(link.Value, "typed");
    fw::testing::OnNextFileDialog(file);
    link.PopupArrow1_MouseDown(0, 0);
    EXPECT_EQ(fw::testing::LastFileDialog().kind, "open");
    EXPECT_EQ(fw::testing::LastFileDialog().filter, "");
    EXPECT_EQ(link.Value, fw::FolderItem::FromPath(file)->ShellPath());
    EXPECT_NE(link.Value, file);
    auto back = fw::GetFolderItem(link.Value, true);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Exists());

    // The long text comes back with its line breaks; a cancel keeps the value.
    notes.efValue->Type("short");
    fw::testing::OnNextModal([](fw::Window& w) {
      auto& d = dynamic_cast<wTextEdit&>(w);
      EXPECT_EQ(d.TextArea1->Text(), "short");
      d.TextArea1->Text("line one\nline two");
      fw::testing::Push(w, "OK");
    });
    notes.PopupArrow1_MouseDown(0, 0);
    EXPECT_EQ(notes.Value, "line one\nline two");
    fw::testing::OnNextModal([](fw::Window& w) {
      dynamic_cast<wTextEdit&>(w).TextArea1->Text("lost");
      fw::testing::Push(w, "Cancel");
    });
    notes.PopupArrow1_MouseDown(0, 0);
    EXPECT_EQ(notes.Value, "line one\nline two");
    fw::testing::Push(e, "Save");
  });
  auto rows = Committed("T", {"When", "File", "Notes"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "2024-02-29");
  EXPECT_EQ(rows[0][1], fw::FolderItem::FromPath(file)->ShellPath());
  EXPECT_EQ(rows[0][2], "line one\nline two");
}

}  // namespace
}  // namespace edittest
