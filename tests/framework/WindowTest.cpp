/*
 * Tests for window behaviour seen through the framework's own API: how locked controls move and
 * stretch as the window resizes, finding controls by index and name, the order of Open events,
 * modal loops driven by test hooks, key routing to default and cancel buttons, canvas painting and
 * mouse tracking, and how long the application keeps a window alive. Each modal test registers a
 * hook with OnNextModal before calling ShowModal, because the hook is what acts inside the loop
 * and hides the window so the call can return.
 */
#include <gtest/gtest.h>

#include "framework/App.h"
#include "framework/Canvas.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/Testing.h"
#include "framework/Window.h"

using namespace fw;

namespace {

// Lock flags for left, top, right and bottom, the window's new width and height, and the control's
// expected left, top, width and height after the resize.
struct LockCase {
  bool l, t, r, b;
  int newW, newH;
  int expL, expT, expW, expH;
};

class LockTest : public ::testing::TestWithParam<LockCase> {};

// The control starts at 20, 30 sized 100 by 50 in a 400 by 300 window, and only the window size
// changes, so each result follows from the change in width and height.
TEST_P(LockTest, ControlFollowsItsLocksWhenTheWindowResizes) {
  const LockCase& k = GetParam();
  auto w = std::make_shared<Window>();
  w->SetBounds(10, 10, 400, 300);
  auto c = w->Add<Canvas>("c", 20, 30, 100, 50);
  c->LockLeft(k.l);
  c->LockTop(k.t);
  c->LockRight(k.r);
  c->LockBottom(k.b);
  w->SetBounds(10, 10, k.newW, k.newH);
  EXPECT_EQ(c->Left(), k.expL);
  EXPECT_EQ(c->Top(), k.expT);
  EXPECT_EQ(c->Width(), k.expW);
  EXPECT_EQ(c->Height(), k.expH);
}

// From 400 by 300 to 500 by 400 the window grows 100 each way: all four locks stretch the control
// to 200 by 150, right and bottom alone move it to 120, 130. At 350 by 250 with the top unlocked
// it moves up 50 to -20 keeping height 50 while its width becomes 50. At 250 by 200, 150 and 100
// come off, giving -50 by -50.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LockTest,
    ::testing::Values(LockCase{true, true, false, false, 500, 400, 20, 30, 100, 50},
                      LockCase{true, true, true, true, 500, 400, 20, 30, 200, 150},
                      LockCase{false, false, true, true, 500, 400, 120, 130, 100, 50},
                      LockCase{true, false, true, true, 350, 250, 20, -20, 50, 50},
                      // Shrinking past the control keeps the exact logical size, below zero too.
                      LockCase{true, true, true, true, 250, 200, 20, 30, -50, -50}),
    [](const ::testing::TestParamInfo<LockCase>& i) { return "case" + std::to_string(i.index); });

// Control(-1), Control(2) on two controls and an unknown name all give nullptr; IsA checks the
// dynamic type of what a lookup returned.
TEST(Window, ControlsByIndexAndNameGiveNilWhenOutOfRange) {
  auto w = std::make_shared<Window>();
  auto a = w->Add<PushButton>("btnOK", 0, 0, 80, 20);
  auto b = w->Add<TextField>("txtName", 0, 30, 80, 20);
  EXPECT_EQ(w->ControlCount(), 2);
  EXPECT_EQ(w->Control(0), a.get());
  EXPECT_EQ(w->Control("txtName"), b.get());
  EXPECT_EQ(w->Control(2), nullptr);
  EXPECT_EQ(w->Control(-1), nullptr);
  EXPECT_EQ(w->Control("nope"), nullptr);
  EXPECT_TRUE(IsA<TextField>(w->Control(1)));
  EXPECT_FALSE(IsA<Canvas>(w->Control(1)));
}

// Each control's Open runs in the order the controls were added, then the window's, and the second
// Show runs none of them again, so the log is exactly abw.
TEST(Window, OpenRunsControlsFirstThenTheWindowOnce) {
  auto w = std::make_shared<Window>();
  std::string order;
  auto a = w->Add<Canvas>("a", 0, 0, 10, 10);
  auto b = w->Add<Canvas>("b", 0, 0, 10, 10);
  a->Open = [&] { order += "a"; };
  b->Open = [&] { order += "b"; };
  w->Open = [&] { order += "w"; };
  w->Show();
  w->Show();
  EXPECT_EQ(order, "abw");
}

TEST(Window, ModalLoopEndsWhenAHookPressesTheButton) {
  auto w = std::make_shared<Window>();
  auto ok = w->Add<PushButton>("btnOK", 10, 10, 80, 22);
  int result = 0;
  ok->Action = [&] {
    result = 1;
    w->Hide();
  };
  // The hook fires once the modal loop starts; pushing the button runs its Action, whose Hide ends
  // the loop, and the hook is used up, leaving none pending.
  fw::testing::OnNextModal([](Window& win) { static_cast<PushButton*>(win.Control("btnOK"))->Push(); });
  w->ShowModal();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
}

TEST(Window, SheetOverAParentAndCloseBoxCountsAsCancel) {
  auto parent = std::make_shared<Window>();
  parent->Show();
  auto sheet = std::make_shared<Window>();
  auto cancel = sheet->Add<PushButton>("btnCancel", 10, 10, 80, 22);
  cancel->Cancel(true);
  int result = -1;
  cancel->Action = [&] {
    result = 0;
    sheet->Hide();
  };
  // The close box counts as a press of the cancel button, so its Action sets 0 and hides the
  // sheet, which ends ShowModalWithin.
  fw::testing::OnNextModal([](Window& win) { fw::testing::CloseBox(win); });
  sheet->ShowModalWithin(parent.get());
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(sheet->Visible());
}

struct KeyCase {
  std::string key;
  std::string expect;
};

TEST(Window, ReturnPushesDefaultEscapePushesCancelOtherKeysReachTheWindow) {
  auto w = std::make_shared<Window>();
  auto ok = w->Add<PushButton>("ok", 0, 0, 50, 20);
  auto cancel = w->Add<PushButton>("cancel", 60, 0, 50, 20);
  auto field = w->Add<TextField>("field", 0, 30, 100, 20);
  ok->Default(true);
  cancel->Cancel(true);
  std::string log;
  ok->Action = [&] { log += "ok;"; };
  cancel->Action = [&] { log += "cancel;"; };
  w->KeyDown = [&](const std::string& k) {
    log += "win" + std::to_string(static_cast<int>(k[0])) + ";";
    return true;
  };
  field->KeyDown = [&](const std::string& k) { return k == "x"; };
  // Return and code 3 push the default button and Escape the cancel button; x is consumed by the
  // field's KeyDown returning true, so nothing logs; the field refuses tab, so it reaches the
  // window, logged by its character code, 9.
  for (const KeyCase& k : {KeyCase{"\r", "ok;"}, KeyCase{"\x03", "ok;"}, KeyCase{"\x1b", "cancel;"},
                           KeyCase{"x", ""}, KeyCase{"\t", "win9;"}}) {
    log.clear();
    w->DispatchKey(field.get(), k.key);
    EXPECT_EQ(log, k.expect) << static_cast<int>(k.key[0]);
  }
  // With the default button disabled, Return is no longer taken by it and reaches the window as
  // code 13.
  ok->Enabled(false);
  log.clear();
  w->DispatchKey(field.get(), "\r");
  EXPECT_EQ(log, "win13;");
}

TEST(Canvas, PaintsOnRenderedPixels) {
  auto w = std::make_shared<Window>();
  w->SetBounds(0, 0, 100, 100);
  auto c = w->Add<Canvas>("canv", 10, 10, 40, 30);
  c->Paint = [](Graphics& g) {
    g.ForeColor(RGB(255, 0, 0));
    g.FillRect(0, 0, 20, 30);
    g.ForeColor(RGB(0, 0, 255));
    g.DrawRect(20, 0, 20, 30);
  };
  w->Show();
  PicturePtr shot = fw::testing::Snapshot(*c);
  ASSERT_TRUE(shot);
  // The red fill covers x 0 to 19; the 20 by 30 outline starts at x 20 and ends on the canvas's
  // last pixel, 39, 29.
  EXPECT_EQ(shot->Pixel(5, 5).ToRGB(), 0xFF0000u);
  EXPECT_EQ(shot->Pixel(20, 10).ToRGB(), 0x0000FFu);  // left edge of the outline
  EXPECT_EQ(shot->Pixel(39, 29).ToRGB(), 0x0000FFu);  // bottom-right corner inside the rectangle
}

// Returning true from MouseDown claims the press, so the canvas also gets the drag and the
// release, each in coordinates relative to the canvas.
TEST(Canvas, MouseDownThatReturnsTrueGetsDragAndUp) {
  auto w = std::make_shared<Window>();
  w->SetBounds(0, 0, 200, 200);
  auto c = w->Add<Canvas>("canv", 50, 50, 100, 100);
  std::string log;
  c->MouseDown = [&](int x, int y) {
    log += "down" + std::to_string(x) + "," + std::to_string(y) + ";";
    return true;
  };
  c->MouseDrag = [&](int x, int y) { log += "drag" + std::to_string(x) + ";"; };
  c->MouseUp = [&](int x, int y) { log += "up" + std::to_string(x) + ";"; };
  w->Show();
  fw::testing::MouseDown(*c, 5, 6);
  fw::testing::MouseMoveTo(*c, 9, 6, true);
  fw::testing::MouseUp(*c, 12, 6);
  EXPECT_EQ(log, "down5,6;drag9;up12;");
}

}  // namespace

// Once the scope ends only the application holds the two windows. One closed through its close box
// survives until the event loop next runs, while one merely hidden stays kept until
// ReleaseKeptWindows lets every kept window go.
TEST(Window, AKeptWindowLivesUntilItClosesThenTheApplicationLetsItGo) {
  App* app = App::Current();
  std::weak_ptr<Window> closed, hidden;
  {
    auto a = std::make_shared<Window>();
    auto b = std::make_shared<Window>();
    a->Show();
    b->Show();
    app->KeepUntilClosed(a);
    app->KeepUntilClosed(b);
    closed = a;
    hidden = b;
  }
  fw::testing::ProcessEvents(0);
  ASSERT_FALSE(closed.expired()) << "nobody else holds it, yet it lives while open";
  // A close box: the window outlives its own Close and is let go by the event loop afterwards.
  fw::testing::CloseBox(*closed.lock());
  EXPECT_FALSE(closed.expired());
  hidden.lock()->Hide();
  fw::testing::ProcessEvents(0);
  EXPECT_TRUE(closed.expired());
  EXPECT_FALSE(hidden.expired()) << "a window only hidden stays kept";
  app->ReleaseKeptWindows();
  EXPECT_TRUE(hidden.expired());
}
