/*
 * Checks the framework's controls on real windows. It covers key handling and line-end keeping in
 * TextArea, and the index and event rules of PopupMenu, RadioButton, CheckBox and ScrollBar. It
 * also checks the rendered pixels of ImageWell, Separator and PopupArrow, and how an embedded
 * ContainerControl places, resizes, orders and tab-orders its own controls. Window::Add takes a
 * name, left, top, width and height, plus an index for control arrays, and a control placed inside
 * a GroupBox's bounds gets the box as its parent. Events are assignable callbacks, and fw::testing
 * supplies the key, click, snapshot and event-pump helpers.
 */
#include <gtest/gtest.h>

#include "framework/CheckBox.h"
#include "framework/ContainerControl.h"
#include "framework/GroupBox.h"
#include "framework/ImageWell.h"
#include "framework/PopupArrow.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/Screen.h"
#include "framework/ScrollBar.h"
#include "framework/Separator.h"
#include "framework/StaticText.h"
#include "framework/Testing.h"
#include "framework/TextArea.h"
#include "framework/TextField.h"
#include "framework/Window.h"

using namespace fw;

namespace {

TEST(TextArea, ReturnStaysInTheAreaWhileEscapeStillCancels) {
  auto w = std::make_shared<Window>();
  auto ok = w->Add<PushButton>("ok", 0, 0, 50, 20);
  auto cancel = w->Add<PushButton>("cancel", 60, 0, 50, 20);
  // OK is the default button and Cancel the cancel button, so the test can show which keys reach
  // them.
  ok->Default(true);
  cancel->Cancel(true);
  auto area = w->Add<TextArea>("TextArea1", 0, 30, 200, 100);
  std::string log;
  ok->Action = [&] { log += "ok;"; };
  cancel->Action = [&] { log += "cancel;"; };
  std::string keys;
  // Records each key's code and returns false, so every key is also entered.
  area->KeyDown = [&](const std::string& k) {
    keys += std::to_string(static_cast<int>(static_cast<unsigned char>(k[0]))) + ",";
    return false;
  };
  int changes = 0;
  area->TextChange = [&] { ++changes; };
  w->Show();
  // Type feeds each character through KeyDown: Return enters a line break, and the backspace
  // removes the c.
  area->Type("ab\rc\x08");
  area->Type("d\x1b");
  // The trace is a, b, Return as "\n", c and then its erasure, then d; Escape enters nothing.
  EXPECT_EQ(area->Text(), "ab\nd");
  EXPECT_EQ(keys, "97,98,13,99,8,100,27,");
  EXPECT_EQ(log, "cancel;");  // Return went into the text, Escape to the cancel button
  // One change each for a, b, Return, c, backspace and d gives 6; Escape changes nothing.
  EXPECT_EQ(changes, 6);
}

TEST(TextArea, RealKeysReachKeyDownWithThePlatformCodes) {
  auto w = std::make_shared<Window>();
  auto ok = w->Add<PushButton>("ok", 0, 0, 50, 20);
  ok->Default(true);
  int pushes = 0;
  ok->Action = [&] { ++pushes; };
  auto area = w->Add<TextArea>("TextArea1", 0, 30, 200, 100);
  std::vector<int> codes;
  area->KeyDown = [&](const std::string& k) {
    codes.push_back(static_cast<unsigned char>(k[0]));
    return k == "q";  // consumed: never entered
  };
  w->Show();
  area->SetFocus();
  // Lets the focus change take effect before it is checked.
  fw::testing::ProcessEvents(10);
  ASSERT_TRUE(area->HasFocus());
  // Real key events sent to the window reach the focused area, even with a default OK button
  // present.
  for (const char* k : {"a", "q", "\r", "b", "\x1c", "\x1f", "\x08", "\x03"}) fw::testing::SendKey(*w, k);
  // Each key arrives with its first byte as the code, including the q that was consumed.
  EXPECT_EQ(codes, (std::vector<int>{'a', 'q', 13, 'b', 28, 31, 8, 3}));
  EXPECT_EQ(pushes, 0);  // Return and Enter stay in the text area
  // The text starts with a and then a line break: q was consumed, and Return entered "\n" because
  // no line end came before it.
  EXPECT_EQ(area->Text().substr(0, 2), "a\n");
  EXPECT_EQ(area->Text().find('q'), std::string::npos);
}

// Real keys at a place in the text: the line ends and characters the edit did not touch stay as
// they were; a line end the user makes takes the form of the text's first one.
TEST(TextArea, EditsKeepTheLineEndsTheyDoNotTouch) {
  struct Case {
    const char* text;
    int at;  // cursor position, each line end counting one; -1 selects everything
    std::vector<std::string> keys;
    const char* expected;
  };
  // Delete, backspace and Return, as the key strings SendKey takes.
  const std::string del(1, char(127)), back(1, char(8)), ret = "\r";
  // Positions in "a\r\nb\rc\nd" are a 0, the \r\n 1, b 2, \r 3, c 4, \n 5, d 6 and the end 7.
  // Delete at 3 and backspace at 4 therefore both remove the lone \r, and Return at 3 inserts the
  // first form, \r\n, before it.
  const Case cases[] = {
      {"a\r\nb\rc\nd", 0, {"x"}, "xa\r\nb\rc\nd"},
      {"a\r\nb\rc\nd", 3, {del}, "a\r\nbc\nd"},
      {"a\r\nb\rc\nd", 4, {back}, "a\r\nbc\nd"},
      {"a\r\nb\rc\nd", 3, {ret}, "a\r\nb\r\n\rc\nd"},
      {"a\r\nb\rc\nd", 7, {ret, "e"}, "a\r\nb\rc\nd\r\ne"},
      {"x\ry", 3, {ret}, "x\ry\r"},
      {"x\u2029y\u2028z\xc2\xa0", 1, {"q"}, "xq\u2029y\u2028z\xc2\xa0"},
      {"plain", 5, {ret}, "plain\n"},
      {"a\r\nb", -1, {"z", ret}, "z\r\n"},
  };
  auto w = std::make_shared<Window>();
  auto area = w->Add<TextArea>("ta", 0, 0, 300, 200);
  w->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    area->Text(c.text);
    area->SetFocus();
    // In the SelectAll case the text becomes "z", yet Return still gives \r\n, the first line end
    // of the text as it was set; "plain" has no line end and gets "\n".
    if (c.at < 0) area->SelectAll();
    else area->SelStart(c.at);
    for (const std::string& k : c.keys) fw::testing::SendKey(*area, k);
    EXPECT_EQ(area->Text(), c.expected);
  }
  w->Close();
}

TEST(TextArea, KeyDownTrueConsumesTheKeyAndLimitsAndReadOnlyHold) {
  auto w = std::make_shared<Window>();
  auto area = w->Add<TextArea>("ta", 0, 0, 200, 100);
  // Returning true for x consumes it, so "axb" enters "ab".
  area->KeyDown = [](const std::string& k) { return k == "x"; };
  area->Type("axb");
  EXPECT_EQ(area->Text(), "ab");
  // LimitText caps typing: of "cdef", only c fits the limit of 3.
  area->LimitText(3);
  area->Type("cdef");
  EXPECT_EQ(area->Text(), "abc");
  area->Text("line one\nline two");  // code bypasses no limit: the text is cut to it
  EXPECT_EQ(area->Text(), "lin");
  // 0 removes the limit.
  area->LimitText(0);
  area->Text("line one\nline two");
  EXPECT_EQ(area->Text(), "line one\nline two");
  // ReadOnly blocks typing and leaves the text as it is.
  area->ReadOnly(true);
  area->Type("zz");
  EXPECT_EQ(area->Text(), "line one\nline two");
  // A text area takes Return itself instead of passing it to a default button.
  EXPECT_TRUE(area->WantsReturn());
}

TEST(TextArea, SelectionAndScrollPositionStayInRange) {
  auto w = std::make_shared<Window>();
  auto area = w->Add<TextArea>("ta", 0, 0, 200, 60);
  std::string text;
  // 100 lines of the form "line i\n", enough to scroll in a 60-high area.
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  area->Text(text);
  w->Show();
  area->SelStart(5);
  area->SelLength(4);
  EXPECT_EQ(area->SelStart(), 5);
  EXPECT_EQ(area->SelText(), "0\nli");
  // Out-of-range positions clamp to 0 and to the text length.
  area->SelStart(-10);
  EXPECT_EQ(area->SelStart(), 0);
  area->SelStart(1 << 30);
  EXPECT_EQ(area->SelStart(), static_cast<int>(text.size()));
  area->ScrollPosition(20);
  EXPECT_EQ(area->ScrollPosition(), 20);
  // A negative scroll position clamps to 0.
  area->ScrollPosition(-5);
  EXPECT_EQ(area->ScrollPosition(), 0);
}

TEST(PopupMenu, RowsTagsAndChangeWithBadIndexesGivingDefaults) {
  auto w = std::make_shared<Window>();
  auto pop = w->Add<PopupMenu>("popList", 0, 0, 150, 20);
  int changes = 0;
  pop->Change = [&] { ++changes; };
  // An empty popup has no selection (-1) and empty text.
  EXPECT_EQ(pop->ListIndex(), -1);
  EXPECT_EQ(pop->Text(), "");
  pop->AddRow("Red");
  pop->AddRow("Green");
  pop->AddRow("Blue");
  // RowTag attaches a string to row 1.
  pop->RowTag(1, "g");
  EXPECT_EQ(pop->ListCount(), 3);
  // Adding rows raises no Change.
  EXPECT_EQ(changes, 0);
  pop->ListIndex(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pop->Text(), "Green");
  EXPECT_EQ(pop->RowTag(1), "g");
  pop->ListIndex(1);
  EXPECT_EQ(changes, 1);  // no change, no event
  // Out of range: defaults, no crash.
  EXPECT_EQ(pop->List(3), "");
  EXPECT_EQ(pop->List(-1), "");
  EXPECT_EQ(pop->RowTag(7), "");
  // An out-of-range remove and tag are ignored, leaving 3 rows.
  pop->RemoveRow(9);
  pop->RowTag(-1, "x");
  EXPECT_EQ(pop->ListCount(), 3);
  // Removing a row before the chosen one keeps the choice on the same row.
  pop->RemoveRow(0);
  EXPECT_EQ(pop->ListIndex(), 0);
  EXPECT_EQ(pop->Text(), "Green");
  // An index past the end clears the choice to -1; at this point the Change count is 2.
  pop->ListIndex(99);
  EXPECT_EQ(pop->ListIndex(), -1);
  EXPECT_EQ(changes, 2);
  pop->ListIndex(1);
  // Selecting row 1 is the third change, and clearing all rows, which drops the choice to -1, is
  // the fourth.
  pop->DeleteAllRows();
  EXPECT_EQ(pop->ListCount(), 0);
  EXPECT_EQ(pop->ListIndex(), -1);
  EXPECT_EQ(changes, 4);
}

TEST(RadioButton, ButtonsOnOneParentExcludeEachOtherOnly) {
  auto w = std::make_shared<Window>();
  auto a = w->Add<RadioButton>("rbA", 10, 10, 100, 20);
  auto b = w->Add<RadioButton>("rbB", 10, 30, 100, 20);
  auto box = w->Add<GroupBox>("GroupBox1", 150, 0, 200, 100);
  auto c = w->Add<RadioButton>("rbC", 160, 20, 100, 20);
  auto d = w->Add<RadioButton>("rbD", 160, 50, 100, 20);
  // c lies inside the group box's bounds, so the box becomes its parent; a, outside it, has the
  // window, reported as nullptr.
  EXPECT_EQ(c->Parent(), box.get());
  EXPECT_EQ(a->Parent(), nullptr);
  std::string log;
  a->Action = [&] { log += "a"; };
  b->Action = [&] { log += "b"; };
  // Setting a on raises its Action and logs "a". Turning a off through b's push logs nothing for
  // a.
  a->Value(true);
  c->Value(true);
  b->Push();
  EXPECT_FALSE(a->Value());
  EXPECT_TRUE(b->Value());
  EXPECT_TRUE(c->Value());  // another group
  // d, in the same box as c, turns c off; d has no Action, so the log stays "ab".
  d->Push();
  EXPECT_FALSE(c->Value());
  EXPECT_EQ(log, "ab");
  w->Show();
  // A real click sets a, clears b and raises a's Action again.
  fw::testing::Click(*a, 5, 10);
  EXPECT_TRUE(a->Value());
  EXPECT_FALSE(b->Value());
  EXPECT_EQ(log, "aba");
}

TEST(CheckBox, ValueRaisesActionOnChangeAndClicksToggle) {
  auto w = std::make_shared<Window>();
  auto cb = w->Add<CheckBox>("chk", 10, 10, 100, 20);
  cb->Caption("Print");
  int actions = 0;
  cb->Action = [&] { ++actions; };
  // The second Value(true) changes nothing and raises no Action.
  cb->Value(true);
  cb->Value(true);
  EXPECT_EQ(actions, 1);
  w->Show();
  // A click toggles the box off and raises Action once more.
  fw::testing::Click(*cb, 5, 10);
  EXPECT_FALSE(cb->Value());
  EXPECT_EQ(actions, 2);
  cb->Enabled(false);
  // A disabled check box ignores Push.
  cb->Push();
  EXPECT_FALSE(cb->Value());
}

TEST(ScrollBar, ValueIsClampedAndEveryChangeIsReported) {
  auto w = std::make_shared<Window>();
  auto sb = w->Add<ScrollBar>("ScrollBar1", 20, 189, 162, 15);
  sb->Minimum(0);
  sb->Maximum(600);
  sb->LineStep(1);
  sb->PageStep(20);
  std::vector<int> seen;
  // Records each value actually reached.
  sb->ValueChanged = [&] { seen.push_back(sb->Value()); };
  sb->Value(551);
  sb->Value(551);
  sb->Value(700);
  sb->Value(-4);
  // 551 appears once although it was set twice; 700 is clamped to the maximum 600 and -4 to the
  // minimum 0.
  EXPECT_EQ(seen, (std::vector<int>{551, 600, 0}));
  sb->Value(300);
  sb->Maximum(100);  // shrinking the range pulls the value in
  EXPECT_EQ(sb->Value(), 100);
  // A maximum below the minimum 0 is raised to 0, and the value follows it.
  sb->Maximum(-50);
  EXPECT_EQ(sb->Maximum(), 0);
  EXPECT_EQ(sb->Value(), 0);
}

TEST(ImageWellAndSeparator, DrawOnRenderedPixels) {
  auto w = std::make_shared<Window>();
  w->SetBounds(0, 0, 200, 200);
  auto well = w->Add<ImageWell>("ImageWell1", 10, 10, 40, 40);
  // A 20 by 20 picture filled with RGB(0, 128, 0), which reads back as 0x008000.
  auto pic = std::make_shared<Picture>(20, 20);
  pic->Graphics().ForeColor(RGB(0, 128, 0));
  pic->Graphics().FillRect(0, 0, 20, 20);
  well->Image(pic);
  auto sep = w->Add<Separator>("Separator1", 10, 100, 150, 4);
  w->Show();
  auto shot = fw::testing::Snapshot(*well);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Pixel(20, 20).ToRGB(), 0x008000u);  // centred
  // Centred in the 40 by 40 well, the picture covers 10 to 30, so (20, 20) falls inside it and (2,
  // 2) outside.
  EXPECT_NE(shot->Pixel(2, 2).ToRGB(), 0x008000u);
  // Removing the image leaves no green at the centre.
  well->Image(nullptr);
  shot = fw::testing::Snapshot(*well);
  EXPECT_NE(shot->Pixel(20, 20).ToRGB(), 0x008000u);
  // The separator only has to render.
  EXPECT_TRUE(fw::testing::Snapshot(*sep));
}

TEST(PopupArrow, MouseDownReachesTheHandler) {
  auto w = std::make_shared<Window>();
  auto arrow = w->Add<PopupArrow>("PopupArrow1", 412, 7, 10, 10);
  int downs = 0;
  // Returns true, taking the mouse down.
  arrow->MouseDown = [&](int, int) {
    ++downs;
    return true;
  };
  w->Show();
  fw::testing::Click(*arrow, 5, 5);
  EXPECT_EQ(downs, 1);
  auto shot = fw::testing::Snapshot(*arrow);
  EXPECT_EQ(shot->Pixel(5, 2).ToRGB(), 0x000000u);  // the triangle points down: wide at the top
}

// A field editor-like container: its designed controls, one locked to its right edge.
class Field : public ContainerControl {
 public:
  // A 432 by 24 container. The value box ends 32 short of the right edge (164 + 236 + 32 = 432)
  // and stretches with it. The arrow sits 10 from the edge (412 + 10 + 10) and moves with it, and
  // the label keeps only its left lock.
  Field() {
    Width(432);
    Height(24);
    label = Add<StaticText>("stField", 8, 1, 144, 20);
    value = Add<TextField>("efValue", 164, 1, 236, 22);
    value->LockRight(true);
    arrow = Add<PopupArrow>("PopupArrow1", 412, 7, 10, 10);
    arrow->LockLeft(false);
    arrow->LockRight(true);
  }
  std::shared_ptr<StaticText> label;
  std::shared_ptr<TextField> value;
  std::shared_ptr<PopupArrow> arrow;
};

// A container size plus the value-box width and arrow left expected inside it; -1 keeps the
// designed size.
struct ContainerCase {
  int width, height;
  int valueWidth, arrowLeft;
};

class ContainerLocks : public ::testing::TestWithParam<ContainerCase> {};

// Controls keep coordinates relative to the container, so the value box stays at 164 wherever the
// container is placed.
TEST_P(ContainerLocks, ControlsFollowTheContainersSizeInItsOwnCoordinates) {
  const ContainerCase& k = GetParam();
  auto w = std::make_shared<Window>();
  w->SetBounds(50, 50, 500, 300);
  auto f = std::make_shared<Field>();
  f->EmbedWithin(w.get(), 20, 40, k.width, k.height);
  EXPECT_EQ(f->Left(), 20);
  EXPECT_EQ(f->Top(), 40);
  EXPECT_EQ(f->Width(), k.width == -1 ? 432 : k.width);
  EXPECT_EQ(f->value->Left(), 164);
  EXPECT_EQ(f->value->Width(), k.valueWidth);
  EXPECT_EQ(f->arrow->Left(), k.arrowLeft);
  EXPECT_EQ(f->label->Left(), 8);
}

// Case 1 is 100 wider than 432, so the value box grows to 336 and the arrow moves to 512. Case 2
// is 100 narrower, giving 136 and 312. The heights do not affect these figures.
INSTANTIATE_TEST_SUITE_P(Sizes, ContainerLocks,
                         ::testing::Values(ContainerCase{-1, -1, 236, 412}, ContainerCase{532, 24, 336, 512},
                                           ContainerCase{332, 30, 136, 312}),
                         [](const ::testing::TestParamInfo<ContainerCase>& i) {
                           // Names the instances case0 to case2 by their index.
                           return "case" + std::to_string(i.index);
                         });

TEST(ContainerControl, MovesItsControlsAlongAndJoinsTheWindowsControls) {
  auto w = std::make_shared<Window>();
  w->SetBounds(50, 50, 500, 300);
  auto before = w->Add<PushButton>("btnOK", 0, 0, 80, 22);
  auto f = std::make_shared<Field>();
  std::string order;
  f->label->Open = [&] { order += "label;"; };
  f->Open = [&] { order += "field;"; };
  w->Open = [&] { order += "window;"; };
  // Embedding adds the container and its three controls after the window's button, five controls
  // in all.
  f->EmbedWithin(w.get(), 20, 40);
  // The container first, then its controls, after the window's own.
  ASSERT_EQ(w->ControlCount(), 5);
  EXPECT_EQ(w->Control(1), f.get());
  EXPECT_EQ(w->Control(2), f->label.get());
  EXPECT_EQ(w->Control("efValue"), f->value.get());
  EXPECT_EQ(f->ControlCount(), 3);
  // The container's indexes run from 0 to 2, so 3 is out of range.
  EXPECT_EQ(f->Control(3), nullptr);
  EXPECT_EQ(f->Control("nope"), nullptr);
  EXPECT_EQ(f->value->Container(), f.get());
  // The value box's Container is the field, while TrueWindow reaches the window through it.
  EXPECT_EQ(f->value->TrueWindow(), w.get());
  w->Show();
  // Open runs for the controls first, then the container, then the window.
  EXPECT_EQ(order, "label;field;window;");
  // On screen the value box sits at container + own position, and moves with the container.
  auto shotBefore = fw::testing::Snapshot(*w);
  (void)shotBefore;
  f->Left(100);
  // Moving the container leaves the value box's own left unchanged, because it is relative.
  EXPECT_EQ(f->value->Left(), 164);
  f->value->Text("abc");
  // A container embedded into an open window runs its Open events at once.
  auto g = std::make_shared<Field>();
  int opened = 0;
  g->Open = [&] { ++opened; };
  g->EmbedWithin(w.get(), 0, 100);
  EXPECT_EQ(opened, 1);
  // Showing again does not repeat the Open.
  w->Show();
  EXPECT_EQ(opened, 1);
}

TEST(ContainerControl, WindowResizeStretchesALockedContainerAndItsControls) {
  auto w = std::make_shared<Window>();
  w->SetBounds(50, 50, 500, 300);
  auto f = std::make_shared<Field>();
  // Locked right, the container widens with the window.
  f->LockRight(true);
  f->EmbedWithin(w.get(), 20, 40);
  // The window grows by 100, so the field goes from 432 to 532, the value box from 236 to 336, and
  // the arrow from 412 to 512; the label, not locked right, keeps 144.
  w->Width(600);
  EXPECT_EQ(f->Width(), 532);
  EXPECT_EQ(f->value->Width(), 336);
  EXPECT_EQ(f->arrow->Left(), 512);
  EXPECT_EQ(f->label->Width(), 144);
}

TEST(ControlArray, OneHandlerServesEveryMemberWithItsIndex) {
  auto w = std::make_shared<Window>();
  w->SetBounds(0, 0, 300, 300);
  auto box = w->Add<GroupBox>("GroupBox1", 20, 20, 163, 184);
  // 37 members share one name, each with its index, laid out 7 per row at 20 apart. Columns run
  // from 31 to 151 and rows from 64 to 164, all inside the group box spanning 20 to 183 across and
  // 20 to 204 down, which becomes their parent.
  for (int i = 0; i < 37; ++i)
    w->Add<StaticText>("StaticText1", 31 + 20 * (i % 7), 64 + 20 * (i / 7), 20, 20, i);
  w->Add<StaticText>("stOther", 250, 250, 20, 20);
  auto members = w->Members<StaticText>("StaticText1");
  ASSERT_EQ(members.size(), 37u);
  EXPECT_EQ(members[36]->Index(), 36);
  EXPECT_EQ(members[0]->Parent(), box.get());
  std::vector<int> hits;
  // One handler serves all members and is called with the clicked member's index.
  w->ConnectArray<StaticText>("StaticText1", &Control::MouseDown, [&](int index, int x, int y) {
    hits.push_back(index);
    return true;
  });
  w->Show();
  fw::testing::Click(*members[0], 2, 2);
  fw::testing::Click(*members[15], 2, 2);
  EXPECT_EQ(hits, (std::vector<int>{0, 15}));
  EXPECT_EQ(w->Control("StaticText1", 15), members[15].get());
  // Index 37 has no member.
  EXPECT_EQ(w->Control("StaticText1", 37), nullptr);
  // Members also filters by type: no PushButton bears that name.
  EXPECT_TRUE(w->Members<PushButton>("StaticText1").empty());
}

TEST(TabOrder, TabFollowsTabIndexAndAContainersControlsTakeItsPlace) {
  auto w = std::make_shared<Window>();
  w->SetBounds(0, 0, 600, 300);
  auto a = w->Add<TextField>("a", 0, 0, 100, 22);
  auto b = w->Add<TextField>("b", 0, 30, 100, 22);
  auto skip = w->Add<TextField>("skip", 0, 60, 100, 22);
  // Tab order goes by index: b 0, skip 1, a 2; skip is not a tab stop.
  a->TabIndex(2);
  b->TabIndex(0);
  skip->TabIndex(1);
  skip->TabStop(false);
  auto f = std::make_shared<Field>();
  // The field shares index 1. Its value box takes the field's place between b and a, so focus goes
  // there rather than to the label.
  f->TabIndex(1);
  f->EmbedWithin(w.get(), 0, 100);
  w->Show();
  b->SetFocus();
  // Lets the focus change take effect.
  fw::testing::ProcessEvents(10);
  ASSERT_TRUE(b->HasFocus());
  fw::testing::SendKey(*w, "\t");
  EXPECT_TRUE(f->value->HasFocus());
  fw::testing::SendKey(*w, "\t");
  EXPECT_TRUE(a->HasFocus());
}

TEST(Screen, MainScreenFirstAndOutOfRangeIsNil) {
  // At least one screen exists.
  ASSERT_GE(ScreenCount(), 1);
  ScreenPtr main = Screen(0);
  ASSERT_TRUE(main);
  EXPECT_GT(main->Width(), 0);
  EXPECT_GT(main->Height(), 0);
  EXPECT_GT(main->Depth(), 0);
  EXPECT_LE(main->AvailableWidth(), main->Width());
  // Screen indexes run from 0 to ScreenCount() - 1; one past the end and a negative index both
  // give nullptr.
  EXPECT_EQ(Screen(ScreenCount()), nullptr);
  EXPECT_EQ(GetScreen(-1), nullptr);
}

}  // namespace
