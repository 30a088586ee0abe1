/*
 * Checks the caution dialogs that DBModule::ShowError and DBModule::AreYouSure show. Each test
 * queues a hook with OnNextModal before making the call, because the call blocks until the modal
 * dialog is dismissed. The hook inspects the dialog, records what it sees in captured locals, then
 * dismisses it, and those locals are asserted once the call returns.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"

using storetest::StoreTest;

TEST_F(StoreTest, ShowErrorIsACautionDialogWithOneOkButton) {
  std::string caption;
  fw::testing::OnNextModal([&](fw::Window& w) {
    fw::MessageDialog* d = fw::MessageDialog::FromWindow(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Icon(), fw::MessageDialog::GraphicCaution);
    EXPECT_EQ(d->Message(), "Something failed");
    EXPECT_EQ(d->Explanation(), "");
    EXPECT_FALSE(d->CancelButton()->Visible());
    // The caption is copied out here and checked after ShowError returns, when the dialog is gone.
    caption = d->ActionButton()->Caption();
    d->Push(d->ActionButton());
  });
  DBModule::ShowError("Something failed", "");
  EXPECT_EQ(caption, "OK");
}

namespace {
enum class Answer { Action, Cancel, Escape, CloseBox };
}

TEST_F(StoreTest, AreYouSureIsTrueOnlyForTheActionButton) {
  auto parent = std::make_shared<fw::Window>();
  parent->Show();
  // Each answer is tried twice: once with no parent window and once over a shown parent.
  for (fw::Window* over : {static_cast<fw::Window*>(nullptr), parent.get()}) {
    for (Answer a : {Answer::Action, Answer::Cancel, Answer::Escape, Answer::CloseBox}) {
      std::string captions;
      fw::Window* dialogWindow = nullptr;
      fw::testing::OnNextModal([&](fw::Window& w) {
        fw::MessageDialog* d = fw::MessageDialog::FromWindow(w);
        ASSERT_NE(d, nullptr);
        dialogWindow = &w;
        EXPECT_EQ(d->Icon(), fw::MessageDialog::GraphicCaution);
        EXPECT_EQ(d->Message(), "Delete it?");
        EXPECT_EQ(d->Explanation(), "This cannot be undone.");
        EXPECT_TRUE(d->CancelButton()->Visible());
        captions = d->ActionButton()->Caption() + "/" + d->CancelButton()->Caption();
        switch (a) {
          case Answer::Action: d->Push(d->ActionButton()); break;
          case Answer::Cancel: d->Push(d->CancelButton()); break;
          // Escape goes to the window itself rather than to a button.
          case Answer::Escape: w.DispatchKey(nullptr, "\x1b"); break;
          case Answer::CloseBox: fw::testing::CloseBox(w); break;
        }
      });
      bool yes = DBModule::AreYouSure("Delete it?", "This cannot be undone.", "Delete", "Don't Delete", over);
      // Only the action button means yes; Escape and the close box answer no, like Cancel. The int
      // tells which answer failed.
      EXPECT_EQ(yes, a == Answer::Action) << static_cast<int>(a);
      EXPECT_EQ(captions, "Delete/Don't Delete");
      EXPECT_NE(dialogWindow, nullptr);
    }
  }
  // Drops any queued hooks so none is left for a later dialog.
  fw::testing::ClearModalHooks();
}
