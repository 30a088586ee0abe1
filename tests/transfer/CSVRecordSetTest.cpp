// The delimited-file reader on real files: quoting, line breaks, bad fields, bytes kept as given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "support/TestSupport.h"
#include "transfer/CSVRecordSet.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// Every record of the file, walked as the import walks it.
Records ReadAll(CSVRecordSet& r) {
  Records out;
  for (int guard = 0; !r.Eof() && guard < 1000000; ++guard) {
    out.push_back(r.currentRow);
    r.MoveNext();
  }
  return out;
}

Records ReadFile(const std::string& path, const std::string& content, const std::string& delimiter = ",") {
  orvtest::WriteFile(path, content);
  CSVRecordSet r(fw::FolderItem::FromPath(path), delimiter);
  return ReadAll(r);
}

struct Case {
  const char* name;
  std::string input;
  Records expected;
  std::string delimiter = ",";
};

const std::string Q = "\"";

}  // namespace

TEST(CSVRecordSet, ParsesTheFileFormat) {
  const std::vector<Case> cases = {
      {"plain record, LF consumed", "a,b,c\nd\n", {{"a", "b", "c"}, {"d"}}},
      {"empty fields", "a,,b\n,a\n", {{"a", "", "b"}, {"", "a"}}},
      {"trailing delimiter then LF", "a,b,\n", {{"a", "b", ""}}},
      {"trailing delimiter then CR LF", "a,b,\r\nx\r\n", {{"a", "b", ""}, {"x"}}},
      {"trailing delimiter at end of file", "a,b,", {{"a", "b"}}},
      {"no final newline", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"empty lines by LF, CR and CR LF", "\n\r\r\nz", {{""}, {""}, {""}, {"z"}}},
      {"lone CRs end records", "a\rb\r", {{"a"}, {"b"}}},
      {"empty file", "", {}},
      {"quoted delimiter", Q + "x,y" + Q + ",z\n", {{"x,y", "z"}}},
      {"doubled quote", Q + "a" + Q + Q + "b" + Q + "\n", {{"a\"b"}}},
      {"line break inside quotes", Q + "a\nb" + Q + ",c\n", {{"a\nb", "c"}}},
      {"CR LF inside quotes", Q + "a\r\nb" + Q + "\r\n", {{"a\r\nb"}}},
      {"empty quoted field", Q + Q + ",a\n", {{"", "a"}}},
      {"empty quoted field at end of file", "a," + Q + Q, {{"a"}}},
      {"unterminated quote dropped", "a," + Q + "bc", {{"a"}}},
      {"text after closing quote stays quoted", Q + "ab" + Q + "cd,e" + Q + "\n", {{"abcd,e"}}},
      {"bad field dropped", "x,ab" + Q + "c,d\n", {{"x", "d"}}},
      {"byte after stray quote not examined", "x,ab" + Q + ",c,d\n", {{"x", "d"}}},
      {"skip runs over a line break", "x,ab" + Q + "\nc,d\n", {{"x", "d"}}},
      {"stray quote as last byte keeps the field", "x,ab" + Q, {{"x", "ab"}}},
      {"stray quote then one byte at end", "x,ab" + Q + "z", {{"x"}}},
      {"blank before quote makes a bad field", "a, " + Q + "b" + Q + ",c,d\n", {{"a", "c", "d"}}},
      {"tab delimiter keeps commas", "a,b\tc\n", {{"a,b", "c"}}, "\t"},
      {"tab delimiter: skip stops at tab, not comma", "x\tab" + Q + "c,d\te\n", {{"x", "e"}}, "\t"},
      {"only the first byte of the delimiter counts", "a;;b\n", {{"a", "", "b"}}, ";;"},
      {"a multi-byte delimiter's further bytes begin the next field", "a\xC2\xA7" "b\n", {{"a", "\xA7" "b"}},
       "\xC2\xA7"},
      {"quote as delimiter: separates at field start, spoils a started field", Q + "a" + Q + "b" + Q + "c,d\ne\n",
       {{"", "c,d"}, {"e"}}, Q},
      {"bytes kept: no trimming, no conversion",
       " a \t\xC3\xA9\xFF\x01,\xE2\x82\xAC\n",
       {{" a \t\xC3\xA9\xFF\x01", "\xE2\x82\xAC"}}},
  };
  orvtest::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadFile(dir.File("case" + std::to_string(n++) + ".csv"), c.input, c.delimiter), c.expected);
  }
}

TEST(CSVRecordSet, LongFieldsAcrossBlockBoundaries) {
  // Fields and CR LF pairs straddle the reader's internal blocks.
  orvtest::TempDir dir;
  std::string content;
  Records expected;
  for (int i = 0; i < 3000; ++i) {
    std::string big(i % 97 + 1, static_cast<char>('a' + i % 26));
    content += Q + big + Q + Q + Q + "," + std::to_string(i) + "\r\n";
    expected.push_back({big + "\"", std::to_string(i)});
  }
  EXPECT_EQ(ReadFile(dir.File("big.csv"), content), expected);
}

TEST(CSVRecordSet, RecordSetMembers) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("f.csv"), "a,b\nc\n");
  CSVRecordSet r(fw::FolderItem::FromPath(dir.File("f.csv")), ",");
  EXPECT_FALSE(r.Eof());
  EXPECT_FALSE(r.BOF());
  EXPECT_EQ(r.RecordCount(), -1);
  EXPECT_EQ(r.FieldCount(), 2);
  EXPECT_EQ(r.IdxField(0), nullptr);
  EXPECT_EQ(r.IdxField(3), nullptr);
  ASSERT_NE(r.IdxField(1), nullptr);
  EXPECT_EQ(r.IdxField(1)->StringValue(), "a");
  EXPECT_EQ(r.IdxField(2)->StringValue(), "b");
  EXPECT_EQ(r.Field("a"), nullptr);
  // A field handed out is the caller's own copy.
  CSVFieldPtr f = r.IdxField(1);
  f->StringValue("changed");
  EXPECT_EQ(r.currentRow[0], "a");

  r.MoveNext();
  EXPECT_EQ(r.currentRow, (std::vector<std::string>{"c"}));
  r.MoveNext();
  EXPECT_TRUE(r.Eof());
  EXPECT_EQ(r.FieldCount(), 0);

  r.MoveFirst();
  EXPECT_EQ(r.currentRow, (std::vector<std::string>{"a", "b"}));
  r.Close();
  EXPECT_TRUE(r.Eof());
  r.MoveNext();
  EXPECT_TRUE(r.currentRow.empty());
  r.MoveFirst();
  EXPECT_FALSE(r.Eof());
  EXPECT_EQ(r.currentRow, (std::vector<std::string>{"a", "b"}));
}

TEST(CSVRecordSet, NoFileOrAMissingFileIsAnEmptyReader) {
  CSVRecordSet none(nullptr, ",");
  EXPECT_TRUE(none.Eof());
  EXPECT_EQ(none.FieldCount(), 0);
  none.MoveNext();
  none.MoveFirst();
  EXPECT_TRUE(none.Eof());

  orvtest::TempDir dir;
  CSVRecordSet missing(fw::FolderItem::FromPath(dir.File("nope.csv")), ",");
  EXPECT_TRUE(missing.Eof());
  missing.MoveFirst();
  EXPECT_TRUE(missing.Eof());
  EXPECT_EQ(missing.FieldCount(), 0);

  // A named pipe is no file to import: refused at once, never waited on (the pipe's watchdog wakes
  // a blocked reader after a few seconds, and the test then fails).
  orvtest::NamedPipe pipe(dir.File("pipe.csv"));
  ASSERT_TRUE(pipe.Made());
  CSVRecordSet fromPipe(fw::FolderItem::FromPath(dir.File("pipe.csv")), ",");
  EXPECT_TRUE(fromPipe.Eof());
  fromPipe.MoveFirst();
  EXPECT_TRUE(fromPipe.Eof());
  EXPECT_FALSE(pipe.TimedOut()) << "the reader blocked on the pipe";
}

namespace {
using Drop = CSVRecordSet::DroppedInput;
std::string Describe(const std::vector<Drop>& drops) {
  std::string out;
  for (const Drop& d : drops)
    out += (out.empty() ? "" : " ") + std::string(d.kind == Drop::BadField ? "bad@" : "open@") + std::to_string(d.line);
  return out;
}
}  // namespace

// The rules still drop what they always dropped; the reader now notes each piece and the line of
// the file where it began.
TEST(CSVRecordSet, NotesWhatItDropsWithTheLineWhereEachBegan) {
  struct DropCase {
    const char* name;
    std::string input;
    Records expected;
    std::string drops;
  };
  const std::vector<DropCase> cases = {
      {"nothing dropped", "a," + Q + "b" + Q + Q + "c" + Q + "\n,\n" + Q + Q, {{"a", "b\"c"}, {"", ""}}, ""},
      {"an unterminated quote takes the rest", "a,b\r\nc," + Q + "open\r\nmore\nlines", {{"a", "b"}, {"c"}},
       "open@2"},
      {"a bad field", "x\ny,ab" + Q + "c,d\nz\n", {{"x"}, {"y", "d"}, {"z"}}, "bad@2"},
      {"lines inside a quoted field count", Q + "a\nb\r\nc" + Q + ",1\nq,w" + Q + "e\n", {{"a\nb\r\nc", "1"}, {"q"}},
       "bad@4"},
      {"lone CRs count", "a\rb\r" + Q + "c", {{"a"}, {"b"}}, "open@3"},
      {"a CR whose next byte is read again counts once", "a\r\r\nb,x" + Q + "y\n", {{"a"}, {""}, {"b"}}, "bad@3"},
      {"a skip over a line break, then another bad field", "x,ab" + Q + "\nc,d\ne,f" + Q + "g\n",
       {{"x", "d"}, {"e"}}, "bad@1 bad@3"},
      {"a stray quote as the last byte", "x,ab" + Q, {{"x", "ab"}}, "bad@1"},
      {"a bad field, then a quote left open", "a" + Q + "b,c\n\n" + Q + "d\n", {{"c"}, {""}}, "bad@1 open@3"},
  };
  orvtest::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("drop" + std::to_string(n++) + ".csv");
    orvtest::WriteFile(path, c.input);
    CSVRecordSet r(fw::FolderItem::FromPath(path), ",");
    EXPECT_EQ(ReadAll(r), c.expected);
    EXPECT_EQ(Describe(r.Dropped()), c.drops);
    EXPECT_EQ(r.DroppedCount(), static_cast<int64_t>(r.Dropped().size()));
    // Reading the file again notes the same pieces, not twice as many.
    r.MoveFirst();
    EXPECT_EQ(ReadAll(r), c.expected);
    EXPECT_EQ(Describe(r.Dropped()), c.drops);
  }
}

TEST(CSVRecordSet, AFileOfBadFieldsIsCountedWholeButOnlyItsFirstPiecesAreKept) {
  orvtest::TempDir dir;
  std::string content;
  for (int i = 0; i < 250; ++i) content += "a" + Q + "b\n";
  orvtest::WriteFile(dir.File("bad.csv"), content);
  CSVRecordSet r(fw::FolderItem::FromPath(dir.File("bad.csv")), ",");
  ReadAll(r);
  EXPECT_EQ(r.DroppedCount(), 250);
  ASSERT_EQ(r.Dropped().size(), CSVRecordSet::kDroppedKept);
  EXPECT_EQ(r.Dropped().front().line, 1);
  // Each skip passes the line break, so every bad field begins on a line of its own.
  EXPECT_EQ(r.Dropped().back().line, static_cast<int64_t>(CSVRecordSet::kDroppedKept));

  // A quote left open after them is kept all the same: it is where the rest of the file was lost.
  orvtest::WriteFile(dir.File("bad.csv"), content + "x," + Q + "open\nlost\n");
  r.MoveFirst();
  ReadAll(r);
  EXPECT_EQ(r.DroppedCount(), 251);
  ASSERT_EQ(r.Dropped().size(), CSVRecordSet::kDroppedKept + 1);
  EXPECT_EQ(r.Dropped().back().kind, Drop::UnclosedQuote);
  EXPECT_EQ(r.Dropped().back().line, 251);
}
