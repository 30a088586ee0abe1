// The export formats on a real data file: HTML escaping, delimited quoting, header lines, the
// query's condition and sort, failures, and delivery to a file or the clipboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "framework/Clipboard.h"
#include "framework/TextOutputStream.h"
#include "store/StoreFixture.h"
#include "transfer/ExportWriter.h"
#include "transfer/StringUtils.h"

using storetest::StoreTest;

// Headings are quoted by the values' rule, so a heading line reads back as the same names.
TEST(StringUtils, JoinQuotedQuotesHeadingsAsValuesAreQuoted) {
  struct Case {
    std::vector<std::string> items;
    std::string delimiter, expected;
  };
  const std::vector<Case> cases = {
      {{}, ",", ""},
      {{"a"}, ",", "a"},
      {{"a", "b,c", "d"}, ",", "a,\"b,c\",d"},
      {{"say \"hi\"", "x"}, ",", "\"say \"\"hi\"\"\",x"},  // a quote alone is enough
      {{"Say \"x\", y", "c"}, ",", "\"Say \"\"x\"\", y\",c"},
      {{"\""}, ",", "\"\"\"\""},
      {{"two\nlines", "cr\rhere", "a\r\nb"}, ",", "\"two\nlines\",\"cr\rhere\",\"a\r\nb\""},
      {{"a", "b;;c", "b;c"}, ";;", "a;;\"b;;c\";;b;c"},  // the delimiter used whole
      {{"a", "b,c"}, "", "ab,c"},                        // an empty delimiter is in nothing
      {{"a\"", "b"}, "", "\"a\"\"\"b"},
      {{"a\tb", "c,d", ""}, "\t", "\"a\tb\"\tc,d\t"},
      {{" lead", "trail ", "caf\xC3\xA9"}, ",", " lead,trail ,caf\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringUtils::JoinQuoted(c.items, c.delimiter), c.expected) << c.expected;
}

TEST(ExportWriter, QueryQuotesTheTableAndAddsConditionAndSort) {
  EXPECT_EQ(ExportWriter::Query("Books", "", ""), "select * from \"Books\"");
  EXPECT_EQ(ExportWriter::Query("My \"List\"", "", "\"a\" asc"),
            "select * from \"My \"\"List\"\"\" order by \"a\" asc");
  EXPECT_EQ(ExportWriter::Query("T", "\"a\" like '%x%'", "\"b\" desc"),
            "select * from \"T\" where \"a\" like '%x%' order by \"b\" desc");
}

TEST(ExportWriter, ValueQuotingAndHTMLEscapes) {
  EXPECT_EQ(ExportWriter::QuoteValue(""), "\"\"");
  EXPECT_EQ(ExportWriter::QuoteValue("\""), "\"\"\"\"");
  EXPECT_EQ(ExportWriter::QuoteValue("a,b\nc"), "\"a,b\nc\"");
  EXPECT_EQ(ExportWriter::EscapeHTML("<b>Tom & \"Jerry\"</b>"), "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;");
  EXPECT_EQ(ExportWriter::EscapeHTML("plain 'text'"), "plain 'text'");
}

class ExportWriterDb : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenFresh();
    MakeList("Books", {"Title", "<Note>"}, {{"Zeta", "a<b & c"}, {"Alpha", "say \"hi\""}, {"Mid", ""}});
  }
};

TEST_F(ExportWriterDb, HTMLTableEscapesHeadingsAndValuesAndSkipsTheRowId) {
  std::string text;
  ASSERT_TRUE(ExportWriter::BuildHTML(ExportWriter::Query("Books", "", "\"Title\" asc"), text));
  EXPECT_EQ(text,
            "<table border=1>\n"
            "<tr><th>Title</th><th>&lt;Note&gt;</th></tr>\n"
            "<tr><td>Alpha</td><td>say &quot;hi&quot;</td></tr>\n"
            "<tr><td>Mid</td><td></td></tr>\n"
            "<tr><td>Zeta</td><td>a&lt;b &amp; c</td></tr>\n"
            "</table>\n");
}

TEST_F(ExportWriterDb, DelimitedWithAndWithoutHeaderFollowsConditionAndSort) {
  std::string text;
  const std::string query = ExportWriter::Query("Books", "\"Title\" like '%a%'", "\"Title\" desc");
  ASSERT_TRUE(ExportWriter::BuildDelimited(query, true, ";", text));
  EXPECT_EQ(text, "Title;<Note>\n\"Zeta\";\"a<b & c\"\n\"Alpha\";\"say \"\"hi\"\"\"\n");
  ASSERT_TRUE(ExportWriter::BuildDelimited(query, false, "", text));
  EXPECT_EQ(text, "\"Zeta\"\"a<b & c\"\n\"Alpha\"\"say \"\"hi\"\"\"\n");

  // No matching row: the header alone, or nothing; HTML keeps its frame.
  const std::string none = ExportWriter::Query("Books", "\"Title\" = 'nothing'", "");
  ASSERT_TRUE(ExportWriter::BuildDelimited(none, true, ",", text));
  EXPECT_EQ(text, "Title,<Note>\n");
  ASSERT_TRUE(ExportWriter::BuildDelimited(none, false, ",", text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(ExportWriter::BuildHTML(none, text));
  EXPECT_EQ(text, "<table border=1>\n<tr><th>Title</th><th>&lt;Note&gt;</th></tr>\n</table>\n");
}

// A column the store hides (an older file may hold one between the user's columns) has no heading
// in the grid, so its values stay out of the export too; otherwise every later value would stand
// under the wrong heading.
TEST_F(ExportWriterDb, HiddenColumnsStayOutSoValuesStandUnderTheirHeadings) {
  DBModule::db->SQLExecute("alter table \"Books\" add column \"_kept\"");
  DBModule::db->SQLExecute("alter table \"Books\" add column \"Year\"");
  DBModule::db->SQLExecute("update \"Books\" set \"_kept\" = 'secret', \"Year\" = '1999'");
  DBModule::db->Commit();
  ASSERT_FALSE(DBModule::db->Error()) << DBModule::db->ErrorMessage();
  const std::string query = ExportWriter::Query("Books", "\"Title\" = 'Mid'", "");
  std::string text;
  ASSERT_TRUE(ExportWriter::BuildDelimited(query, true, ",", text));
  EXPECT_EQ(text, "Title,<Note>,Year\n\"Mid\",\"\",\"1999\"\n");
  ASSERT_TRUE(ExportWriter::BuildHTML(query, text));
  EXPECT_EQ(text,
            "<table border=1>\n<tr><th>Title</th><th>&lt;Note&gt;</th><th>Year</th></tr>\n"
            "<tr><td>Mid</td><td></td><td>1999</td></tr>\n</table>\n");
}

TEST_F(ExportWriterDb, AFailedQueryIsReportedWithTheQuery) {
  std::string text;
  const std::string query = ExportWriter::Query("Books", "Nope like 'x'", "");
  bool ok = true;
  auto msgs = Run([&] { ok = ExportWriter::BuildDelimited(query, true, ",", text); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].message.find("Nope"), std::string::npos) << msgs[0].message;
  EXPECT_EQ(msgs[0].explanation, query);
  msgs = Run([&] { ok = ExportWriter::BuildHTML(query, text); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(msgs.size(), 1u);
}

TEST_F(ExportWriterDb, DeliverReplacesTheFileWholeOrNotAtAll) {
  const std::string path = home.File("out.csv");
  orvtest::WriteFile(path, "old content");
  auto file = fw::FolderItem::FromPath(path);
  EXPECT_TRUE(ExportWriter::Deliver(file, "new,text\n"));
  EXPECT_EQ(orvtest::ReadFile(path), "new,text\n");

  // A write that fails midway leaves the previous file as it was, and says so.
  fw::testing::FailNextStreamAfter(3);
  bool ok = true;
  auto msgs = Run([&] { ok = ExportWriter::Deliver(file, "a much longer replacement text"); });
  fw::testing::FailNextStreamAfter(-1);
  EXPECT_FALSE(ok);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].explanation, path);
  EXPECT_EQ(orvtest::ReadFile(path), "new,text\n");

  // A folder that does not exist cannot take the file.
  msgs = Run([&] { ok = ExportWriter::Deliver(fw::FolderItem::FromPath(home.File("no/such/dir/x.csv")), "x"); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(msgs.size(), 1u);
}

// Root (an administrator, or sudo keeping the user's home) exports over a file of a user's: the
// file stays the user's, with its group and mode, and holds the export.
TEST_F(ExportWriterDb, DeliverAsRootOverAUsersFileLeavesItTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to export over another user's file";
  const uid_t nobody = 65534;
  const std::string path = home.File("out.csv");
  orvtest::WriteFile(path, "old content");
  ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(ExportWriter::Deliver(fw::FolderItem::FromPath(path), "new,text\n"));
  EXPECT_EQ(orvtest::ReadFile(path), "new,text\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody) << "the export became root's";
  EXPECT_EQ(st.st_gid, nobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

namespace {
// Every name under a folder, sub-folders walked, sorted.
std::vector<std::string> NamesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// A write the kernel refuses says why in the system's words, and leaves the folder as it was: an
// old file unchanged, no new file, no scratch file beside it.
TEST_F(ExportWriterDb, DeliverSaysWhyTheKernelRefusedAndLeavesTheFolderAsItWas) {
  struct Case {
    const char* name;
    std::string target;  // under the folder "exports", which holds "old.csv" and "plain.txt"
    std::string reason;
    rlim_t sizeLimit = RLIM_INFINITY;
  };
  const std::vector<Case> cases = {
      {"a file-size limit on an existing file", "old.csv", "File too large", 100},
      {"a file-size limit on a new file", "new.csv", "File too large", 100},
      {"a parent that is a regular file", "plain.txt/out.csv", "Not a directory"},
      {"a folder that is gone", "gone/out.csv", "No such file or directory"},
      {"a folder in the file's place", "sub", "Is a directory"},
  };
  const std::string folder = home.File("exports");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    orvtest::WriteFile(folder + "/old.csv", "old,content\n");
    orvtest::WriteFile(folder + "/plain.txt", "plain");
    std::filesystem::create_directory(folder + "/sub");
    const std::vector<std::string> before = NamesUnder(folder);
    const std::string path = folder + "/" + c.target;
    bool ok = true;
    std::vector<storetest::Shown> msgs;
    {
      std::optional<orvtest::FileSizeLimit> full;
      if (c.sizeLimit != RLIM_INFINITY) full.emplace(c.sizeLimit);
      msgs = Run([&] { ok = ExportWriter::Deliver(fw::FolderItem::FromPath(path), std::string(5000, 'x')); });
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, "Error writing the export file: " + c.reason);
    EXPECT_EQ(msgs[0].explanation, path);
    EXPECT_EQ(NamesUnder(folder), before);
    EXPECT_EQ(orvtest::ReadFile(folder + "/old.csv"), "old,content\n");
  }
}

TEST_F(ExportWriterDb, DeliverWithoutAFileSetsTheClipboard) {
  EXPECT_TRUE(ExportWriter::Deliver(nullptr, "clip\ttext\n"));
  EXPECT_EQ(fw::Clipboard().Text(), "clip\ttext\n");
}
