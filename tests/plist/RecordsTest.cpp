// Records of colours, windows and controls kept in a node.
#include <gtest/gtest.h>

#include "framework/CheckBox.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/RadioButton.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "framework/Window.h"
#include "plist/PlistSupport.h"

using plisttest::Describe;

namespace {

struct Doc {
  orvtest::TempDir dir;
  plist doc{fw::GetFolderItem(dir.File("prefs.plist"))};
  plistDict& root() { return *doc.root; }
};

TEST(Records, Colours) {
  Doc d;
  d.root().SetColor("c", fw::RGB(5, 16, 32));
  EXPECT_EQ(d.root().values.Value("c"), "051020");
  EXPECT_EQ(d.root().GetColor("c"), fw::RGB(5, 16, 32));
  d.root().SetColor("w", fw::RGB(255, 171, 0));
  EXPECT_EQ(d.root().GetColor("w"), fw::RGB(255, 171, 0));
  d.root().SetString("black", "000000");
  EXPECT_EQ(d.root().GetColor("black"), fw::RGB(0, 0, 0));
  EXPECT_EQ(d.root().GetColor("absent", fw::RGB(1, 2, 3)), fw::RGB(1, 2, 3));
  EXPECT_EQ(d.root().GetType("absent"), "string");
  d.root().SetInteger("n", 4);
  EXPECT_EQ(d.root().GetColor("n", fw::RGB(9, 9, 9)), fw::RGB(0, 0, 0));
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: n is a integer");
  d.root().SetColor("n", fw::RGB(1, 1, 1));
  EXPECT_EQ(d.root().GetType("n"), "integer");
  d.root().AppendColor(fw::RGB(1, 1, 1));
  EXPECT_EQ(d.doc.errorMessage, "root is not an array");
  d.root().AddArray("cols");
  d.root().child("cols")->AppendColor(fw::RGB(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(d.root().child("cols")->GetColor("0"), fw::RGB(0xAB, 0xCD, 0xEF));
}

TEST(Records, Windows) {
  Doc d;
  auto w = std::make_shared<fw::Window>();
  w->Title("Main");
  w->SetBounds(10, 20, 300, 200);
  d.root().GetWindow("win", *w);  // absent: stores the window as it is
  EXPECT_EQ(w->Title(), "Main");
  EXPECT_EQ(w->Left(), 10);
  EXPECT_EQ(Describe(*d.root().child("win")),
            "{windowName:string=Main; WindowPos:dict{left:integer=10; top:integer=20; width:integer=300; "
            "height:integer=200}}");
  w->Title("Moved");
  w->SetBounds(50, 60, 320, 240);
  d.root().SetWindow("win", *w);
  auto other = std::make_shared<fw::Window>();
  d.root().GetWindow("win", *other);
  EXPECT_EQ(other->Title(), "Moved");
  EXPECT_EQ(other->Left(), 50);
  EXPECT_EQ(other->Top(), 60);
  EXPECT_EQ(other->Width(), 320);
  EXPECT_EQ(other->Height(), 240);

  d.root().child("bare")->SetString("windowName", "Bare");
  d.root().GetWindow("bare", *other);
  EXPECT_EQ(other->Title(), "Bare");
  EXPECT_EQ(other->Width(), 0);
  EXPECT_EQ(d.root().child("bare")->child("WindowPos")->GetInteger("height", 7), 0);

  d.root().SetString("plain", "x");
  d.root().GetWindow("plain", *other);  // a plain value is no record: nothing happens
  EXPECT_EQ(other->Title(), "Bare");

  d.root().AddArray("wins");
  d.root().child("wins")->AppendWindow(*w);
  EXPECT_EQ(d.root().child("wins")->index(0)->GetString("windowName"), "Moved");
  d.root().AppendWindow(*w);
  EXPECT_EQ(d.doc.errorMessage, "root is not an array");
}

TEST(Records, ListboxesAndPopups) {
  Doc d;
  auto w = std::make_shared<fw::Window>();
  auto lb = w->Add<fw::Listbox>("lbItems", 0, 0, 200, 100);
  lb->ColumnCount(3);
  lb->AddRow(std::vector<std::string>{"a", "1", "x"});
  lb->AddRow(std::vector<std::string>{"b", "2", "y"});
  lb->AddRow(std::vector<std::string>{"a", "3", "z"});
  lb->ListIndex(0);
  d.root().SetListbox(*lb);
  d.root().SetListbox(*lb);  // rebuilt whole, not added to
  const std::string key = "lbItems." + std::to_string(lb->Index());
  ASSERT_TRUE(d.root().Exists(key));
  auto record = d.root().child(key);
  EXPECT_EQ(record->GetString("default"), "a");
  EXPECT_EQ(Describe(*record->child("elements")->index(1)), "{0:string=b; 1:string=2; 2:string=y}");
  EXPECT_EQ(record->child("elements")->count(), 3);

  auto w2 = std::make_shared<fw::Window>();
  auto two = w2->Add<fw::Listbox>("lbItems", 0, 0, 200, 100);
  two->ColumnCount(2);
  d.root().GetListbox(*two, true);
  ASSERT_EQ(two->ListCount(), 3);
  EXPECT_EQ(two->Cell(1, 1), "2");
  EXPECT_EQ(two->ListIndex(), 2);  // the last row whose text is the default

  auto w3 = std::make_shared<fw::Window>();
  auto keep = w3->Add<fw::Listbox>("lbItems", 0, 0, 200, 100);
  keep->ColumnCount(2);
  d.root().GetListbox(*keep, false);
  EXPECT_EQ(keep->ListIndex(), -1);

  auto pop = w->Add<fw::PopupMenu>("popKind", 0, 0, 100, 20);
  for (const char* s : {"Text", "Number", "Date"}) pop->AddRow(s);
  pop->ListIndex(1);
  auto w4 = std::make_shared<fw::Window>();
  auto target = w4->Add<fw::PopupMenu>("popKind", 0, 0, 100, 20);
  d.root().SetPopup(*pop);
  d.root().GetPopup(*target, true);
  EXPECT_EQ(target->ListCount(), 3);
  EXPECT_EQ(target->ListIndex(), 1);
  EXPECT_EQ(target->List(2), "Date");

  auto empty = w4->Add<fw::Listbox>("lbEmpty", 0, 0, 10, 10);
  d.root().SetListbox(*empty);
  EXPECT_EQ(d.root().child("lbEmpty." + std::to_string(empty->Index()))->GetType("elements"), "array");
  d.root().AppendPopup(*pop);
  EXPECT_EQ(d.doc.errorMessage, "root is not an array");
}

TEST(Records, StringLists) {
  Doc d;
  const std::vector<std::string> list{"a", "b", "c"};
  d.root().SetList("l", list, 5, 1);  // a start beyond the end starts at 0
  EXPECT_EQ(Describe(*d.root().child("l")), "{0:string=a; 1:string=b}");
  d.root().SetList("l", list, 1, 99);
  EXPECT_EQ(Describe(*d.root().child("l")), "{0:string=b; 1:string=c}");
  d.root().SetList("l", list, 2, 1);
  EXPECT_EQ(d.root().child("l")->count(), 0);
  d.root().SetList("l", list, 0, 2);
  std::vector<std::string> out{"old"};
  d.root().GetList("l", out, 1);
  EXPECT_EQ(out, (std::vector<std::string>{"", "a", "b", "c"}));
  d.root().GetList("absent", out, 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.root().GetType("absent"), "dict");
  d.root().AddArray("arr");
  d.root().child("arr")->AppendList(list, 0, 1);
  EXPECT_EQ(Describe(*d.root().child("arr")), "{0:array{0:string=a; 1:string=b}}");
  d.root().AppendList(list, 0, 1);
  EXPECT_EQ(d.doc.errorMessage, "root is not an array");
}

TEST(Records, ControlValues) {
  Doc d;
  auto w = std::make_shared<fw::Window>();
  auto tf = w->Add<fw::TextField>("txtName", 0, 0, 100, 20);
  auto st = w->Add<fw::StaticText>("stLabel", 0, 0, 100, 20);
  auto cb = w->Add<fw::CheckBox>("chkOn", 0, 0, 100, 20);
  auto rb = w->Add<fw::RadioButton>("rbOne", 0, 0, 100, 20);
  tf->Text("typed");
  st->Text("label");
  cb->Value(true);
  rb->Value(false);
  d.root().GetEditField(*tf);  // absent: the control keeps its state, which is stored
  d.root().GetStaticText(*st);
  d.root().GetCheckbox(*cb);
  d.root().GetRadio(*rb);
  EXPECT_EQ(tf->Text(), "typed");
  EXPECT_TRUE(cb->Value());
  EXPECT_EQ(Describe(d.root()),
            "{txtName:string=typed; stLabel:string=label; chkOn:boolean=true; rbOne:boolean=false}");
  d.root().SetString("txtName", "stored");
  d.root().SetBoolean("chkOn", false);
  d.root().SetBoolean("rbOne", true);
  d.root().GetEditField(*tf);
  d.root().GetCheckbox(*cb);
  d.root().GetRadio(*rb);
  EXPECT_EQ(tf->Text(), "stored");
  EXPECT_FALSE(cb->Value());
  EXPECT_TRUE(rb->Value());
  st->Text("changed");
  d.root().SetStaticText(*st);
  EXPECT_EQ(d.root().GetString("stLabel"), "changed");
}

}  // namespace
