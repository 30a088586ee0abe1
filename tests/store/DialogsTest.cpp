#include <gtest/gtest.h>

#include "controls/sourcelist/CanvasLine.h"
#include "framework/Testing.h"
#include "store/wLogin.h"
#include "store/wPassword.h"

namespace {

bool IsBlack(fw::Color c) { return c.Red == 0 && c.Green == 0 && c.Blue == 0; }

}  // namespace

TEST(CanvasLine, DrawsOneBlackLineAlongItsTopAtEveryWidth) {
  auto w = std::make_shared<fw::Window>();
  w->HasBackColor(true);
  w->BackColor(fw::Colors::White);
  w->SetBounds(100, 100, 500, 100);
  auto line = w->Add<CanvasLine>("CanvasLine1", 0, 10, 442, 20);
  w->Show();
  for (int width : {442, 480}) {
    line->Width(width);
    fw::testing::ProcessEvents();
    fw::PicturePtr pic = fw::testing::Snapshot(*line);
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->Width(), width);
    int blackTop = 0, blackBelow = 0;
    for (int x = 0; x < pic->Width(); ++x) {
      blackTop += IsBlack(pic->Pixel(x, 0));
      for (int y = 1; y < pic->Height(); ++y) blackBelow += IsBlack(pic->Pixel(x, y));
    }
    EXPECT_EQ(blackTop, width);
    EXPECT_EQ(blackBelow, 0);
  }
}

TEST(LoginDialog, IsLaidOutAsDesigned) {
  wLogin d;
  EXPECT_FALSE(d.result);
  const char* order[] = {"StaticText1", "txtPassword", "CanvasLine1", "stError", "btnCancel", "btnOK"};
  ASSERT_EQ(d.ControlCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.Control(i)->Name(), order[i]);
  EXPECT_EQ(d.StaticText1->Text(), "Database is protected by password.  Please enter it below.");
  EXPECT_EQ(d.stError->Text(), "Invalid password, try entering it again.");
  EXPECT_FALSE(d.stError->Visible());
  EXPECT_TRUE(d.btnOK->Default());
  EXPECT_TRUE(d.btnCancel->Cancel());
  EXPECT_EQ(d.CanvasLine1->Width(), 486);
  EXPECT_EQ(d.Width(), 486);
  EXPECT_EQ(d.Height(), 159);
}

TEST(PasswordDialog, IsLaidOutAsDesigned) {
  wPassword d;
  EXPECT_FALSE(d.result);
  const char* order[] = {"stTitle", "StaticText1", "txtPassword", "Confirm", "txtConfirm", "CanvasLine1", "btnCancel", "btnOK"};
  ASSERT_EQ(d.ControlCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Control(i)->Name(), order[i]);
  EXPECT_EQ(d.btnOK->Caption(), "Create Password");
  EXPECT_EQ(d.btnCancel->Caption(), "Do Not Create");
  EXPECT_TRUE(d.txtPassword->Password() && d.txtConfirm->Password());
  EXPECT_EQ(d.Width(), 442);
  EXPECT_EQ(d.Height(), 208);
}

namespace {

struct PasswordCase {
  const char* password;
  const char* confirm;
  bool enabled;
};

class PasswordEnabling : public ::testing::TestWithParam<PasswordCase> {};

}  // namespace

TEST_P(PasswordEnabling, CreateIsEnabledOnlyForTheSameNonEmptyText) {
  const PasswordCase& k = GetParam();
  auto d = std::make_shared<wPassword>();
  EXPECT_FALSE(d->btnOK->Enabled());
  d->txtPassword->Type(k.password);
  d->txtConfirm->Type(k.confirm);
  EXPECT_EQ(d->btnOK->Enabled(), k.enabled);
  // Typing into the other field in the other order gives the same answer.
  auto e = std::make_shared<wPassword>();
  e->txtConfirm->Type(k.confirm);
  e->txtPassword->Type(k.password);
  EXPECT_EQ(e->btnOK->Enabled(), k.enabled);
}

INSTANTIATE_TEST_SUITE_P(Entries, PasswordEnabling,
                         ::testing::Values(PasswordCase{"", "", false}, PasswordCase{"abc", "", false},
                                           PasswordCase{"", "abc", false}, PasswordCase{"abc", "abc", true},
                                           PasswordCase{"abc", "ABC", false}, PasswordCase{"abc", "abcd", false},
                                           PasswordCase{"pass word", "pass word", true}));

TEST(PasswordDialog, ChangingEitherFieldAfterAMatchDisablesCreate) {
  wPassword d;
  d.txtPassword->Type("secret");
  d.txtConfirm->Type("secret");
  ASSERT_TRUE(d.btnOK->Enabled());
  d.txtConfirm->Type("\b");
  EXPECT_FALSE(d.btnOK->Enabled());
  d.txtPassword->Type("\b");
  EXPECT_TRUE(d.btnOK->Enabled());
  d.txtPassword->Text("");
  d.txtConfirm->Text("");
  EXPECT_FALSE(d.btnOK->Enabled());
}

namespace {
enum class Leave { Create, DoNotCreate, EscapeInPassword, EscapeInConfirm, EscapeInWindow, ReturnWhileDisabled };
}

TEST(PasswordDialog, ResultFollowsTheWayTheDialogIsLeft) {
  for (Leave how : {Leave::Create, Leave::DoNotCreate, Leave::EscapeInPassword, Leave::EscapeInConfirm,
                    Leave::EscapeInWindow, Leave::ReturnWhileDisabled}) {
    auto d = std::make_shared<wPassword>();
    fw::testing::OnNextModal([how](fw::Window& w) {
      auto& p = dynamic_cast<wPassword&>(w);
      p.txtPassword->Type("Secret");
      p.txtConfirm->Type(how == Leave::ReturnWhileDisabled ? "secret" : "Secret");
      switch (how) {
        case Leave::Create: p.btnOK->Push(); break;
        case Leave::DoNotCreate: p.btnCancel->Push(); break;
        case Leave::EscapeInPassword: p.txtPassword->Type("\x1b"); break;
        case Leave::EscapeInConfirm: p.txtConfirm->Type("\x1b"); break;
        case Leave::EscapeInWindow: w.DispatchKey(nullptr, "\x1b"); break;
        case Leave::ReturnWhileDisabled:
          p.txtConfirm->Type("\r");
          EXPECT_TRUE(p.Visible());
          p.btnCancel->Push();
          break;
      }
    });
    d->ShowModal();
    EXPECT_FALSE(d->Visible());
    EXPECT_EQ(d->result, how == Leave::Create) << static_cast<int>(how);
    if (how == Leave::Create) {
      EXPECT_EQ(d->txtPassword->Text(), "Secret");
    }
  }
  fw::testing::ClearModalHooks();
}
