#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editing/wEditList.h"
#include "editing/wTextEdit.h"
#include "framework/Testing.h"

namespace {

TEST(ValueListEditorTest, OkHandsBackTheTextAsTypedAndCancelPathsReportFalse) {
  {
    auto dlg = std::make_shared<wEditList>("red\ngreen");
    EXPECT_EQ(dlg->efList->Text(), "red\ngreen");
    EXPECT_EQ(dlg->StaticText1->Text(), "Edit List");
    // A close box and a minimise box, but no zoom box.
    EXPECT_TRUE(dlg->CloseButton());
    EXPECT_TRUE(dlg->MinimizeButton());
    EXPECT_FALSE(dlg->MaximizeButton());
    fw::testing::OnNextModal([&](fw::Window& w) {
      dlg->efList->SetFocus();
      dlg->efList->SelStart(static_cast<int>(dlg->efList->Text().size()));
      fw::testing::SendKey(w, "\r");  // Return enters a line break, it does not press "OK"
      EXPECT_TRUE(w.Visible());
      dlg->efList->Type("blue");
      EXPECT_TRUE(fw::testing::Push(w, "OK"));
    });
    dlg->ShowModalWithin(nullptr);
    EXPECT_TRUE(dlg->result);
    EXPECT_EQ(dlg->efList->Text(), "red\ngreen\nblue");
  }
  {
    auto dlg = std::make_shared<wEditList>("");
    fw::testing::OnNextModal([](fw::Window& w) { EXPECT_TRUE(fw::testing::Push(w, "OK")); });
    dlg->ShowModalWithin(nullptr);
    EXPECT_TRUE(dlg->result);
    EXPECT_EQ(dlg->efList->Text(), "");
  }
  // Escape typed in the text area, Escape with a button focused and "Cancel" all end with False;
  // other keys typed at a button leave the dialog up.
  for (int way = 0; way < 3; ++way) {
    auto dlg = std::make_shared<wEditList>("a");
    fw::testing::OnNextModal([&](fw::Window& w) {
      dlg->efList->Type("xyz");
      if (way == 0) fw::testing::SendKey(*dlg->efList, "\x1b");
      if (way == 1) {
        dlg->btnOK->SetFocus();
        fw::testing::SendKey(w, "q");
        EXPECT_TRUE(w.Visible());
        fw::testing::SendKey(w, "\x1b");
      }
      if (way == 2) fw::testing::Push(w, "Cancel");
    });
    dlg->ShowModalWithin(nullptr);
    EXPECT_FALSE(dlg->result) << way;
    EXPECT_FALSE(dlg->Visible());
    EXPECT_EQ(dlg->efList->Text(), "axyz");
  }
}

// Line ends of every form and no-break spaces that the user did not touch come back as they were;
// a line the user breaks takes the value's own line end (its first one).
TEST(LongTextEditorTest, AnEditKeepsTheLineEndsAndCharactersItDidNotTouch) {
  const std::string nbsp = "\xc2\xa0";
  auto dlg = std::make_shared<wTextEdit>();
  dlg->TextArea1->Text("one\r\ntwo\rthree\nfour" + nbsp + "five\r\nsix");
  fw::testing::OnNextModal([&](fw::Window& w) {
    dlg->TextArea1->SetFocus();
    dlg->TextArea1->SelStart(0);
    const std::string down(1, char(31)), home(1, char(1)), end(1, char(4));
    for (const std::string& key : {down, down, end, std::string("X"), down, down, home, std::string("\b"), end,
                                   std::string("\r"), std::string("e"), std::string("n"), std::string("d")})
      fw::testing::SendKey(w, key);
    EXPECT_TRUE(fw::testing::Push(w, "OK"));
  });
  dlg->ShowModalWithin(nullptr);
  EXPECT_TRUE(dlg->result);
  EXPECT_EQ(dlg->TextArea1->Text(), "one\r\ntwo\rthreeX\nfour" + nbsp + "fivesix\r\nend");
}

TEST(LongTextEditorTest, OkKeepsLineBreaksAndEscapeCancels) {
  {
    auto dlg = std::make_shared<wTextEdit>();
    dlg->TextArea1->Text("first");
    fw::testing::OnNextModal([&](fw::Window& w) {
      dlg->TextArea1->SetFocus();
      dlg->TextArea1->SelStart(5);
      fw::testing::SendKey(w, "\r");
      dlg->TextArea1->Type("second\t");  // Tab moves the focus; it enters no tab
      EXPECT_TRUE(w.Visible());
      EXPECT_TRUE(fw::testing::Push(w, "OK"));
    });
    dlg->ShowModalWithin(nullptr);
    EXPECT_TRUE(dlg->result);
    EXPECT_EQ(dlg->TextArea1->Text(), "first\nsecond");
  }
  {
    auto dlg = std::make_shared<wTextEdit>();
    dlg->TextArea1->Text("keep");
    fw::testing::OnNextModal([&](fw::Window&) { dlg->TextArea1->Type("\x1b"); });
    dlg->ShowModalWithin(nullptr);
    EXPECT_FALSE(dlg->result);
    EXPECT_EQ(dlg->TextArea1->Text(), "keep");
  }
  {
    auto dlg = std::make_shared<wTextEdit>();
    fw::testing::OnNextModal([](fw::Window& w) { EXPECT_TRUE(fw::testing::Push(w, "Cancel")); });
    dlg->ShowModalWithin(nullptr);
    EXPECT_FALSE(dlg->result);
  }
}

}  // namespace
