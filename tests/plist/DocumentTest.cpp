// The document: missing and foreign files, headers, saving safely, and the binary form through
// our plutil (checked against libplist's own plistutil).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "framework/App.h"
#include "framework/Shell.h"
#include "framework/TextOutputStream.h"
#include "plist/PlistSupport.h"
#include "plist/Plistlib.h"

using plisttest::Describe;

namespace {

std::string Defaults() { return plisttest::Header(); }

TEST(Document, MissingFileStartsEmptyAndSavesDefaults) {
  orvtest::TempDir dir;
  auto file = fw::GetFolderItem(dir.File("prefs.plist"));
  plist doc(file);
  EXPECT_TRUE(doc.error);
  EXPECT_EQ(doc.errorMessage, file->AbsolutePath() + " does not exist");
  EXPECT_EQ(doc.root->name, "root");
  EXPECT_EQ(doc.root->RootClass(), &doc);
  EXPECT_EQ(doc.root->count(), 0);
  doc.Save();
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()), Defaults() + "</dict>\n</plist>\n");
  doc.root->SetInteger("Left", 10);
  doc.Save();
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()),
            Defaults() + "\t<key>Left</key>\n\t<integer>10</integer>\n</dict>\n</plist>\n");
}

TEST(Document, FallbackIsReadWhenTheFileIsMissing) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("seed.plist"), Defaults() + "<key>k</key>\n<string>seed</string>\n</dict>\n</plist>\n");
  plist doc(fw::GetFolderItem(dir.File("prefs.plist")), fw::GetFolderItem(dir.File("seed.plist")));
  EXPECT_FALSE(doc.error);
  EXPECT_EQ(doc.root->GetString("k"), "seed");
  doc.Save();
  EXPECT_NE(orvtest::ReadFile(dir.File("prefs.plist")).find("seed"), std::string::npos);
}

TEST(Document, HeadersAreKeptExactly) {
  orvtest::TempDir dir;
  const std::string odd = "<?xml version=\"1.0\"  encoding=\"UTF-8\" ?>\n<plist version=\"1.0\" extra='1'>\n<dict>\n";
  orvtest::WriteFile(dir.File("p.plist"), odd + "<key>a</key>\n<string>b</string>\n</dict>\n</plist>\n");
  plist doc(fw::GetFolderItem(dir.File("p.plist")));
  EXPECT_FALSE(doc.error);
  EXPECT_EQ(doc.Headers().size(), 4u);
  doc.Save();
  EXPECT_EQ(orvtest::ReadFile(dir.File("p.plist")), odd + "\t<key>a</key>\n\t<string>b</string>\n</dict>\n</plist>\n");

  orvtest::WriteFile(dir.File("q.plist"), "<dict>\n<key>a</key>\n<true/>\n</dict>\n");
  plist q(fw::GetFolderItem(dir.File("q.plist")));
  EXPECT_EQ(q.Headers(), (std::vector<std::string>{"", "<dict>"}));
  EXPECT_TRUE(q.root->GetBoolean("a", false));
}

// A file whose root "<dict>" is not a line of its own (blanks aside) is no property list to the
// store, though it may be one (valid XML on one line): it holds what the user had, so it keeps its
// bytes through every save of the run, as does one whose root stands alone but is followed by what
// the store cannot read. An empty file holds nothing, and its first save writes a fresh document
// there.
TEST(Document, NotAPlistIsNeverSavedOverUnlessItIsEmpty) {
  orvtest::TempDir dir;
  const std::string path = dir.File("bad.plist");
  const std::string entries = "<key>Left</key><integer>5</integer><key>Name</key><string>x</string>";
  const struct {
    std::string content;
    std::string why;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n",
       "Not a plist file"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n", "Not a plist file"},
      {"<plist><dict>\n<key>a</key>\n", "Not a plist file"},
      {"this is not a property list", "Not a plist file"},
      {"  <dict>\nhello\n", path + " could not be read whole"},
      {"<dict/>\n<key>a</key>\n", path + " could not be read whole"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    orvtest::WriteFile(path, c.content);
    plist doc(fw::GetFolderItem(path));
    EXPECT_TRUE(doc.error);
    EXPECT_EQ(doc.errorMessage, c.why);
    doc.root->SetString("k", "v");
    doc.Save();
    EXPECT_TRUE(doc.error);
    doc.Save(true);
    EXPECT_EQ(orvtest::ReadFile(path), c.content);
    EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 1);
  }

  orvtest::WriteFile(path, "");
  plist doc(fw::GetFolderItem(path));
  EXPECT_TRUE(doc.error);
  EXPECT_EQ(doc.errorMessage, "Not a plist file");
  doc.root->SetString("k", "v");
  doc.Save();
  doc.Save();
  EXPECT_EQ(orvtest::ReadFile(path), Defaults() + "\t<key>k</key>\n\t<string>v</string>\n</dict>\n</plist>\n");
  plist again(fw::GetFolderItem(path));
  EXPECT_FALSE(again.error) << again.errorMessage;
  EXPECT_EQ(again.root->GetString("k"), "v");
}

// What Python's plistlib (an XML reader of its own) makes of a file, as Python prints it (keys in
// order); "" when it refuses the file.
const char kPlistlibReads[] =
    "def reads(path):\n"
    "    try:\n"
    "        return pprint.pformat(plistlib.load(open(path, 'rb')), width=10**9)\n"
    "    except Exception:\n"
    "        return ''\n";

// Valid XML property lists whose values the line reader would read only in part: a save would
// put what it did read in the place of what the user had. Each is left as it is, byte for byte,
// and the store starts with its defaults.
TEST(Document, AFileTheReaderCannotReadWholeIsNeverSavedOver) {
  orvtest::TempDir dir;
  const std::string path = dir.File("p.plist");
  const std::string kept =
      "\t<key>Width</key>\n\t<integer>700</integer>\n\t<key>Recent</key>\n\t<string>keep me</string>\n";
  std::string deep = "\t<key>deep</key>\n";
  for (int i = 0; i < 600; ++i) deep += "<array>\n";
  deep += "<string>bottom</string>\n";
  for (int i = 0; i < 600; ++i) deep += "</array>\n";
  const std::string end = "</dict>\n</plist>\n";
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"containers nested on the line of their key",
       Defaults() + "\t<key>a</key><array><array><integer>1</integer></array></array>\n" + kept + end},
      {"nesting deeper than the store's limit", Defaults() + deep + kept + end},
      {"an array closed on the line of its value",
       Defaults() + "\t<key>a</key>\n\t<array>\n\t\t<integer>1</integer></array>\n" + kept + end},
      {"a dict closed on the line of its last value",
       Defaults() + "\t<key>d</key>\n\t<dict>\n\t\t<key>x</key>\n\t\t<integer>1</integer></dict>\n" + kept + end},
      {"a dict opened before a key on one line",
       Defaults() + "\t<key>d</key>\n\t<dict><key>x</key>\n\t\t<integer>1</integer>\n\t</dict>\n" + kept + end},
      {"two entries on one line with a space between",
       Defaults() + "\t<key>a</key> <string>x</string>\n" + kept + end},
      {"a comment between entries", Defaults() + "\t<!-- set by hand -->\n" + kept + end},
      {"a comment inside a value", Defaults() + "\t<key>s</key>\n\t<string>a<!-- c -->b</string>\n" + kept + end},
      {"a CDATA section", Defaults() + "\t<key>s</key>\n\t<string><![CDATA[a<b]]></string>\n" + kept + end},
      {"a processing instruction", Defaults() + "\t<?note x?>\n" + kept + end},
      {"a character reference", Defaults() + "\t<key>s</key>\n\t<string>&#65;&#x42;</string>\n" + kept + end},
      {"an attribute on an element",
       Defaults() + "\t<key>s</key>\n\t<string xml:space=\"preserve\">x</string>\n" + kept + end},
      {"a tag broken over two lines", Defaults() + "\t<key>n</key>\n\t<integer\n\t>5</integer>\n" + kept + end},
      {"a key over two lines", Defaults() + "\t<key>two\nlines</key>\n\t<string>x</string>\n" + kept + end},
      {"keys that differ only in case", Defaults() + kept + "\t<key>width</key>\n\t<integer>5</integer>\n" + end},
      {"a value of several lines whose first holds a \">\"",
       Defaults() + "\t<key>s</key>\n\t<string>a > b\nc</string>\n" + kept + end},
      {"the root and the plist closed on one line", Defaults() + kept + "</dict></plist>\n"},
      {"a comment after the plist", Defaults() + kept + end + "<!-- end -->\n"},
  };
  plisttest::Plistlib python(kPlistlibReads);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::WriteFile(path, c.content);
    ASSERT_NE(python.Ask("reads", {path}), "") << "plistlib reads every case as a property list";
    {
      plist doc(fw::GetFolderItem(path));
      EXPECT_TRUE(doc.error);
      EXPECT_EQ(doc.errorMessage,
                c.content.find(deep) == std::string::npos ? path + " could not be read whole"
                                                          : "Nested deeper than 512 levels");
      EXPECT_EQ(doc.root->count(), 0) << Describe(*doc.root);
      EXPECT_EQ(doc.root->GetInteger("Width", -1), -1);
      doc.root->SetInteger("Left", 5);
      doc.Save();
      EXPECT_TRUE(doc.error);
      doc.Save(true);
    }
    EXPECT_TRUE(orvtest::ReadFile(path) == c.content) << orvtest::ReadFile(path).substr(0, 400);
    EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 1);
  }
}

// A file the reader reads whole is saved with every other key as it was. Here, as plistlib writes
// one (nested containers on lines of their own, data over several lines, texts of several lines,
// every type), and as other tools change it, each made by a Python transform of plistlib's bytes:
// the store reads each whole, and its save gives back every value as plistlib read it, with the
// window's width changed.
TEST(Document, AFileReadWholeIsSavedWithEveryOtherKeyKept) {
  orvtest::TempDir dir;
  const std::string path = dir.File("p.plist");
  const std::string value =
      "{'a': [[1]], 'nested': {'x': {'y': [1, 2.5, True, False, 'z', {}, []]}}, 'Width': 700, "
      "'Recent': 'keep me', 'empty': '', 'emptyDict': {}, 'emptyList': [], 'data': bytes(range(120)), "
      "'when': datetime.datetime(2012, 3, 7, 9, 5), 'escaped': 'a<b>&c \"q\"', 'unicode': 'Caf\\u00e9 \\u2713', "
      "'real': -2.5e-300, 'big': 2**63 - 1, 'negative': -5, 'lines': 'one\\ntwo', 'endsInALineBreak': 'one\\n', "
      "'startsWithOne': '\\nlead', 'indentedLines': '\\tx\\n\\ty\\n  z', 'list': [True, [], {}, '', False]}";
  const struct {
    const char* what;
    const char* made;  // Python, from `d`, plistlib's bytes of the value
  } cases[] = {
      {"as plistlib writes it", "d"},
      {"the root indented as xmllint --format writes it",
       "d.replace(b'\\n<dict>\\n', b'\\n  <dict>\\n').replace(b'\\n</dict>\\n</plist>', b'\\n  </dict>\\n</plist>')"},
      {"blanks after the root's tag", "d.replace(b'\\n<dict>\\n', b'\\n<dict> \\t\\n')"},
      {"Windows line ends", "d.replace(b'\\n', b'\\r\\n')"},
      {"a byte-order mark", "b'\\xef\\xbb\\xbf' + d"},
      {"a document type over several lines", "d.replace(b'PUBLIC \"', b'PUBLIC\\n  \"')"},
      {"a blank before the end of each empty element, as XML formatters write it",
       "d.replace(b'/>', b' />').replace(b'<string></string>', b'<string />')"},
      {"an empty root as plistlib writes it", "plistlib.dumps({})"},
      {"an empty root with a blank before its end", "plistlib.dumps({}).replace(b'/>', b' />')"},
      {"an empty root with Windows line ends", "plistlib.dumps({}).replace(b'\\n', b'\\r\\n')"},
  };
  // Writes the file `how` makes and answers what plistlib reads in it once the width is changed.
  plisttest::Plistlib python(std::string(kPlistlibReads) + "value = " + value +
                             "\n"
                             "def make(path, how):\n"
                             "    made = eval(how, globals(), {'d': plistlib.dumps(value)})\n"
                             "    open(path, 'wb').write(made)\n"
                             "    v = plistlib.loads(made)\n"
                             "    v['Width'] = 714\n"
                             "    return pprint.pformat(v, width=10**9)\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = python.Ask("make", {path, c.made});
    ASSERT_EQ(expected.rfind("{", 0), 0u) << expected;
    {
      plist doc(fw::GetFolderItem(path));
      EXPECT_FALSE(doc.error) << doc.errorMessage;
      EXPECT_EQ(doc.root->GetInteger("Width", -1), std::string(c.what).find("empty root") == std::string::npos ? 700 : -1);
      doc.root->SetInteger("Width", 714);
      doc.Save(true);
      EXPECT_FALSE(doc.error) << doc.errorMessage;
    }
    EXPECT_EQ(python.Ask("reads", {path}), expected) << orvtest::ReadFile(path);
    plist again(fw::GetFolderItem(path));
    EXPECT_FALSE(again.error) << again.errorMessage;
    EXPECT_EQ(again.root->GetInteger("Width", -1), 714);
  }
}

TEST(Document, AFailedSaveLeavesTheOldFile) {
  orvtest::TempDir dir;
  auto file = fw::GetFolderItem(dir.File("prefs.plist"));
  plist doc(file);
  doc.root->SetInteger("Left", 1);
  doc.Save();
  const std::string before = orvtest::ReadFile(file->AbsolutePath());
  doc.root->SetString("long", std::string(5000, 'x'));
  fw::testing::FailNextStreamAfter(200);
  doc.Save();
  EXPECT_TRUE(doc.error);
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()), before);
  EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 1);

  plist nowhere(fw::GetFolderItem(dir.File("missing-folder/prefs.plist")));
  nowhere.Save();
  EXPECT_TRUE(nowhere.error);
  EXPECT_EQ(nowhere.errorMessage, "Could not open file for saving");
}

TEST(Document, ASaveTheDiskRefusesIsAnErrorAndLeavesTheOldFile) {
  orvtest::TempDir dir;
  auto file = fw::GetFolderItem(dir.File("prefs.plist"));
  orvtest::WriteFile(file->AbsolutePath(),
                     Defaults() + "\t<key>Left</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n");
  const std::string before = orvtest::ReadFile(file->AbsolutePath());
  plist doc(file);
  ASSERT_FALSE(doc.error) << doc.errorMessage;
  doc.root->SetString("long", std::string(5000, 'x'));
  {
    orvtest::FileSizeLimit full(100);
    doc.Save();
  }
  EXPECT_TRUE(doc.error);
  EXPECT_EQ(doc.errorMessage, "Could not save " + file->AbsolutePath());
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()), before);
  EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 1);
}

// ---- the binary form ----

std::string RunShell(const std::string& command, int* code = nullptr) {
  fw::Shell sh;
  sh.Execute(command);
  if (code) *code = sh.ErrorCode();
  return sh.Result();
}

bool IsBinary(const std::string& path) { return orvtest::ReadFile(path).rfind("bplist", 0) == 0; }

class Binary : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bin = fw::App::Current()->BinFolder();
    ASSERT_TRUE(bin && bin->Child("plutil")->Exists()) << "plutil is built into the bin folder";
    int code = 0;
    RunShell("command -v plistutil", &code);
    if (code != 0) GTEST_SKIP() << "libplist's plistutil is not installed";
  }
  orvtest::TempDir dir;
};

TEST_F(Binary, ReadSaveAndCleanUpThroughPlutil) {
  const std::string xml = dir.File("in.xml");
  orvtest::WriteFile(xml, Defaults() +
                              "\t<key>Left</key>\n\t<integer>120</integer>\n\t<key>Name</key>\n"
                              "\t<string>a &amp; b &lt;c&gt;</string>\n\t<key>list</key>\n\t<array>\n"
                              "\t\t<string>x</string>\n\t\t<true/>\n\t</array>\n</dict>\n</plist>\n");
  const std::string path = dir.File("my prefs.plist");
  int code = 0;
  RunShell("plistutil -i " + fw::ShellEscape(xml) + " -o " + fw::ShellEscape(path) + " -f bin", &code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(IsBinary(path));
  orvtest::WriteFile(path + " temp", "stale copy");

  {
    plist doc(fw::GetFolderItem(path));
    EXPECT_FALSE(doc.error) << doc.errorMessage;
    EXPECT_TRUE(doc.isBinary);
    EXPECT_EQ(doc.savePath->AbsolutePath(), path + " temp");
    EXPECT_EQ(doc.org->AbsolutePath(), path);
    EXPECT_EQ(doc.root->GetInteger("Left", -1), 120);
    EXPECT_EQ(doc.root->GetString("Name"), "a & b <c>");
    EXPECT_EQ(Describe(*doc.root->child("list")), "{0:string=x; 1:boolean=true}");
    doc.root->SetInteger("Left", 300);
    doc.root->SetString("ShowToolBar", "N");
    doc.Save();
    EXPECT_TRUE(IsBinary(path));
    EXPECT_TRUE(fw::GetFolderItem(path + " temp")->Exists());
    doc.Save(true);
    EXPECT_FALSE(fw::GetFolderItem(path + " temp")->Exists());
  }
  ASSERT_TRUE(IsBinary(path));
  // libplist's own tool reads what we wrote.
  const std::string check = dir.File("check.xml");
  RunShell("plistutil -i " + fw::ShellEscape(path) + " -o " + fw::ShellEscape(check) + " -f xml", &code);
  ASSERT_EQ(code, 0);
  const std::string text = orvtest::ReadFile(check);
  EXPECT_NE(text.find("<integer>300</integer>"), std::string::npos) << text;
  EXPECT_NE(text.find("<string>N</string>"), std::string::npos) << text;
  EXPECT_NE(text.find("a &amp; b &lt;c&gt;"), std::string::npos) << text;

  plist again(fw::GetFolderItem(path));
  EXPECT_EQ(again.root->GetInteger("Left", -1), 300);
  again.Cleanup();
}

// A binary file's texts come back from a save as they were: a line break stays a line feed, a
// carriage return stays one (alone, before a line feed, in a key), and no text gains a line break.
TEST_F(Binary, LineBreaksAndCarriageReturnsComeBackFromASaveAsTheyWere) {
  const std::string path = dir.File("prefs.plist");
  const std::string values =
      "{'Width': 700, 'lf': 'a\\nb', 'cr': 'a\\rb', 'crlf': 'a\\r\\nb', 'trailing': 'a\\n', 'key\\r': 'x'}";
  // `written` makes the file; `entries` answers its entries as plistlib reads them, after `change`.
  plisttest::Plistlib python(
      "def written(path):\n"
      "    open(path, 'wb').write(plistlib.dumps(" + values + ", fmt=plistlib.FMT_BINARY))\n"
      "    return 'made'\n"
      "def entries(path, change):\n"
      "    v = plistlib.load(open(path, 'rb'))\n"
      "    exec(change, globals(), {'v': v})\n"
      "    return ascii(sorted(v.items()))\n");
  auto plistlibReads = [&](const std::string& change) { return python.Ask("entries", {path, change}); };
  ASSERT_EQ(python.Ask("written", {path}), "made");
  const std::string expected = plistlibReads("v['Width'] = 714\n");
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    plist doc(fw::GetFolderItem(path));
    ASSERT_TRUE(doc.isBinary);
    EXPECT_FALSE(doc.error) << doc.errorMessage;
    doc.root->SetInteger("Width", 714);
    doc.Save(true);
    EXPECT_FALSE(doc.error) << doc.errorMessage;
    EXPECT_TRUE(IsBinary(path));
    EXPECT_EQ(plistlibReads(""), expected);
  }
}

TEST_F(Binary, PlutilConvertsBothWaysAndRefusesGarbage) {
  const std::string path = dir.File("x.plist");
  orvtest::WriteFile(path, Defaults() + "\t<key>k</key>\n\t<real>1.5</real>\n</dict>\n</plist>\n");
  chmod(path.c_str(), 0640);
  int code = 0;
  RunShell("plutil -convert binary1 " + fw::ShellEscape(path), &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(IsBinary(path));
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  RunShell("plutil -convert xml1 " + fw::ShellEscape(path), &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(orvtest::ReadFile(path).find("<real>1.5</real>"), std::string::npos);

  // An empty root keeps the root's own <dict> line our reader looks for.
  orvtest::WriteFile(path, Defaults() + "</dict>\n</plist>\n");
  RunShell("plutil -convert binary1 " + fw::ShellEscape(path) + " && plutil -convert xml1 " + fw::ShellEscape(path),
      &code);
  EXPECT_EQ(code, 0);
  plist empty(fw::GetFolderItem(path));
  EXPECT_FALSE(empty.error) << empty.errorMessage;

  orvtest::WriteFile(path, "this is no property list");
  std::string out = RunShell("plutil -convert binary1 " + fw::ShellEscape(path), &code);
  EXPECT_NE(code, 0);
  EXPECT_NE(out.find("not a property list"), std::string::npos) << out;
  EXPECT_EQ(orvtest::ReadFile(path), "this is no property list");
  RunShell("plutil -convert xml1 " + fw::ShellEscape(dir.File("absent")), &code);
  EXPECT_NE(code, 0);
  RunShell("plutil -convert json " + fw::ShellEscape(path), &code);
  EXPECT_NE(code, 0);
  EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 1);  // no temporary files left
}

TEST_F(Binary, AFailedConversionKeepsTheBinaryFile) {
  const std::string xml = dir.File("in.xml");
  const std::string path = dir.File("b.plist");
  orvtest::WriteFile(xml, Defaults() + "\t<key>k</key>\n\t<string>v</string>\n</dict>\n</plist>\n");
  int code = 0;
  RunShell("plistutil -i " + fw::ShellEscape(xml) + " -o " + fw::ShellEscape(path) + " -f bin", &code);
  ASSERT_EQ(code, 0);
  const std::string before = orvtest::ReadFile(path);
  plist doc(fw::GetFolderItem(path));
  ASSERT_TRUE(doc.isBinary);
  // An element libplist does not know cannot be converted back to binary.
  doc.root->SetData("odd", "not base64 !!");
  doc.root->types.Value("odd", "mystery");
  doc.Save();
  EXPECT_TRUE(doc.error);
  EXPECT_EQ(orvtest::ReadFile(path), before);
}

// A file that exists but could not be read in this run keeps its bytes through every save of the
// run, and nothing is left beside it; the store starts with its defaults all the same.
TEST_F(Binary, AFileThatCouldNotBeReadIsNeverSavedOver) {
  const std::string path = dir.File("p.plist");
  std::string entries;
  for (int i = 0; i < 800; ++i) entries += "\t<key>k" + std::to_string(i) + "</key>\n\t<string>value " + std::to_string(i) + "</string>\n";
  const struct {
    const char* what;
    std::function<void()> make;
    rlim_t limit;  // a per-file size limit while it loads (0: none)
    bool unprivileged;
  } cases[] = {
      {"a binary file whose copy the kernel refuses",
       [&] {
         orvtest::WriteFile(dir.File("in.xml"), Defaults() + entries + "</dict>\n</plist>\n");
         RunShell("plistutil -i " + fw::ShellEscape(dir.File("in.xml")) + " -o " + fw::ShellEscape(path) + " -f bin");
         std::remove(dir.File("in.xml").c_str());
       },
       4000, false},
      {"a binary file plutil refuses", [&] { orvtest::WriteFile(path, "bplist00" + std::string(300, '\x5a')); }, 0,
       false},
      {"a binary file whose root is no dictionary",
       [&] {
         orvtest::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
                                  "\t<string>kept</string>\n</array>\n</plist>\n");
         RunShell("plutil -convert binary1 " + fw::ShellEscape(path));
         EXPECT_TRUE(IsBinary(path));
       },
       0, false},
      {"a binary file whose keys differ only in case, which the store cannot tell apart",
       [&] {
         orvtest::WriteFile(dir.File("in.xml"), Defaults() + "\t<key>Left</key>\n\t<integer>1</integer>\n"
                                                "\t<key>left</key>\n\t<integer>2</integer>\n" + entries +
                                                "</dict>\n</plist>\n");
         RunShell("plistutil -i " + fw::ShellEscape(dir.File("in.xml")) + " -o " + fw::ShellEscape(path) + " -f bin");
         std::remove(dir.File("in.xml").c_str());
         EXPECT_TRUE(IsBinary(path));
       },
       0, false},
      {"a file the user may write but not read",
       [&] {
         orvtest::WriteFile(path, Defaults() + "\t<key>Left</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n");
         chmod(path.c_str(), 0200);
       },
       0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const int mode = orvtest::FileMode(path);
    chmod(path.c_str(), 0600);
    const std::string before = orvtest::ReadFile(path);
    ASSERT_GT(before.size(), c.limit);
    chmod(path.c_str(), static_cast<mode_t>(mode));
    const auto run = [&] {
      auto full = c.limit ? std::make_unique<orvtest::FileSizeLimit>(c.limit) : nullptr;
      plist doc(fw::GetFolderItem(path));
      full.reset();
      EXPECT_TRUE(doc.error);
      EXPECT_EQ(doc.errorMessage, path + " could not be read");
      EXPECT_EQ(doc.root->GetInteger("Left", -1), -1);
      doc.root->SetInteger("Left", 5);
      doc.Save();
      EXPECT_TRUE(doc.error);
      doc.Save(true);
    };
    if (c.unprivileged)
      orvtest::AsUnprivilegedUser(dir.Path(), run);
    else
      run();
    EXPECT_EQ(orvtest::FileMode(path), mode);
    chmod(path.c_str(), 0600);
    EXPECT_EQ(orvtest::ReadFile(path), before);
    EXPECT_EQ(fw::GetFolderItem(dir.Path())->Count(), 1);
    std::remove(path.c_str());
  }
}

// A preferences file the user made read-only keeps its bytes and its mode through saves, in either
// form: it is not replaced by a writable file. Run as a user without privileges (as root, in a
// forked child that drops them), to whom the file is read-only.
TEST_F(Binary, AReadOnlyFileIsNeitherReplacedNorMadeWritable) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "XML");
    orvtest::TempDir here;
    const std::string path = here.File("p.plist");
    orvtest::WriteFile(path, Defaults() + "\t<key>Left</key>\n\t<integer>1</integer>\n</dict>\n</plist>\n");
    if (binary) RunShell("plutil -convert binary1 " + fw::ShellEscape(path));
    ASSERT_EQ(IsBinary(path), binary);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = orvtest::ReadFile(path);
    orvtest::AsUnprivilegedUser(here.Path(), [&] {
      plist doc(fw::GetFolderItem(path));
      ASSERT_FALSE(doc.error) << doc.errorMessage;
      EXPECT_EQ(doc.root->GetInteger("Left", -1), 1);
      doc.root->SetInteger("Left", 2);
      doc.Save();
      EXPECT_TRUE(doc.error);
      doc.Save(true);
      EXPECT_EQ(orvtest::ReadFile(path), before);
      EXPECT_EQ(orvtest::FileMode(path), 0444);
      EXPECT_EQ(fw::GetFolderItem(here.Path())->Count(), 1);
    });
  }
}

}  // namespace
