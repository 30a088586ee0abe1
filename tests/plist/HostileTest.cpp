// Hostile and awkward preferences files: nesting deeper than any real file, values no getter can
// hold, nodes that leave the tree, early dates, the search's text rule, and plutil's conversions,
// failures and symbolic links. The fixtures beside this file are inputs that once lost a value.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sysexits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>

#include "framework/App.h"
#include "framework/Clipboard.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/Shell.h"
#include "framework/Text.h"
#include "framework/Window.h"
#include "plist/PlistSupport.h"
#include "plist/Plistlib.h"

using plisttest::Describe;

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  return (fs::path(__FILE__).parent_path() / "fixtures" / name).string();
}

// A document whose root holds `depth` dictionaries nested one in the other, the deepest holding
// one string: depth + 1 levels counting the root.
std::string Nested(int depth) {
  std::string body;
  for (int i = 0; i < depth; ++i) body += "<key>d</key>\n<dict>\n";
  body += "<key>leaf</key>\n<string>bottom</string>\n";
  for (int i = 0; i < depth; ++i) body += "</dict>\n";
  return plisttest::Header() + body + "</dict>\n</plist>\n";
}

std::string RunShell(const std::string& command, int* code) {
  fw::Shell sh;
  sh.Execute(command);
  *code = sh.ErrorCode();
  return sh.Result();
}

// plutil as a command line, taken as hung (and ended) once the common bound has passed.
std::string BoundedPlutil() { return "timeout " + std::to_string(orvtest::kHangMs / 1000) + " plutil"; }

int FilesIn(const std::string& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// ---- nesting ----

// The store starts with its defaults; the file, which it did not read, keeps its bytes.
TEST(Nesting, TwelveThousandLevelsAreRefusedAndTheFileIsKept) {
  orvtest::TempDir dir;
  const std::string path = dir.File("deep.plist");
  orvtest::WriteFile(path, Nested(12000));
  {
    plist doc(fw::GetFolderItem(path));
    EXPECT_TRUE(doc.error);
    EXPECT_EQ(doc.errorMessage, "Nested deeper than 512 levels");
    EXPECT_EQ(doc.root->count(), 0);
    EXPECT_EQ(doc.root->children.size(), 1u);
    EXPECT_EQ(doc.root->name, "root");
    EXPECT_EQ(doc.root->RootClass(), &doc);
    EXPECT_EQ(doc.root->GetInteger("Left", -1), -1);  // the defaults, as for a new file
    doc.root->SetInteger("Left", 40);
    doc.Save();
  }
  EXPECT_TRUE(orvtest::ReadFile(path) == Nested(12000));
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(Nesting, TheLimitCountsTheRoot) {
  orvtest::TempDir dir;
  for (const auto& [depth, refused] : {std::pair{511, false}, std::pair{512, true}}) {
    orvtest::WriteFile(dir.File("p.plist"), Nested(depth));
    plist doc(fw::GetFolderItem(dir.File("p.plist")));
    EXPECT_EQ(doc.error, refused) << depth << ": " << doc.errorMessage;
    EXPECT_EQ(doc.root->count(), refused ? 0 : 1) << depth;
  }
}

TEST(Nesting, FiveHundredLevelsLoadSaveSearchDumpAndCopy) {
  orvtest::TempDir dir;
  const std::string path = dir.File("deep.plist");
  orvtest::WriteFile(path, Nested(500));
  plist doc(fw::GetFolderItem(path));
  ASSERT_FALSE(doc.error) << doc.errorMessage;
  const std::string tree = Describe(*doc.root);
  EXPECT_NE(tree.find("{leaf:string=bottom}"), std::string::npos);
  doc.Save();
  const std::string saved = orvtest::ReadFile(path);

  plist back(fw::GetFolderItem(path));
  ASSERT_FALSE(back.error) << back.errorMessage;
  EXPECT_EQ(Describe(*back.root), tree);
  back.Save();
  EXPECT_EQ(orvtest::ReadFile(path), saved);

  ASSERT_TRUE(back.Find("BOTTOM"));
  EXPECT_EQ(back.foundKey, "leaf");
  std::string expectedPath = ":root";
  for (int i = 0; i < 500; ++i) expectedPath += ":d";
  EXPECT_EQ(back.foundDict->AbsolutePath(), expectedPath);
  EXPECT_FALSE(back.FindNext("bottom"));

  back.Dump();
  EXPECT_NE(fw::Clipboard().Text().find("<string>bottom</string>"), std::string::npos);

  back.root->Copy("d", back.root->child("copy"));
  EXPECT_FALSE(back.error) << back.errorMessage;
  EXPECT_EQ(Describe(*back.root->child("copy")->child("d")), Describe(*back.root->child("d")));
}

TEST(Nesting, NodesAreNeverMadeDeeperThanTheLimit) {
  orvtest::TempDir dir;
  plist doc(fw::GetFolderItem(dir.File("p.plist")));
  plistDictPtr node = doc.root;
  int levels = 1;
  while (levels < 600) {
    plistDictPtr next = node->child("d");
    if (!next) break;
    node = next;
    ++levels;
  }
  EXPECT_EQ(levels, 512);
  EXPECT_EQ(doc.errorMessage, "Nested deeper than 512 levels");
  EXPECT_FALSE(node->Exists("d"));  // no entry without its node
  EXPECT_FALSE(node->AddArray("a"));
  EXPECT_FALSE(node->Exists("a"));
  node->SetString("leaf", "v");

  // A move that would carry a subtree below the limit is refused whole; the source stays.
  doc.root->child("top")->child("t1")->SetString("k", "v");
  const std::string top = Describe(*doc.root->child("top"));
  doc.root->Move("top", node);
  EXPECT_TRUE(doc.error);
  EXPECT_EQ(doc.errorMessage, "Nested deeper than 512 levels");
  EXPECT_FALSE(node->Exists("top"));
  ASSERT_TRUE(doc.root->Exists("top"));
  EXPECT_EQ(Describe(*doc.root->child("top")), top);

  doc.Save();
  plist back(fw::GetFolderItem(dir.File("p.plist")));
  EXPECT_FALSE(back.error) << back.errorMessage;
}

// ---- moving and copying ----

// Every entry of the fixture of awkward values, with the store's own big integer.
plistDictPtr AwkwardRoot(const orvtest::TempDir& dir, std::unique_ptr<plist>& doc) {
  orvtest::WriteFile(dir.File("p.plist"), orvtest::ReadFile(Fixture("awkward-values.plist")));
  doc = std::make_unique<plist>(fw::GetFolderItem(dir.File("p.plist")));
  EXPECT_FALSE(doc->error) << doc->errorMessage;
  doc->root->SetInteger("own", 4294967296.0);
  doc->root->SetData("blob", "AAEC");
  doc->root->SetBoolean("flag", true);
  return doc->root;
}

TEST(Move, CarriesEveryStoredValueExactly) {
  orvtest::TempDir dir;
  std::unique_ptr<plist> doc;
  plistDictPtr r = AwkwardRoot(dir, doc);
  EXPECT_EQ(r->values.Value("own"), "4294967296");
  std::vector<std::string> keys;
  for (int i = 0; i < r->types.Count(); ++i) keys.push_back(r->types.Key(i));
  ASSERT_GE(keys.size(), 12u);
  const std::string all = Describe(*r);

  plistDictPtr copies = r->child("copies");
  r->AddArray("list");
  plistDictPtr list = r->child("list");
  for (const std::string& k : keys) {
    r->Copy(k, copies);
    EXPECT_FALSE(doc->error) << k << ": " << doc->errorMessage;
    EXPECT_EQ(copies->GetType(k), r->GetType(k)) << k;
    EXPECT_EQ(copies->values.Value(k), r->values.Value(k)) << k;
    r->Copy(k, list);
    const std::string m = fw::Str(list->count() - 1);
    EXPECT_EQ(list->GetType(m), r->GetType(k)) << k;
    EXPECT_EQ(list->values.Value(m), r->values.Value(k)) << k;
  }
  // The copied dictionary, moved whole, arrives the same, and its source goes.
  const std::string copied = Describe(*copies);
  EXPECT_EQ(copied, all);
  plistDictPtr away = r->child("away");
  r->Move("copies", away);
  EXPECT_FALSE(doc->error) << doc->errorMessage;
  EXPECT_FALSE(r->Exists("copies"));
  EXPECT_EQ(Describe(*away->child("copies")), copied);
  // Each value moved by itself under a new name.
  for (const std::string& k : keys) {
    const std::string type = r->GetType(k), text = r->values.Value(k);
    r->Move(k, away.get(), true, k + " moved");
    EXPECT_FALSE(doc->error) << k << ": " << doc->errorMessage;
    EXPECT_FALSE(r->Exists(k)) << k;
    EXPECT_EQ(away->GetType(k + " moved"), type) << k;
    EXPECT_EQ(away->values.Value(k + " moved"), text) << k;
  }
  // And all of it survives a save.
  doc->Save();
  plist back(fw::GetFolderItem(dir.File("p.plist")));
  EXPECT_EQ(Describe(*back.root->child("away")), Describe(*away));
}

// A move or copy refused anywhere inside a dict changes nothing at all: not the source, and not
// the destination, also for the entries that came before the refused one or lie deeper, and an
// entry without a type (a key whose type was never set) among them.
TEST(Move, ARefusedEntryInsideADictChangesNothing) {
  // The dicts, from the root, that hold an entry "b" without a type.
  const std::vector<std::string> untypedB = {"dest", "src"};
  const struct {
    const char* what;
    std::function<void(plistDict& src, plistDict& dest)> fill;
    std::string why;
    std::vector<std::string> untypedIn;
  } cases[] = {
      {"the refused entry first",
       [](plistDict& src, plistDict& dest) {
         src.SetInteger("n", 1);
         src.SetString("s", "x");
         dest.child("src")->SetString("n", "t");
       },
       "Type Mismatch: n is a string"},
      {"the refused entry last",
       [](plistDict& src, plistDict& dest) {
         src.SetString("s", "x");
         src.AddArray("list");
         src.child("list")->AppendString("one");
         src.SetInteger("n", 1);
         dest.child("src")->SetString("n", "t");
       },
       "Type Mismatch: n is a string"},
      {"refused in a deeper dict",
       [](plistDict& src, plistDict& dest) {
         src.SetString("s", "x");
         src.child("inner")->SetString("a", "new");
         src.child("inner")->SetBoolean("b", true);
         dest.child("src")->child("inner")->SetDate("b", fw::Date(2012, 3, 7));
       },
       "Type Mismatch: b is a date"},
      {"a dict onto a value",
       [](plistDict& src, plistDict& dest) {
         src.SetString("s", "x");
         src.child("inner")->SetString("a", "new");
         dest.child("src")->SetString("inner", "plain");
       },
       "Child exists: inner already exists"},
      {"a dict onto an entry without a type, after a value",
       [](plistDict& src, plistDict&) {
         src.SetInteger("a", 1);
         src.child("b")->SetInteger("c", 2);
       },
       "Child exists: b already exists", untypedB},
      {"an array onto an entry without a type, after a value",
       [](plistDict& src, plistDict&) {
         src.SetInteger("a", 1);
         src.AddArray("b");
         src.child("b")->AppendInteger(2);
       },
       "Array exists: b already exists", untypedB},
      {"a value onto an entry without a type, after a value",
       [](plistDict& src, plistDict&) {
         src.SetInteger("a", 1);
         src.SetString("b", "x");
       },
       "Type Mismatch: b is a ", untypedB},
      {"a dict onto an entry without a type, deeper",
       [](plistDict& src, plistDict&) {
         src.SetInteger("a", 1);
         src.child("d")->SetInteger("e", 5);
         src.child("d")->child("b")->SetInteger("c", 2);
       },
       "Child exists: b already exists", {"dest", "src", "d"}},
  };
  for (const auto& c : cases) {
    for (bool remove : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (remove ? ", moved" : ", copied"));
      orvtest::TempDir dir;
      const auto doc = plisttest::Read(dir, "");
      plistDict& r = *doc->root;
      if (!c.untypedIn.empty()) {
        plistDictPtr holder = doc->root;
        for (const std::string& k : c.untypedIn) holder = holder->child(k);
        holder->types.Value("b", "");
      }
      c.fill(*r.child("src"), *r.child("dest"));
      const std::string before = Describe(r);
      r.Move("src", r.child("dest").get(), remove, "");
      EXPECT_TRUE(doc->error);
      EXPECT_EQ(doc->errorMessage, c.why);
      EXPECT_EQ(Describe(r), before);
    }
  }
}

// A dict that takes the entry's entries but holds the entry itself, and a key that names two
// dicts or arrays (as a file that repeats a key gives): neither can be carried whole.
TEST(Move, WhatCannotBeCarriedWholeStaysWhereItWas) {
  orvtest::TempDir dir;
  auto doc = plisttest::Read(dir,
                             "\t<key>a</key>\n\t<array>\n\t\t<string>one</string>\n\t</array>\n"
                             "\t<key>a</key>\n\t<array>\n\t\t<string>two</string>\n\t</array>\n");
  plistDict& r = *doc->root;
  std::vector<plistDictPtr> chain{doc->root};
  for (int level = 1; level <= 20; ++level) {
    chain.push_back(chain.back()->child("N"));
    chain.back()->SetInteger("level", level);
  }
  r.AddChild("dest");
  r.AddArray("list");
  const std::string shape = Describe(r);
  const struct {
    plistDict* from;
    std::string key;
    plistDict* to;
  } moves[] = {
      {chain[15].get(), "N", chain[5].get()},  // chain[5] holds "N": chain[6], above the entry
      {chain[2].get(), "N", chain[1].get()},
      {&r, "a", r.child("dest").get()},
      {&r, "a", r.child("list").get()},
  };
  for (const auto& m : moves) {
    for (bool remove : {true, false}) {
      SCOPED_TRACE(m.key + (remove ? " moved" : " copied"));
      m.from->Move(m.key, m.to, remove, "");
      EXPECT_TRUE(doc->error);
      EXPECT_EQ(Describe(r), shape);
    }
  }
}

TEST(Move, IntoADictOrArrayOfThatNameReportsNoError) {
  orvtest::TempDir dir;
  plist doc(fw::GetFolderItem(dir.File("p.plist")));
  plistDict& r = *doc.root;
  plistDictPtr dest = r.child("dest");
  dest->AddArray("list");
  dest->child("list")->AppendInteger(1);
  dest->child("d")->SetString("kept", "yes");
  r.AddArray("list");
  r.AddChild("d");
  for (const char* key : {"list", "d"}) {
    r.Move(key, dest);
    EXPECT_FALSE(doc.error) << key << ": " << doc.errorMessage;
    EXPECT_FALSE(r.Exists(key));
  }
  EXPECT_EQ(Describe(*dest), "{list:array{0:integer=1}; d:dict{kept:string=yes}}");
}

// ---- removed nodes ----

TEST(Remove, ARemovedNodeLeavesTheDocument) {
  orvtest::TempDir dir;
  auto doc = std::make_unique<plist>(fw::GetFolderItem(dir.File("p.plist")));
  plistDict& r = *doc->root;
  plistDictPtr byKey = r.child("byKey");
  plistDictPtr inner = byKey->child("inner");
  r.AddArray("arr");
  plistDictPtr arr = r.child("arr");
  arr->AppendDict();
  arr->AppendDict();
  plistDictPtr member = arr->index(0);

  auto w = std::make_shared<fw::Window>();
  auto lb = w->Add<fw::Listbox>("lbItems", 0, 0, 200, 100);
  lb->AddRow("a");
  auto pop = w->Add<fw::PopupMenu>("popKind", 0, 0, 100, 20);
  pop->AddRow("p");
  r.SetListbox(*lb);
  r.SetPopup(*pop);
  r.SetList("l", {"x", "y"}, 0, 1);
  plistDictPtr listboxRecord = r.child("lbItems." + std::to_string(lb->Index()));
  plistDictPtr popupRecord = r.child("popKind." + std::to_string(pop->Index()));
  plistDictPtr list = r.child("l");
  ASSERT_TRUE(listboxRecord && popupRecord && list);

  r.Remove("byKey");
  arr->Remove(0);
  r.SetListbox(*lb);
  r.SetPopup(*pop);
  r.SetList("l", {"z"}, 0, 0);
  for (const plistDictPtr& n : {byKey, member, listboxRecord, popupRecord, list}) {
    EXPECT_EQ(n->parent, nullptr);
    EXPECT_EQ(n->RootClass(), nullptr);
  }
  EXPECT_EQ(inner->parent, byKey.get());  // below the removed node the tree stays whole
  EXPECT_EQ(inner->RootClass(), nullptr);

  // Once the document is gone, the nodes still held work on their own.
  doc.reset();
  for (const plistDictPtr& n : {byKey, inner, member, listboxRecord, popupRecord, list}) {
    n->SetString("x", "y");
    n->SetInteger("x", 1);  // refused: a type mismatch with no document to tell
    n->AddChild("x");
    EXPECT_EQ(n->GetString("x"), "y");
  }
}

// ---- dates ----

TEST(Dates, EveryWrittenDateReadsBack) {
  orvtest::TempDir dir;
  const fw::Date dates[] = {fw::Date(12, 3, 7, 9, 5, 0),    fw::Date(1, 1, 1),
                            fw::Date(99, 12, 31, 23, 59, 59), fw::Date(999, 6, 15, 12, 0, 0),
                            fw::Date(1000, 1, 1),            fw::Date(1950, 2, 28, 1, 2, 3),
                            fw::Date(2012, 3, 7, 9, 5, 0),    fw::Date(12345, 1, 2, 3, 4, 5)};
  {
    plist doc(fw::GetFolderItem(dir.File("p.plist")));
    for (size_t i = 0; i < std::size(dates); ++i) {
      const std::string k = "d" + std::to_string(i);
      doc.root->SetDate(k, dates[i]);
      auto got = doc.root->GetDate(k);
      ASSERT_TRUE(got);
      EXPECT_FALSE(doc.error) << doc.errorMessage;
      EXPECT_EQ(got->SQLDateTime(), dates[i].SQLDateTime()) << doc.root->values.Value(k);
    }
    doc.Save();
  }
  plist back(fw::GetFolderItem(dir.File("p.plist")));
  EXPECT_EQ(back.root->values.Value("d0"), "12-03-07T09:05:00Z");
  for (size_t i = 0; i < std::size(dates); ++i) {
    auto got = back.root->GetDate("d" + std::to_string(i));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->TotalSeconds(), dates[i].TotalSeconds()) << i;
  }
  // A year written with leading zeros is the same year.
  back.root->SetData("zeros", "0012-03-07T09:05:00Z");
  EXPECT_EQ(back.root->GetDate("zeros")->SQLDateTime(), "0012-03-07 09:05:00");
  for (const char* bad : {"12-13-07T09:05:00Z", "12-02-30", "x-03-07", "-03-07", "2012-3", ""}) {
    back.root->SetData("bad", bad);
    back.root->GetDate("bad");
    EXPECT_EQ(back.errorMessage, std::string("Could not create date object from bad(") + bad + ")");
  }
}

// ---- searching ----

TEST(Search, TheSameTextInAnotherCaseContinues) {
  orvtest::TempDir dir;
  plist doc(fw::GetFolderItem(dir.File("p.plist")));
  doc.root->SetString("a", "hello one");
  doc.root->SetString("b", "Hello two");
  ASSERT_TRUE(doc.Find("hello"));
  EXPECT_EQ(doc.foundKey, "a");
  ASSERT_TRUE(doc.FindNext("HELLO"));
  EXPECT_EQ(doc.foundKey, "b");
  EXPECT_FALSE(doc.FindNext("hElLo"));
  EXPECT_EQ(doc.foundKey, "b");
}

// ---- plutil and the binary form ----

class Plutil : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bin = fw::App::Current()->BinFolder();
    ASSERT_TRUE(bin && bin->Child("plutil")->Exists()) << "plutil is built into the bin folder";
  }
  // Runs plutil; the output must be one line when it fails.
  int Run(const std::string& args, std::string* out = nullptr) {
    int code = 0;
    std::string text = RunShell("plutil " + args + " 2>&1", &code);
    if (code != 0) {
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
      EXPECT_TRUE(!text.empty() && text.back() == '\n') << text;
    }
    if (out) *out = text;
    return code;
  }
  std::string MakeBinary(const std::string& name, const std::string& xml) {
    const std::string path = dir.File(name);
    orvtest::WriteFile(path, xml);
    EXPECT_EQ(Run("-convert binary1 " + fw::ShellEscape(path)), 0);
    EXPECT_EQ(orvtest::ReadFile(path).rfind("bplist", 0), 0u);
    return path;
  }
  // Converting a file holding `before` to either form (or to the forms given) fails with one line
  // that names the file and says `why`, and leaves the file and its folder as they were.
  void ExpectRefused(const std::string& before, const std::string& why,
                     std::initializer_list<const char*> formats = {"xml1", "binary1"}) {
    const std::string path = dir.File("p.plist");
    for (const char* format : formats) {
      SCOPED_TRACE(format);
      orvtest::WriteFile(path, before);
      std::string out;
      EXPECT_EQ(Run(std::string("-convert ") + format + " " + fw::ShellEscape(path), &out), EX_DATAERR) << out.substr(0, 400);
      EXPECT_NE(out.find(path + ": " + why), std::string::npos) << out.substr(0, 400);
      EXPECT_TRUE(orvtest::ReadFile(path) == before);  // too long to print for some
      EXPECT_EQ(FilesIn(dir.Path()), 1);
    }
  }
  // A file holding `before` converts to binary1 and back to xml1; the XML it then holds.
  std::string ExpectConverts(const std::string& before) {
    const std::string path = dir.File("p.plist");
    orvtest::WriteFile(path, before);
    std::string out;
    EXPECT_EQ(Run("-convert binary1 " + fw::ShellEscape(path), &out), 0) << out;
    EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), 0) << out;
    return orvtest::ReadFile(path);
  }
  // A binary preferences file holding Name = "plain".
  std::string PlainBinaryPrefs() {
    return MakeBinary("prefs.plist",
                      plisttest::Header() + "\t<key>Name</key>\n\t<string>plain</string>\n</dict>\n</plist>\n");
  }
  orvtest::TempDir dir;
};

TEST_F(Plutil, ABinaryThatWouldChangeAValueIsRefused) {
  const std::string path = dir.File("p.plist");
  const std::string bodies[] = {
      "",  // the fixture: a string and a key that are not UTF-8
      "\t<key>k</key>\n\t<string>Caf\x9d list</string>\n",
      "\t<key>huge</key>\n\t<integer>99999999999999999999</integer>\n",
      "\t<key>bad</key>\n\t<date>not a date</date>\n",
      "\t<key>month</key>\n\t<date>2012-13-07T09:05:00Z</date>\n",
      // A sign and nothing else: no date, and nothing to read past.
      "\t<key>k</key>\n\t<date>-</date>\n",
      "\t<key>k</key>\n\t<date> +\n</date>\n",
      // An element spelled with a space goes unseen by a plain search; the same one in a comment
      // stands in for it.
      "\t<key>k</key>\n\t<!-- <integer>18446744073709551615</integer> -->\n\t<integer >99999999999999999999</integer>\n",
      "\t<key>k</key>\n\t<!-- <date>1970-01-01T00:00:00Z</date> -->\n\t<date\n>not a date</date>\n",
      // Reals that are no numbers: the library reads them with atof (as 1, 16 and 0).
      "\t<key>k</key>\n\t<real>1_000</real>\n",
      "\t<key>k</key>\n\t<real>0x10</real>\n",
      "\t<key>k</key>\n\t<real>abc</real>\n",
  };
  for (const std::string& body : bodies) {
    const std::string before = body.empty() ? orvtest::ReadFile(Fixture("non-utf8.plist"))
                                            : plisttest::Header() + body + "</dict>\n</plist>\n";
    orvtest::WriteFile(path, before);
    std::string out;
    EXPECT_EQ(Run("-convert binary1 " + fw::ShellEscape(path), &out), EX_DATAERR) << body;
    EXPECT_NE(out.find(path), std::string::npos) << out;
    EXPECT_EQ(orvtest::ReadFile(path), before);
    EXPECT_EQ(FilesIn(dir.Path()), 1);  // no temporary file left
  }
  // The values the store writes convert, big integers and early dates included.
  orvtest::WriteFile(path, plisttest::Header() +
                               "\t<key>a</key>\n\t<integer>-9223372036854775808</integer>\n"
                               "\t<key>b</key>\n\t<integer>18446744073709551615</integer>\n"
                               "\t<key>c</key>\n\t<date>12-03-07T09:05:00Z</date>\n"
                               "\t<key>d</key>\n\t<real> -2.5e-300 </real>\n\t<key>e</key>\n\t<real>inf</real>\n"
                               "\t<key>f</key>\n\t<real>-nan</real>\n\t<key>g</key>\n\t<real>.5</real>\n"
                               "\t<key>h</key>\n\t<real>+infinity</real>\n</dict>\n</plist>\n");
  EXPECT_EQ(Run("-convert binary1 " + fw::ShellEscape(path)), 0);
}

// Every failure is one line naming the file; its status tells a refusal of what the file holds
// (EX_DATAERR) from a file that could not be read at all (1), which says nothing of its content.
TEST_F(Plutil, EveryFailureIsOneLineWithAStatusThatSaysWhetherTheContentIsRefused) {
  orvtest::WriteFile(dir.File("garbage"), "this is no property list");
  orvtest::WriteFile(dir.File("empty"), "");
  fs::create_directory(dir.File("folder"));
  const std::pair<std::string, int> cases[] = {
      {dir.Path(), 1},         {dir.File("folder"), 1},         {dir.File("absent"), 1},
      {"/dev/null", 1},        {dir.File("garbage"), EX_DATAERR}, {dir.File("empty"), EX_DATAERR},
  };
  for (const auto& [path, status] : cases) {
    for (const char* format : {"xml1", "binary1"}) {
      std::string out;
      EXPECT_EQ(Run(std::string("-convert ") + format + " " + fw::ShellEscape(path), &out), status) << path;
      EXPECT_NE(out.find(path), std::string::npos) << out;
    }
  }
  EXPECT_EQ(orvtest::ReadFile(dir.File("garbage")), "this is no property list");
  EXPECT_EQ(FilesIn(dir.Path()), 3);
}

// The trailer of a binary property list: the sizes as given, the other fields worked out from
// the objects unless set.
struct Trailer {
  unsigned offsetSize = 1, refSize = 1;
  std::optional<uint64_t> count, top, table;
};

void PutBigEndian(std::string& out, uint64_t v, unsigned bytes) {
  for (unsigned i = bytes; i-- > 0;) out += static_cast<char>(i < 8 ? v >> (8 * i) & 0xFF : 0);
}

// A binary property list of one dictionary holding one entry: `key` and `value` are the bytes of
// the two objects (marker included).
std::string OneEntryBinary(const std::string& key, const std::string& value, const Trailer& t = {}) {
  std::string out = "bplist00", dict = "\xD1";
  PutBigEndian(dict, 1, t.refSize);
  PutBigEndian(dict, 2, t.refSize);
  std::vector<size_t> offsets;
  for (const std::string& o : {dict, key, value}) {
    offsets.push_back(out.size());
    out += o;
  }
  const size_t table = out.size();
  for (size_t o : offsets) PutBigEndian(out, o, t.offsetSize);
  out += std::string(6, '\0');
  out += static_cast<char>(t.offsetSize);
  out += static_cast<char>(t.refSize);
  PutBigEndian(out, t.count.value_or(3), 8);
  PutBigEndian(out, t.top.value_or(0), 8);
  PutBigEndian(out, t.table.value_or(table), 8);
  return out;
}

TEST_F(Plutil, AValueTheLibraryWouldCutIsRefusedNotAborted) {
  const std::string path = dir.File("p.plist");
  const std::string nul("\0", 1);
  const std::string cases[] = {
      plisttest::Header() + "\t<key>k</key>\n\t<string>a" + nul + "b</string>\n</dict>\n</plist>\n",
      plisttest::Header() + "\t<key>a" + nul + "b</key>\n\t<string>v</string>\n</dict>\n</plist>\n",
      plisttest::Header() + "\t<key>blob</key>\n\t<data>\n\t\thello world!\n\t</data>\n</dict>\n</plist>\n",
      OneEntryBinary("\x51k", "\x53" "a" + nul + "b"),                 // ASCII text
      OneEntryBinary("\x51k", "\x62" + nul + "a" + nul + nul),         // UTF-16 text
      OneEntryBinary("\x53" "a" + nul + "b", "\x51v"),                  // key
      OneEntryBinary("\x51k", "\x14" + std::string(7, '\0') + "\x01" + std::string(7, '\0') + "\x02"),  // 128 bits
      // UTF-16 texts with a surrogate that has no partner: the library drops the unit silently.
      OneEntryBinary("\x51k", "\x62\xD8" + nul + nul + "A"),            // a lead, then no trail
      OneEntryBinary("\x51k", "\x61\xDC" + nul),                        // a trail alone
      OneEntryBinary("\x51k", "\x63" + nul + "a\xDF\xFF\xD8\x3D"),     // trail before lead, lead last
      OneEntryBinary("\x62\xDB\xFF" + nul + "k", "\x51v"),             // in a key
  };
  for (const std::string& before : cases) {
    for (const char* format : {"xml1", "binary1"}) {
      orvtest::WriteFile(path, before);
      std::string out;
      EXPECT_EQ(Run(std::string("-convert ") + format + " " + fw::ShellEscape(path), &out), EX_DATAERR) << out;
      EXPECT_NE(out.find("left unchanged"), std::string::npos) << out;
      EXPECT_EQ(orvtest::ReadFile(path), before);
      EXPECT_EQ(FilesIn(dir.Path()), 1);
    }
  }
  // Through the store: the binary file keeps its values and the save reports why.
  const std::string bin = PlainBinaryPrefs();
  const std::string kept = orvtest::ReadFile(bin);
  for (int which = 0; which < 2; ++which) {
    plist doc(fw::GetFolderItem(bin));
    ASSERT_TRUE(doc.isBinary);
    which == 0 ? doc.root->SetString("Name", "a" + nul + "b") : doc.root->SetData("Blob", "hello world!");
    doc.Save(true);
    EXPECT_TRUE(doc.error) << which;
    EXPECT_NE(doc.errorMessage.find("left unchanged"), std::string::npos) << doc.errorMessage;
    EXPECT_EQ(orvtest::ReadFile(bin), kept);
  }
}

// A file that is neither an XML nor a binary property list is called so, whatever bytes it holds;
// only a property list whose text holds a NUL is refused for that NUL.
TEST_F(Plutil, WhatIsNoPropertyListIsCalledSo) {
  const std::string nul("\0", 1);
  const std::string notPlist = "not a property list";
  const std::string hasNul = "holds a text with a NUL character, which the library would cut short; left unchanged";
  const std::string program = orvtest::ReadFile("/bin/true");
  ASSERT_EQ(program.rfind("\x7f" "ELF", 0), 0u) << "/bin/true is a program of this system";
  std::vector<std::pair<std::string, std::string>> cases = {
      {program, notPlist},
      {"A note, not a property list.\n", notPlist},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><body>a" + nul + "b</body></html>\n", notPlist},
      {plisttest::Header() + "\t<key>k</key>\n\t<string>a" + nul + "b</string>\n</dict>\n</plist>\n", hasNul},
      {OneEntryBinary("\x51k", "\x53" "a" + nul + "b"), hasNul},
  };
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    std::string bytes(500, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      if (i % 50 != 7) bytes[i] = static_cast<char>(random() & 0xFF);
    cases.emplace_back(bytes, notPlist);
  }
  for (const auto& [before, why] : cases) {
    SCOPED_TRACE(::testing::PrintToString(before.substr(0, 40)));
    ExpectRefused(before, why);
  }
}

// A text that is not well-formed UTF-8 (an overlong form, a surrogate, a byte out of place) is
// refused before the library reads it: it would decode an overlong NUL into a text with a NUL and
// abort, or pass the bytes on as they are. Well-formed texts of every length convert.
TEST_F(Plutil, ATextThatIsNotWellFormedUtf8IsRefusedNotAborted) {
  const std::string nul("\0", 1);
  auto string = [](const std::string& text) {
    return plisttest::Header() + "\t<key>k</key>\n\t<string>" + text + "</string>\n</dict>\n</plist>\n";
  };
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"an overlong NUL",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<string>a\xc0\x80" "b</string>\n</plist>\n"},
      {"an overlong NUL of three bytes", string("a\xe0\x80\x80" "b")},
      {"two lead bytes", string("a\xc0\xc0" "b")},
      {"a surrogate", string("a\xed\xa0\x80" "b")},
      {"past U+10FFFF", string("\xf4\x90\x80\x80")},
      {"a continuation byte alone", string("a\x80" "b")},
      {"a sequence cut short", string("a\xe2\x82")},
      {"a sequence of three bytes whose last is no continuation", string("a\xe2\x82" "Ab")},
      {"a sequence of four bytes whose third is no continuation", string("a\xf0\x9f" "A\x98" "b")},
      {"in a key", plisttest::Header() + "\t<key>a\xc0\x80" "b</key>\n\t<string>v</string>\n</dict>\n</plist>\n"},
      {"in a CDATA section", string("a<![CDATA[\xc0\x80]]>b")},
      {"a reference to a surrogate", string("a&#xD800;b")},
      {"a reference to a surrogate as strtoull reads it", string("a&#x+DFFF;b")},
      {"a string and a key in Latin-1", orvtest::ReadFile(Fixture("non-utf8.plist"))},
      {"an ASCII-typed binary text", OneEntryBinary("\x51k", "\x54" "a\xc0\x80" "b")},
      {"an ASCII-typed binary text of three bytes", OneEntryBinary("\x51k", "\x53\xe0\x80\x80")},
      {"an ASCII-typed binary key", OneEntryBinary("\x52\xc0\xc0", "\x51v")},
      {"an ASCII-typed binary surrogate", OneEntryBinary("\x51k", "\x53\xed\xa0\x80")},
      {"an ASCII-typed binary text whose last byte is no continuation", OneEntryBinary("\x51k", "\x54\xe2\x82" "Ab")},
      {"an ASCII-typed binary text counted in 16 bytes",
       OneEntryBinary("\x51k", "\x5F\x14" + std::string(15, '\0') + "\x04" + "a\xc0\x80" "b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.file, "holds a text that is not well-formed UTF-8; left unchanged");
  }
  for (const std::string& fine : {string("\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e \xef\xbf\xbd &#xE9;&#65; &amp;#xD800;"),
                                  string("<![CDATA[\xc3\xa9]]><!-- \xc0\x80 -->"),
                                  OneEntryBinary("\x51k", "\x55\xc3\xa9\xe2\x82\xac")}) {
    ExpectConverts(fine);
  }
  // As a binary preferences file: unreadable, left as it is.
  const std::string file = OneEntryBinary("\x51k", "\x54" "a\xc0\x80" "b");
  orvtest::WriteFile(dir.File("p.plist"), file);
  plist doc(fw::GetFolderItem(dir.File("p.plist")));
  EXPECT_TRUE(doc.error);
  EXPECT_EQ(doc.root->count(), 0);
  EXPECT_EQ(orvtest::ReadFile(dir.File("p.plist")), file);
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// `depth` arrays, each holding the next, as an XML document (its closing tags left out on request).
std::string NestedXml(size_t depth, bool closed = true, const std::string& innermost = "") {
  std::string body;
  body.reserve(depth * 15);
  for (size_t i = 0; i < depth; ++i) body += "<array>";
  body += innermost;
  for (size_t i = 0; closed && i < depth; ++i) body += "</array>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string NestedBinary(uint32_t depth);
std::string DeepThenBroken(uint32_t depth, const std::string& shape);

// The library builds and frees its tree recursively, so a file nested deep enough overflows the
// stack; it is refused before the library reads it, whatever lies around the tags.
TEST_F(Plutil, AFileNestedTooDeepIsRefusedBeforeTheLibraryReadsIt) {
  const std::string tooDeep = "nested deeper than 512 levels";
  ExpectRefused(NestedXml(200000), tooDeep);
  ExpectRefused(NestedXml(200000, false), tooDeep);
  // The library ends a tag's name at a NUL, so each "<array\0>" is an array to it.
  std::string nulTags;
  for (int i = 0; i < 200000; ++i) nulTags += std::string("<array\0>", 8);
  ExpectRefused(NestedXml(0, true, nulTags), "holds a text with a NUL character");
  ExpectRefused(NestedBinary(200000), tooDeep);
  ExpectRefused(NestedXml(513), tooDeep);
  ExpectRefused(NestedXml(512, true, "<dict/>"), tooDeep);
  for (const char* shape : {"wide counts", "a dict", "a long count"}) {
    SCOPED_TRACE(shape);
    ExpectRefused(DeepThenBroken(3000, shape), tooDeep);
  }
  // What is no level: tags in a comment, a CDATA section, a quoted DOCTYPE subset or an escaped
  // text, empty arrays side by side, and what a closing tag closes.
  std::string tags;
  for (int i = 0; i < 600; ++i) tags += "<array>";
  const std::string siblings = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += i % 2 ? "<array/>" : "<array></array><dict\n/>";
    return s;
  }();
  for (const std::string& inner : {"<!-- " + tags + " -->", "<string><![CDATA[" + tags + "]]></string>",
                                   "<string>&lt;array&gt;<!--" + tags + "-->a &gt; b</string>", siblings,
                                   "<?pi " + tags + "?>"}) {
    ExpectConverts(NestedXml(510, true, "<array>" + inner + "</array>"));  // 511 levels, 512 with the siblings
  }
  std::string doctype = NestedXml(512);
  doctype.insert(doctype.find("<plist"), "<!DOCTYPE plist [ <!ENTITY x \"" + tags + "]>\"> ]>\n");
  ExpectConverts(doctype);
  // Nor are tags inside a quoted attribute, which the library passes over.
  ExpectConverts(NestedXml(510, true, "<array note=\"" + tags + "\"><true/></array>"));
  ExpectConverts(NestedXml(512));
  ExpectConverts(NestedXml(510, true, "<dict>\n<key>k</key>\n<array  >\n<true/></array\n>\n</dict>"));
}

// The library reads every XML file as UTF-8 and stops at the end of its first value; a file that
// declares another encoding, or holds more values than one, is refused rather than read as what
// it is not.
TEST_F(Plutil, AnXmlFileIsReadAsItSaysOrRefused) {
  auto declaring = [](const std::string& declaration) {
    return "<?xml version=\"1.0\" " + declaration + "?>\n<plist version=\"1.0\">\n<string>\xc3\xa9</string>\n</plist>\n";
  };
  for (const std::string& file : {declaring("encoding=\"ISO-8859-1\""), declaring("encoding='latin1'"),
                                  declaring("encoding = \"UTF-16\""), declaring("encoding=\"UTF-8 \""),
                                  declaring("encoding=UTF-8"), "<!-- -->" + declaring("encoding=\"us-ascii\"")}) {
    ExpectRefused(file, "declares an encoding other than UTF-8; left unchanged");
  }
  for (const std::string& file : {declaring("encoding=\"UTF-8\""), declaring("encoding='utf-8'"),
                                  declaring("encoding=\"utf8\" standalone=\"yes\""), declaring("")}) {
    ExpectConverts(file);
  }
  auto holding = [](const std::string& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body + "\n"; };
  for (const char* body :
       {"<plist version=\"1.0\"><array/><true/></plist>", "<plist version=\"1.0\"><array></array><true/></plist>",
        "<plist version=\"1.0\"><true/><array><true/></array></plist>", "<plist version=\"1.0\"><true/></plist><false/>",
        "<plist version=\"1.0\"><key>a</key><true/></plist>",
        "<plist version=\"1.0\"><dict/></plist>\n<plist version=\"1.0\"><dict/></plist>",
        "<plist version=\"1.0\"><array><array/></array><string>x</string></plist>"}) {
    SCOPED_TRACE(body);
    ExpectRefused(holding(body), "holds more than one value at its top level; left unchanged");
  }
  ExpectConverts(holding("<!-- <true/> --><plist version=\"1.0\"><array><true/><array/></array></plist>\n<!-- -->"));
}

// A byte-order mark, as editors and other tools write one, starts a property list like any other:
// past a UTF-8 mark (with either line ends), and in UTF-16 of either byte order (whatever of
// "UTF-16" and its own byte order it declares, or nothing), the file converts to both forms with
// the values Python's plistlib reads from it. UTF-16 that is no text, or that declares another
// encoding, is refused in words that name UTF-16, and left as it was.
TEST_F(Plutil, AByteOrderMarkIsReadPastAndUtf16IsConverted) {
  const std::string path = dir.File("p.plist");
  orvtest::TempDir made;
  // `written` writes the plist of VALUE (a text past ASCII and past the 16-bit plane among its
  // values) in `codec` with its mark; `variant` changes it ("crlf", "lone": a surrogate without its
  // partner, "odd": its last byte cut). `same` tells whether plistlib reads VALUE from a file.
  plisttest::Plistlib python(
      "import codecs\n"
      "VALUE = {'Left': 120, 'Name': 'caf\\u00e9 \\U0001F600', 'List': [1, 2.5, True, 'x'], 'Blob': b'\\x00\\x01'}\n"
      "MARKS = {'utf-8': codecs.BOM_UTF8, 'utf-16-le': codecs.BOM_UTF16_LE, 'utf-16-be': codecs.BOM_UTF16_BE}\n"
      "def written(path, codec, declared, variant):\n"
      "    v = dict(VALUE)\n"
      "    if variant == 'lone':\n"
      "        v['Name'] = 'a-lone-b'\n"
      "    text = plistlib.dumps(v).decode('utf-8').replace('-lone-', '\\ud800')\n"
      "    if declared == '':\n"
      "        text = text[text.index('<plist'):]\n"
      "    else:\n"
      "        text = text.replace('encoding=\"UTF-8\"', 'encoding=\"%s\"' % declared)\n"
      "    if variant == 'crlf':\n"
      "        text = text.replace('\\n', '\\r\\n')\n"
      "    data = MARKS[codec] + text.encode(codec, 'surrogatepass')\n"
      "    if variant == 'odd':\n"
      "        data = data[:-1]\n"
      "    open(path, 'wb').write(data)\n"
      "    return 'made'\n"
      "def same(path):\n"
      "    return plistlib.load(open(path, 'rb')) == VALUE\n");
  const struct {
    const char *codec, *declared, *variant;
  } converted[] = {
      {"utf-8", "UTF-8", ""},          {"utf-8", "UTF-8", "crlf"},       {"utf-8", "", ""},
      {"utf-16-le", "UTF-16", ""},     {"utf-16-be", "UTF-16", ""},      {"utf-16-le", "UTF-16LE", "crlf"},
      {"utf-16-be", "utf-16be", ""},   {"utf-16-le", "", ""},            {"utf-16-be", "", "crlf"},
  };
  for (const auto& c : converted) {
    for (const char* format : {"binary1", "xml1"}) {
      SCOPED_TRACE(std::string(c.codec) + " declaring \"" + c.declared + "\" " + c.variant + " to " + format);
      ASSERT_EQ(python.Ask("written", {path, c.codec, c.declared, c.variant}), "made");
      ASSERT_EQ(python.Ask("same", {path}), "True") << "plistlib reads the file made";
      std::string out;
      EXPECT_EQ(Run(std::string("-convert ") + format + " " + fw::ShellEscape(path), &out), 0) << out;
      EXPECT_EQ(python.Ask("same", {path}), "True");
      EXPECT_EQ(orvtest::ReadFile(path).rfind(std::string(format) == "xml1" ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                                             : "bplist00", 0), 0u);
      EXPECT_EQ(FilesIn(dir.Path()), 1);
    }
  }
  const struct {
    const char *codec, *declared, *variant, *why;
  } refused[] = {
      {"utf-16-le", "UTF-8", "", "is UTF-16 but declares another encoding; left unchanged"},
      {"utf-16-be", "UTF-16LE", "", "is UTF-16 but declares another encoding; left unchanged"},
      {"utf-16-le", "UTF-16", "odd", "is UTF-16 cut short (an odd number of bytes); left unchanged"},
      {"utf-16-be", "UTF-16", "lone", "holds a UTF-16 text with a surrogate that has no partner; left unchanged"},
      {"utf-8", "UTF-16", "", "declares an encoding other than UTF-8; left unchanged"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.codec) + " declaring \"" + c.declared + "\" " + c.variant);
    ASSERT_EQ(python.Ask("written", {made.File("made"), c.codec, c.declared, c.variant}), "made");
    ExpectRefused(orvtest::ReadFile(made.File("made")), c.why);
  }
}

// Trailers whose sizes, offset table, top object or object count do not fit the file. The library
// would read some of them (a reference size of 9 makes it abort on a text holding a NUL, or write
// "a\0b" as "a" and 2^64+5 as 5, and a top object at the file's start it reads out of the header);
// plutil refuses every one before the library sees it. The rest the library refuses safely on its
// own: a file shorter than a trailer, a top object at or past the offset table (and so an offset
// table inside the header).
TEST_F(Plutil, ACraftedTrailerIsRefusedAndTheStoreStartsWithItsDefaults) {
  const std::string nul("\0", 1), text = "\x53" "a" + nul + "b", plain = "\x51v";
  const std::string wide = "\x14" + std::string(7, '\0') + "\x01" + std::string(7, '\0') + "\x05";
  std::string topOutside = OneEntryBinary("\x51k", plain);
  topOutside[topOutside.size() - 32 - 3] = '\x7f';  // the top object's offset, past the table
  std::string topAtStart = OneEntryBinary("\x51k", plain);
  topAtStart[topAtStart.size() - 32 - 3] = '\0';  // "bplist00" read as a UTF-16 text of two units
  std::string topAtTable = OneEntryBinary("\x51k", plain);
  topAtTable[topAtTable.size() - 32 - 3] = static_cast<char>(topAtTable.size() - 32 - 3);
  // A top object numbered past the last, whose offset (read from the trailer's first byte, where
  // the table would go on) is the dict's.
  std::string topPastTheLast = OneEntryBinary("\x51k", plain, {.top = 3});
  topPastTheLast[topPastTheLast.size() - 32] = '\x08';
  // An offset table that starts inside the trailer, its first offset the dict's.
  std::string tableInTrailer = OneEntryBinary("\x51k", plain, {.table = 0});
  const size_t trailerAt = tableInTrailer.size() - 32;
  tableInTrailer[trailerAt + 1] = '\x08';
  for (int i = 0; i < 8; ++i) tableInTrailer[trailerAt + 24 + i] = static_cast<char>((trailerAt + 1) >> (8 * (7 - i)));
  // Which check refused each: plutil's own, or the library's.
  const std::string kDamaged = "is a damaged binary property list (its trailer does not fit the file); left unchanged";
  const std::string kLibrary = "not a property list";
  const struct {
    const char* what;
    std::string file;
    const std::string& why;
  } cases[] = {
      {"reference size 9, a text with a NUL", OneEntryBinary("\x51k", text, {.refSize = 9}), kDamaged},
      {"reference size 9, a UTF-16 text with a NUL (the library aborts)",
       OneEntryBinary("\x51k", "\x62" + nul + "a" + nul + nul, {.refSize = 9}), kDamaged},
      {"reference size 9, a key with a NUL", OneEntryBinary(text, plain, {.refSize = 9}), kDamaged},
      {"reference size 9, a 128-bit integer", OneEntryBinary("\x51k", wide, {.refSize = 9}), kDamaged},
      {"reference size 9, plain values", OneEntryBinary("\x51k", plain, {.refSize = 9}), kDamaged},
      {"reference size 0", OneEntryBinary("\x51k", plain, {.refSize = 0}), kDamaged},
      {"offset size 0", OneEntryBinary("\x51k", plain, {.offsetSize = 0}), kDamaged},
      {"offset size 9", OneEntryBinary("\x51k", plain, {.offsetSize = 9}), kDamaged},
      {"offset size 200", OneEntryBinary("\x51k", plain, {.offsetSize = 200}), kDamaged},
      {"offset table past the end", OneEntryBinary("\x51k", plain, {.table = 4000}), kDamaged},
      {"offset table in the header", OneEntryBinary("\x51k", plain, {.table = 2}), kLibrary},
      {"top object number past the count", OneEntryBinary("\x51k", plain, {.top = 3}), kDamaged},
      {"top object number past the last, an offset read from the trailer", topPastTheLast, kDamaged},
      {"offset table inside the trailer", tableInTrailer, kDamaged},
      {"top object offset past the table", topOutside, kLibrary},
      {"top object offset at the table", topAtTable, kLibrary},
      {"top object offset at the file's start", topAtStart, kDamaged},
      {"more objects than the table holds", OneEntryBinary("\x51k", plain, {.count = 1000}), kDamaged},
      {"no objects", OneEntryBinary("\x51k", plain, {.count = 0}), kDamaged},
      {"a trailer and nothing else", "bplist00" + std::string(32, '\0'), kDamaged},
      {"the header alone", "bplist00", kLibrary},
      {"a byte short of a trailer", "bplist00" + std::string(31, '\xff'), kLibrary},
      {"a byte short of a trailer of zeros", "bplist00" + std::string(31, '\0'), kLibrary},
  };
  const std::string path = dir.File("p.plist");
  for (const auto& c : cases) {
    for (const char* format : {"xml1", "binary1"}) {
      SCOPED_TRACE(std::string(c.what) + " to " + format);
      orvtest::WriteFile(path, c.file);
      std::string out;
      EXPECT_EQ(Run(std::string("-convert ") + format + " " + fw::ShellEscape(path), &out), EX_DATAERR) << out;
      EXPECT_EQ(out, "plutil: " + path + ": " + c.why + "\n");
      EXPECT_EQ(orvtest::ReadFile(path), c.file);
      EXPECT_EQ(FilesIn(dir.Path()), 1);
    }
  }
  // The same as a binary preferences file: unreadable, so the store starts with its defaults and
  // leaves no converted copy behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::TempDir prefs;
    orvtest::WriteFile(prefs.File("p.plist"), c.file);
    plist doc(fw::GetFolderItem(prefs.File("p.plist")));
    EXPECT_TRUE(doc.error);
    EXPECT_EQ(doc.root->count(), 0);
    EXPECT_EQ(orvtest::ReadFile(prefs.File("p.plist")), c.file);
    EXPECT_EQ(FilesIn(prefs.Path()), 1);
  }
}

TEST_F(Plutil, LoadingABinaryFileLeavesNoCopyBehind) {
  const std::string path = PlainBinaryPrefs();
  const std::string before = orvtest::ReadFile(path);
  {
    plist doc(fw::GetFolderItem(path));
    ASSERT_TRUE(doc.isBinary);
    EXPECT_FALSE(doc.error) << doc.errorMessage;
    EXPECT_EQ(doc.root->GetString("Name"), "plain");
    EXPECT_EQ(FilesIn(dir.Path()), 1);
    // A save still goes through a converted copy and replaces the file.
    doc.root->SetString("Name", "changed");
    doc.Save(true);
    EXPECT_FALSE(doc.error) << doc.errorMessage;
  }
  EXPECT_EQ(FilesIn(dir.Path()), 1);
  EXPECT_NE(orvtest::ReadFile(path), before);
  plist again(fw::GetFolderItem(path));
  EXPECT_EQ(again.root->GetString("Name"), "changed");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// Whatever a crash or someone else left where the converted copy goes is cleared first: the
// file's own values load, and nothing is written through a link that happens to lie there.
TEST_F(Plutil, WhatLiesWhereTheCopyGoesNeitherHidesNorReplacesTheFile) {
  const std::string path = PlainBinaryPrefs(), copy = path + " temp";
  const std::function<void()> leftovers[] = {
      [&] { fs::create_symlink(dir.File("gone/elsewhere.plist"), copy); },  // a link to nothing
      [&] { orvtest::WriteFile(copy, plisttest::Header() + "\t<key>Name</key>\n\t<string>stale</string>\n</dict>\n</plist>\n"); },
      [&] { fs::create_directory(copy); },
  };
  for (size_t i = 0; i < std::size(leftovers); ++i) {
    SCOPED_TRACE(i);
    std::error_code ec;
    fs::remove(copy, ec);  // what an earlier case may have left, so each case starts alike
    leftovers[i]();
    {
      plist doc(fw::GetFolderItem(path));
      ASSERT_TRUE(doc.isBinary);
      EXPECT_FALSE(doc.error) << doc.errorMessage;
      EXPECT_EQ(doc.root->GetString("Name"), "plain");
      EXPECT_EQ(FilesIn(dir.Path()), 1);
      doc.Save(true);
      EXPECT_FALSE(doc.error) << doc.errorMessage;
    }
    EXPECT_FALSE(fs::exists(dir.File("gone")));
    EXPECT_EQ(FilesIn(dir.Path()), 1);
    plist back(fw::GetFolderItem(path));
    EXPECT_EQ(back.root->GetString("Name"), "plain");
  }
}

// A named pipe where a file is expected: plutil and the store refuse it at once (a watchdog
// wakes anything blocked on it in the end, and the test then fails), and it stays a pipe.
TEST_F(Plutil, ANamedPipeIsRefusedWithoutBlocking) {
  const std::string pipePath = dir.File("p.plist");
  orvtest::NamedPipe pipe(pipePath);
  ASSERT_TRUE(pipe.Made());
  fs::create_symlink(pipePath, dir.File("link.plist"));
  for (const std::string& path : {pipePath, dir.File("link.plist")}) {
    SCOPED_TRACE(path);
    for (const char* format : {"xml1", "binary1"}) {
      int code = 0;
      const std::string out = RunShell(BoundedPlutil() + " -convert " + format + " " +
                                           fw::ShellEscape(path) + " 2>&1",
                                       &code);
      EXPECT_EQ(code, 1) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
      EXPECT_NE(out.find(path), std::string::npos) << out;
    }
    {
      plist doc(fw::GetFolderItem(path));
      EXPECT_TRUE(doc.error);
      EXPECT_EQ(doc.root->count(), 0);
      EXPECT_EQ(doc.root->GetInteger("Left", -1), -1);
      doc.root->SetInteger("Left", 5);
      doc.Save(true);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipePath)));
    EXPECT_TRUE(fs::is_symlink(dir.File("link.plist")));
    EXPECT_EQ(FilesIn(dir.Path()), 2);
  }
  EXPECT_FALSE(pipe.TimedOut()) << "something blocked on the pipe";
}

// Runs plutil as a child whose files may grow to `limit` bytes at most, the kernel refusing the
// bytes past it, with SIGXFSZ (sent at the first of them) ignored or at its default, which kills.
// The exit status; its output in `out`.
int RunWithFileSizeLimit(const std::string& args, rlim_t limit, bool ignoreSignal, std::string& out) {
  const std::string plutil = fw::App::Current()->BinFolder()->Child("plutil")->AbsolutePath();
  const std::string command = fw::ShellEscape(plutil) + " " + args;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    struct rlimit rl {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Plutil, AWriteTheKernelRefusesLeavesTheFileAsItWas) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += "\t<key>k" + std::to_string(i) + "</key>\n\t<string>value</string>\n";
  const std::string xml = plisttest::Header() + body + "</dict>\n</plist>\n";
  const std::string path = dir.File("p.plist");
  orvtest::WriteFile(path, xml);
  const std::string binary = orvtest::ReadFile(MakeBinary("b.plist", xml));
  const struct {
    std::string file, before;
    const char* format;
    rlim_t limit;
  } cases[] = {
      {path, xml, "xml1", 100},                     // the first write cut short, the next refused
      {path, xml, "binary1", 0},                    // refused at the first byte
      {dir.File("b.plist"), binary, "xml1", 4096},  // a larger form cut short
  };
  for (const auto& c : cases) {
    for (bool ignoreSignal : {true, false}) {
      SCOPED_TRACE(std::string(c.format) + " limited to " + std::to_string(c.limit) +
                   (ignoreSignal ? ", SIGXFSZ ignored" : ", SIGXFSZ at its default"));
      std::string out;
      const std::string args = std::string("-convert ") + c.format + " " + fw::ShellEscape(c.file);
      EXPECT_EQ(RunWithFileSizeLimit(args, c.limit, ignoreSignal, out), 1) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
      EXPECT_NE(out.find("File too large"), std::string::npos) << out;
      EXPECT_EQ(orvtest::ReadFile(c.file), c.before);
      EXPECT_EQ(FilesIn(dir.Path()), 2);  // the temporary file removed
    }
  }
}

// The bits of a double, for exact comparisons (a negative zero and a NaN's payload included).
uint64_t Bits(double d) {
  uint64_t b = 0;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

TEST_F(Plutil, TheSignOfZeroSurvivesBothDirections) {
  const std::string path = dir.File("p.plist");
  orvtest::WriteFile(path, plisttest::Header() +
                               "\t<key>z</key>\n\t<real>-0.0</real>\n"
                               "\t<key>list</key>\n\t<array>\n\t\t<real>-0</real>\n\t\t<real>0.0</real>\n"
                               "\t\t<real>-2.5</real>\n\t</array>\n</dict>\n</plist>\n");
  ASSERT_EQ(Run("-convert binary1 " + fw::ShellEscape(path)), 0);
  ASSERT_EQ(Run("-convert xml1 " + fw::ShellEscape(path)), 0);
  {
    plist doc(fw::GetFolderItem(path));
    ASSERT_FALSE(doc.error) << doc.errorMessage;
    EXPECT_EQ(Bits(doc.root->GetDouble("z")), Bits(-0.0)) << doc.root->values.Value("z");
    plistDictPtr list = doc.root->child("list");
    EXPECT_EQ(Bits(list->GetDouble("0")), Bits(-0.0)) << list->values.Value("0");
    EXPECT_EQ(Bits(list->GetDouble("1")), Bits(0.0)) << list->values.Value("1");
    EXPECT_EQ(list->GetDouble("2"), -2.5);
  }
  // Through the store: a binary preferences file keeps a negative zero across a save and a load.
  ASSERT_EQ(Run("-convert binary1 " + fw::ShellEscape(path)), 0);
  {
    plist doc(fw::GetFolderItem(path));
    ASSERT_TRUE(doc.isBinary);
    doc.root->SetDouble("w", -0.0);
    doc.Save(true);
    EXPECT_FALSE(doc.error) << doc.errorMessage;
  }
  plist back(fw::GetFolderItem(path));
  EXPECT_EQ(Bits(back.root->GetDouble("w")), Bits(-0.0)) << back.root->values.Value("w");
  EXPECT_EQ(Bits(back.root->GetDouble("z")), Bits(-0.0)) << back.root->values.Value("z");
}

// A value whose exact bits the XML form cannot carry is refused, not changed: a NaN with a payload
// (into another NaN), a date with a fraction of a second (the XML form holds whole seconds).
TEST_F(Plutil, AValueTheXmlFormCannotCarryIsRefused) {
  const struct {
    const char* what;
    char marker;
    uint64_t bits;
  } cases[] = {
      {"a NaN with a payload", '\x23', 0x7FF8000000000001ULL},
      {"a date half a second after the epoch", '\x33', Bits(0.5)},
      {"a date a microsecond before a whole second", '\x33', Bits(599616000.999999)},
      {"a date a quarter second into a second before the epoch", '\x33', Bits(-1293840000.75)},
      {"a date a tenth of a microsecond after the epoch", '\x33', Bits(1e-7)},
  };
  const std::string path = dir.File("p.plist");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string value(1, c.marker);
    PutBigEndian(value, c.bits, 8);
    const std::string file = OneEntryBinary("\x51k", value);
    orvtest::WriteFile(path, file);
    std::string out;
    EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), EX_DATAERR) << out;
    EXPECT_NE(out.find("left unchanged"), std::string::npos) << out;
    EXPECT_EQ(orvtest::ReadFile(path), file);
    EXPECT_EQ(FilesIn(dir.Path()), 1);
    // The binary form carries it.
    EXPECT_EQ(Run("-convert binary1 " + fw::ShellEscape(path), &out), 0) << out;
    EXPECT_NE(orvtest::ReadFile(path).find(value), std::string::npos);
  }
}

// plistlib, the reference reader and writer of both forms, made the two fixtures from the same
// dates, its keys sorted:
//   v = {'first': datetime(1, 1, 1), 'early': datetime(12, 3, 7, 9, 5), 'middle': datetime(500, 3, 4, 5, 6, 7),
//        'before1000': datetime(999, 12, 31, 23, 59, 59), 'recent': datetime(2012, 3, 7, 9, 5),
//        'last': datetime(9999, 12, 31, 23, 59, 59), 'list': [datetime(1, 2, 3, 4, 5, 6), datetime(99, 12, 31)]}
//   early-dates.bplist = plistlib.dumps(v, fmt=FMT_BINARY); early-dates.xml = plistlib.dumps(v)
// Either way round, the XML plutil writes is plistlib's, byte for byte: every year in four digits,
// which XML readers require ("500-03-04" is refused).
TEST_F(Plutil, DatesConvertToTheXmlPlistlibWrites) {
  const std::string xml = orvtest::ReadFile(Fixture("early-dates.xml"));
  const std::string path = dir.File("p.plist");
  orvtest::WriteFile(path, orvtest::ReadFile(Fixture("early-dates.bplist")));
  std::string out;
  ASSERT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), 0) << out;
  EXPECT_EQ(orvtest::ReadFile(path), xml);
  EXPECT_EQ(ExpectConverts(xml), xml);
  // The store reads plistlib's binary file as the same dates.
  orvtest::WriteFile(path, orvtest::ReadFile(Fixture("early-dates.bplist")));
  plist doc(fw::GetFolderItem(path));
  ASSERT_TRUE(doc.isBinary);
  ASSERT_FALSE(doc.error) << doc.errorMessage;
  EXPECT_EQ(doc.root->GetDate("middle")->SQLDateTime(), "0500-03-04 05:06:07");
  EXPECT_EQ(doc.root->GetDate("first")->SQLDateTime(), "0001-01-01 00:00:00");
  EXPECT_EQ(doc.root->GetDate("last")->SQLDateTime(), "9999-12-31 23:59:59");
}

// A binary date the XML form cannot write (four-digit years hold 0001-01-01T00:00:00Z to
// 9999-12-31T23:59:59Z, in whole seconds) is refused as a date; the binary form carries it.
TEST_F(Plutil, ADateTheXmlFormCannotCarryIsRefusedAsADate) {
  const double first = -63113904000.0, last = 252423993599.0;  // in seconds from 2001, as stored
  const struct {
    const char* what;
    double seconds;
  } cases[] = {
      {"the second before the year 1", first - 1},
      {"the year 0", first - 366 * 86400.0},
      {"a year before the common era", -70000000000.0},
      {"the second after the year 9999", last + 1},
      {"far in the future", 1e300},
      {"far in the past", -1e300},
      {"an endless future", INFINITY},
      {"an endless past", -INFINITY},
      {"no time at all", std::nan("")},
      {"half a second into the year 1", first + 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string value = "\x33";
    PutBigEndian(value, Bits(c.seconds), 8);
    const std::string file = OneEntryBinary("\x51k", value);
    ExpectRefused(file, "holds a date that the XML form cannot carry (whole seconds of the years 1 to 9999); left unchanged",
                  {"xml1"});
    std::string out;
    EXPECT_EQ(Run("-convert binary1 " + fw::ShellEscape(dir.File("p.plist")), &out), 0) << out;
  }
  for (const double seconds : {first, last}) {
    std::string value = "\x33";
    PutBigEndian(value, Bits(seconds), 8);
    orvtest::WriteFile(dir.File("p.plist"), OneEntryBinary("\x51k", value));
    std::string out;
    EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(dir.File("p.plist")), &out), 0) << out;
  }
}

// The same years bound the other direction: an XML date outside them is refused as a date and
// never written as a binary file that XML readers (plistlib, this tool) cannot read back. Dates
// inside them convert and come back as they were.
TEST_F(Plutil, AnXmlDateOutsideTheYearsXmlCarriesIsNotConvertedToBinary) {
  for (const char* date : {"0000-01-01T00:00:00Z", "0000-12-31T23:59:59Z", "10000-01-01T00:00:00Z",
                           "99999-12-31T23:59:59Z"}) {
    SCOPED_TRACE(date);
    ExpectRefused(plisttest::Header() + "\t<key>d</key>\n\t<date>" + date + "</date>\n</dict>\n</plist>\n",
                  "holds a date that the XML form cannot carry (whole seconds of the years 1 to 9999); left unchanged",
                  {"binary1"});
  }
  const char* const dates[] = {"0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z", "2012-03-07T09:05:00Z"};
  std::string body;
  for (const char* date : dates) body += "\t<key>" + std::string(date, 4) + "</key>\n\t<date>" + date + "</date>\n";
  const std::string back = ExpectConverts(plisttest::Header() + body + "</dict>\n</plist>\n");
  for (const char* date : dates)
    EXPECT_NE(back.find("<date>" + std::string(date) + "</date>"), std::string::npos) << back;
}

// An XML declaration that is not well-formed is refused, as every XML reader (plistlib's among
// them) refuses it: the library passes over any "<?...?>", so a declaration it cannot see would
// have Latin-1 text read as UTF-8.
TEST_F(Plutil, AnXmlDeclarationThatIsNotWellFormedIsRefused) {
  // "Ã©" in Latin-1, "é" in UTF-8.
  const std::string body = "\n<plist version=\"1.0\">\n<string>\xc3\xa9</string>\n</plist>\n";
  for (const char* declaration :
       {"<?xml version=\"1.0\"encoding=\"ISO-8859-1\"?>", "<? xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
        "<?xml version=\"1.0\"encoding=\"UTF-8\"?>", "<?xml encoding=\"UTF-8\"?>", "<?xml?>",
        "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"maybe\"?>", "<?xml version=1.0 encoding=\"UTF-8\"?>",
        "<?xml version=\"2.0\"?>", "<?xml version=\"1.\"?>", "<?xml version=\"1.0\" note=\"x\"?>",
        "<?XML version=\"1.0\"?>", " <?xml version=\"1.0\"?>", "<!-- --><?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>", "<?>", "<?" "?>", "<? ?>"}) {
    SCOPED_TRACE(declaration);
    ExpectRefused(declaration + body, "holds an XML declaration that is not well-formed; left unchanged");
  }
  for (const char* declaration :
       {"<?xml version = '1.0' encoding = \"utf-8\" standalone='no' ?>", "<?xml version=\"1.1\"?>",
        "<?xml version=\"1.0\"?><?xml-stylesheet href=\"a\"?>", "<?xml\tversion=\"1.0\"\n?>", ""}) {
    SCOPED_TRACE(declaration);
    EXPECT_NE(ExpectConverts(declaration + body).find("<string>\xc3\xa9</string>"), std::string::npos);
  }
}

// The library takes a key for a value of its own wherever it stands, and drops a key without a
// value: a dict must hold pairs of a key and a value, and a key stand nowhere else, as plistlib
// requires.
TEST_F(Plutil, ADictHoldsPairsAndAKeyStandsOnlyInADict) {
  const std::string pairs = "holds a dict whose members are not pairs of a key and a value; left unchanged";
  const std::string outside = "holds a key outside a dict; left unchanged";
  auto holding = [](const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + value + "\n</plist>\n";
  };
  const struct {
    const char* value;
    const std::string& why;
  } cases[] = {
      {"<dict><key>a</key><key>b</key></dict>", pairs},
      {"<dict><key>a</key></dict>", pairs},
      {"<dict><key>a</key><string>x</string><key>b</key></dict>", pairs},
      {"<dict><string>x</string></dict>", pairs},
      {"<dict><key>a</key><key>b</key><string>x</string></dict>", pairs},
      {"<dict><key>a</key><dict><key>b</key><array/><key>c</key></dict></dict>", pairs},
      {"<dict><key>a</key><true/><false/></dict>", pairs},
      {"<array><key>a</key></array>", outside},
      {"<array><true/><key>a</key><dict/></array>", outside},
      {"<dict><key>a</key><array><key>b</key></array></dict>", outside},
      {"<key>a</key>", outside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ExpectRefused(holding(c.value), c.why);
  }
  const std::string fine = ExpectConverts(holding(
      "<dict><key></key><string/><key>a</key><dict><key>b</key><array><dict/><array/></array></dict>"
      "<!-- <key>c</key> --><key>d</key><dict/></dict>"));
  EXPECT_NE(fine.find("<key></key>\n\t<string></string>\n\t<key>a</key>\n\t<dict>\n\t\t<key>b</key>"), std::string::npos)
      << fine;
  EXPECT_NE(fine.find("<key>d</key>\n\t<dict/>\n</dict>"), std::string::npos) << fine;
}

// Only the five predefined entities, spelled exactly, and character references in decimal or in
// hexadecimal after a lower-case x, each closed by ";", are read (the library reads "&ampersand;"
// as "&", "&#+65;" as "A" and keeps a lone "&"); a reference to a character XML cannot hold is
// refused as well.
TEST_F(Plutil, OnlyWellFormedReferencesAreRead) {
  const std::string bad = "holds an entity or character reference that is not well-formed; left unchanged";
  const std::string cannot = "holds a text with a character that XML cannot carry; left unchanged";
  auto string = [](const std::string& text) {
    return plisttest::Header() + "\t<key>k</key>\n\t<string>" + text + "</string>\n</dict>\n</plist>\n";
  };
  const struct {
    std::string file;
    const std::string& why;
  } cases[] = {
      {string("&ampersand;"), bad},
      {string("a &ltx; b"), bad},
      {string("&# 65;"), bad},
      {string("&#+65;"), bad},
      {string("&#x+41;"), bad},
      {string("&#X41;"), bad},
      {string("&#x4G;"), bad},
      {string("&#65"), bad},
      {string("&#;"), bad},
      {string("&#x;"), bad},
      {string("&AMP;"), bad},
      {string("a & b"), bad},
      {string("a&"), bad},
      {plisttest::Header() + "\t<key>&gtx;</key>\n\t<string>v</string>\n</dict>\n</plist>\n", bad},
      {string("&#x1;"), cannot},
      {string("&#8;"), cannot},
      {string("&#x1f;"), cannot},
      {string("&#xFFFE;"), cannot},
      {string("&#65535;"), cannot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ExpectRefused(c.file, c.why);
  }
  // plistlib reads this text as '&<>"\' AAAA\U0001F600\U0001F600 \t\n\uD7FF\uE000\uFFFD\U0010FFFF', as
  // plutil does.
  const std::string fine = ExpectConverts(
      string("&amp;&lt;&gt;&quot;&apos; &#65;&#x41;&#0065;&#x00041;&#128512;&#x1F600; "
             "&#9;&#10;&#xD7FF;&#xe000;&#xFFFD;&#x10FFFF;<![CDATA[&ltx;]]>"));
  EXPECT_NE(fine.find("<string>&amp;&lt;&gt;\"' AAAA\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \t\n"
                      "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF&amp;ltx;</string>"),
            std::string::npos)
      << fine;
}

// A text holding a character that XML cannot carry (a C0 control but tab, line feed and carriage
// return; U+FFFE; U+FFFF) is not written as XML, which no reader would take (plistlib refuses to
// write the controls and to read any of them); the binary form carries it. XML that holds one is
// refused either way.
TEST_F(Plutil, ATextXmlCannotCarryIsNotWrittenAsXml) {
  const std::string why = "holds a text with a character that XML cannot carry; left unchanged";
  const std::string nul("\0", 1);
  for (const std::string& file : {OneEntryBinary("\x51k", "\x53" "a\x01" "b"), OneEntryBinary("\x51k", "\x51\x1f"),
                                  OneEntryBinary("\x51k", "\x52\x0b\x0c"), OneEntryBinary("\x52k\x08", "\x51v"),
                                  OneEntryBinary("\x51k", "\x61\xFF\xFE"), OneEntryBinary("\x51k", "\x62" + nul + "a\xFF\xFF"),
                                  OneEntryBinary("\x51k", "\x61" + nul + "\x1b")}) {
    SCOPED_TRACE(file);
    ExpectRefused(file, why, {"xml1"});
    std::string out;
    EXPECT_EQ(Run("-convert binary1 " + fw::ShellEscape(dir.File("p.plist")), &out), 0) << out;
  }
  for (const std::string& text : {std::string("a\x01" "b"), std::string("\x7f\x1f"), std::string("a\xef\xbf\xbe"),
                                  std::string("\xef\xbf\xbf"), std::string("<![CDATA[\x02]]>")}) {
    SCOPED_TRACE(text);
    ExpectRefused(plisttest::Header() + "\t<key>k</key>\n\t<string>" + text + "</string>\n</dict>\n</plist>\n", why);
  }
  // Tab, line feed, carriage return, DEL, a C1 control and U+FFFD are characters XML holds.
  orvtest::WriteFile(dir.File("p.plist"), OneEntryBinary("\x51k", "\x59\t\n\r\x7f\xc2\x85\xef\xbf\xbd"));
  std::string out;
  EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(dir.File("p.plist")), &out), 0) << out;
}

// A carriage return in a text (alone, or before a line feed) is written as a reference: written
// raw, every XML reader (plistlib's among them) would read it as a line feed. Both forms then hold
// the same text, and the store reads a binary file's multi-line text as it was stored.
TEST_F(Plutil, ACarriageReturnIsWrittenSoXmlReadersKeepIt) {
  const std::string path = dir.File("p.plist");
  orvtest::WriteFile(path, OneEntryBinary("\x52k\r", "\x56" "a\r\nb\rc"));
  std::string out;
  ASSERT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), 0) << out;
  const std::string xml = orvtest::ReadFile(path);
  EXPECT_EQ(xml.find('\r'), std::string::npos) << xml;
  EXPECT_NE(xml.find("<key>k&#13;</key>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<string>a&#13;\nb&#13;c</string>"), std::string::npos) << xml;
  ASSERT_EQ(Run("-convert binary1 " + fw::ShellEscape(path), &out), 0) << out;
  ASSERT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), 0) << out;
  EXPECT_EQ(orvtest::ReadFile(path), xml);

  const std::string prefs = MakeBinary("prefs.plist", plisttest::Header() + "\t<key>Name</key>\n\t<string>x</string>\n</dict>\n</plist>\n");
  orvtest::WriteFile(prefs, OneEntryBinary("\x54Name", "\x53" "a\rb"));
  plist doc(fw::GetFolderItem(prefs));
  ASSERT_TRUE(doc.isBinary);
  ASSERT_FALSE(doc.error) << doc.errorMessage;
  EXPECT_EQ(doc.root->values.Value("Name"), "a\rb");
}

// What plistlib (expat underneath) reads in a file: its entries, sorted, in ASCII.
const char kPlistlibEntries[] =
    "def entries(path):\n"
    "    return ascii(sorted(plistlib.load(open(path, 'rb')).items()))\n";

// An XML file's line ends are read as every XML reader reads them: a carriage return before a line
// feed goes, and one alone is a line feed, in texts, keys and CDATA sections alike; a character
// reference to one stays a carriage return. plistlib reads each file; converted to either form,
// and back to XML from binary, the file holds what plistlib read. The store's own reader, where it
// reads a file whole, reads the same.
TEST_F(Plutil, AnXmlFileKeepsTheLineEndsThatXmlReads) {
  const std::string path = dir.File("p.plist");
  plisttest::Plistlib python(kPlistlibEntries);
  auto plistlibEntries = [&python](const std::string& file) { return python.Ask("entries", {file}); };
  auto crlf = [](std::string s) { return fw::ReplaceAll(s, "\n", "\r\n"); };
  auto entry = [](const std::string& text) { return "\t<key>k</key>\n\t<string>" + text + "</string>\n"; };
  const std::string end = "</dict>\n</plist>\n";
  const struct {
    const char* what;
    std::string file;
    bool storeReadsWhole;
  } cases[] = {
      {"Windows line ends", crlf(plisttest::Header() + entry("a\nb") + end), true},
      {"Windows line ends inside a text only", plisttest::Header() + entry("a\r\nb\r\n") + end, true},
      {"a lone carriage return", plisttest::Header() + entry("a\rb") + end, true},
      {"old Mac line ends", fw::ReplaceAll(plisttest::Header() + entry("a\nb") + end, "\n", "\r"), true},
      {"carriage returns twice before a line feed", plisttest::Header() + entry("a\r\r\nb") + end, true},
      {"a line feed before a carriage return", plisttest::Header() + entry("a\n\rb") + end, true},
      {"a reference", plisttest::Header() + entry("a&#13;b&#13;\nc") + end, true},
      {"a reference before Windows line ends", crlf(plisttest::Header() + entry("a&#13;\nb") + end), true},
      {"a key", plisttest::Header() + "\t<key>k\r\n\rx&#13;&#xD;</key>\n\t<true/>\n" + end, false},
      {"a CDATA section", plisttest::Header() + entry("<![CDATA[a\r\nb\r]]>&#13;") + end, false},
      {"between elements and in an array",
       crlf(plisttest::Header() + "\t<key>list</key>\n\t<array>\n\t\t<string>x\ny</string>\n\t</array>\n" + end), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::WriteFile(path, c.file);
    const std::string expected = plistlibEntries(path);
    ASSERT_EQ(expected.rfind("[(", 0), 0u) << expected;
    for (const char* formats : {"binary1", "xml1", "binary1 xml1"}) {
      SCOPED_TRACE(formats);
      orvtest::WriteFile(path, c.file);
      for (const std::string& format : fw::Split(formats, " ")) {
        std::string out;
        ASSERT_EQ(Run("-convert " + format + " " + fw::ShellEscape(path), &out), 0) << out;
      }
      EXPECT_EQ(plistlibEntries(path), expected);
    }
    orvtest::WriteFile(path, c.file);
    {
      plist doc(fw::GetFolderItem(path));
      EXPECT_EQ(doc.error, !c.storeReadsWhole) << doc.errorMessage;
      if (!c.storeReadsWhole) continue;
      doc.Save();
    }
    EXPECT_EQ(plistlibEntries(path), expected) << orvtest::ReadFile(path);
  }
}

// A typed value's text is checked whatever the spelling of the tag that closes it (a blank or a
// line end before its ">") and whatever a comment beside it holds. One that plistlib refuses, or
// that the library would read as another value (atof makes 0, 1 and 16 of the reals, the integer
// becomes the largest it has, a date it cannot read 1970), is refused and the file left as it
// was; one that plistlib reads converts, either way, to a file in which plistlib reads the same.
TEST_F(Plutil, ATypedValueIsCheckedWhateverTheSpellingOfItsClosingTag) {
  const std::string path = dir.File("p.plist");
  plisttest::Plistlib python(kPlistlibEntries);
  const std::string comment = "\t<!-- a value as the library would read the one below -->\n";
  const struct {
    const char* what;
    std::string value;
    bool plistlibReads, converts;
  } cases[] = {
      {"a real that is no number, a blank closing it", "<real>abc</real >", false, false},
      {"a real with a stray character, a carriage return closing it", "<real>1;E5</real\r>", false, false},
      {"a real in hexadecimal, a Windows line end closing it", "<real>0x10</real\r\n>", false, false},
      {"an integer wider than 64 bits, a comment holding the largest before it",
       comment + "\t<!-- <integer>18446744073709551615</integer> -->\n\t<integer>99999999999999999999</integer >",
       true, false},
      {"a date that is none, a comment holding 1970 before it",
       comment + "\t<!-- <date>1970-01-01T00:00:00Z</date> -->\n\t<date>not a date</date\r\n>", false, false},
      {"a real, a blank closing it", "<real>2.5</real >", true, true},
      {"a real in two parts around a comment", "<real>1<!-- c -->.5</real\n>", true, true},
      {"an integer, a Windows line end closing it", "<integer>-7</integer\r\n>", true, true},
      {"an integer, a blank in the tag that opens it", "<integer >42</integer>", true, true},
      {"a date, a carriage return closing it", "<date>2001-02-03T04:05:06Z</date\r>", true, true},
      {"data, a blank closing it", "<data>AAEC</data >", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = plisttest::Header() + "\t<key>k</key>\n\t" + c.value + "\n</dict>\n</plist>\n";
    orvtest::WriteFile(path, file);
    const std::string read = python.Ask("entries", {path});
    EXPECT_EQ(read.rfind("[(", 0) == 0, c.plistlibReads) << read;
    if (!c.converts) {
      ExpectRefused(file, "holds an integer, real, date or data that cannot be converted exactly; left unchanged");
      continue;
    }
    for (const char* format : {"binary1", "xml1"}) {
      SCOPED_TRACE(format);
      orvtest::WriteFile(path, file);
      std::string out;
      ASSERT_EQ(Run(std::string("-convert ") + format + " " + fw::ShellEscape(path), &out), 0) << out;
      EXPECT_EQ(python.Ask("entries", {path}), read) << orvtest::ReadFile(path);
    }
  }
}

TEST_F(Plutil, TheStoreKeepsTheXmlAndReportsWhatTheBinaryFormCannotHold) {
  const std::string path = PlainBinaryPrefs();
  const std::string before = orvtest::ReadFile(path);
  plist doc(fw::GetFolderItem(path));
  ASSERT_TRUE(doc.isBinary);
  ASSERT_FALSE(doc.error) << doc.errorMessage;
  doc.root->SetString("Name", "Caf\x9d list");
  doc.Save();
  EXPECT_TRUE(doc.error);
  EXPECT_NE(doc.errorMessage.find("Could not convert"), std::string::npos) << doc.errorMessage;
  EXPECT_EQ(orvtest::ReadFile(path), before);
  EXPECT_NE(orvtest::ReadFile(path + " temp").find("<string>Caf\x9d list</string>"), std::string::npos);
  plist again(fw::GetFolderItem(path));
  EXPECT_EQ(again.root->GetString("Name"), "plain");
}

// A binary property list of `depth` arrays, each holding the next.
std::string NestedBinary(uint32_t depth) {
  auto put = [](std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  std::string out = "bplist00";
  std::vector<uint64_t> offsets;
  for (uint32_t i = 0; i < depth; ++i) {
    offsets.push_back(out.size());
    out += static_cast<char>(i + 1 < depth ? 0xA1 : 0xA0);
    if (i + 1 < depth) put(out, i + 1, 4);
  }
  const uint64_t table = out.size();
  for (uint64_t o : offsets) put(out, o, 4);
  out += std::string(6, '\0');
  out += '\x04';
  out += '\x04';
  put(out, depth, 8);
  put(out, 0, 8);
  put(out, table, 8);
  return out;
}

// A binary property list whose top container refers first to `depth` nested arrays, then to what
// the library cannot read, so that it builds the whole nest before it gives up on the file. The
// shapes are those the library reads otherwise than by their plain form: counts held in 16 bytes,
// a dict (whose keys and values the library reads in turns) and a count whose references run past
// the end of the file.
std::string DeepThenBroken(uint32_t depth, const std::string& shape) {
  const bool wide = shape == "wide counts";
  auto ref = [](uint64_t index) {
    std::string out;
    PutBigEndian(out, index, 4);
    return out;
  };
  auto counted = [&](unsigned kind, uint64_t n) {
    std::string out(1, static_cast<char>(kind | 0xF));
    out += wide ? '\x14' : '\x12';
    PutBigEndian(out, n, wide ? 16 : 4);
    return out;
  };
  // Objects 1 to depth: each array holds the next, the last is empty.
  std::vector<std::string> objects(1);
  for (uint32_t i = 1; i <= depth; ++i) objects.push_back(i < depth ? counted(0xA0, 1) + ref(i + 1) : "\xA0");
  objects.push_back("\x51k");
  const uint64_t k = depth + 1, none = depth + 2;  // the key's object, and an object past the last
  if (shape == "a dict") {
    objects[0] = counted(0xD0, 2) + ref(k) + ref(none) + ref(1) + ref(k);
  } else if (wide) {
    objects[0] = counted(0xA0, 2) + ref(1) + ref(none);
  } else {
    // Placed last: its count fits before the offset table, four bytes a reference do not.
    const uint64_t n = 2 * uint64_t{depth} + 100;
    objects[0] = counted(0xA0, n) + ref(1) + std::string(n - 4, '\xFF');
  }
  std::string out = "bplist00", table;
  for (size_t i = 1; i <= objects.size(); ++i) {
    const size_t index = i % objects.size();  // the top last
    PutBigEndian(table, out.size(), 4);
    out += objects[index];
  }
  // The offsets were put down in the order written: the top's (written last) goes first.
  table = table.substr(table.size() - 4) + table.substr(0, table.size() - 4);
  const uint64_t tableAt = out.size();
  out += table + std::string(6, '\0') + "\x04\x04";
  PutBigEndian(out, objects.size(), 8);
  PutBigEndian(out, 0, 8);
  PutBigEndian(out, tableAt, 8);
  return out;
}

// A binary property list of `levels` arrays, each referring `fan` times to the next one, the last
// a text: a few hundred bytes that stand for fan^(levels - 1) texts once every reference is copied.
std::string SharedBinary(unsigned levels, unsigned fan) {
  std::string out = "bplist00";
  std::vector<uint64_t> offsets;
  for (unsigned i = 0; i < levels; ++i) {
    offsets.push_back(out.size());
    if (i + 1 == levels) {
      out += "\x51x";
      continue;
    }
    out += "\xAF\x11";
    PutBigEndian(out, fan, 2);
    out += std::string(fan, static_cast<char>(i + 1));
  }
  const uint64_t table = out.size();
  for (uint64_t o : offsets) PutBigEndian(out, o, 2);
  out += std::string(6, '\0') + "\x02\x01";
  PutBigEndian(out, levels, 8);
  PutBigEndian(out, 0, 8);
  PutBigEndian(out, table, 8);
  return out;
}

// The library copies a value at every reference to it, so a short file that refers to one array
// over and over would grow without bound; it is refused before the library reads it. Values
// shared as a writer shares them convert.
TEST_F(Plutil, AFileThatRefersToOneArrayOverAndOverIsRefused) {
  const std::string path = dir.File("p.plist");
  const std::string bomb = SharedBinary(5, 40);  // 2.6 million texts in 270 bytes
  for (const char* format : {"xml1", "binary1"}) {
    SCOPED_TRACE(format);
    orvtest::WriteFile(path, bomb);
    int code = 0;
    const std::string out = RunShell(BoundedPlutil() + " -convert " + format + " " +
                                         fw::ShellEscape(path) + " 2>&1",
                                     &code);
    EXPECT_EQ(code, EX_DATAERR) << out.substr(0, 200);
    EXPECT_NE(out.find("left unchanged"), std::string::npos) << out.substr(0, 200);
    EXPECT_TRUE(orvtest::ReadFile(path) == bomb);  // the file's bytes are too many to print
    EXPECT_EQ(FilesIn(dir.Path()), 1);
  }
  {
    plist doc(fw::GetFolderItem(path));
    EXPECT_TRUE(doc.error);
    EXPECT_EQ(doc.root->count(), 0);
  }
  EXPECT_TRUE(orvtest::ReadFile(path) == bomb);
  // One array of 200 references to a small array, one text referred to from 2000 places.
  for (const std::string& shared : {SharedBinary(3, 200), SharedBinary(2, 2000)}) {
    orvtest::WriteFile(path, shared);
    std::string out;
    EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), 0) << out;
  }
}

// A binary property list of `levels` arrays, each holding the next, the innermost empty, and of a
// data object of `padding` bytes. The top array refers first to the innermost array, then to every
// `step`-th one outward, then to the data: each array is first reached from the top, near it, and
// its height is measured there; the arrays of the next rung then reach it again, `step` levels down.
std::string LadderBinary(uint32_t levels, uint32_t step, uint32_t padding) {
  const uint64_t blob = levels + 1;  // object 0 is the top, 1 to levels the arrays
  std::vector<std::string> objects(1, "");
  for (uint32_t i = 1; i <= levels; ++i) {
    std::string a = i < levels ? "\xA1" : "\xA0";
    if (i < levels) PutBigEndian(a, i + 1, 2);
    objects.push_back(a);
  }
  std::string data = "\x4F\x12";
  PutBigEndian(data, padding, 4);
  objects.push_back(data + std::string(padding, 'x'));
  std::string refs;
  uint32_t rungs = 0;
  for (int64_t i = levels; i >= 1; i -= step, ++rungs) PutBigEndian(refs, static_cast<uint64_t>(i), 2);
  PutBigEndian(refs, blob, 2);
  objects[0] = "\xAF\x11";
  PutBigEndian(objects[0], rungs + 1, 2);
  objects[0] += refs;
  std::string out = "bplist00", table;
  for (const std::string& o : objects) {
    PutBigEndian(table, out.size(), 4);
    out += o;
  }
  const uint64_t tableAt = out.size();
  out += table + std::string(6, '\0') + "\x04\x02";
  PutBigEndian(out, objects.size(), 8);
  PutBigEndian(out, 0, 8);
  PutBigEndian(out, tableAt, 8);
  return out;
}

// An array reached again from deeper down counts its own levels below the place: 50,000 levels
// built as a ladder of rungs 500 levels apart are refused at once (the library would take minutes
// over them; the watchdog only keeps such a run from holding up the suite). The file's data
// keeps it large enough to hold every copy of its arrays. A shallow ladder converts.
TEST_F(Plutil, ALadderOfSharedArraysIsMeasuredByItsWholeDepth) {
  const std::string path = dir.File("p.plist");
  const std::string ladder = LadderBinary(50000, 500, 3000000);
  for (const char* format : {"xml1", "binary1"}) {
    SCOPED_TRACE(format);
    orvtest::WriteFile(path, ladder);
    int code = 0;
    const std::string out = RunShell(BoundedPlutil() + " -convert " + format + " " +
                                         fw::ShellEscape(path) + " 2>&1",
                                     &code);
    EXPECT_EQ(code, EX_DATAERR) << out.substr(0, 200);
    EXPECT_EQ(out, "plutil: " + path + ": nested deeper than 512 levels\n");
    EXPECT_TRUE(orvtest::ReadFile(path) == ladder);  // too long to print
    EXPECT_EQ(FilesIn(dir.Path()), 1);
  }
  orvtest::WriteFile(path, LadderBinary(510, 100, 10));
  std::string out;
  EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), 0) << out;
}

TEST_F(Plutil, ABinaryNestedTooDeepIsRefusedAndTheStoreStillStarts) {
  const std::string path = dir.File("deep.plist");
  const std::string deep = NestedBinary(100000);
  orvtest::WriteFile(path, deep);
  std::string out;
  EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(path), &out), EX_DATAERR);
  EXPECT_NE(out.find("nested deeper than 512 levels"), std::string::npos) << out;
  EXPECT_EQ(orvtest::ReadFile(path), deep);
  orvtest::WriteFile(dir.File("ok.plist"), NestedBinary(512));
  EXPECT_EQ(Run("-convert xml1 " + fw::ShellEscape(dir.File("ok.plist"))), 0);
  // The store starts with its defaults; a file it could not read is the user's, never saved over.
  {
    plist doc(fw::GetFolderItem(path));
    EXPECT_TRUE(doc.error);
    EXPECT_EQ(doc.errorMessage, path + " could not be read");
    EXPECT_EQ(doc.root->count(), 0);
    doc.root->SetInteger("Left", 3);
    doc.Save(true);
  }
  EXPECT_EQ(orvtest::ReadFile(path), deep);
  EXPECT_EQ(FilesIn(dir.Path()), 2);
}

// Real texts compare by value: the converter may spell an infinity its own way. They are read
// with a point whatever the locale the tests run under. A date `a` written by the converter has a
// year of four digits where the store wrote `b` with as many as it needs.
bool SameStored(const std::string& type, const std::string& a, const std::string& b) {
  if (type == "date") return a.find('-') == 4 && a.substr(a.find_first_not_of('0')) == b;
  if (type != "real") return a == b;
  double x = 0, y = 0;
  if (fw::ScanNumber(a, x) != a.size() || fw::ScanNumber(b, y) != b.size()) return false;
  return (std::isnan(x) && std::isnan(y)) || x == y;
}

TEST_F(Plutil, AwkwardValuesSurviveBothDirections) {
  const std::string path = dir.File("p.plist");
  std::map<std::string, std::pair<std::string, std::string>> written;
  std::string deepTree;
  {
    plist doc(fw::GetFolderItem(path));
    plistDict& r = *doc.root;
    r.SetInteger("big", 4294967296.0);
    r.SetInteger("low", -9007199254740992.0);
    r.SetDouble("nan", std::nan(""));
    r.SetDouble("inf", INFINITY);
    r.SetDouble("ninf", -INFINITY);
    r.SetDouble("tiny", 5e-324);
    r.SetDate("early", fw::Date(12, 3, 7, 9, 5, 0));
    r.SetDate("y999", fw::Date(999, 12, 31, 23, 59, 59));
    r.SetString("text", "a & b <c> \xc3\xbc");
    plistDictPtr n = r.child("deep");
    for (int i = 0; i < 100; ++i) n = n->child("d");
    n->SetString("leaf", "bottom");
    for (int i = 0; i < r.types.Count(); ++i)
      written[r.types.Key(i)] = {r.types.Value(i), r.values.Lookup(r.types.Key(i), "")};
    deepTree = Describe(*r.child("deep"));
    doc.Save();
  }
  ASSERT_EQ(Run("-convert binary1 " + fw::ShellEscape(path)), 0);
  ASSERT_EQ(Run("-convert xml1 " + fw::ShellEscape(path)), 0);
  plist back(fw::GetFolderItem(path));
  ASSERT_FALSE(back.error) << back.errorMessage;
  for (const auto& [k, tv] : written) {
    EXPECT_EQ(back.root->GetType(k), tv.first) << k;
    if (tv.first == "dict") continue;
    EXPECT_TRUE(SameStored(tv.first, back.root->values.Value(k), tv.second))
        << k << ": " << back.root->values.Value(k) << " for " << tv.second;
  }
  EXPECT_EQ(back.root->GetDate("early")->SQLDateTime(), "0012-03-07 09:05:00");
  EXPECT_EQ(Describe(*back.root->child("deep")), deepTree);
}

// A preferences file of one array of `members` members, in the very form plutil writes: mostly
// integers, and every 80th member an array that holds a negative zero, a text to escape and a
// dict, so every walk of the tree (depth, comparison, reals in order, zero signs) meets arrays.
std::string LongArrayXml(int members) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n\t<key>list</key>\n\t<array>\n";
  for (int i = 0; i < members; ++i) {
    if (i % 80 != 79) {
      out += "\t\t<integer>" + std::to_string(i) + "</integer>\n";
      continue;
    }
    out += "\t\t<array>\n\t\t\t<real>-0.0</real>\n\t\t\t<string>" + std::to_string(i) +
           " &amp; &lt;b&gt;</string>\n\t\t\t<dict>\n\t\t\t\t<key>k</key>\n\t\t\t\t<real>1.5</real>\n"
           "\t\t\t</dict>\n\t\t</array>\n";
  }
  return out + "\t</array>\n</dict>\n</plist>\n";
}

// A long array converts both ways exactly and reads through the store. The library finds an
// array member by its number by walking the array from its start; plutil's walks go through each
// array once. (The watchdog only keeps a stuck run from holding up the suite.)
TEST_F(Plutil, ALongArrayConvertsBothWaysExactly) {
  const std::string path = dir.File("long.plist");
  const std::string xml = LongArrayXml(160000);
  orvtest::WriteFile(path, xml);
  for (const char* format : {"binary1", "xml1"}) {
    int code = 0;
    const std::string out = RunShell(BoundedPlutil() + " -convert " + format + " " +
                                         fw::ShellEscape(path) + " 2>&1",
                                     &code);
    ASSERT_EQ(code, 0) << format << ": " << out;
    EXPECT_EQ(orvtest::ReadFile(path).rfind("bplist", 0) == 0, std::string(format) == "binary1");
  }
  EXPECT_TRUE(orvtest::ReadFile(path) == xml);  // the file is too long to print
  plist doc(fw::GetFolderItem(path));
  ASSERT_FALSE(doc.error) << doc.errorMessage;
  const plistDictPtr list = doc.root->child("list");
  ASSERT_TRUE(list && list->isArray);
  EXPECT_EQ(list->count(), 160000);
  EXPECT_EQ(list->GetValue("159998"), "159998");
  EXPECT_EQ(Describe(*list->index(159999)), "{0:real=-0.0; 1:string=159999 & <b>; 2:dict{k:real=1.5}}");
}

// ---- symbolic links ----

TEST_F(Plutil, SavingThroughALinkWritesItsTarget) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "xml");
    orvtest::TempDir place;
    const std::string xml = plisttest::Header() + "\t<key>Left</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n";
    const std::string target = place.File("kept/prefs.plist");
    orvtest::WriteFile(target, xml);
    if (binary) {
      ASSERT_EQ(Run("-convert binary1 " + fw::ShellEscape(target)), 0);
    }
    const std::string link = place.File("prefs.plist");
    fs::create_symlink(target, link);
    {
      plist doc(fw::GetFolderItem(link));
      ASSERT_FALSE(doc.error) << doc.errorMessage;
      EXPECT_EQ(doc.isBinary, binary);
      doc.root->SetInteger("Left", 77);
      doc.Save(true);
      EXPECT_FALSE(doc.error) << doc.errorMessage;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
    EXPECT_EQ(orvtest::ReadFile(target).rfind("bplist", 0) == 0, binary);
    EXPECT_EQ(FilesIn(place.File("kept")), 1);
    plist back(fw::GetFolderItem(target));
    EXPECT_EQ(back.root->GetInteger("Left", -1), 77);
    back.Cleanup();
  }
}

TEST_F(Plutil, ConvertsThroughALink) {
  const std::string target = dir.File("kept/x.plist");
  orvtest::WriteFile(target, plisttest::Header() + "\t<key>k</key>\n\t<real>1.5</real>\n</dict>\n</plist>\n");
  const std::string link = dir.File("x.plist");
  fs::create_symlink("kept/x.plist", link);
  for (const char* format : {"binary1", "xml1"}) {
    ASSERT_EQ(Run(std::string("-convert ") + format + " " + fw::ShellEscape(link)), 0) << format;
    EXPECT_TRUE(fs::is_symlink(link)) << format;
    EXPECT_EQ(orvtest::ReadFile(target).rfind("bplist", 0) == 0, std::string(format) == "binary1");
    EXPECT_EQ(FilesIn(dir.File("kept")), 1) << format;
  }
  EXPECT_NE(orvtest::ReadFile(target).find("<real>1.5</real>"), std::string::npos);
}

}  // namespace
