/*
 * Drives the record editor window against a real table that the fixture builds. Each test creates
 * a table with MakeTable and opens the editor through RunEditor. It passes either a record set
 * from SelectRow, which edits that row, or nullptr, which adds a row. The callback then acts on
 * the editor's field containers, and the test checks the result flag and what Committed reads back
 * from the table. The grid and DBModule::CurrentTable tie the editor to the table just made, so
 * MakeTable must run before the editor is built. Failed or refused saves are checked through
 * AnswerMessage, which fills the string it is given with the message text.
 */
#include <memory>
#include <string>
#include <vector>

#include "EditingFixture.h"
#include "support/SecondProcess.h"
#include "framework/App.h"

namespace edittest {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using RecordEditorTest = EditingTest;

TEST_F(RecordEditorTest, TheWindowGrowsByOneFieldEditorPerColumn) {
  struct Case {
    // The window height, the separator top and the button top expected for that many columns.
    int columns, height, line, buttons;
  };
  // Each added column adds 24 to every figure: 121 + 24 = 145 for two columns and 121 + 9 × 24 =
  // 337 for ten. The separator always sits 60 above the bottom and the buttons 40 above it.
  for (const Case& c : {Case{1, 121, 61, 81}, Case{2, 145, 85, 105}, Case{10, 337, 277, 297}}) {
    std::vector<std::pair<std::string, std::string>> cols;
    for (int i = 0; i < c.columns; ++i) cols.push_back({"C" + std::to_string(i), ""});
    // A fresh table per case, named after its column count, so CurrentTable has exactly those
    // columns.
    MakeTable("T" + std::to_string(c.columns), cols);
    // Built directly rather than through RunEditor, so only the layout is read and the editor is
    // not run.
    auto e = std::make_shared<RecordEditor>(grid, DBModule::CurrentTable, true, nullptr);
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(e->Height(), c.height);
    EXPECT_EQ(e->Width(), 520);
    EXPECT_EQ(e->lineCanvas->Top(), c.line);
    EXPECT_EQ(e->btnCancel->Top(), c.buttons);
    EXPECT_EQ(e->btnCreate->Top(), c.buttons);
    ASSERT_EQ(static_cast<int>(e->Containers.size()), c.columns);
    for (int i = 0; i < c.columns; ++i) {
      // Field containers stack down from 14 in steps of 24, one per column in column order, with
      // tab indices 0 to columns - 1.
      EXPECT_EQ(e->Containers[i]->Top(), 14 + 24 * i);
      EXPECT_EQ(e->Containers[i]->Left(), 52);
      EXPECT_EQ(e->Containers[i]->TabIndex(), i);
      EXPECT_EQ(e->Containers[i]->stField->Text(), "C" + std::to_string(i));
      EXPECT_EQ(e->Containers[i]->ParentWindow, e.get());
    }
    // The two buttons take tab indices columns + 1 and columns + 2, which places them after every
    // field container.
    EXPECT_EQ(e->btnCancel->TabIndex(), c.columns + 1);
    EXPECT_EQ(e->btnCreate->TabIndex(), c.columns + 2);
    // Building the editor alone leaves result false.
    EXPECT_FALSE(e->result);
  }
}

TEST_F(RecordEditorTest, TheSeparatorIsAGreyRuleAlongTheTop) {
  MakeTable("T", {{"A", ""}});
  RunEditor(nullptr, [](RecordEditor& e) {
    // Lets pending drawing happen before the separator canvas is captured.
    fw::testing::ProcessEvents(0);
    auto pic = fw::testing::Snapshot(*e.lineCanvas);
    ASSERT_TRUE(pic);
    // Samples the top row at the left edge, the middle and the right edge of the 520-wide window.
    // The pixel 4 rows down must differ, so the rule is a thin line at the very top.
    for (int x : {0, 260, 519}) {
      fw::Color c = pic->Pixel(x, 0);
      EXPECT_EQ(c.Red, 127) << x;
      EXPECT_EQ(c.Green, 127);
      EXPECT_EQ(c.Blue, 127);
    }
    EXPECT_NE(pic->Pixel(260, 4).Red, 127);
    // Cancel ends the editor so that RunEditor returns.
    fw::testing::Push(e, "Cancel");
  });
}

TEST_F(RecordEditorTest, ANewRowWithEveryFormatIsInsertedAndCommitted) {
  MakeTable("T", {{"Name", ""}, {"Qty", "Number"}, {"Born", "Date"}, {"Site", "URL"}, {"Doc", "Link"},
                  {"Kind", "List"}});
  // Gives the List column its value list before the editor is built, so its popup has rows to
  // choose from.
  ASSERT_TRUE(DBModule::SetColProp("T", "Kind", "List", "a||b"));
  auto e = RunEditor(nullptr, [](RecordEditor& e) {
    ASSERT_EQ(e.Containers.size(), 6u);
    EXPECT_EQ(e.Containers[0]->DataType, "Text");  // no format stored
    e.Containers[0]->efValue->Type("Ann");
    // The typed "4x2" ends up committed as "42" in the Number column.
    e.Containers[1]->efValue->Type("4x2");
    e.Containers[2]->efValue->Text("2020-01-02");  // as the calendar writes it
    e.Containers[3]->efValue->Type("http://a.example/");
    e.Containers[4]->efValue->Type("/tmp/x\\ y");
    // The committed value for this popup choice is "b", the row's text.
    e.Containers[5]->popList->ListIndex(3);
    fw::testing::Push(e, "Save");
  });
  EXPECT_TRUE(e->result);
  ASSERT_TRUE(e->DBRec);
  // DBRec holds one field for each column of the new row.
  EXPECT_EQ(e->DBRec->Count(), 6u);
  EXPECT_EQ(Committed("T", {"Name", "Qty", "Born", "Site", "Doc", "Kind"}),
            (Rows{{"Ann", "42", "2020-01-02", "http://a.example/", "/tmp/x\\ y", "b"}}));

  // Saved without typing: every column gets the empty text, none is left NULL.
  auto blank = RunEditor(nullptr, [](RecordEditor& e) { fw::testing::Push(e, "Save"); });
  EXPECT_TRUE(blank->result);
  // back() is the second inserted row, whose Name and Kind are both the empty text.
  EXPECT_EQ(Committed("T", {"Name", "Kind"}).back(), (std::vector<std::string>{"", ""}));
}

TEST_F(RecordEditorTest, AnExistingRowIsWrittenBackThroughItsRecordSet) {
  MakeTable("People", {{"Name", ""}, {"Age", "Number"}}, {{"Ann", "30"}, {"Bob", "40"}});
  // SelectRow(1) picks Bob's row; the editor updates this record set in place.
  auto rs = SelectRow(1);
  auto e = RunEditor(rs, [](RecordEditor& e) {
    EXPECT_EQ(e.Containers[0]->Value, "Bob");
    EXPECT_EQ(e.Containers[1]->efValue->Text(), "40");
    // Type appends to the shown "40", so the saved value is "401".
    e.Containers[1]->efValue->Type("1");
    fw::testing::Push(e, "Save");
  });
  EXPECT_TRUE(e->result);
  // The caller's record set shows the new value as well as the table.
  EXPECT_EQ(rs->Field("Age")->StringValue(), "401");
  EXPECT_EQ(Committed("People", {"Name", "Age"}), (Rows{{"Ann", "30"}, {"Bob", "401"}}));
}

TEST_F(RecordEditorTest, ALongValueIsSavedWholeAfterAKeyTypedInItsBox) {
  std::string longValue;
  // Builds exactly 100000 characters cycling a to z; the loop stops as soon as the length reaches
  // the bound.
  for (int i = 0; longValue.size() < 100000; ++i) longValue += static_cast<char>('a' + i % 26);
  MakeTable("Notes", {{"Body", ""}}, {{longValue}});
  auto e = RunEditor(SelectRow(0), [](RecordEditor& e) {
    auto& box = *e.Containers[0]->efValue;
    box.SetFocus();
    // One real key in the focused box; the expected value shows that it lands after the whole long
    // text.
    fw::testing::SendKey(box, "Z");
    fw::testing::Push(e, "Save");
  });
  EXPECT_TRUE(e->result);
  auto rows = Committed("Notes", {"Body"});
  ASSERT_EQ(rows.size(), 1u);
  // The length is checked first, and the content is compared with == inside EXPECT_TRUE, so a
  // failure does not print two 100000-character strings.
  EXPECT_EQ(rows[0][0].size(), longValue.size() + 1);
  EXPECT_TRUE(rows[0][0] == longValue + "Z") << "the stored value was changed";
}

TEST_F(RecordEditorTest, CancelEscapeAndEscapeInAValueBoxWriteNothing) {
  MakeTable("People", {{"Name", ""}, {"Born", "Date"}}, {{"Ann", "2001-01-01"}});
  // Four ways to leave: 0 presses Cancel, 1 types Escape in the name box, 2 types it in the date
  // box, 3 presses it with the separator canvas focused.
  for (int way = 0; way < 4; ++way) {
    auto rs = SelectRow(0);
    auto e = RunEditor(rs, [way](RecordEditor& e) {
      e.Containers[0]->efValue->Type("zzz");
      if (way == 0) fw::testing::Push(e, "Cancel");
      if (way == 1) e.Containers[0]->efValue->Type("\x1b");
      if (way == 2) e.Containers[1]->efValue->Type("\x1b");  // a read-only date box too
      if (way == 3) {
        e.lineCanvas->SetFocus();
        fw::testing::PressKey(e, "\x1b");
      }
    });
    SCOPED_TRACE(way);
    EXPECT_FALSE(e->result);
    EXPECT_FALSE(e->Visible());
    // On no path may the typed "zzz" reach the record set.
    EXPECT_EQ(rs->Field("Name")->StringValue(), "Ann");
  }
  // A new row left by Cancel must not be inserted either.
  auto added = RunEditor(nullptr, [](RecordEditor& e) {
    e.Containers[0]->efValue->Type("New");
    fw::testing::Push(e, "Cancel");
  });
  EXPECT_FALSE(added->result);
  EXPECT_EQ(Committed("People", {"Name", "Born"}), (Rows{{"Ann", "2001-01-01"}}));
}

// A failed save is said, and the editor stays up with what was typed until the user leaves it.
TEST_F(RecordEditorTest, FailedSavesAreReportedAndLeaveResultFalse) {
  MakeTable("People", {{"Name", ""}}, {{"Ann"}});
  // The trigger aborts every update of People with "rows are frozen". Saving an existing row
  // therefore fails, while inserts still work.
  DBModule::db->SQLExecute(
      "create trigger no_update before update on People begin select raise(abort,'rows are frozen'); end");
  DBModule::db->Commit();
  auto rs = SelectRow(0);
  std::string seen;
  auto e = RunEditor(rs, [&](RecordEditor& e) {
    e.Containers[0]->efValue->Type("x");
    AnswerMessage(&seen);
    fw::testing::Push(e, "Save");
    EXPECT_TRUE(e.Visible());
    EXPECT_FALSE(e.result);
    // The typed text stays in the box after the failure, so the user can try again.
    EXPECT_EQ(e.Containers[0]->efValue->Text(), "Annx");
    fw::testing::Push(e, "Cancel");
  });
  EXPECT_FALSE(e->result);
  // The dialog text is the store's error after a fixed prefix, and nothing follows the bar.
  EXPECT_EQ(seen, "Error updating record: rows are frozen|");
  // The record set keeps showing what the table holds.
  EXPECT_EQ(rs->Field("Name")->StringValue(), "Ann");
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Ann"}}));

  // A grid column the table lacks makes the insert fail: the store's error, no row.
  grid->ColumnCount(2);
  grid->Heading(1, "Ghost");
  auto added = RunEditor(nullptr, [&](RecordEditor& e) {
    e.Containers[0]->efValue->Type("Bob");
    AnswerMessage(&seen);
    fw::testing::Push(e, "Save");
    EXPECT_TRUE(e.Visible());
    EXPECT_EQ(e.Containers[0]->Value, "Bob");
    fw::testing::Push(e, "Cancel");
  });
  EXPECT_FALSE(added->result);
  // rfind at position 0 tests that seen starts with the prefix.
  EXPECT_EQ(seen.rfind("Error saving record: ", 0), 0u) << seen;
  EXPECT_NE(seen.find("Ghost"), std::string::npos) << seen;
  EXPECT_EQ(Committed("People", {"Name"}), (Rows{{"Ann"}}));
}

// The row the editor shows is changed by another program while it is open (or deleted, and its
// row id given to a new row): Save writes nothing, says so, and stays up with what was typed; Cancel
// then leaves the row as the other program made it, and RowChanged tells the caller to read the
// list again. Another program's change to another row does not stand in the way.
TEST_F(RecordEditorTest, ASaveOfARowAnotherProgramChangedWritesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> meanwhile;
    bool lands;
    Rows after;
  };
  // Each case gives what the second program runs while the editor is open on Bob's row, whether
  // Save should still land, and the rows expected afterwards.
  const Case cases[] = {
      {"its value changed", {"update People set Name='Other' where _rowid=2"}, false,
       {{"Ann", "<null>"}, {"Other", "<null>"}}},
      {"its NULL made empty", {"update People set Town='' where _rowid=2"}, false, {{"Ann", "<null>"}, {"Bob", ""}}},
      {"deleted and its id given again",
       {"delete from People where _rowid=2", "insert into People (Name) values ('K-B-1')"}, false,
       {{"Ann", "<null>"}, {"K-B-1", "<null>"}}},
      {"another row changed", {"update People set Name='Anna' where _rowid=1"}, true,
       {{"Anna", "<null>"}, {"Bobx", "<null>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeTable("People", {{"Name", ""}, {"Town", ""}}, {{"Ann"}, {"Bob"}});
    // Town starts NULL in both rows, so setting it to '' is a change the editor must notice.
    DBModule::db->SQLExecute("update People set Town=null");
    DBModule::db->Commit();
    // The editor is opened on Bob, row id 2, which is the row the first three cases change.
    auto rs = SelectRow(1);
    std::vector<std::string> unexpected;
    std::string seen;
    auto e = RunEditor(rs, [&](RecordEditor& e) {
      e.Containers[0]->efValue->Type("x");
      // The second program's statements run between typing and Save; an empty return means they
      // ran without error.
      EXPECT_EQ(orvtest::RunInSecondProgram(DataPath(), c.meanwhile), "");
      // Only a refused save may show its message.
      if (!c.lands) AnswerMessage(&seen);
      // Any other dialog is recorded and hidden, so an unexpected one fails the test instead of
      // blocking it.
      fw::testing::OnNextModal([&](fw::Window& w) {
        auto* m = fw::MessageDialog::FromWindow(w);
        unexpected.push_back(w.Title() + (m ? m->Message() + "|" + m->Explanation() : ""));
        w.Hide();
      });
      fw::testing::Push(e, "Save");
      // Removes the hooks so that one left unused cannot catch a dialog in a later step.
      fw::testing::ClearModalHooks();
      // Refused, the editor stays up with what was typed, for Save again or Cancel.
      EXPECT_EQ(e.Visible(), !c.lands);
      EXPECT_EQ(e.Containers[0]->Value, "Bobx");
      if (e.Visible()) fw::testing::Push(e, "Cancel");
    });
    EXPECT_EQ(unexpected, std::vector<std::string>{});
    // Only the text before the first bar is compared.
    EXPECT_EQ(seen.substr(0, seen.find('|')), c.lands ? "" : "The row was changed by another program.");
    EXPECT_EQ(e->result, c.lands);
    EXPECT_EQ(e->RowChanged, !c.lands);
    EXPECT_EQ(Committed("People", {"Name", "Town"}), c.after);
    // An empty answer means another program can take an exclusive lock on the data file, so the
    // editor left no lock behind.
    EXPECT_EQ(orvtest::ExclusiveLockRefusal(DataPath()), "");
    // Dropped so that the next case's MakeTable builds People afresh.
    DBModule::db->SQLExecute("drop table People");
    DBModule::db->Commit();
  }
}

TEST_F(RecordEditorTest, OddTableAndColumnNamesAreWrittenSafely) {
  // The table name holds a single quote and double quotes, and the column names hold a space and a
  // double quote.
  MakeTable("it's \"odd\"", {{"a b", ""}, {"x\"y", ""}}, {{"1", "2"}});
  auto rs = SelectRow(0);
  ASSERT_TRUE(rs) << DBModule::db->ErrorMessage();
  RunEditor(rs, [](RecordEditor& e) {
    // SQL text typed as a value must be stored literally, as the final check shows.
    e.Containers[1]->efValue->Type("'; drop table x; --");
    fw::testing::Push(e, "Save");
  });
  RunEditor(nullptr, [](RecordEditor& e) {
    e.Containers[0]->efValue->Type("3");
    fw::testing::Push(e, "Save");
  });
  // The new row's untouched second column is stored as the empty text.
  EXPECT_EQ(Committed("it's \"odd\"", {"a b", "x\"y"}), (Rows{{"1", "2'; drop table x; --"}, {"3", ""}}));
}


// Every value of a row but the one the user edits is saved back exactly as it was stored: whatever
// its bytes, its length, its line ends, its type in the file, and whether or not it fits the
// column's format.
TEST_F(RecordEditorTest, TheOtherValuesOfARowSurviveASaveUnchanged) {
  std::string longValue;
  // 70000 characters cycling a to z.
  for (int i = 0; longValue.size() < 70000; ++i) longValue += static_cast<char>('a' + i % 26);
  struct Odd {
    const char* column;
    const char* format;
    std::string sql;  // the stored value, as an SQL expression
  };
  // Each value is one that a save could alter if it wrote back what the editor shows. They include
  // raw bytes, mixed line ends, a value outside its list, values that do not fit Number or Date,
  // numeric and blob storage, and NULL.
  const std::vector<Odd> odd = {
      {"Bytes", "Text", "cast(x'41ff42c3' as text)"},
      {"Lines", "Text", "'one' || char(13,10) || 'two' || char(13) || 'three' || char(10)"},
      {"Tab", "", "'a' || char(9) || 'b' || char(0xa0)"},
      {"Long", "", "'" + longValue + "'"},
      {"Choice", "List", "'purple'"},
      {"Qty", "Number", "'abc'"},
      {"Born", "Date", "'not a date'"},
      {"Doc", "Link", "'/tmp/a\\ b'"},
      {"Int", "Number", "12"},
      {"Real", "Number", "0.1 + 0.2"},  // shown as "0.3"
      {"Blob", "", "x'00ff00'"},
      {"Nothing", "", "null"},
  };
  std::vector<std::pair<std::string, std::string>> columns = {{"Name", ""}};
  for (const Odd& o : odd) columns.push_back({o.column, o.format});
  MakeTable("T", columns, {{"Ann"}});
  // The stored 'purple' is not among this list's entries.
  ASSERT_TRUE(DBModule::SetColProp("T", "Choice", "List", "red||green"));
  auto& db = *DBModule::db;
  for (const Odd& o : odd) {
    // Each value is set with SQL, so its storage type and bytes are exactly those of the
    // expression.
    db.SQLExecute("update T set " + fw::db::QuoteIdentifier(o.column) + " = " + o.sql);
    ASSERT_FALSE(db.Error()) << o.column << ": " << db.ErrorMessage();
  }
  db.Commit();
  // Each value's type in the file and its bytes.
  auto stored = [&] {
    // Builds one select that returns typeof and hex joined by ':' for each column, so both the
    // storage class and the exact bytes are compared.
    std::string sql = "select ";
    for (const Odd& o : odd) {
      const std::string c = fw::db::QuoteIdentifier(o.column);
      sql += "typeof(" + c + ") || ':' || hex(" + c + "),";
    }
    // Drops the comma after the last column.
    sql.pop_back();
    std::vector<std::string> out;
    auto rs = db.SQLSelect(sql + " from T");
    // Fields are numbered from 1.
    for (int i = 1; rs && i <= rs->FieldCount(); ++i) out.push_back(rs->IdxField(i)->StringValue());
    return out;
  };
  const std::vector<std::string> before = stored();
  // Reloads the grid, because the values were changed with SQL after MakeTable.
  DBModule::LoadTable("T", *grid, "", "");
  auto e = RunEditor(SelectRow(0), [](RecordEditor& e) {
    auto& box = *e.Containers[0]->efValue;
    box.SetFocus();
    // Only the Name box gets a key; the expected "Anne" shows that it is appended.
    fw::testing::SendKey(box, "e");
    fw::testing::Push(e, "Save");
  });
  EXPECT_TRUE(e->result);
  EXPECT_EQ(Committed("T", {"Name"}), (Rows{{"Anne"}}));
  const std::vector<std::string> after = stored();
  ASSERT_EQ(after.size(), before.size());
  // Compared with == and printed cut to 60 characters, so the 70000-character value does not flood
  // the output.
  for (size_t i = 0; i < odd.size(); ++i)
    EXPECT_TRUE(after[i] == before[i]) << odd[i].column << ": " << before[i].substr(0, 60) << " became "
                                       << after[i].substr(0, 60);
}

}  // namespace
}  // namespace edittest
