// User actions: each press the user makes begins one, and it lasts until the next press in its
// event loop or an outer one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "framework/Canvas.h"
#include "framework/PushButton.h"
#include "framework/Testing.h"
#include "framework/UserAction.h"
#include "framework/Window.h"

namespace {

using fw::UserAction;

struct TwoButtons {
  TwoButtons() {
    w->SetBounds(100, 100, 300, 200);
    first = w->Add<fw::PushButton>("first", 10, 10, 80, 24);
    second = w->Add<fw::PushButton>("second", 100, 10, 80, 24);
    canvas = w->Add<fw::Canvas>("canvas", 10, 50, 100, 100);
    w->Show();
    fw::testing::ProcessEvents(10);
  }
  ~TwoButtons() { w->Close(); }
  std::shared_ptr<fw::Window> w = std::make_shared<fw::Window>();
  std::shared_ptr<fw::PushButton> first, second;
  std::shared_ptr<fw::Canvas> canvas;
};

TEST(UserAction, EachPressBeginsOneThatLastsUntilTheNextPress) {
  TwoButtons t;
  std::optional<UserAction> clicked, pressed;
  t.first->Action = [&] { clicked = UserAction::Current(); };
  t.canvas->MouseDown = [&](int, int) {
    pressed = UserAction::Current();
    return false;  // left alone: the press travels on to the window's content
  };

  const UserAction before = UserAction::Current();
  fw::testing::Click(*t.first, 5, 5);
  ASSERT_TRUE(clicked);
  EXPECT_FALSE(before.UnderWay());
  fw::testing::ProcessEvents(10);  // its repaints and timers still belong to it
  EXPECT_TRUE(clicked->UnderWay());

  // Delivered to the native window as the platform delivers it, then to the canvas, then to the
  // canvas's parent: one press, one action, still under way after all its handlers.
  fw::testing::Click(*t.w, 20, 60);
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(clicked->UnderWay());
  EXPECT_TRUE(pressed->UnderWay());

  fw::testing::SendKey(*t.w, "a");
  EXPECT_FALSE(pressed->UnderWay());
}

TEST(UserAction, PressesInADialogTheActionOpenedDoNotEndIt) {
  TwoButtons t;
  std::optional<UserAction> outer, inner;
  bool underWayAfterDialog = false;
  t.first->Action = [&] {
    outer = UserAction::Current();
    auto dialog = std::make_shared<fw::Window>();
    dialog->SetBounds(150, 150, 200, 100);
    auto ok = dialog->Add<fw::PushButton>("ok", 10, 10, 80, 24);
    ok->Action = [&inner, d = dialog.get()] {
      inner = UserAction::Current();
      d->Hide();
    };
    fw::testing::OnNextModal([ok](fw::Window&) { fw::testing::Click(*ok, 5, 5); });
    dialog->ShowModal();
    underWayAfterDialog = outer->UnderWay();
  };
  fw::testing::Click(*t.first, 5, 5);
  ASSERT_TRUE(outer && inner);
  EXPECT_TRUE(underWayAfterDialog);
  EXPECT_TRUE(outer->UnderWay());
  fw::testing::Click(*t.second, 5, 5);
  EXPECT_FALSE(outer->UnderWay());
  EXPECT_FALSE(inner->UnderWay());
}

// A command that asks first and then says what went wrong: what the press in each dialog set off
// goes on with the command once that dialog is gone, while a later dialog's press runs work of
// its own.
TEST(UserAction, WhatADialogsPressSetOffGoesOnWithTheCommand) {
  TwoButtons t;
  std::optional<UserAction> outer, first, second;
  bool firstDuringSecond = true, firstAfterBoth = false, secondAfterBoth = false;
  auto dialogPressed = [](const std::function<void()>& pressed) {
    auto dialog = std::make_shared<fw::Window>();
    dialog->SetBounds(150, 150, 200, 100);
    auto ok = dialog->Add<fw::PushButton>("ok", 10, 10, 80, 24);
    ok->Action = [pressed, d = dialog.get()] {
      pressed();
      d->Hide();
    };
    fw::testing::OnNextModal([ok](fw::Window&) { fw::testing::Click(*ok, 5, 5); });
    dialog->ShowModal();
  };
  t.first->Action = [&] {
    outer = UserAction::Current();
    dialogPressed([&] { first = UserAction::Current(); });
    dialogPressed([&] {
      second = UserAction::Current();
      firstDuringSecond = first->UnderWay();
    });
    firstAfterBoth = first->UnderWay();
    secondAfterBoth = second->UnderWay();
  };
  fw::testing::Click(*t.first, 5, 5);
  ASSERT_TRUE(outer && first && second);
  EXPECT_FALSE(firstDuringSecond);
  EXPECT_TRUE(firstAfterBoth);
  EXPECT_TRUE(secondAfterBoth);
  EXPECT_TRUE(outer->UnderWay());
  fw::testing::Click(*t.second, 5, 5);
  EXPECT_FALSE(first->UnderWay());
  EXPECT_FALSE(second->UnderWay());
  EXPECT_FALSE(outer->UnderWay());
}

}  // namespace
