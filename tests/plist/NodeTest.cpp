// Typed accessors, children and arrays, the cursor, searching, the dump and moving entries.
#include <gtest/gtest.h>

#include <limits>

#include "framework/Clipboard.h"
#include "framework/MessageDialog.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "plist/PlistSupport.h"

using plisttest::Describe;

namespace {

// A document on a file that does not exist yet: an empty root that records errors.
struct Doc {
  // Each Doc gets its own temporary folder, so the prefs file named on the next line never exists
  // when the document opens.
  orvtest::TempDir dir;
  // A path with no file behind it gives an empty root, and the tests read error and errorMessage
  // here after each call on that root.
  plist doc{fw::GetFolderItem(dir.File("prefs.plist"))};
  plistDict& root() { return *doc.root; }
};

// A getter that finds no key stores its default under that key with a type, so the key exists
// afterwards; none of these calls sets the document's error.
TEST(Typed, MissingKeysStoreTheirDefault) {
  Doc d;
  EXPECT_EQ(d.root().GetInteger("Left", -1), -1);
  EXPECT_EQ(d.root().GetType("Left"), "integer");
  // The stored default is text: the integer -1 is kept as "-1".
  EXPECT_EQ(d.root().values.Value("Left"), "-1");
  EXPECT_EQ(d.root().GetString("ShowToolBar", "Y"), "Y");
  EXPECT_EQ(d.root().GetType("ShowToolBar"), "string");
  EXPECT_FALSE(d.doc.error);
  EXPECT_EQ(d.root().GetData("blob", "QUJD"), "QUJD");
  EXPECT_EQ(d.root().GetType("blob"), "string");
  // With no default given, GetBoolean returns true and stores a boolean.
  EXPECT_TRUE(d.root().GetBoolean("flag"));
  EXPECT_EQ(d.root().GetType("flag"), "boolean");
  EXPECT_EQ(d.root().GetDouble("r", 2.5), 2.5);
  EXPECT_EQ(d.root().GetReal("r2"), 0.0);
  EXPECT_EQ(d.root().GetType("r2"), "real");
  auto date = d.root().GetDate("when", fw::Date(2012, 3, 7, 9, 5, 0));
  ASSERT_TRUE(date);
  EXPECT_EQ(date->SQLDateTime(), "2012-03-07 09:05:00");
  // The date is stored in ISO form with a trailing Z, while SQLDateTime gives the same clock
  // fields with a space; 09:05:00 survives both.
  EXPECT_EQ(d.root().values.Value("when"), "2012-03-07T09:05:00Z");
}

// A setter of the key's stored type overwrites the value; a setter of another type leaves the
// value and records a Type Mismatch that names the stored type.
TEST(Typed, SettersReadBackAndRefuseOtherTypes) {
  Doc d;
  d.root().SetInteger("Left", 120);
  EXPECT_EQ(d.root().GetInteger("Left", -1), 120);
  EXPECT_FALSE(d.doc.error);
  // SetInteger takes a double and rounds it to the nearest whole number: -42.6 is stored as "-43",
  // and GetInteger reads back -43.
  d.root().SetInteger("neg", -42.6);
  EXPECT_EQ(d.root().values.Value("neg"), "-43");
  EXPECT_EQ(d.root().GetInteger("neg"), -43);

  d.root().SetString("Left", "x");
  EXPECT_TRUE(d.doc.error);
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: Left is a integer");
  // The refused SetString left 120 in place.
  EXPECT_EQ(d.root().GetInteger("Left", -1), 120);

  d.root().SetString("s", "text");
  // SetData replaces the type with data without any check, so the next SetString on "s" is
  // refused.
  d.root().SetData("s", "AAAA");  // no check: replaces and retypes
  EXPECT_EQ(d.root().GetType("s"), "data");
  d.root().SetString("s", "again");
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: s is a data");

  d.root().SetReal("r", 1.25);
  d.root().SetReal("r", 2.5);
  EXPECT_EQ(d.root().GetReal("r"), 2.5);
  // SetDouble on an integer key is refused in the same way as SetString.
  d.root().SetDouble("Left", 1.5);
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: Left is a integer");

  // An error stays through a GetBoolean that succeeds; the next good setter clears it.
  d.root().SetBoolean("b", true);
  d.root().SetString("Left", "refused");
  EXPECT_TRUE(d.root().GetBoolean("b", false));
  EXPECT_TRUE(d.doc.error);
  // SetBoolean on the existing boolean key clears both error and errorMessage.
  d.root().SetBoolean("b", false);
  EXPECT_FALSE(d.doc.error);
  EXPECT_EQ(d.doc.errorMessage, "");
}

struct RefusalCase {
  const char* name;
  std::function<void(plistDict&)> act;
  const char* message;
};

// A getter on a key of the wrong type returns a fixed fallback, not the default it was given: -1
// for a date read as a number, 0 for a dict.
TEST(Typed, GettersRefuseWithTheirMessagesAndFallbacks) {
  Doc d;
  plistDict& r = d.root();
  r.SetDate("when", fw::Date(2020, 1, 2));
  r.AddChild("kid");
  r.SetString("str", "true");
  // The date exists, so GetInteger returns -1 instead of 5, and the message names the date type.
  EXPECT_EQ(r.GetInteger("when", 5), -1);
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: when is a date");
  EXPECT_EQ(r.GetDouble("when", 5), -1.0);
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: when is a date");
  // Reading a child dict as a value is an Illegal Type rather than a Type Mismatch, and it returns
  // 0 instead of 5.
  EXPECT_EQ(r.GetInteger("kid", 5), 0);
  EXPECT_EQ(d.doc.errorMessage, "Illegal Type: kid is a dict");
  EXPECT_EQ(r.GetDouble("kid"), 0.0);
  EXPECT_FALSE(r.GetDate("kid").has_value());
  EXPECT_EQ(d.doc.errorMessage, "Illegal Type: kid is a dict");
  // GetValue looks only in the values store, where a dict child has no entry, so it reports the
  // key as missing and returns "" rather than "x".
  EXPECT_EQ(r.GetValue("kid", "x"), "");
  EXPECT_EQ(d.doc.errorMessage, "Key kid does not exist");
  // A string that reads "true" is still a string: GetBoolean returns false, not the default true.
  EXPECT_FALSE(r.GetBoolean("str", true));
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: str is a string");
  r.SetString("bad", "x");
  r.SetData("baddate", "not a date");
  auto got = r.GetDate("baddate");
  // A data text that is no date still yields a date object; only the error message tells the
  // caller.
  EXPECT_TRUE(got.has_value());
  EXPECT_EQ(d.doc.errorMessage, "Could not create date object from baddate(not a date)");
}

// Numbers are parsed from their stored text; a text that parses but does not fit the target type
// gives the default.
TEST(Typed, NumbersThatDoNotFitGiveTheDefault) {
  orvtest::TempDir dir;
  auto doc = plisttest::Read(dir,
                             "<key>big</key>\n<integer>1e20</integer>\n<key>nan</key>\n<integer>nan</integer>\n"
                             "<key>inf</key>\n<real>1e400</real>\n<key>word</key>\n<integer>abc</integer>\n"
                             "<key>str</key>\n<string>42</string>\n<key>frac</key>\n<real>-7.9</real>\n");
  // 1e20 is larger than any int, so the default 9 comes back; "nan" also gives 9.
  EXPECT_EQ(doc->root->GetInteger("big", 9), 9);
  EXPECT_EQ(doc->root->GetInteger("nan", 9), 9);
  // 1e400 overflows a double to infinity and is refused in the same way as NaN.
  EXPECT_EQ(doc->root->GetDouble("inf", 9.5), 9.5);
  EXPECT_EQ(doc->root->GetDouble("nan", 9.5), 9.5);
  // Text that is no number gives 0, not the default, so an unparsable text and an out-of-range one
  // end differently.
  EXPECT_EQ(doc->root->GetInteger("word", 9), 0);
  // A string holding digits reads as an integer without a Type Mismatch.
  EXPECT_EQ(doc->root->GetInteger("str", 9), 42);
  // Reading truncates toward zero, so -7.9 gives -7, while SetInteger rounds (-42.6 became -43
  // above).
  EXPECT_EQ(doc->root->GetInteger("frac", 9), -7);
  plistDict n;
  // NaN has no whole value, so it is stored as "0".
  n.SetInteger("x", std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(n.values.Value("x"), "0");
  // 1e20 is stored, but it reads back as the default 3, like the value from the file above.
  n.SetInteger("y", 1e20);
  EXPECT_EQ(n.GetInteger("y", 3), 3);
}

// Under a locale whose decimal sign is a comma, reading and writing still use a point in both
// directions.
TEST(Typed, NumbersKeepTheirPointUnderACommaDecimalLocale) {
  orvtest::CommaDecimalLocale german;
  // If the machine has no such locale, the test stops here rather than passing without testing
  // anything.
  ASSERT_TRUE(german.Active());
  orvtest::TempDir dir;
  auto doc = plisttest::Read(dir,
                             "<key>scale</key>\n<real>1.5</real>\n<key>frac</key>\n<real>-7.9</real>\n"
                             "<key>Left</key>\n<integer>120</integer>\n<key>exp</key>\n<real>2.5e-3</real>\n");
  EXPECT_EQ(doc->root->GetDouble("scale", 9), 1.5);
  EXPECT_EQ(doc->root->GetInteger("frac", 9), -7);
  EXPECT_EQ(doc->root->GetInteger("Left", 9), 120);
  EXPECT_EQ(doc->root->GetDouble("exp", 9), 0.0025);
  doc->root->SetDouble("ratio", 0.25);
  // 714.6 rounds to 715, and the saved file holds "<integer>715</integer>".
  doc->root->SetInteger("Width", 714.6);
  doc->Save();
  const std::string text = orvtest::ReadFile(dir.File("p.plist"));
  EXPECT_NE(text.find("<real>0.25</real>"), std::string::npos) << text;
  EXPECT_NE(text.find("<integer>715</integer>"), std::string::npos) << text;
  // Reading the saved file back keeps both the value from the fixture and the one set before the
  // save.
  plist back(fw::GetFolderItem(dir.File("p.plist")));
  EXPECT_EQ(back.root->GetDouble("scale", 9), 1.5);
  EXPECT_EQ(back.root->GetDouble("ratio", 9), 0.25);
}

TEST(Typed, DatesKeepTheirClockFields) {
  plistDict n;
  n.SetDate("d", fw::Date(2012, 3, 7, 9, 5, 0));
  EXPECT_EQ(n.values.Value("d"), "2012-03-07T09:05:00Z");
  auto back = n.GetDate("d");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->SQLDateTime(), "2012-03-07 09:05:00");
  // A date text without a time still parses, and SQLDate gives the day alone.
  n.SetData("dayonly", "2001-12-31");
  EXPECT_EQ(n.GetDate("dayonly")->SQLDate(), "2001-12-31");
}

// A plistDict made on its own has no document: getters give their defaults, and refusals still
// happen but leave no error anywhere.
TEST(Typed, NodeWithoutDocumentRecordsNothing) {
  plistDict n;
  EXPECT_EQ(n.GetValue("k", "d"), "d");
  n.SetInteger("i", 1);
  n.SetString("i", "refused");
  // The refused SetString left the integer type in place.
  EXPECT_EQ(n.GetType("i"), "integer");
  n.AddChild("c");
  EXPECT_EQ(n.GetValue("c"), "");
}

// Slot 0 of children and childrenNames is filled from the start, so a node with N child nodes
// holds N + 1 entries; Describe also begins its search at 1.
TEST(Children, AddLookUpAndRefuse) {
  Doc d;
  plistDict& r = d.root();
  plistDict fresh;
  EXPECT_EQ(fresh.children.size(), 1u);
  EXPECT_EQ(fresh.childrenNames.size(), 1u);
  EXPECT_EQ(fresh.indexOf, -1);

  r.AddChild("c");
  // The second AddChild of the same name is refused; the size of 2 is slot 0 plus "c".
  r.AddChild("c");
  EXPECT_EQ(d.doc.errorMessage, "Child exists: c already exists");
  EXPECT_EQ(r.children.size(), 2u);
  // child() makes a dict when the key is missing and returns the same node on later calls, with
  // its parent and name set.
  auto c = r.child("new");
  ASSERT_TRUE(c);
  EXPECT_EQ(r.GetType("new"), "dict");
  EXPECT_EQ(r.child("new"), c);
  EXPECT_EQ(c->parent, &r);
  EXPECT_EQ(c->name, "new");
  // AddArray returns true when it creates the array and false when the name is already taken.
  EXPECT_TRUE(r.AddArray("arr"));
  EXPECT_FALSE(r.AddArray("arr"));
  EXPECT_EQ(d.doc.errorMessage, "Array exists: arr already exists");
  EXPECT_TRUE(r.child("arr")->isArray);
  r.SetString("plain", "v");
  // child() on a key that holds a plain value returns nullptr and records Child exists.
  EXPECT_EQ(r.child("plain"), nullptr);
  EXPECT_EQ(d.doc.errorMessage, "Child exists: plain already exists");
  // Four keys: c, new, arr and plain.
  EXPECT_EQ(r.count(), 4);

  // Only array nodes accept appends; the message uses the node's name, here root, and nothing is
  // added.
  r.AppendInteger(1);
  EXPECT_EQ(d.doc.errorMessage, "root is not an array");
  EXPECT_EQ(r.count(), 4);
}

TEST(Children, AppendIndexAndRemoveRenumber) {
  Doc d;
  // child() always makes a dict; an array node only comes from AddArray.
  auto a = d.root().child("x");  // made as a dict; arrays come from AddArray
  d.root().AddArray("arr");
  auto arr = d.root().child("arr");
  arr->AppendString("a");
  arr->AppendDict();
  arr->AppendString("c");
  arr->AppendDict();
  // indexOf holds the number of the last member appended: four appends give 0 to 3, so it is 3.
  EXPECT_EQ(arr->indexOf, 3);
  EXPECT_EQ(Describe(*arr), "{0:string=a; 1:dict{}; 2:string=c; 3:dict{}}");
  arr->index(3)->SetString("mark", "second dict");
  // index() returns only members that are nodes, so the string at 0 and the missing member 9 both
  // give nullptr.
  EXPECT_EQ(arr->index(0), nullptr);  // a value member is no node
  EXPECT_EQ(arr->index(9), nullptr);
  EXPECT_EQ(arr->index(1)->name, "1");

  // Removing member 1 renumbers the later members down: the string at 2 becomes 1, the dict at 3
  // becomes 2, and that node's name follows.
  arr->Remove(1);
  EXPECT_EQ(Describe(*arr), "{0:string=a; 1:string=c; 2:dict{mark:string=second dict}}");
  EXPECT_EQ(arr->index(2)->name, "2");
  EXPECT_EQ(arr->index(2)->GetString("mark"), "second dict");
  // children now holds slot 0 and the one remaining dict.
  EXPECT_EQ(arr->children.size(), 2u);

  // With three members, only 0 to 2 are valid, so both 3 and -1 are refused.
  arr->Remove(3);
  EXPECT_EQ(d.doc.errorMessage, "Subscript out of range");
  arr->Remove(-1);
  EXPECT_EQ(d.doc.errorMessage, "Subscript out of range");
  EXPECT_EQ(arr->count(), 3);
  arr->Remove("0");  // a member number given as text
  EXPECT_EQ(Describe(*arr), "{0:string=c; 1:dict{mark:string=second dict}}");

  // Removing by number works only on arrays.
  d.root().Remove(0);
  EXPECT_EQ(d.doc.errorMessage, "root is not an array");
  d.root().SetString("2010", "year key");
  d.root().Remove("2010");  // in a dictionary a number-like text is a key
  EXPECT_FALSE(d.root().Exists("2010"));
  // Removing a child dict by its key drops the node as well, which leaves slot 0 and arr.
  d.root().Remove("x");
  EXPECT_FALSE(d.root().Exists("x"));
  EXPECT_EQ(d.root().child("arr"), arr);
  EXPECT_EQ(d.root().children.size(), 2u);
  (void)a;
}

// After a removal, members 0, 2, 3 and 4 are renumbered to 0 to 3, and a save and reload keep a,
// c, d and e in that order.
TEST(Children, RemovedMembersKeepTheirOrderThroughASave) {
  Doc d;
  d.root().AddArray("arr");
  auto arr = d.root().child("arr");
  for (const char* s : {"a", "b", "c", "d", "e"}) arr->AppendString(s);
  arr->Remove(1);
  d.doc.Save();
  plist back(fw::GetFolderItem(d.dir.File("prefs.plist")));
  EXPECT_EQ(Describe(*back.root->child("arr")), "{0:string=a; 1:string=c; 2:string=d; 3:string=e}");
}

// The cursor walks keys in the order they were added, values and child dicts alike.
TEST(Cursor, WalksEveryKeyOnce) {
  plistDict n;
  // On an empty node MoveFirst does not set eof; the CurrentKey call that finds nothing sets it
  // and returns "".
  n.MoveFirst();
  EXPECT_FALSE(n.eof);
  EXPECT_EQ(n.CurrentKey(), "");
  EXPECT_TRUE(n.eof);
  n.MoveLast();
  EXPECT_EQ(n.CurrentKey(), "");  // index -1 on an empty node must not fail

  n.SetString("a", "1");
  n.SetString("b", "2");
  n.AddChild("c");
  std::vector<std::string> seen;
  // CurrentKey is called on each loop step, and it is the call past "c" that turns eof true.
  for (n.MoveFirst(); !n.eof; n.MoveNext()) seen.push_back(n.CurrentKey());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  // After the walk the cursor reads 0 again.
  EXPECT_EQ(n.currentIndex, 0);
  n.MoveFirst();
  // MoveLast after MoveFirst goes to the last key, and one MoveNext past it sets eof.
  n.MoveLast();
  EXPECT_EQ(n.CurrentKey(), "c");
  n.MoveNext();
  EXPECT_TRUE(n.eof);
}

// The search walks the document from the root in key order, goes down into child dicts, and
// compares the search text with the text of each value.
TEST(Search, FindsHitsInWalkOrder) {
  Doc d;
  plistDict& r = d.root();
  r.AddChild("empty");
  r.SetString("a", "apple pie");
  r.child("nested")->SetInteger("n", 120);
  r.child("nested")->SetString("b", "Pineapple");
  r.AddArray("list");
  r.child("list")->AppendString("no match");
  // A failed search leaves foundDict null and foundKey empty.
  EXPECT_FALSE(d.doc.Find("zzz"));
  EXPECT_EQ(d.doc.foundDict, nullptr);
  EXPECT_EQ(d.doc.foundKey, "");

  ASSERT_TRUE(d.doc.Find("apple"));
  EXPECT_EQ(d.doc.foundKey, "a");
  EXPECT_EQ(d.doc.foundDict.get(), &r);
  // FindNext goes on from the last hit into the nested dict, where "Pineapple" also holds the
  // text.
  ASSERT_TRUE(d.doc.FindNext("apple"));
  EXPECT_EQ(d.doc.foundKey, "b");
  EXPECT_EQ(d.doc.foundDict, r.child("nested"));
  EXPECT_EQ(d.doc.foundValue, "Pineapple");
  EXPECT_EQ(d.doc.foundType, "string");
  // When there is no further hit, the found fields keep the last hit.
  EXPECT_FALSE(d.doc.FindNext("apple"));
  EXPECT_EQ(d.doc.foundKey, "b");

  // The integer 120 matches "12" through its digits, so numbers are searched as text.
  ASSERT_TRUE(d.doc.FindNext("12"));  // a new text starts over
  EXPECT_EQ(d.doc.foundKey, "n");
  EXPECT_EQ(d.doc.foundType, "integer");
  EXPECT_FALSE(d.doc.FindNext("12"));
  // ClearSearch on the nested dict lets the same text hit there again.
  d.doc.ClearSearch(r.child("nested"));
  EXPECT_TRUE(d.doc.FindNext("12"));
  // The search added no keys to the empty child.
  EXPECT_EQ(r.child("empty")->count(), 0);
}

// Dump puts the whole document on the clipboard as XML, replacing whatever was there, and ends
// each line with a carriage return.
TEST(Dump, ListsTheDocumentOnTheClipboard) {
  Doc d;
  {
    // This text is placed on the clipboard first and must be gone after Dump.
    fw::Clipboard c;
    c.Text("left over");
    c.Close();
  }
  d.root().SetString("s", "a<b");
  d.root().AddChild("e");
  d.root().AddArray("a");
  d.root().child("a")->AppendBoolean(false);
  d.doc.Dump();
  // Each key is followed by a marker line: <search/> for this document made in memory, and
  // <nosearch/> for the one read from a file below.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r"
      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\r"
      "<plist version=\"1.0\">\r<dict>\r"
      "\t<key>s</key>\r\t<search/>\r\t<string>a&lt;b</string>\r"
      "\t<key>e</key>\r\t<search/>\r\t<dict/>\r"
      "\t<key>a</key>\r\t<search/>\r\t<array>\r\t\t<false/>\r\t</array>\r"
      "</dict>\r</plist>\r";
  EXPECT_EQ(fw::Clipboard().Text(), expected);
  // A second Dump gives the same text again.
  d.doc.Dump();
  EXPECT_EQ(fw::Clipboard().Text(), expected);

  orvtest::TempDir dir;
  auto read = plisttest::Read(dir, "<key>k</key>\n<string>v</string>\n");
  read->Dump();
  EXPECT_NE(fw::Clipboard().Text().find("<key>k</key>\r\t<nosearch/>\r"), std::string::npos);
}

// AbsolutePath joins the node names from the root with colons, starting with ":root".
TEST(Paths, FromTheRoot) {
  Doc d;
  auto c = d.root().child("a")->child("b")->child("c");
  EXPECT_EQ(c->AbsolutePath(), ":root:a:b:c");
  EXPECT_EQ(d.root().child("x")->AbsolutePath(), ":root:x");
  EXPECT_EQ(d.root().AbsolutePath(), ":root");
  // Below a node named "root" the path starts over: z under q:root gives ":root:z", not
  // ":root:q:root:z".
  auto r = d.root().child("q")->child("root")->child("z");
  EXPECT_EQ(r->AbsolutePath(), ":root:z");
}

// Copy leaves the source key in place; Move takes it away, and when a new name is given it stores
// the value under that name.
TEST(Move, ValuesBetweenNodes) {
  Doc d;
  plistDict& r = d.root();
  auto other = r.child("other");
  r.SetString("s", "text");
  r.Copy("s", other);
  EXPECT_EQ(other->GetString("s"), "text");
  EXPECT_TRUE(r.Exists("s"));
  r.Move("s", other.get(), true, "renamed");
  EXPECT_EQ(other->GetString("renamed"), "text");
  EXPECT_FALSE(r.Exists("s"));

  r.SetInteger("i", 7);
  r.AddArray("arr");
  r.child("arr")->AppendString("first");
  // Moving a value into an array appends it as the next member: after "first" at 0, the 7 lands at
  // 1.
  r.Move("i", r.child("arr"));
  EXPECT_EQ(Describe(*r.child("arr")), "{0:string=first; 1:integer=7}");

  // A missing source and a null destination are each refused with their own message.
  r.Move("nothing", other);
  EXPECT_EQ(d.doc.errorMessage, "Source does not exist.");
  r.Move("arr", nullptr);
  EXPECT_EQ(d.doc.errorMessage, "Destination is nil");

  // Out of an array: the rest renumbers.
  r.child("arr")->Move("0", other);
  // The array's key "0" becomes the key "0" in the dict, and the 7 moves down from 1 to 0.
  EXPECT_EQ(other->GetString("0"), "first");
  EXPECT_EQ(Describe(*r.child("arr")), "{0:integer=7}");
}

// A moved or copied subtree keeps its shape, which is compared through Describe before and after.
TEST(Move, NestedStructuresAndRefusals) {
  Doc d;
  plistDict& r = d.root();
  auto src = r.child("src");
  src->SetString("k", "v");
  src->child("inner")->SetBoolean("f", true);
  src->AddArray("list");
  src->child("list")->AppendInteger(1);
  src->child("list")->AppendDict();
  src->child("list")->index(1)->SetDate("d", fw::Date(2001, 2, 3, 4, 5, 6));
  src->AddChild("none");
  // The shape is taken before the move: k, inner, a list holding an integer and a dated dict, and
  // the empty none.
  const std::string shape = Describe(*src);

  auto dest = r.child("dest");
  r.Move("src", dest);
  EXPECT_FALSE(r.Exists("src"));
  ASSERT_TRUE(dest->Exists("src"));
  EXPECT_EQ(Describe(*dest->child("src")), shape);

  r.AddArray("arr");
  // Copying a dict into an array makes it member 0, and dest keeps its own copy.
  dest->Copy("src", r.child("arr"));
  EXPECT_EQ(r.child("arr")->count(), 1);
  EXPECT_EQ(Describe(*r.child("arr")->index(0)), shape);

  // Into itself or below itself: refused, nothing lost.
  auto moved = dest->child("src");
  // The destination lies inside the dict being moved, so the move is refused and the source keeps
  // its shape.
  dest->Move("src", moved->child("inner"));
  EXPECT_EQ(d.doc.errorMessage, "Cannot move src into itself");
  EXPECT_EQ(Describe(*dest->child("src")), shape);
  // Moving a key into the node that already holds it is refused as well.
  dest->Move("src", dest);
  EXPECT_TRUE(d.doc.error);
  EXPECT_EQ(Describe(*dest->child("src")), shape);

  // A destination that holds the name with another type keeps the source.
  r.SetInteger("n", 1);
  r.child("dest")->SetString("n", "taken");
  // dest already holds "n" as a string, so the integer stays in r.
  r.Move("n", r.child("dest"));
  EXPECT_EQ(d.doc.errorMessage, "Type Mismatch: n is a string");
  EXPECT_TRUE(r.Exists("n"));
}

// Rename refuses a name that is already in use; otherwise it moves the value under the new key.
TEST(Move, Rename) {
  Doc d;
  plistDict& r = d.root();
  r.SetString("a", "1");
  r.SetString("b", "2");
  r.Rename("a", "b");
  EXPECT_EQ(d.doc.errorMessage, "Key b already exists.");
  EXPECT_EQ(r.GetString("a"), "1");
  r.Rename("a", "c");
  EXPECT_FALSE(r.Exists("a"));
  EXPECT_EQ(r.GetString("c"), "1");

  r.AddArray("arr");
  auto arr = r.child("arr");
  for (const char* s : {"x", "y", "z"}) arr->AppendString(s);
  // In an array the new name is not used: the member goes to the end and the rest renumber, so x,
  // y, z becomes y, z, x.
  arr->Rename("0", "ignored");
  EXPECT_EQ(Describe(*arr), "{0:string=y; 1:string=z; 2:string=x}");
}

}  // namespace

namespace {

// While debug is set, each failure also opens a message dialog; the queued hook reads its text and
// presses the action button so the test never waits.
TEST(Debug, FailuresAreShownWhileDebugIsSet) {
  Doc d;
  d.root().SetInteger("Left", 1);
  std::vector<std::string> shown;
  fw::testing::OnNextModal([&](fw::Window& w) {
    fw::MessageDialog* m = fw::MessageDialog::FromWindow(w);
    ASSERT_NE(m, nullptr);
    shown.push_back(m->Message());
    m->Push(m->ActionButton());
  });
  // Debug is set after the hook is queued, so the SetString that follows is the one failure the
  // hook sees.
  d.doc.debug = true;
  d.root().SetString("Left", "x");
  EXPECT_EQ(shown, (std::vector<std::string>{"Type Mismatch: Left is a integer"}));
  d.doc.debug = false;
  d.root().SetString("Left", "y");  // no hook queued: nothing may be shown now
  // No hook is left, because the one queued was used by the failure shown above.
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0);
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
