/*
 * Tests the message dialogs by queueing a callback with fw::testing::OnNextModal before each
 * ShowModal or ShowModalWithin call; the callback runs while the dialog is open and dismisses it
 * by pushing a button, pressing a key or clicking the close box. The show call then returns the
 * button that ended the dialog. fw::testing::ShownMessages records each dialog's message,
 * explanation and sheet flag, so tests can check these after the dialog has closed.
 */
#include <gtest/gtest.h>

#include "framework/MessageDialog.h"
#include "framework/MsgBox.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// What the store's confirmation does: a caution dialog with two captioned buttons.
MessageDialogButtonPtr Confirm(MessageDialog& d, Window* parent) {
  d.Icon(MessageDialog::GraphicCaution);
  d.ActionButton()->Caption("Delete");
  d.CancelButton()->Visible(true);
  d.CancelButton()->Caption("Don't Delete");
  d.Message("Are you sure you want to delete Books?");
  d.Explanation("All data in this table will be lost.");
  // A null parent opens the dialog for the whole application; a parent opens it as a sheet over
  // that window.
  return parent ? d.ShowModalWithin(parent) : d.ShowModal();
}

class Dialogs : public ::testing::Test {
 protected:
  // Clearing here keeps recorded messages and leftover hooks from earlier tests out of the size
  // and back() checks.
  void SetUp() override {
    fw::testing::ClearShownMessages();
    fw::testing::ClearModalHooks();
  }
  // A hook still pending means a dialog the test expected never opened.
  void TearDown() override { EXPECT_EQ(fw::testing::PendingModalHooks(), 0); }
};

TEST_F(Dialogs, ConfirmationReturnsThePressedButtonAppModalAndAsASheet) {
  auto main = std::make_shared<Window>();
  main->Show();
  struct Case {
    bool sheet;
    const char* press;
    bool expectAction;
  };
  for (const Case& k : {Case{false, "Delete", true}, Case{false, "Don't Delete", false},
                        Case{true, "Delete", true}, Case{true, "Don't Delete", false}}) {
    MessageDialog d;
    std::string seenMessage, seenExplanation;
    // The callback runs before Confirm returns, so the texts are read from the live controls named
    // "Message" and "Explanation".
    fw::testing::OnNextModal([&](Window& w) {
      MessageDialog* md = MessageDialog::FromWindow(w);
      ASSERT_NE(md, nullptr);
      seenMessage = static_cast<StaticText*>(w.Control("Message"))->Text();
      seenExplanation = static_cast<StaticText*>(w.Control("Explanation"))->Text();
      EXPECT_TRUE(w.IsModal());
      EXPECT_TRUE(fw::testing::Push(w, k.press));
    });
    MessageDialogButtonPtr pressed = Confirm(d, k.sheet ? main.get() : nullptr);
    // Equality with ActionButton() is the only check, so "Don't Delete" passes as long as the
    // action button is not returned.
    EXPECT_EQ(pressed == d.ActionButton(), k.expectAction) << k.press;
    EXPECT_EQ(seenMessage, "Are you sure you want to delete Books?");
    EXPECT_EQ(seenExplanation, "All data in this table will be lost.");
    ASSERT_FALSE(fw::testing::ShownMessages().empty());
    EXPECT_EQ(fw::testing::ShownMessages().back().sheet, k.sheet);
    // The dialog stays readable after it has hidden itself.
    EXPECT_EQ(d.ActionButton()->Caption(), "Delete");
    // Once the dialog is dismissed, DialogWindow() is null, while settings such as captions can
    // still be read.
    EXPECT_EQ(d.DialogWindow(), nullptr);
  }
}

TEST_F(Dialogs, EscapeReturnAndCloseBoxFollowTheButtonsRoles) {
  struct Case {
    std::string key;  // "" for the close box
    bool expectAction;
  };
  // Escape and the close box should return the non-action button; the other two keys should return
  // the action button.
  for (const Case& k : {Case{"\x1b", false}, Case{"\r", true}, Case{"\x03", true}, Case{"", false}}) {
    MessageDialog d;
    fw::testing::OnNextModal([&](Window& w) {
      if (k.key.empty())
        fw::testing::CloseBox(w);
      else
        fw::testing::PressKey(w, k.key);
    });
    MessageDialogButtonPtr pressed = Confirm(d, nullptr);
    // On failure, this prints the key's first byte as a number, or 0 for the close box.
    EXPECT_EQ(pressed == d.ActionButton(), k.expectAction) << static_cast<int>(k.key.empty() ? 0 : k.key[0]);
  }
}

TEST_F(Dialogs, ErrorWithoutExplanationHasOneOkButtonThatAlsoAnswersTheCloseBox) {
  MessageDialog d;
  d.Icon(MessageDialog::GraphicCaution);
  d.Message("Error creating list: no such table");
  bool hadExplanation = true, cancelShown = true;
  fw::testing::OnNextModal([&](Window& w) {
    // No explanation was set and the cancel button was never made visible, so only the action
    // button remains; the close box then has to return it.
    hadExplanation = w.Control("Explanation") != nullptr;
    cancelShown = w.Control("CancelButton")->Visible();
    EXPECT_NE(w.Control("Icon"), nullptr);
    fw::testing::CloseBox(w);
  });
  MessageDialogButtonPtr pressed = d.ShowModal();
  EXPECT_EQ(pressed, d.ActionButton());
  EXPECT_FALSE(hadExplanation);
  EXPECT_FALSE(cancelShown);
  ASSERT_EQ(fw::testing::ShownMessages().size(), 1u);
  EXPECT_EQ(fw::testing::ShownMessages()[0].message, "Error creating list: no such table");
  EXPECT_EQ(fw::testing::ShownMessages()[0].explanation, "");
}

TEST_F(Dialogs, AlternateActionButtonAndPushThroughTheDialog) {
  MessageDialog d;
  d.CancelButton()->Visible(true);
  d.AlternateActionButton()->Visible(true);
  d.AlternateActionButton()->Caption("Discard");
  fw::testing::OnNextModal([&](Window& w) {
    MessageDialog* md = MessageDialog::FromWindow(w);
    ASSERT_TRUE(md);
    EXPECT_EQ(md->DialogWindow(), &w);
    // Pushing through the MessageDialog found with FromWindow ends the modal run, and ShowModal
    // returns that button.
    md->Push(md->AlternateActionButton());
  });
  EXPECT_EQ(d.ShowModal(), d.AlternateActionButton());
}

TEST_F(Dialogs, FromWindowIsNilForOtherWindows) {
  Window plain;
  EXPECT_EQ(MessageDialog::FromWindow(plain), nullptr);
}

TEST_F(Dialogs, MsgBoxShowsItsTextAndReturnsWhenDismissed) {
  fw::testing::OnNextModal([](Window& w) {
    EXPECT_EQ(w.Control("Icon"), nullptr);
    EXPECT_TRUE(fw::testing::Push(w, "OK"));
  });
  // A plain MsgBox has no icon, opens for the application rather than as a sheet, and returns 1
  // after OK.
  EXPECT_EQ(MsgBox("A list with that name already exists"), 1);
  ASSERT_EQ(fw::testing::ShownMessages().size(), 1u);
  EXPECT_EQ(fw::testing::ShownMessages()[0].message, "A list with that name already exists");
  EXPECT_FALSE(fw::testing::ShownMessages()[0].sheet);
}

TEST_F(Dialogs, NestedSheetOverASheetEndsInnerFirst) {
  auto main = std::make_shared<Window>();
  main->Show();
  auto editor = std::make_shared<Window>();
  auto ok = editor->Add<PushButton>("btnOK", 10, 10, 80, 22);
  std::string log;
  ok->Action = [&] {
    MessageDialog d;
    d.CancelButton()->Visible(true);
    // This hook is queued while the editor's own hook is still running, so it applies to the inner
    // sheet.
    fw::testing::OnNextModal([](Window& w) { fw::testing::Push(w, "CancelButton"); });
    log += d.ShowModalWithin(editor.get()) == d.CancelButton() ? "inner-cancel;" : "inner-other;";
    // The inner sheet has already returned, so the log reads inner-cancel before the outer show
    // call ends.
    editor->Hide();
  };
  fw::testing::OnNextModal([](Window& w) { fw::testing::Push(w, "btnOK"); });
  editor->ShowModalWithin(main.get());
  log += "outer-done;";
  EXPECT_EQ(log, "inner-cancel;outer-done;");
}

}  // namespace
