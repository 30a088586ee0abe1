// The XML reader and writer: fixtures of entry lines and the trees they give, and round trips.
#include <gtest/gtest.h>

#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"
#include "plist/PlistSupport.h"

using plisttest::Describe;

namespace {

// One reader fixture: its test name, the entry lines, and the Describe text of the tree those
// lines should give.
struct ReaderCase {
  const char* name;
  const char* body;  // the lines between the root's <dict> and </dict>
  // Uses the Describe form: key:type=value for each entry, with nested nodes in braces.
  const char* tree;
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

// Read wraps each fixture in the header and the closing lines, and the fixture must load without
// error into exactly the expected tree.
TEST_P(Reader, GivesTheTree) {
  orvtest::TempDir dir;
  auto doc = plisttest::Read(dir, GetParam().body);
  EXPECT_FALSE(doc->error) << doc->errorMessage;
  EXPECT_EQ(Describe(*doc->root), GetParam().tree);
}

// Each instance is named after its case's name field, so a failure names its fixture.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Reader,
    ::testing::Values(
        ReaderCase{"SplitLines", "\t<key>Left</key>\n\t<integer>120</integer>\n", "{Left:integer=120}"},
        ReaderCase{"OneLine", "\t<key>Left</key><integer>120</integer>\n", "{Left:integer=120}"},
        ReaderCase{"Booleans", "\t<key>a</key>\n\t<true/>\n\t<key>b</key>\n\t<false/>\n",
                   "{a:boolean=true; b:boolean=false}"},
        ReaderCase{"EmptyString", "\t<key>s</key>\n\t<string></string>\n", "{s:string=}"},
        ReaderCase{"SelfClosingString", "\t<key>s</key>\n\t<string/>\n\t<key>n</key>\n\t<integer>1</integer>\n",
                   "{s:string=; n:integer=1}"},
        // A text of several lines holds its line breaks, and none after its last line.
        ReaderCase{"MultiLineString", "\t<key>s</key>\n\t<string>first\nsecond</string>\n",
                   "{s:string=first\nsecond}"},
        ReaderCase{"MultiLineStringClosedAlone", "\t<key>s</key>\n\t<string>first\nsecond\n</string>\n",
                   "{s:string=first\nsecond\n}"},
        ReaderCase{"MultiLineStringClosedAloneBeforeBlanks", "\t<key>s</key>\n\t<string>first\nsecond\n</string>  \n",
                   "{s:string=first\nsecond\n}"},
        ReaderCase{"Data", "\t<key>d</key>\n\t<data>\n\tAAEC\n\tAwQF\n\t</data>\n", "{d:data=AAECAwQF}"},
        ReaderCase{"EmptyDictThenKey", "\t<key>d</key>\n\t<dict/>\n\t<key>n</key>\n\t<integer>2</integer>\n",
                   "{d:dict{}; n:integer=2}"},
        ReaderCase{"EmptyArray", "\t<key>a</key>\n\t<array/>\n", "{a:array{}}"},
        ReaderCase{"NestedDict",
                   "\t<key>w</key>\n\t<dict>\n\t\t<key>x</key>\n\t\t<real>1.5</real>\n\t</dict>\n"
                   "\t<key>y</key>\n\t<string>z</string>\n",
                   "{w:dict{x:real=1.5}; y:string=z}"},
        ReaderCase{"Array", "\t<key>a</key>\n\t<array>\n\t\t<string>p</string>\n\t\t<string>q</string>\n\t</array>\n",
                   "{a:array{0:string=p; 1:string=q}}"},
        // Blank lines and two members on one line never skip or share a number.
        ReaderCase{"ArrayBlankLine",
                   "\t<key>a</key>\n\t<array>\n\t\t<string>p</string>\n\n\t\t<string>q</string>\n\t</array>\n",
                   "{a:array{0:string=p; 1:string=q}}"},
        ReaderCase{"ArrayTwoOnALine",
                   "\t<key>a</key>\n\t<array>\n\t\t<string>p</string><integer>7</integer>\n\t\t<true/>\n\t</array>\n",
                   "{a:array{0:string=p; 1:integer=7; 2:boolean=true}}"},
        ReaderCase{"ArrayOfDicts",
                   "\t<key>a</key>\n\t<array>\n\t\t<dict>\n\t\t\t<key>k</key>\n\t\t\t<string>v</string>\n"
                   "\t\t</dict>\n\t\t<dict/>\n\t\t<array/>\n\t</array>\n",
                   "{a:array{0:dict{k:string=v}; 1:dict{}; 2:array{}}}"},
        ReaderCase{"Entities", "\t<key>a&amp;b</key>\n\t<string>&lt;b&gt; &amp; &amp;lt;</string>\n",
                   "{a&b:string=<b> & &lt;}"},
        ReaderCase{"UnknownElement", "\t<key>u</key>\n\t<thing>1</thing>\n", "{u:thing=1}"},
        ReaderCase{"TabsOnlyLine", "\t<key>a</key>\n\t\t\t\n\t<string>x</string>\n", "{a:string=x}"},
        // Blanks before and after tags stand between elements.
        ReaderCase{"IndentedWithSpacesAndBlanksAfterTags",
                   "  <key>a</key>  \n  <dict>  \n \t <key>b</key>\n    <string>x</string>  \n  </dict>  \n"
                   "\t <key>c</key>\n\t <data>\n \t AAEC\n  </data>\n",
                   "{a:dict{b:string=x}; c:data=AAEC}"},
        // The later lines of a value are its text from their first character.
        ReaderCase{"ValueLinesStartingWithTabs", "\t<key>s</key>\n\t<string>a\n\tb\n\t\n</string>\n",
                   "{s:string=a\n\tb\n\t\n}"},
        ReaderCase{"DictOpenedAndClosedOnOneLine",
                   "\t<key>d</key>\n\t<dict></dict>\n\t<key>n</key>\n\t<integer>3</integer>\n",
                   "{d:dict{}; n:integer=3}"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file whose values or keys the reader cannot close (none of them valid XML) holds text it would
// lose: the store starts with its defaults and keeps the file as it is.
TEST(Reader, AValueOrKeyItCannotCloseLeavesTheFileUnread) {
  // Each case is one way a file can leave a key or value open, and the reader must give up on the
  // whole file instead of keeping part of it.
  orvtest::TempDir dir;
  const std::string path = dir.File("p.plist");
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"a value open at the node's close",
       plisttest::Header() + "\t<key>s</key>\n\t<string>never closed\n</dict>\n</plist>\n"},
      {"a value open at the end of the file", plisttest::Header() + "\t<key>s</key>\n\t<string>cut\n"},
      {"a key without its value at the end of the file", plisttest::Header() + "\t<key>s</key>\n"},
      {"a key without a value before the next key",
       plisttest::Header() + "\t<key>s</key>\n\t<key>t</key>\n\t<string>x</string>\n</dict>\n</plist>\n"},
      {"a key without a value before the node's close",
       plisttest::Header() + "\t<key>t</key>\n\t<string>x</string>\n\t<key>s</key>\n</dict>\n</plist>\n"},
      {"a value without a key",
       plisttest::Header() + "\t<key>t</key>\n\t<string>x</string>\n\t<string>y</string>\n</dict>\n</plist>\n"},
      {"a closing tag nothing opened",
       plisttest::Header() + "\t<key>t</key>\n\t<string>x</string>\n\t</string>\n</dict>\n</plist>\n"},
      {"text outside any element", plisttest::Header() + "\tstray words\n</dict>\n</plist>\n"},
      {"a key in an array",
       plisttest::Header() + "\t<key>a</key>\n\t<array>\n\t\t<key>k</key>\n\t\t<string>x</string>\n\t</array>\n"
                             "</dict>\n</plist>\n"},
  };
  // WriteFile replaces the file's content for each case before the file is opened.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::WriteFile(path, c.content);
    {
      // The inner block ends the document before the file is compared.
      plist doc(fw::GetFolderItem(path));
      EXPECT_TRUE(doc.error);
      // The message names the full path of the file.
      EXPECT_EQ(doc.errorMessage, path + " could not be read whole");
      // Nothing is kept, not even keys read before the fault, such as t.
      EXPECT_EQ(Describe(*doc.root), "{}");
      // A change and a forced save follow, and the file must still match the text written above,
      // byte for byte.
      doc.root->SetString("k", "v");
      doc.Save(true);
    }
    EXPECT_EQ(orvtest::ReadFile(path), c.content);
  }
}

// A file that simply ends inside a nested dict is no error: the entries read so far stay, along
// with their links.
TEST(Reader, EndOfFileInsideANestedDictKeepsWhatWasRead) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("cut.plist"), plisttest::Header() +
                                                "\t<key>a</key>\n\t<string>x</string>\n\t<key>d</key>\n\t<dict>\n"
                                                "\t\t<key>b</key>\n\t\t<integer>1</integer>\n");
  plist doc(fw::GetFolderItem(dir.File("cut.plist")));
  EXPECT_FALSE(doc.error);
  EXPECT_EQ(Describe(*doc.root), "{a:string=x; d:dict{b:integer=1}}");
  ASSERT_TRUE(doc.root->child("d"));
  // The nested node links to the root node as its parent and, through RootClass, to the document.
  EXPECT_EQ(doc.root->child("d")->parent, doc.root.get());
  EXPECT_EQ(doc.root->child("d")->RootClass(), &doc);
}

// Writes a node at a level into a file and returns the text.
std::string Written(const plistDict& node, int level) {
  // Each call writes into its own temporary folder.
  orvtest::TempDir dir;
  auto out = fw::TextOutputStream::Create(fw::GetFolderItem(dir.File("w.txt")));
  // level is the number of leading tabs on the node's own lines; nested entries get one tab more.
  node.Write(*out, level);
  // The stream is closed before reading, so the whole text is in the file.
  out->Close();
  return orvtest::ReadFile(dir.File("w.txt"));
}

// Entries are written in the order they were added, values and children mixed, with text escaped
// and each kind of value in its own form.
TEST(Writer, ElementForms) {
  plistDict n;
  n.SetString("s", "a<b>c & d");
  n.SetInteger("i", -3);
  n.SetBoolean("b", false);
  n.SetData("d", "AAEC");
  n.AddChild("e");
  n.AddChild("c");
  n.child("c")->SetString("k", "v");
  n.AddArray("a");
  n.child("a")->AppendDouble(0.5);
  // The data text goes on its own line at the entry's indent; an empty dict becomes <dict/>, and a
  // filled one opens and closes on lines of its own.
  EXPECT_EQ(Written(n, 1),
            "\t<key>s</key>\n\t<string>a&lt;b&gt;c &amp; d</string>\n"
            "\t<key>i</key>\n\t<integer>-3</integer>\n"
            "\t<key>b</key>\n\t<false/>\n"
            "\t<key>d</key>\n\t<data>\n\tAAEC\n\t</data>\n"
            "\t<key>e</key>\n\t<dict/>\n"
            "\t<key>c</key>\n\t<dict>\n\t\t<key>k</key>\n\t\t<string>v</string>\n\t</dict>\n"
            "\t<key>a</key>\n\t<array>\n\t\t<real>0.5</real>\n\t</array>\n");
  plistDict empty;
  // A node with no entries writes nothing at all.
  EXPECT_EQ(Written(empty, 1), "");
  plistDict one;
  one.SetString("x", "");
  // Level 0 gives no tabs and level 3 gives three; an empty string keeps both its open and close
  // tags.
  EXPECT_EQ(Written(one, 0), "<key>x</key>\n<string></string>\n");
  EXPECT_EQ(Written(one, 3), "\t\t\t<key>x</key>\n\t\t\t<string></string>\n");
}

// A key that has a type but no entry in values still writes, with empty text.
TEST(Writer, ValueWithoutTextStillWrites) {
  plistDict n;
  n.types.Value("s", "string");
  EXPECT_EQ(Written(n, 1), "\t<key>s</key>\n\t<string></string>\n");
}

// Texts that look like markup or entities, a non-ASCII text and the empty text must all come back
// unchanged, both under keys and as array members.
TEST(RoundTrip, AnyTextSurvivesSaveAndLoad) {
  orvtest::TempDir dir;
  const std::string texts[] = {"plain", "a<b>c", "x & y", "&lt;literally&gt;", "&amp;", "quote \" '",
                               "ümlaut", "</dict>", "<dict/>", "<key>k</key>", ""};
  {
    plist doc(fw::GetFolderItem(dir.File("rt.plist")));
    int i = 0;
    // Keys k0 to k10 are stored, one for each text.
    for (const std::string& t : texts) doc.root->SetString("k" + std::to_string(i++), t);
    doc.root->SetString("we<ird> & key", "v");
    doc.root->AddArray("arr");
    for (const std::string& t : texts) doc.root->child("arr")->AppendString(t);
    doc.root->child("nested")->child("deeper")->SetBoolean("flag", true);
    doc.root->child("nested")->SetDouble("pi", 3.141592653589793);
    doc.root->SetDate("when", fw::Date(2012, 3, 7, 9, 5, 0));
    doc.Save();
    // This fails only when the message speaks of the save.
    EXPECT_FALSE(doc.error && doc.errorMessage.find("save") != std::string::npos) << doc.errorMessage;
  }
  plist back(fw::GetFolderItem(dir.File("rt.plist")));
  EXPECT_FALSE(back.error) << back.errorMessage;
  int i = 0;
  for (const std::string& t : texts) {
    EXPECT_EQ(back.root->GetString("k" + std::to_string(i)), t) << i;
    // Array members are read back by their numbers given as text keys.
    EXPECT_EQ(back.root->child("arr")->GetString(std::to_string(i)), t) << i;
    ++i;
  }
  EXPECT_EQ(back.root->GetString("we<ird> & key"), "v");
  EXPECT_TRUE(back.root->child("nested")->child("deeper")->GetBoolean("flag", false));
  // pi keeps every digit through the write and read, so the doubles compare equal.
  EXPECT_EQ(back.root->child("nested")->GetDouble("pi"), 3.141592653589793);
  // The date reads back as its stored ISO text.
  EXPECT_EQ(back.root->GetValue("when"), "2012-03-07T09:05:00Z");
  // The saved file begins with exactly the header that Read writes, with line feeds.
  EXPECT_EQ(orvtest::ReadFile(dir.File("rt.plist")).substr(0, plisttest::Header().size()), plisttest::Header());
}

// StripAll removes control characters only at the start: the tab, carriage return and \x01 go,
// while the space and the trailing tab stay.
TEST(Strip, LeadingControlCharactersOnly) {
  // The using declaration in Probe makes StripAll callable from this test.
  struct Probe : plistDict {
    using plistDict::StripAll;
  };
  EXPECT_EQ(Probe::StripAll("\t\r\x01 x\t"), " x\t");
  // A text made only of tabs becomes empty.
  EXPECT_EQ(Probe::StripAll("\t\t"), "");
  EXPECT_EQ(Probe::StripAll(""), "");
  // CodeToBrackets undoes one level of escaping, turning "&amp;lt;" into "&lt;", and
  // BracketsToCode adds one level back.
  EXPECT_EQ(plistDict::CodeToBrackets("&amp;lt;"), "&lt;");
  EXPECT_EQ(plistDict::BracketsToCode("&lt;"), "&amp;lt;");
}

}  // namespace
