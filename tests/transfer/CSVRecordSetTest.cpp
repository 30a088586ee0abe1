// The delimited-file reader on real files: quoting, line breaks, stray quotes, byte-order marks, bytes kept
// as given.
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
      {"unterminated quote drops its record", "a," + Q + "bc", {}},
      {"tab delimiter keeps commas", "a,b\tc\n", {{"a,b", "c"}}, "\t"},
      {"a delimiter of several bytes separates only whole", "a;;b;c;;;d;\n", {{"a", "b;c", ";d;"}}, ";;"},
      {"a character of several bytes as the delimiter", "a\xC2\xA7" "b\xC2\xA9\xC2\n\xC2\xA7\"\xC2\xA7\"\xC2\xA7\xC2",
       {{"a", "b\xC2\xA9\xC2"}, {"", "\xC2\xA7", "\xC2"}}, "\xC2\xA7"},
      {"quote as delimiter: every quote separates", Q + "a" + Q + "b" + Q + "c,d\ne\n", {{"", "a", "b", "c,d"}, {"e"}},
       Q},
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

// Files written by hand or by spreadsheets: a quote that does not open a field is a byte like any
// other, text after a closing quote runs on to the delimiter, and a spreadsheet's leading UTF-8
// byte-order mark is not data. The expected rows are what Python's csv module reads from the same
// bytes (csv.reader over the bytes decoded as Latin-1 with newline='', a leading EF BB BF removed as
// the "utf-8-sig" codec does); every case here is one where the two readers must agree. Where ours
// reads differently on purpose, the cases above say so: an empty line is one empty field, a
// delimiter or an empty quoted field as the last bytes adds no field, and a quote never closed drops
// its record instead of taking the rest of the file as its text.
TEST(CSVRecordSet, ReadsStrayQuotesAndByteOrderMarksAsPythonsCsvModuleDoes) {
  const std::vector<Case> cases = {
      {"a stray quote stays in its field", "x1,ab\"c,y1\n", {{"x1", "ab\"c", "y1"}}},
      {"a quote ending an unquoted field ends at the line break", "k1,k2,ab\"\nl1,l2,l3\n",
       {{"k1", "k2", "ab\""}, {"l1", "l2", "l3"}}},
      {"a quote before the delimiter keeps the next field", "p1,ab\",p3\nq1,q2,q3\n",
       {{"p1", "ab\"", "p3"}, {"q1", "q2", "q3"}}},
      {"text after a closing quote is plain text", "\"a\"b,c,d\ne,f,g\n", {{"ab", "c", "d"}, {"e", "f", "g"}}},
      {"plain text after a closing quote ends at the delimiter", "\"ab\"cd,e\"\n", {{"abcd", "e\""}}},
      {"a quote after a closing quote is kept", "\"a\"b\"c,d\n", {{"ab\"c", "d"}}},
      {"a quote at the start of the text after a closing quote", "\"\"x,y\n", {{"x", "y"}}},
      {"doubled quotes only inside quotes", "\"a\"\"b\",c\"\"d\n", {{"a\"b", "c\"\"d"}}},
      {"quotes that are all doubled", "\"\"\"\",\"\"\"\"\"\"\n", {{"\"", "\"\""}}},
      {"a blank before the quote makes it plain text", "a, \"b\",c,d\n", {{"a", " \"b\"", "c", "d"}}},
      {"blanks after a closing quote are kept", "\"a\"  ,b\n", {{"a  ", "b"}}},
      {"a quoted line break, then plain text", "\"a\nb\"c,d\n", {{"a\nbc", "d"}}},
      {"CR LF after a field with a stray quote", "a\"b\"c\r\nd\r\n", {{"a\"b\"c"}, {"d"}}},
      {"a lone CR after a closing quote", "\"x\"\r\"y\"\r", {{"x"}, {"y"}}},
      {"a stray quote as the last byte", "x,ab\"", {{"x", "ab\""}}},
      {"a stray quote, then a byte at the end", "x,ab\"z", {{"x", "ab\"z"}}},
      {"tab: a stray quote runs to the tab", "x\tab\"c,d\te\n", {{"x", "ab\"c,d", "e"}}, "\t"},
      {"tab: quoted fields", "\"a\tb\"\t\"c\"d\n", {{"a\tb", "cd"}}, "\t"},
      {"a byte-order mark is not data", "\xEF\xBB\xBFName,City\nAnn,Oslo\n", {{"Name", "City"}, {"Ann", "Oslo"}}},
      {"a byte-order mark before a quoted field", "\xEF\xBB\xBF\"Name, first\",City\n", {{"Name, first", "City"}}},
      {"a byte-order mark elsewhere is data", "a,\xEF\xBB\xBF" "b\n\xEF\xBB\xBF" "c\n",
       {{"a", "\xEF\xBB\xBF" "b"}, {"\xEF\xBB\xBF" "c"}}},
      {"only the first byte-order mark goes", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\n", {{"\xEF\xBB\xBF" "a"}}},
      {"part of a byte-order mark is data", "\xEF\xBB" "a\n", {{"\xEF\xBB" "a"}}},
      {"a file of a byte-order mark alone", "\xEF\xBB\xBF", {}},
      {"other bytes unchanged", "\xFF\xFE\"\xC3\xA9\",\x01\"\x80\n", {{"\xFF\xFE\"\xC3\xA9\"", "\x01\"\x80"}}},
  };
  orvtest::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("py" + std::to_string(n++) + ".csv");
    EXPECT_EQ(ReadFile(path, c.input, c.delimiter), c.expected);
    // Read again from the start: the mark is passed over again, and only there.
    orvtest::WriteFile(path, c.input);
    CSVRecordSet r(fw::FolderItem::FromPath(path), c.delimiter);
    ReadAll(r);
    r.MoveFirst();
    EXPECT_EQ(ReadAll(r), c.expected);
    EXPECT_EQ(r.UnclosedQuoteLine(), 0) << "nothing was dropped";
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

  // A delimiter of three bytes ("\u2192") cut by a block's end, and a value ending in its first
  // byte there, at every offset.
  const std::string arrow = "\xE2\x86\x92";
  content.clear();
  expected.clear();
  for (int i = 0; i < 20000; ++i) {
    std::string value(i % 13, 'v');
    if (i % 3 == 0) value += "\xE2";
    content += value + arrow + std::to_string(i) + "\n";
    expected.push_back({value, std::to_string(i)});
  }
  EXPECT_EQ(ReadFile(dir.File("arrow.csv"), content, arrow), expected);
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

// A quote that is never closed is the one piece of a file the reader drops, with the record it opened
// in: it ends the reading, and the reader keeps the line where that quote opened so that the import
// can say where.
TEST(CSVRecordSet, KeepsTheLineOfAQuoteNeverClosed) {
  struct DropCase {
    const char* name;
    std::string input;
    Records expected;
    int64_t unclosedLine;  // 0: every byte was read
  };
  std::string strayQuotes;
  Records strayRecords;
  for (int i = 0; i < 250; ++i) strayQuotes += "a" + Q + "b\n", strayRecords.push_back({"a\"b"});
  const std::vector<DropCase> cases = {
      {"nothing dropped", "a," + Q + "b" + Q + Q + "c" + Q + "\n,\n" + Q + Q, {{"a", "b\"c"}, {"", ""}}, 0},
      {"a stray quote as the last byte is kept, not dropped", "x,ab" + Q, {{"x", "ab\""}}, 0},
      {"an unterminated quote takes the rest", "a,b\r\nc," + Q + "open\r\nmore\nlines", {{"a", "b"}}, 2},
      {"lines inside a quoted field count", Q + "a\nb\r\nc" + Q + ",1\nq,w" + Q + "e\n" + Q + "x",
       {{"a\nb\r\nc", "1"}, {"q", "w\"e"}}, 5},
      {"lone CRs count", "a\rb\r" + Q + "c", {{"a"}, {"b"}}, 3},
      {"a CR whose next byte is read again counts once", "a\r\r\nb,x" + Q + "y\n" + Q, {{"a"}, {""}, {"b", "x\"y"}},
       4},
      {"a byte-order mark is no line", "\xEF\xBB\xBF" + Q + "a\n", {}, 1},
      {"many stray quotes, then a quote left open", strayQuotes + "x," + Q + "open\nlost\n", strayRecords, 251},
  };
  orvtest::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("drop" + std::to_string(n++) + ".csv");
    orvtest::WriteFile(path, c.input);
    CSVRecordSet r(fw::FolderItem::FromPath(path), ",");
    EXPECT_EQ(ReadAll(r), c.expected);
    EXPECT_EQ(r.UnclosedQuoteLine(), c.unclosedLine);
    // Reading the file again finds the same.
    r.MoveFirst();
    EXPECT_EQ(ReadAll(r), c.expected);
    EXPECT_EQ(r.UnclosedQuoteLine(), c.unclosedLine);
  }
}
