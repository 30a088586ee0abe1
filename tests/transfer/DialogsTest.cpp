// The import, export and print-field dialogs, driven as a person would through the testing hooks.
#include <gtest/gtest.h>

#include "app/FileTypes1.h"
#include "framework/FileDialogs.h"
#include "framework/Listbox.h"
#include "framework/Testing.h"
#include "support/TestSupport.h"
#include "transfer/wExport.h"
#include "transfer/wImport.h"
#include "transfer/wPrintFIelds.h"

namespace {
// The escape key as SendKey takes it, the ASCII control byte 27; kReturn below is the carriage
// return, byte 13.
const std::string kEscape(1, char(27));
const std::string kReturn(1, char(13));

// Shows the dialog modally and runs `drive` on it while it is up.
// (A dialog lives in a shared pointer: its modal run holds on to it.)
template <class W>
void RunModal(W& dialog, std::function<void(W&)> drive) {
  // The hook is armed before ShowModal so that it fires once the dialog is up; it holds `dialog`
  // and `drive` by reference, which stay alive until ShowModal has returned.
  fw::testing::OnNextModal([&](fw::Window&) { drive(dialog); });
  dialog.ShowModal();
  // Whichever way the drive ended the run, the dialog must be hidden afterwards; a drive that
  // leaves it up fails here.
  EXPECT_FALSE(dialog.Visible());
}
}  // namespace

// The dialog keeps the Import button enabled only while there is a way to split columns: the tab
// choice, or a typed delimiter.
TEST(wImport, DesignAndEnablingRules) {
  auto dp = std::make_shared<wImport>();
  wImport& d = *dp;
  RunModal<wImport>(d, [](wImport& d) {
    EXPECT_EQ(d.Title(), "Import");
    EXPECT_EQ(d.Width(), 363);
    EXPECT_EQ(d.Height(), 164);
    EXPECT_EQ(d.rbDelimiter->Caption(), "Columns Delimited By");
    EXPECT_EQ(d.rbTabs->Caption(), "Columns Delimited by Tab");
    EXPECT_EQ(d.btnOK->Caption(), "Import");
    EXPECT_EQ(d.PushButton2->Caption(), "Cancel");
    EXPECT_TRUE(d.rbDelimiter->Value());
    EXPECT_FALSE(d.rbTabs->Value());
    EXPECT_EQ(d.txtDelimiter->Text(), ",");
    EXPECT_TRUE(d.txtDelimiter->Enabled());
    EXPECT_TRUE(d.btnOK->Enabled());

    d.txtDelimiter->Text("");
    EXPECT_FALSE(d.btnOK->Enabled());
    // Type goes through the keyboard path, so the field's one-character limit applies: ";x" leaves
    // only ";".
    d.txtDelimiter->Type(";x");
    EXPECT_EQ(d.txtDelimiter->Text(), ";") << "one character at most";
    EXPECT_TRUE(d.btnOK->Enabled());
    d.txtDelimiter->Text("");
    // With the tab choice the delimiter field is disabled, and an empty field no longer matters to
    // the Import button.
    d.rbTabs->Push();
    EXPECT_FALSE(d.rbDelimiter->Value());
    EXPECT_FALSE(d.txtDelimiter->Enabled());
    EXPECT_TRUE(d.btnOK->Enabled()) << "a tab needs no typed delimiter";
    // Back on the typed delimiter, the empty text from before disables Import again.
    d.rbDelimiter->Push();
    EXPECT_FALSE(d.btnOK->Enabled());
    d.rbTabs->Push();
    fw::testing::Push(d, "Import");
  });
  // The result and the chosen radio button are read after the modal run, so they stay readable
  // once the dialog is hidden.
  EXPECT_TRUE(d.result);
  EXPECT_TRUE(d.rbTabs->Value());
}

TEST(wImport, CancelAndEscapeGiveFalse) {
  // Three ways out: the Cancel button (0), Escape in the delimiter field (1), and Escape at the
  // tab radio button (2); each must leave result false.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    auto dp = std::make_shared<wImport>();
    wImport& d = *dp;
    RunModal<wImport>(d, [way](wImport& d) {
      if (way == 0) fw::testing::Push(d, "Cancel");
      if (way == 1) fw::testing::SendKey(*d.txtDelimiter, kEscape);
      if (way == 2) fw::testing::SendKey(*d.rbTabs, kEscape);
    });
    EXPECT_FALSE(d.result);
    EXPECT_FALSE(d.Visible());
  }
}

// The enabling of the delimiter controls follows the chosen kind: index 0 (HTML) disables them,
// and index 2 enables them and moves the focus into the field.
TEST(wExport, EnablingFollowsTheKindAndTheDelimiter) {
  auto dp = std::make_shared<wExport>("Books");
  wExport& d = *dp;
  EXPECT_EQ(d.DefaultName, "Books");
  RunModal<wExport>(d, [](wExport& d) {
    EXPECT_EQ(d.Width(), 372);
    EXPECT_EQ(d.Height(), 142);
    EXPECT_EQ(d.Title(), "Untitled");
    // Close and minimise boxes, no zoom box.
    EXPECT_TRUE(d.CloseButton());
    EXPECT_TRUE(d.MinimizeButton());
    EXPECT_FALSE(d.MaximizeButton());
    ASSERT_EQ(d.popExport->ListCount(), 3);
    EXPECT_EQ(d.popExport->List(1), "Delimited With Column Names");
    EXPECT_EQ(d.popExport->ListIndex(), 0);
    EXPECT_EQ(d.btnExport->Caption(), "Save To File");
    EXPECT_EQ(d.btnExportFile->Caption(), "Save To Clipboard");
    // HTML: no delimiter.
    EXPECT_FALSE(d.txtDelimiter->Enabled());
    EXPECT_FALSE(d.StaticText2->Enabled());
    EXPECT_TRUE(d.btnExport->Enabled());
    d.popExport->ListIndex(2);
    EXPECT_TRUE(d.txtDelimiter->Enabled());
    EXPECT_TRUE(d.StaticText2->Enabled());
    EXPECT_TRUE(d.txtDelimiter->HasFocus());
    d.txtDelimiter->Text("");
    EXPECT_FALSE(d.btnExport->Enabled());
    EXPECT_FALSE(d.btnExportFile->Enabled()) << "nothing would separate the values";
    // Keys as typed on the keyboard: Tab moves on to the next control, so what follows it is not
    // typed into the box.
    for (const std::string key : {";", ";", "\t", ";"}) fw::testing::SendKey(d, key);
    EXPECT_EQ(d.txtDelimiter->Text(), ";;");
    EXPECT_FALSE(d.txtDelimiter->HasFocus()) << "Tab left the focus in the box";
    EXPECT_TRUE(d.btnCancel->HasFocus());
    EXPECT_TRUE(d.btnExport->Enabled());
    fw::testing::Push(d, "Save To Clipboard");
  });
  // Saving to the clipboard asks for no file, so ExportFile stays null, and the typed delimiter is
  // still readable after the run.
  EXPECT_EQ(d.result, wExport::ToClipboard);
  EXPECT_EQ(d.ExportFile, nullptr);
  EXPECT_EQ(d.txtDelimiter->Text(), ";;");
}

TEST(wExport, SaveToFileSuggestsTheNameByKind) {
  orvtest::TempDir dir;
  // The file types are set up before their filters are compared with what the save dialog was
  // shown.
  FileTypes1::_Initialize();
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    auto dp = std::make_shared<wExport>("Books");
    wExport& d = *dp;
    // Queues the path that the next save dialog answers with, so that no real dialog waits for a
    // person.
    fw::testing::OnNextFileDialog(dir.File("chosen"));
    RunModal<wExport>(d, [kind](wExport& d) {
      d.popExport->ListIndex(kind);
      fw::testing::Push(d, "Save To File");
    });
    EXPECT_EQ(d.result, wExport::ToFile);
    ASSERT_TRUE(d.ExportFile);
    EXPECT_EQ(d.ExportFile->AbsolutePath(), dir.File("chosen"));
    auto shown = fw::testing::LastFileDialog();
    EXPECT_EQ(shown.kind, "save");
    // Kind 0 (HTML) suggests "Books.html"; kinds 1 and 2 are both delimited and suggest
    // "Books.csv", each with its type's filter.
    EXPECT_EQ(shown.suggestedName, kind == 0 ? "Books.html" : "Books.csv");
    EXPECT_EQ(shown.filter, (kind == 0 ? FileTypes1::HTML() : FileTypes1::Csv())->Filter());
  }
}

TEST(wExport, CancelEscapeAndACancelledSaveDialogGiveZero) {
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE(way);
    auto dp = std::make_shared<wExport>("Books");
    wExport& d = *dp;
    // An empty answer stands for a save dialog the person cancelled.
    if (way == 3) fw::testing::OnNextFileDialog("");
    RunModal<wExport>(d, [way](wExport& d) {
      if (way == 0) fw::testing::Push(d, "Cancel");
      if (way == 1) {
        // Kind 1 enables the delimiter field; while it is disabled it takes no keys, and the
        // Escape would never reach the dialog.
        d.popExport->ListIndex(1);  // the delimiter field takes keys only while it is enabled
        fw::testing::SendKey(*d.txtDelimiter, kEscape);
      }
      if (way == 2) fw::testing::SendKey(*d.popExport, kEscape);
      if (way == 3) fw::testing::Push(d, "Save To File");
    });
    EXPECT_EQ(d.result, wExport::Cancelled);
    EXPECT_EQ(d.ExportFile, nullptr);
  }
  // The answer queued for way 3 was used up by that save dialog, and ways 0 to 2 queued none, so
  // no answer is left over for later tests.
  EXPECT_EQ(fw::testing::PendingFileDialogs(), 0);
}

// The dialog is built from a grid whose three headings become its list of fields.
class PrintFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid.ColumnCount(3);
    grid.Heading(0, "Name");
    grid.Heading(1, "Age");
    grid.Heading(2, "City");
  }
  fw::Listbox grid;
};

TEST_F(PrintFieldsTest, ListsTheHeadingsUntickedAndPrintsSelectedInGridOrder) {
  auto dp = std::make_shared<wPrintFIelds>(grid);
  wPrintFIelds& d = *dp;
  // Before the dialog is shown the result is 0, apart from the 1, 2 and 3 that the ways out below
  // set.
  EXPECT_EQ(d.result, 0);
  ASSERT_EQ(d.lbFields->ListCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.lbFields->Cell(i, 0), grid.Heading(i));
    EXPECT_EQ(d.lbFields->CellState(i, 0), fw::Listbox::Unchecked);
  }
  EXPECT_EQ(d.lbFields->Heading(0), "Fields");
  fw::testing::OnNextModal([&](fw::Window&) {
    // Nothing ticked: Print Selected would print nothing, so it cannot be pushed.
    EXPECT_FALSE(d.btnPrintSelected->Enabled());
    orvtest::ClickCheckBox(*d.lbFields, 2);
    EXPECT_TRUE(d.btnPrintSelected->Enabled());
    orvtest::ClickCheckBox(*d.lbFields, 2);
    EXPECT_FALSE(d.btnPrintSelected->Enabled()) << "the only tick taken back";
    // Push reports whether the button could be pushed; a disabled button gives false and ends
    // nothing.
    EXPECT_FALSE(fw::testing::Push(d, "Print Selected"));
    // Row 2 (City) is ticked before row 0 (Name), yet the fields come back as Name then City, in
    // the grid's order and not in the order of the clicks.
    orvtest::ClickCheckBox(*d.lbFields, 2);
    orvtest::ClickCheckBox(*d.lbFields, 0);
    d.lbFields->CellState(1, 0, fw::Listbox::Indeterminate);  // only a full tick counts
    d.lbFields->ListIndex(1);                                 // highlighting chooses nothing
    EXPECT_TRUE(fw::testing::Push(d, "Print Selected"));
  });
  d.ShowModal();
  EXPECT_EQ(d.result, 2);
  EXPECT_EQ(d.SelectedFields, (std::vector<std::string>{"Name", "City"}));
}

TEST_F(PrintFieldsTest, PrintAllReturnAndTheWaysOut) {
  struct Way {
    const char* name;
    std::function<void(wPrintFIelds&)> act;
    int result;
    std::vector<std::string> fields;
  };
  const std::vector<std::string> all{"Name", "Age", "City"};
  // Each way out pairs with its result: 3 and every heading for Print All or Return, 1 and no
  // fields for Do Not Print, Escape or the close box.
  const std::vector<Way> ways = {
      {"Print All ignores the ticks",
       [](wPrintFIelds& d) {
         d.lbFields->CellState(1, 0, fw::Listbox::Checked);
         fw::testing::Push(d, "Print All");
       },
       3, all},
      {"Return presses Print All", [](wPrintFIelds& d) { fw::testing::SendKey(d, kReturn); }, 3, all},
      {"Print Selected with nothing ticked cannot be pushed",
       [](wPrintFIelds& d) {
         EXPECT_FALSE(fw::testing::Push(d, "Print Selected"));
         fw::testing::Push(d, "Do Not Print");
       },
       1, {}},
      {"Do Not Print", [](wPrintFIelds& d) { fw::testing::Push(d, "Do Not Print"); }, 1, {}},
      {"Escape in the list", [](wPrintFIelds& d) { fw::testing::SendKey(*d.lbFields, kEscape); }, 1, {}},
      {"Escape at a button", [](wPrintFIelds& d) { fw::testing::SendKey(*d.btnPrintAll, kEscape); }, 1, {}},
      {"Close box", [](wPrintFIelds& d) { fw::testing::CloseBox(d); }, 1, {}},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    auto dp = std::make_shared<wPrintFIelds>(grid);
    wPrintFIelds& d = *dp;
    fw::testing::OnNextModal([&](fw::Window&) {
      // Byte 31 and a plain letter first show that keys other than Escape and Return leave the
      // dialog up.
      fw::testing::SendKey(*d.lbFields, std::string(1, char(31)));  // other keys do not end it
      fw::testing::SendKey(*d.lbFields, "q");
      EXPECT_TRUE(d.Visible());
      way.act(d);
    });
    d.ShowModal();
    EXPECT_EQ(d.result, way.result);
    EXPECT_EQ(d.SelectedFields, way.fields);
  }
}
