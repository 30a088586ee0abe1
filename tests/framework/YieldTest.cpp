#include <gtest/gtest.h>

#include <chrono>

#include "framework/App.h"
#include "framework/Canvas.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// Spins fw::Yield for a while, as a long import or load would.
void LongLoop(int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) Yield();
}

TEST(Yield, RunsNoHandlerOfTheProgramMidLoop) {
  auto w = std::make_shared<Window>();
  w->SetBounds(10, 10, 200, 150);
  auto canv = w->Add<Canvas>("canv", 0, 0, 100, 100);
  int paints = 0, resized = 0, hooks = 0;
  canv->Paint = [&](Graphics&) { ++paints; };
  w->Resized = [&] { ++resized; };
  w->Show();
  fw::testing::ProcessEvents(100);
  int paintsBefore = paints;
  resized = 0;

  w->SetBounds(10, 10, 260, 180);  // Resized is due once the resize settles
  canv->Refresh();                  // a paint is due
  fw::testing::OnNextModal([&](Window& m) {
    ++hooks;
    m.Hide();
  });
  LongLoop(300);
  EXPECT_EQ(paints, paintsBefore);
  EXPECT_EQ(resized, 0);

  // Once the loop is over, everything that was held back is delivered.
  fw::testing::ProcessEvents(150);
  EXPECT_EQ(resized, 1);
  EXPECT_GT(paints, paintsBefore);
  EXPECT_EQ(hooks, 0);  // no modal window was opened, so the hook is still queued
  fw::testing::ClearModalHooks();
}

TEST(Yield, AMillionCallsFinishWithoutRunningAnything) {
  auto w = std::make_shared<Window>();
  int resized = 0;
  w->Resized = [&] { ++resized; };
  w->Show();
  w->SetBounds(10, 10, 300, 300);
  for (int i = 0; i < 1000000; ++i) Yield();
  EXPECT_EQ(resized, 0);
}

}  // namespace
