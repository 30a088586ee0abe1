/*
 * Tests the two password dialogs, wLogin and wPassword, and the CanvasLine separator inside them.
 * ExpectDesign checks each control in tab order against a Designed entry for name, bounds, shown
 * text and label alignment. ExpectFrameAndFocus checks frame buttons, size and focus, and is
 * called from the fw::testing::OnNextModal callback while the dialog is up. Each such callback
 * closes the dialog itself so that ShowModal returns. The parameterised cases fix when the Create
 * button turns on.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWidget>

#include <string>
#include <vector>

#include "controls/sourcelist/CanvasLine.h"
#include "framework/Testing.h"
#include "store/wLogin.h"
#include "store/wPassword.h"

namespace {

// Only pure black counts, the colour the line is expected to draw in.
bool IsBlack(fw::Color c) { return c.Red == 0 && c.Green == 0 && c.Blue == 0; }

}  // namespace

// Draws at two widths to check that the line is repainted across the whole new width after a
// resize.
TEST(CanvasLine, DrawsOneBlackLineAlongItsTopAtEveryWidth) {
  auto w = std::make_shared<fw::Window>();
  w->HasBackColor(true);
  w->BackColor(fw::Colors::White);
  w->SetBounds(100, 100, 500, 100);
  auto line = w->Add<CanvasLine>("CanvasLine1", 0, 10, 442, 20);
  w->Show();
  for (int width : {442, 480}) {
    line->Width(width);
    // Events are processed so the resize repaints before the snapshot is taken.
    fw::testing::ProcessEvents();
    fw::PicturePtr pic = fw::testing::Snapshot(*line);
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->Width(), width);
    // blackTop counts black pixels in row 0 and blackBelow those in every other row; a full line
    // at width 442 gives blackTop 442 and blackBelow 0.
    int blackTop = 0, blackBelow = 0;
    for (int x = 0; x < pic->Width(); ++x) {
      blackTop += IsBlack(pic->Pixel(x, 0));
      for (int y = 1; y < pic->Height(); ++y) blackBelow += IsBlack(pic->Pixel(x, y));
    }
    EXPECT_EQ(blackTop, width);
    EXPECT_EQ(blackBelow, 0);
  }
}

namespace {

// One control of a designed dialog: where it lies and what it shows.
struct Designed {
  const char* name;
  int left, top, width, height;
  const char* text;  // a label's text or a button's caption; nullptr for other controls
  // Checked only when the control is a StaticText; left unless an entry says otherwise.
  fw::StaticText::Align align = fw::StaticText::Align::Left;
};

// Labels and fields give their Text and push buttons their Caption; any other control gives "",
// which is why such entries carry a nullptr text.
std::string Shown(fw::Control& c) {
  if (auto* t = dynamic_cast<fw::StaticText*>(&c)) return t->Text();
  if (auto* b = dynamic_cast<fw::PushButton*>(&c)) return b->Caption();
  if (auto* f = dynamic_cast<fw::TextField*>(&c)) return f->Text();
  return "";
}

// The controls in tab order, at their designed places with their designed texts.
void ExpectDesign(fw::Window& w, const std::vector<Designed>& design) {
  // The count is asserted first so that every index taken from the design list is a real control.
  ASSERT_EQ(w.ControlCount(), static_cast<int>(design.size()));
  for (size_t i = 0; i < design.size(); ++i) {
    const Designed& d = design[i];
    fw::Control* c = w.Control(static_cast<int>(i));
    SCOPED_TRACE(d.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Name(), d.name);
    EXPECT_EQ(c->Left(), d.left);
    EXPECT_EQ(c->Top(), d.top);
    EXPECT_EQ(c->Width(), d.width);
    EXPECT_EQ(c->Height(), d.height);
    // A nullptr text skips the text check, as for the CanvasLine.
    if (d.text) {
      EXPECT_EQ(Shown(*c), d.text);
    }
    if (auto* t = dynamic_cast<fw::StaticText*>(c)) {
      EXPECT_EQ(t->TextAlign(), d.align);
    }
  }
}

// What the frame shows while the dialog is up: close and minimise buttons, no maximise button;
// the size as designed; the keyboard focus in the first field.
void ExpectFrameAndFocus(fw::Window& w, fw::Control& firstField, int width, int height) {
  EXPECT_TRUE(w.CloseButton());
  EXPECT_TRUE(w.MinimizeButton());
  EXPECT_FALSE(w.MaximizeButton());
  EXPECT_TRUE(w.Resizeable());
  // The native Qt flags are checked as well as the framework's getters, so both must agree.
  Qt::WindowFlags f = w.NativeWindow()->windowFlags();
  EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(f.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(w.Width(), width);
  EXPECT_EQ(w.Height(), height);
  // The content widget must have the full designed size, not only the outer window.
  EXPECT_EQ(w.ContentWidget()->size(), QSize(width, height));
  EXPECT_EQ(w.NativeWindow()->focusWidget(), firstField.Widget());
}

}  // namespace

TEST(LoginDialog, IsLaidOutAsDesigned) {
  auto d = std::make_shared<wLogin>();
  // result starts false and stays so unless the dialog is left with OK.
  EXPECT_FALSE(d->result);
  EXPECT_EQ(d->Title(), "Open Database");
  ExpectDesign(*d, {{"StaticText1", 20, 14, 446, 20, "Database is protected by password.  Please enter it below."},
                    {"txtPassword", 20, 50, 446, 22, ""},
                    {"CanvasLine1", 0, 84, 486, 23, nullptr},
                    {"stError", 20, 119, 255, 20, "Invalid password, try entering it again."},
                    {"btnCancel", 287, 119, 80, 20, "Cancel"},
                    {"btnOK", 386, 119, 80, 20, "OK"}});
  EXPECT_TRUE(d->txtPassword->Password());
  EXPECT_FALSE(d->stError->Visible());
  EXPECT_TRUE(d->btnOK->Default());
  // OK starts disabled while being the default button; Cancel is the one Escape triggers.
  EXPECT_FALSE(d->btnOK->Enabled());
  EXPECT_TRUE(d->btnCancel->Cancel());
  bool shown = false;
  // The callback runs while the dialog is modal; pushing Cancel ends it, so ShowModal returns and
  // shown can be checked.
  fw::testing::OnNextModal([&](fw::Window& w) {
    shown = true;
    ExpectFrameAndFocus(w, *d->txtPassword, 486, 159);
    EXPECT_EQ(w.NativeWindow()->windowTitle().toStdString(), "Open Database");
    fw::testing::Push(w, "Cancel");
  });
  d->ShowModal();
  EXPECT_TRUE(shown);
}

TEST(PasswordDialog, IsLaidOutAsDesigned) {
  auto d = std::make_shared<wPassword>();
  EXPECT_FALSE(d->result);
  EXPECT_EQ(d->Title(), "Untitled");
  using A = fw::StaticText::Align;
  ExpectDesign(*d, {{"stTitle", 20, 14, 402, 20, "Add Password", A::Center},
                    {"StaticText1", 20, 47, 100, 20, "Enter Password:", A::Left},
                    {"txtPassword", 132, 46, 290, 22, ""},
                    {"Confirm", 20, 94, 100, 20, "Confirm:", A::Right},
                    {"txtConfirm", 132, 93, 290, 22, ""},
                    {"CanvasLine1", 0, 136, 442, 20, nullptr},
                    {"btnCancel", 159, 168, 125, 20, "Do Not Create"},
                    {"btnOK", 296, 168, 125, 20, "Create Password"}});
  EXPECT_TRUE(d->txtPassword->Password() && d->txtConfirm->Password());
  EXPECT_TRUE(d->btnOK->Default());
  EXPECT_FALSE(d->btnOK->Enabled());
  EXPECT_TRUE(d->btnCancel->Cancel());
  bool shown = false;
  fw::testing::OnNextModal([&](fw::Window& w) {
    shown = true;
    ExpectFrameAndFocus(w, *d->txtPassword, 442, 208);
    fw::testing::Push(w, "Do Not Create");
  });
  d->ShowModal();
  EXPECT_TRUE(shown);
}

namespace {

struct PasswordCase {
  const char* password;
  const char* confirm;
  bool enabled;
};

class PasswordEnabling : public ::testing::TestWithParam<PasswordCase> {};

}  // namespace

// Each case is typed in both orders into a new dialog, so the answer cannot depend on which field
// changed last.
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

// Only identical non-empty texts enable Create: a case change, an extra character or an empty
// field keeps it off, while spaces are allowed.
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
  // Backspace turns the confirmation into "secre", which differs; removing the same character from
  // the password makes the two match again.
  d.txtConfirm->Type("\b");
  EXPECT_FALSE(d.btnOK->Enabled());
  d.txtPassword->Type("\b");
  EXPECT_TRUE(d.btnOK->Enabled());
  // Setting Text directly, not by typing, also updates the button: two empty fields disable it.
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
      // For ReturnWhileDisabled the confirmation differs in case, so OK stays disabled and Return
      // must leave the dialog open.
      p.txtConfirm->Type(how == Leave::ReturnWhileDisabled ? "secret" : "Secret");
      switch (how) {
        case Leave::Create: p.btnOK->Push(); break;
        case Leave::DoNotCreate: p.btnCancel->Push(); break;
        case Leave::EscapeInPassword: p.txtPassword->Type("\x1b"); break;
        case Leave::EscapeInConfirm: p.txtConfirm->Type("\x1b"); break;
        // The Escape key goes to the window itself, with no control (nullptr) as its target.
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
    // Only Create makes result true; Do Not Create and Escape from any place leave it false.
    EXPECT_EQ(d->result, how == Leave::Create) << static_cast<int>(how);
    if (how == Leave::Create) {
      EXPECT_EQ(d->txtPassword->Text(), "Secret");
    }
  }
  // Clears any modal hook still set so none reaches a later test.
  fw::testing::ClearModalHooks();
}
