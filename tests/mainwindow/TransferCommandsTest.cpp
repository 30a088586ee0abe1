// The import, export and print commands of the main window, on a real data file, driven through
// the file, modal and print dialog hooks.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <filesystem>
#include <numeric>
#include <optional>
#include <regex>
#include <sstream>

#include "app/FileTypes1.h"
#include "framework/Clipboard.h"
#include "framework/FileDialogs.h"
#include "framework/Picture.h"
#include "framework/PrinterSetup.h"
#include "framework/Text.h"
#include "mainwindow/MainWindowFixture.h"
#include "support/ScratchMount.h"
#include "support/SecondProcess.h"
#include "transfer/CSVRecordSet.h"
#include "transfer/wExport.h"
#include "transfer/wImport.h"
#include "transfer/wPrintFIelds.h"

using mwtest::MainWindowTest;

namespace {

const std::string kEscape(1, char(27));

std::vector<std::string> Select(const std::string& path, const std::string& sql) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::FolderItem::FromPath(path));
  EXPECT_TRUE(db.Connect()) << db.ErrorMessage();
  std::vector<std::string> out;
  auto rs = db.SQLSelect(sql);
  if (!rs) return {"<error: " + db.ErrorMessage() + ">"};
  for (; !rs->Eof(); rs->MoveNext()) {
    std::string line;
    for (int i = 1; i <= rs->FieldCount(); ++i) line += (i > 1 ? "|" : "") + rs->IdxField(i)->StringValue();
    out.push_back(line);
  }
  return out;
}

int CountPages(const std::string& pdf) {
  std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// The PDF's text when poppler's pdftotext is installed; "" otherwise.
std::string PdfText(const std::string& pdf) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return "";
  std::string txt = pdf + ".txt";
  if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()) != 0) return "";
  return orvtest::ReadFile(txt);
}

// The number of pages poppler's pdfinfo reads in the PDF (0 when it cannot read it).
int PdfPageCount(const std::string& pdf) {
  const std::string info = pdf + ".info";
  if (std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()) != 0) return 0;
  std::smatch m;
  const std::string text = orvtest::ReadFile(info);
  return std::regex_search(text, m, std::regex("Pages:\\s*(\\d+)")) ? std::stoi(m[1].str()) : 0;
}

// The text of one page of the PDF, as poppler's pdftotext reads it.
std::string PdfPageText(const std::string& pdf, int page) {
  const std::string txt = pdf + "." + std::to_string(page) + ".txt";
  const std::string n = std::to_string(page);
  if (std::system(("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' '" + txt + "'").c_str()) != 0)
    return "";
  return orvtest::ReadFile(txt);
}

// The numbers of the rows "row<n>" on one page of the PDF, top to bottom.
std::vector<int> PrintedRowNumbers(const std::string& pdf, int page) {
  std::vector<int> numbers;
  const std::string text = PdfPageText(pdf, page);
  const std::regex row("\\brow(\\d+)\\b");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stoi((*it)[1].str()));
  return numbers;
}

struct PdfWord {
  std::string text;
  double left = 0, top = 0, right = 0;
};

// The words of the PDF's first page with their places in points, as poppler's pdftotext reads them.
std::vector<PdfWord> PdfWords(const std::string& pdf) {
  std::vector<PdfWord> words;
  const std::string html = pdf + ".words.html";
  if (std::system(("pdftotext -bbox -f 1 -l 1 '" + pdf + "' '" + html + "'").c_str()) != 0) return words;
  const std::string text = orvtest::ReadFile(html);
  std::regex word(R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="[^"]*">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    PdfWord w{(*it)[4].str()};
    std::istringstream left((*it)[1].str()), top((*it)[2].str()), right((*it)[3].str());
    for (std::istringstream* number : {&left, &top, &right}) number->imbue(std::locale::classic());
    left >> w.left;
    top >> w.top;
    right >> w.right;
    words.push_back(w);
  }
  return words;
}

// The PDF's first page rendered by poppler's pdftoppm in grey at `perPoint` pixels to the point:
// row by row, 0 black to 255 white; empty when it cannot be rendered.
struct PdfPixels {
  int width = 0, height = 0;
  std::string grey;
  int At(int x, int y) const { return static_cast<unsigned char>(grey[static_cast<size_t>(y) * width + x]); }
};
PdfPixels RenderedPage(const std::string& pdf, int perPoint) {
  PdfPixels page;
  const std::string out = pdf + ".render";
  const std::string dpi = std::to_string(72 * perPoint);
  if (std::system(("pdftoppm -gray -r " + dpi + " -f 1 -l 1 -singlefile '" + pdf + "' '" + out + "'").c_str()) != 0)
    return page;
  const std::string bytes = orvtest::ReadFile(out + ".pgm");
  std::istringstream header(bytes);
  std::string magic;
  int maxGrey = 0;
  header >> magic >> page.width >> page.height >> maxGrey;
  if (magic != "P5" || maxGrey != 255 || page.width <= 0 || page.height <= 0) return {};
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  if (bytes.size() - start != static_cast<size_t>(page.width) * page.height) return {};
  page.grey = bytes.substr(start);
  return page;
}

const std::string kEllipsis = "\xE2\x80\xA6";

// A list of six Text columns, Alpha to Foxtrot, with one row: each value is its column's initial
// and `valueEnd`.
mwtest::TableSpec SixColumns(const std::string& name, const std::string& valueEnd) {
  mwtest::TableSpec t{name, {}, {{}}};
  for (const char* n : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"}) {
    t.columns.push_back({n, "Text"});
    t.rows[0].push_back(std::string(1, char(std::tolower(n[0]))) + valueEnd);
  }
  return t;
}

// Whether a printed word shows `full` readably: whole, or shortened to at least `characters` of its
// first characters (single bytes) and the ellipsis.
bool ShowsReadably(const std::string& word, const std::string& full, size_t characters = 2) {
  if (word == full) return true;
  if (word.size() < characters + kEllipsis.size() ||
      word.compare(word.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) != 0)
    return false;
  return full.rfind(word.substr(0, word.size() - kEllipsis.size()), 0) == 0;
}

// The words of a printed page in lines, top to bottom, each line left to right.
std::vector<std::vector<PdfWord>> PdfLines(const std::vector<PdfWord>& words) {
  std::vector<std::vector<PdfWord>> lines;
  std::vector<PdfWord> sorted = words;
  std::sort(sorted.begin(), sorted.end(), [](const PdfWord& a, const PdfWord& b) { return a.top < b.top; });
  for (const PdfWord& word : sorted) {
    if (lines.empty() || word.top - lines.back().front().top > 2) lines.emplace_back();
    lines.back().push_back(word);
  }
  for (auto& line : lines)
    std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
  return lines;
}

class TransferTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FileTypes1::_Initialize();
  }

  // Answers the export dialog: the kind, the delimiter, and the button.
  void AnswerExport(int kind, const std::string& delimiter, const std::string& button) {
    fw::testing::OnNextModal([=](fw::Window& win) {
      auto* d = dynamic_cast<wExport*>(&win);
      ASSERT_NE(d, nullptr) << "expected the export dialog";
      d->popExport->ListIndex(kind);
      d->txtDelimiter->Text(delimiter);
      EXPECT_TRUE(fw::testing::Push(win, button));
    });
  }

  void AnswerPrintFields(std::vector<int> ticked, const std::string& button) {
    fw::testing::OnNextModal([=](fw::Window& win) {
      auto* d = dynamic_cast<wPrintFIelds*>(&win);
      ASSERT_NE(d, nullptr) << "expected the print-field chooser";
      for (int row : ticked) {
        orvtest::ClickCheckBox(*d->lbFields, row);
        ASSERT_EQ(d->lbFields->CellState(row, 0), fw::Listbox::Checked) << "a click ticks row " << row;
      }
      EXPECT_TRUE(fw::testing::Push(win, button));
    });
  }

  std::vector<std::string> Rows(const std::string& sql) { return Select(DataFile(), sql); }

  // Reads the printed page `pdf` of the columns `headings` over one row of `values` (texts without
  // blanks) on the page `setup`: every word lies on the page's printable area, no word is a lone
  // ellipsis, each heading and value reads (whole or shortened) and begins where its column
  // begins, and a column's words end short of where the next column begins. Returns the columns'
  // left edges in the page's drawing units (from the printable area's left).
  std::vector<double> ExpectColumnsInTheirRooms(const std::string& pdf, const std::vector<std::string>& headings,
                                                const std::vector<std::string>& values,
                                                const fw::PrinterSetup& setup) {
    const double margin = -setup.PageLeft();
    const std::vector<PdfWord> words = PdfWords(pdf);
    EXPECT_FALSE(words.empty()) << "pdftotext (poppler-utils) reads the printed page";
    for (const PdfWord& word : words) {
      EXPECT_GE(word.left, margin - 0.5) << word.text;
      EXPECT_LE(word.right, margin + setup.Width() + 0.5) << word.text << " runs off the page";
      EXPECT_NE(word.text, kEllipsis) << "a lone ellipsis";
    }
    const auto lines = PdfLines(words);
    if (lines.size() != 2 || lines[0].size() != headings.size() || lines[1].size() != values.size()) {
      std::string read;
      for (const auto& line : lines) {
        read += "\n";
        for (const PdfWord& word : line) read += " [" + word.text + "]";
      }
      ADD_FAILURE() << "expected a heading line of " << headings.size() << " words over a row of "
                    << values.size() << ", read:" << read;
      return {};
    }
    std::vector<double> lefts;
    for (size_t i = 0; i < headings.size(); ++i) {
      SCOPED_TRACE(headings[i]);
      const PdfWord& heading = lines[0][i];
      const PdfWord& value = lines[1][i];
      EXPECT_TRUE(ShowsReadably(heading.text, headings[i])) << heading.text;
      EXPECT_TRUE(ShowsReadably(value.text, values[i])) << value.text;
      EXPECT_NEAR(value.left, heading.left, 0.5) << "a value begins where its heading does";
      if (i + 1 < headings.size()) {
        const double next = lines[0][i + 1].left;
        EXPECT_LE(heading.right, next - 2) << heading.text << " runs into " << lines[0][i + 1].text;
        EXPECT_LE(value.right, next - 2) << value.text << " runs into " << lines[1][i + 1].text;
      }
      lefts.push_back(heading.left - margin);
    }
    return lefts;
  }

  // Exports the chosen list to `path` as HTML and as delimited text; each is refused with the
  // message that names the path, and what is at the path stays a node of `type`.
  void ExpectExportRefused(const std::string& path, mode_t type) {
    for (int kind : {0, 1}) {
      SCOPED_TRACE(kind == 0 ? "HTML" : "delimited");
      std::string seen;
      fw::testing::ClearShownMessages();
      fw::testing::OnNextFileDialog(path);
      AnswerExport(kind, ",", "Save To File");
      AnswerMessage("OK", &seen);
      EXPECT_TRUE(ChooseMenu(w->FileExport()));
      fw::testing::ClearModalHooks();
      const std::string why = type == S_IFDIR ? "Is a directory" : "Not a regular file";
      EXPECT_EQ(seen, "Error writing the export file: " + why + "|" + path);
      EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
      struct stat st {};
      ASSERT_EQ(lstat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, type);
    }
  }

  // In place of a device node the system has: one made in the test's folder when the tests run as
  // root, "" otherwise.
  std::string MakeNullDevice(const std::string& name) {
    if (geteuid() != 0) return "";
    const std::string path = dir.File(name);
    EXPECT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << path;
    return path;
  }
};

}  // namespace

TEST_F(TransferTest, ImportInsertsEveryRecordAndReloadsTheGrid) {
  MakeDatabase({{"People", {{"Name", ""}, {"City", ""}}, {}}});
  Open();
  Choose("People");
  EXPECT_FALSE(w->Toolbar11->tiPrint->Enabled());
  const std::string file = dir.File("people.txt");
  orvtest::WriteFile(file, "Ann;Oslo\n\"Smith; Bob\";\"Rome\"\"s\"\r\n\nCyd\xC3\xA9 ;\n");
  fw::testing::OnNextFileDialog(file);
  AnswerImport(";");
  EXPECT_TRUE(ChooseMenu(w->FileImport()));

  auto shown = fw::testing::LastFileDialog();
  EXPECT_EQ(shown.kind, "open");
  EXPECT_EQ(shown.filter, FileTypes1::Text()->Filter());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Smith; Bob", "", "Cyd\xC3\xA9 "}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Oslo", "Rome\"s", "", ""}));
  // Missing fields leave their columns without a value; a trailing delimiter adds an empty text.
  EXPECT_EQ(Rows("select Name, City is null, City from People order by _rowid"),
            (std::vector<std::string>{"Ann|0|Oslo", "Smith; Bob|0|Rome\"s", "|1|", "Cyd\xC3\xA9 |0|"}));
  EXPECT_TRUE(w->Toolbar11->tiPrint->Enabled());
  EXPECT_EQ(w->stCount->Text(), "4 Records");
}

TEST_F(TransferTest, ImportOfWiderRecordsAsksOnceAndKeepsTheGridsColumns) {
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}}, {{"old", "row"}}}});
  Open();
  Choose("T");
  const std::string file = dir.File("wide.txt");
  orvtest::WriteFile(file, "1\t2\t3\n4\t5\t6\t7\n8\n");

  // Cancel: nothing is inserted.
  fw::testing::OnNextFileDialog(file);
  AnswerImport("\t");
  std::string seen;
  AnswerMessage("Cancel", &seen);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  EXPECT_EQ(seen, "The number of columns in the file is greater than the target table|Not all data will be imported");
  EXPECT_EQ(Rows("select A, B from T"), (std::vector<std::string>{"old|row"}));

  fw::testing::OnNextFileDialog(file);
  AnswerImport("\t");
  AnswerMessage("Continue");
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  EXPECT_EQ(Rows("select A, B from T order by _rowid"), (std::vector<std::string>{"old|row", "1|2", "4|5", "8|"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"old", "1", "4", "8"}));
}

// The question about fields beyond the list's columns comes at the first record that has them,
// wherever it stands in the file, and only once. Cancel there leaves the list as it was, also
// when records before it had already gone in.
TEST_F(TransferTest, ImportAsksAtTheFirstWiderRecordWhereverItStands) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> rows;  // A|B of the rows after "Continue"
  };
  const std::vector<Case> cases = {
      {"the second record", "Ann,Oslo\nBob,Rome,1970,x\nCyd,Nice\n", {"Ann|Oslo", "Bob|Rome", "Cyd|Nice"}},
      {"the last record, after a short one", "Ann\nBob,Rome\n\"Cyd\",Nice,\"1,2\"", {"Ann|", "Bob|Rome", "Cyd|Nice"}},
      {"two wide records", "Ann,Oslo\nBob,Rome,1\nCyd,Nice,2,3\n", {"Ann|Oslo", "Bob|Rome", "Cyd|Nice"}},
  };
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}}, {{"old", "row"}}}});
  Open();
  Choose("T");
  const std::string file = dir.File("wide.csv");
  const std::string question =
      "The number of columns in the file is greater than the target table|Not all data will be imported";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::WriteFile(file, c.content);
    for (const char* answer : {"Cancel", "Continue"}) {
      SCOPED_TRACE(answer);
      DBModule::db->SQLExecute("delete from \"T\" where A <> 'old'");
      DBModule::db->Commit();
      w->PerformSearch("");
      fw::testing::ClearShownMessages();
      std::string seen;
      std::vector<std::string> opened;
      fw::testing::OnNextFileDialog(file);
      AnswerImport(",");
      AnswerMessage(answer, &seen);
      mwtest::FailIfAnythingOpens(&opened);
      EXPECT_TRUE(ChooseMenu(w->FileImport()));
      fw::testing::ClearModalHooks();
      EXPECT_EQ(seen, question);
      EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
      EXPECT_EQ(opened, std::vector<std::string>{});
      std::vector<std::string> expected = {"old|row"};
      if (answer == std::string("Continue")) expected.insert(expected.end(), c.rows.begin(), c.rows.end());
      EXPECT_EQ(Rows("select A || '|' || ifnull(B, '') from T order by _rowid"), expected);
      EXPECT_EQ(Column(0).size(), expected.size());
      EXPECT_EQ(w->stCount->Text(), std::to_string(expected.size()) + " Records");
    }
  }
}

TEST_F(TransferTest, TheWiderRecordQuestionWaitsWithNoLockOnTheDataFile) {
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}}, {}}});
  Open();
  Choose("T");
  const std::string file = dir.File("wide.csv");
  orvtest::WriteFile(file, "Ann,Oslo\nBob,Rome\nCyd,Nice,1970\nDan,Bern\n");
  fw::testing::OnNextFileDialog(file);
  AnswerImport(",");
  bool asked = false;
  std::string otherWrite = "not tried";
  fw::testing::OnNextModal([&](fw::Window& win) {
    asked = fw::MessageDialog::FromWindow(win) != nullptr;
    // Another program writes while the user reads the question: it must get the file at once.
    fw::SQLDatabase other;
    other.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
    if (other.Connect()) {
      other.SQLExecute("PRAGMA busy_timeout = 0");
      other.Commit();
      other.SQLExecute("insert into T (A, B) values ('other', 'program')");
      if (!other.Error()) other.Commit();
      otherWrite = other.Error() ? other.ErrorMessage() : "";
    }
    if (auto* dlg = fw::MessageDialog::FromWindow(win)) dlg->Push(dlg->ActionButton());
  });
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  fw::testing::ClearModalHooks();
  EXPECT_TRUE(asked);
  EXPECT_EQ(otherWrite, "");
  EXPECT_EQ(Rows("select A || '|' || B from T order by _rowid"),
            (std::vector<std::string>{"other|program", "Ann|Oslo", "Bob|Rome", "Cyd|Nice", "Dan|Bern"}));
}

TEST_F(TransferTest, AFailedInsertRollsBackTheWholeFile) {
  MakeDatabase({{"Empty", {}, {}}});
  {
    fw::SQLDatabase db;
    db.DatabaseFile(fw::FolderItem::FromPath(DataFile()));
    ASSERT_TRUE(db.Connect());
    db.SQLExecute("create table Codes (_rowid integer primary key, Code unique)");
    db.SQLExecute("insert into Codes (Code) values ('x')");
    db.Commit();
    ASSERT_FALSE(db.Error()) << db.ErrorMessage();
  }
  Open();
  Choose("Codes");
  const std::string file = dir.File("codes.csv");
  orvtest::WriteFile(file, "a\nb\na\nc\n");  // the second "a" breaks the unique column
  fw::testing::OnNextFileDialog(file);
  AnswerImport(",");
  std::string seen;
  AnswerMessage("OK", &seen);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  EXPECT_EQ(seen.substr(0, seen.find('|')), "Error importing file");
  EXPECT_NE(seen.find("UNIQUE"), std::string::npos) << seen;
  EXPECT_EQ(Rows("select Code from Codes"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"x"})) << "the grid is not reloaded";
}

// A list without columns has nowhere to put a file's fields: the import says so as Add Row does,
// before asking for a file, and asks nothing about the file's columns.
TEST_F(TransferTest, ImportIntoAListWithoutColumnsSaysSoAsAddRowDoes) {
  MakeDatabase({{"Empty", {}, {}}});
  Open();
  Choose("Empty");
  const std::string file = dir.File("wide.csv");
  orvtest::WriteFile(file, "a,b\nc\n");
  EXPECT_TRUE(MenuEnabled(w->FileImport()));
  fw::testing::OnNextFileDialog(file);
  std::string seen;
  std::vector<std::string> opened;
  AnswerMessage("OK", &seen);
  mwtest::FailIfAnythingOpens(&opened);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "No columns in table.|You need to add at least one column before you can enter any data.");
  EXPECT_EQ(opened, std::vector<std::string>{});
  EXPECT_EQ(fw::testing::PendingFileDialogs(), 1) << "a file was asked for";
  while (fw::testing::PendingFileDialogs() > 0) fw::GetOpenFolderItem("");  // no answer left for later tests
  EXPECT_EQ(Rows("select count(*) from Empty"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(w->stCount->Text(), "0 Records");
}

TEST_F(TransferTest, CancellingTheFileOrTheSheetImportsNothing) {
  MakeDatabase({{"T", {{"A", ""}}, {}}});
  Open();
  Choose("T");
  const std::string file = dir.File("t.csv");
  orvtest::WriteFile(file, "1\n2\n");
  fw::testing::OnNextFileDialog("");
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  fw::testing::OnNextFileDialog(file);
  AnswerImport(",", false);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  EXPECT_EQ(Rows("select count(*) from T"), (std::vector<std::string>{"0"}));
  EXPECT_TRUE(Column(0).empty());

  // An empty file imports nothing but still reloads.
  orvtest::WriteFile(file, "");
  fw::testing::OnNextFileDialog(file);
  AnswerImport(",");
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  EXPECT_EQ(Rows("select count(*) from T"), (std::vector<std::string>{"0"}));
}

// A stray quote is kept where it stands and a spreadsheet's byte-order mark is not data, so every
// value lands in its own column; the import speaks up only when a quote left open cost the rest of
// the file.
TEST_F(TransferTest, AnImportKeepsStrayQuotesAndSaysOnlyWhatAQuoteLeftOpenDropped) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> rows;  // A|B|C of the imported rows
    std::string message;            // "" when nothing was dropped
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<Case> cases = {
      {"a stray quote inside a field", "x1,ab\"c,y1\n", {"x1|ab\"c|y1"}, ""},
      {"a stray quote before the delimiter", "p1,ab\",p3\nq1,q2,q3\n", {"p1|ab\"|p3", "q1|q2|q3"}, ""},
      {"a stray quote before the line break", "k1,k2,ab\"\nl1,l2,l3\n", {"k1|k2|ab\"", "l1|l2|l3"}, ""},
      {"text after a closing quote", "\"a\"b,c,d\ne,f,g\n", {"ab|c|d", "e|f|g"}, ""},
      {"a quote as the file's last byte", "x,ab\"", {"x|ab\"|"}, ""},
      {"a byte-order mark before a quoted field", bom + "\"Name, first\",City,Zip\r\nAnn,Oslo,0150\r\n",
       {"Name, first|City|Zip", "Ann|Oslo|0150"}, ""},
      {"a byte-order mark before a plain field", bom + "a,b,c\n", {"a|b|c"}, ""},
      {"doubled quotes", "Ann,\"Os\"\"lo\"\n", {"Ann|Os\"lo|"}, ""},
      {"a quote never closed", "Ann,Oslo\r\nBob,\"Rome\nCyd,Paris\nDee,Nice\n", {"Ann|Oslo|"},
       "Imported 1 record. Some of the file could not be read.|"
       "A quote opened on line 2 is never closed, so the file was read no further."},
      {"stray quotes kept, then a quote never closed", "A\"nn,Oslo\nBob,R\"ome\nCyd,\"Paris\nDee,Nice\n",
       {"A\"nn|Oslo|", "Bob|R\"ome|"},
       "Imported 2 records. Some of the file could not be read.|"
       "A quote opened on line 3 is never closed, so the file was read no further."},
      {"a quote never closed in the first record", "\"Ann\",\"Oslo\nBob,Rome\n", {},
       "Imported 0 records. Some of the file could not be read.|"
       "A quote opened on line 1 is never closed, so the file was read no further."},
      {"the whole file lost", bom + "\"Ann,Oslo\nBob,Rome\n", {},
       "Imported 0 records. Some of the file could not be read.|"
       "A quote opened on line 1 is never closed, so the file was read no further."},
  };
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}, {"C", ""}}, {}}});
  Open();
  Choose("T");
  const std::string file = dir.File("t.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      fw::SQLDatabase& db = *DBModule::db;
      db.SQLExecute("delete from \"T\"");
      db.Commit();
    }
    orvtest::WriteFile(file, c.content);
    fw::testing::OnNextFileDialog(file);
    AnswerImport(",");
    std::string seen;
    if (c.message.empty()) {
      fw::testing::OnNextModal([](fw::Window& win) {
        ADD_FAILURE() << "a message after an import that dropped nothing";
        win.Hide();
      });
    } else {
      AnswerMessage("OK", &seen);
    }
    fw::testing::ClearShownMessages();
    EXPECT_TRUE(ChooseMenu(w->FileImport()));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, c.message);
    EXPECT_EQ(fw::testing::ShownMessages().size(), c.message.empty() ? 0u : 1u);
    EXPECT_EQ(Rows("select A || '|' || ifnull(B, '') || '|' || ifnull(C, '') from T order by _rowid"), c.rows);
    EXPECT_EQ(w->stCount->Text(), std::to_string(c.rows.size()) + " Records");
  }
}

// A quote left open takes the rest of the file as its text, so the record it opened in is cut
// short: none of that record is stored, only the whole records before it, and the count says so.
TEST_F(TransferTest, AQuoteNeverClosedStoresNothingOfTheRecordItOpenedIn) {
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}, {"C", ""}}, {}}});
  Open();
  Choose("T");
  const std::string file = dir.File("t.csv");
  orvtest::WriteFile(file, "u1,1,x\nu2,2,y\nu3,\"3,z\nu4,4,w\n");
  fw::testing::OnNextFileDialog(file);
  AnswerImport(",");
  std::string seen;
  AnswerMessage("OK", &seen);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen,
            "Imported 2 records. Some of the file could not be read.|"
            "A quote opened on line 3 is never closed, so the file was read no further.");
  CloseWindow();
  EXPECT_EQ(Select(DataFile(), "select quote(A) || ',' || quote(B) || ',' || quote(C) from T order by _rowid"),
            (std::vector<std::string>{"'u1','1','x'", "'u2','2','y'"}));
}

// The delimiter typed in the sheet is one character, which can take several bytes in the file ("§"
// is C2 A7): the file splits at that whole character only, so a value holding another character
// that begins with the same byte ("©", "°") stays whole, and an export made with that delimiter
// imports back unchanged.
TEST_F(TransferTest, ADelimiterOfSeveralBytesSplitsOnlyAtTheWholeCharacter) {
  const std::string sect = "\xC2\xA7";
  const std::vector<std::pair<std::string, std::string>> columns = {{"A", ""}, {"B", ""}, {"C", ""}};
  MakeDatabase({{"T", columns, {}}, {"Copy", columns, {}}});
  Open();
  Choose("T");
  const std::string file = dir.File("t.txt");
  orvtest::WriteFile(file, "Caf\xC3\xA9" + sect + "\xC2\xA9 2026" + sect + "20\xC2\xB0" "C\n" +  //
                               sect + "\"x" + sect + "y\"" + sect + "\xC2\n" +                    //
                               "\xC2\xC2\xA7" + sect + "end\xC2");
  // No question about more fields than columns, and no word of anything left out.
  std::vector<std::string> opened;
  fw::testing::OnNextFileDialog(file);
  AnswerImport(sect);
  mwtest::FailIfAnythingOpens(&opened);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  fw::testing::ClearModalHooks();
  const std::vector<std::string> stored = {"Caf\xC3\xA9|\xC2\xA9 2026|20\xC2\xB0" "C", "|x" + sect + "y|\xC2",
                                           "\xC2||end\xC2"};
  const std::string everyColumn = "select A || '|' || ifnull(B, '') || '|' || ifnull(C, '') from ";
  EXPECT_EQ(Rows(everyColumn + "T order by _rowid"), stored);

  const std::string out = dir.File("t-export.txt");
  fw::testing::OnNextFileDialog(out);
  AnswerExport(2, sect, "Save To File");
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  Choose("Copy");
  fw::testing::OnNextFileDialog(out);
  AnswerImport(sect);
  mwtest::FailIfAnythingOpens(&opened);
  EXPECT_TRUE(ChooseMenu(w->FileImport()));
  fw::testing::ClearModalHooks();
  EXPECT_EQ(opened, std::vector<std::string>{});
  EXPECT_EQ(Rows(everyColumn + "Copy order by _rowid"), stored);
}

// A list whose file is damaged halfway: the grid keeps the rows it could read and says once that
// the list is not whole; an export never delivers part of the list as if it were all of it.
TEST_F(TransferTest, ADamagedListIsReportedOnceByTheLoadAndTheExportDeliversNothing) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 3000; ++i) rows.push_back({"row " + std::to_string(i) + std::string(40, '.')});
  MakeDatabase({{"Big", {{"Text", ""}}, rows}});
  ASSERT_GT(orvtest::DamageMiddlePage(DataFile()), 2);
  Open();

  std::string seen;
  AnswerMessage("OK", &seen);
  fw::testing::ClearShownMessages();
  Choose("Big");
  const int shown = w->lbItems->ListCount();
  EXPECT_GT(shown, 1);
  EXPECT_LT(shown, 3000);
  EXPECT_EQ(seen, "Error reading list: database disk image is malformed|Only the first " + std::to_string(shown) +
                      " records could be read.");
  EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
  EXPECT_EQ(w->stCount->Text(), std::to_string(shown) + " Records");

  const std::string out = dir.File("big.html");
  orvtest::WriteFile(out, "previous");
  fw::Clipboard before;
  before.Text("before");
  before.Close();
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    fw::testing::ClearShownMessages();
    seen.clear();
    if (kind == 0) fw::testing::OnNextFileDialog(out);
    AnswerExport(kind, ",", kind == 0 ? "Save To File" : "Save To Clipboard");
    AnswerMessage("OK", &seen);
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen,
              "Error reading list: database disk image is malformed|"
              "The list could not be read, so nothing was exported.");
    EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
    // Compared whole but not printed: a part delivered would be thousands of lines.
    EXPECT_TRUE(orvtest::ReadFile(out) == "previous") << "part of the list was written to the file";
    EXPECT_TRUE(fw::Clipboard().Text() == "before") << "part of the list was put on the clipboard";
  }
}

// "Save To Clipboard" takes no empty delimiter, as "Save To File" does not: values joined by
// nothing would read back as one. HTML has no delimiter, so both stay on for it.
TEST_F(TransferTest, AnEmptyDelimiterIsRefusedForTheClipboardAsForAFile) {
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}}, {{"x", "y"}, {"1", "2"}}}});
  Open();
  Choose("T");
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    fw::Clipboard before;
    before.Text("before");
    before.Close();
    fw::testing::OnNextModal([kind](fw::Window& win) {
      auto& d = dynamic_cast<wExport&>(win);
      d.popExport->ListIndex(kind);
      ASSERT_TRUE(d.txtDelimiter->HasFocus());
      fw::testing::SendKey(d, std::string(1, char(8)));  // Backspace empties the box
      ASSERT_EQ(d.txtDelimiter->Text(), "");
      EXPECT_FALSE(d.btnExport->Enabled());
      EXPECT_FALSE(d.btnExportFile->Enabled());
      if (fw::testing::Push(win, "Save To Clipboard")) return;  // the clipboard shows what it took
      fw::testing::SendKey(d, ";");
      EXPECT_TRUE(d.btnExportFile->Enabled());
      fw::testing::SendKey(d, std::string(1, char(8)));
      EXPECT_FALSE(d.btnExportFile->Enabled());
      fw::testing::PressKey(win, kEscape);
    });
    std::vector<std::string> opened;
    mwtest::FailIfAnythingOpens(&opened);
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_EQ(fw::Clipboard().Text(), "before");
  }
  // HTML: the emptied box plays no part.
  fw::testing::OnNextModal([](fw::Window& win) {
    auto& d = dynamic_cast<wExport&>(win);
    d.txtDelimiter->Text("");
    EXPECT_TRUE(d.btnExport->Enabled());
    EXPECT_TRUE(fw::testing::Push(win, "Save To Clipboard"));
  });
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  EXPECT_EQ(fw::Clipboard().Text().rfind("<table border=1>", 0), 0u) << fw::Clipboard().Text();
}

// A delimiter that holds the quote mark cannot be told apart from the quotes round every value
// ("x" then "y" would be written "x"""y", one value x"y to any reader): neither button takes it.
TEST_F(TransferTest, ADelimiterHoldingTheQuoteMarkIsRefused) {
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}}, {{"x", "y"}}}});
  Open();
  Choose("T");
  fw::Clipboard before;
  before.Text("before");
  before.Close();
  fw::testing::OnNextModal([](fw::Window& win) {
    auto& d = dynamic_cast<wExport&>(win);
    d.popExport->ListIndex(1);
    for (const std::string typed : {"\"", ";\"", "\"\""}) {
      SCOPED_TRACE(typed);
      d.txtDelimiter->Text("");
      for (char c : typed) fw::testing::SendKey(d, std::string(1, c));
      ASSERT_EQ(d.txtDelimiter->Text(), typed);
      EXPECT_FALSE(d.btnExport->Enabled());
      EXPECT_FALSE(d.btnExportFile->Enabled());
    }
    if (fw::testing::Push(win, "Save To Clipboard")) return;
    fw::testing::PressKey(win, kEscape);
  });
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  fw::testing::ClearModalHooks();
  EXPECT_EQ(fw::Clipboard().Text(), "before");
}

// Another program holds the data file while the user exports: the refusal says that the list could
// not be read (not the statement that read it), and nothing is delivered.
TEST_F(TransferTest, AnExportALockRefusesSaysTheListCouldNotBeReadAndDeliversNothing) {
  MakeDatabase({{"Books", {{"Title", ""}}, {{"Dune"}, {"Emma"}}}});
  const mwtest::BusyTimeoutFor timeout(300);
  Open();
  Choose("Books");
  const std::string out = dir.File("books.html");
  orvtest::WriteFile(out, "previous");
  fw::Clipboard before;
  before.Text("before");
  before.Close();
  orvtest::LockHolder other(DataFile(), "", -1);
  ASSERT_TRUE(other.Holding());
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    std::string seen;
    fw::testing::ClearShownMessages();
    if (kind == 0) fw::testing::OnNextFileDialog(out);
    AnswerExport(kind, ",", kind == 0 ? "Save To File" : "Save To Clipboard");
    AnswerMessage("OK", &seen);
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, "Error reading list: database is locked|The list could not be read, so nothing was exported.");
    EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
    EXPECT_EQ(orvtest::ReadFile(out), "previous");
    EXPECT_EQ(fw::Clipboard().Text(), "before");
  }
}

TEST_F(TransferTest, HTMLExportToAFileEscapesMarkup) {
  MakeDatabase({{"Web", {{"Name", ""}, {"<b>", ""}}, {{"Tom & Jerry", "<i>\"x\"</i>"}, {"", "plain"}}}});
  Open();
  Choose("Web");
  const std::string out = dir.File("web.html");
  orvtest::WriteFile(out, "previous");
  fw::testing::OnNextFileDialog(out);
  AnswerExport(0, ",", "Save To File");
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  EXPECT_EQ(fw::testing::LastFileDialog().suggestedName, "Web.html");
  EXPECT_EQ(orvtest::ReadFile(out),
            "<table border=1>\n"
            "<tr><th>Name</th><th>&lt;b&gt;</th></tr>\n"
            "<tr><td>Tom &amp; Jerry</td><td>&lt;i&gt;&quot;x&quot;&lt;/i&gt;</td></tr>\n"
            "<tr><td></td><td>plain</td></tr>\n"
            "</table>\n");
}

TEST_F(TransferTest, AnExportTheDiskRefusesIsReportedAndKeepsTheOldFile) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 50; ++i) rows.push_back({"name " + std::to_string(i), "a value long enough to fill a line"});
  MakeDatabase({{"Web", {{"Name", ""}, {"Value", ""}}, rows}});
  Open();
  Choose("Web");
  const std::string out = dir.File("exports/web.csv");
  orvtest::WriteFile(out, "previous");
  std::string seen;
  fw::testing::OnNextFileDialog(out);
  AnswerExport(1, ",", "Save To File");
  AnswerMessage("OK", &seen);
  {
    orvtest::FileSizeLimit full(200);
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
  }
  fw::testing::ClearModalHooks();
  EXPECT_EQ(seen, "Error writing the export file: File too large|" + out);
  EXPECT_EQ(orvtest::ReadFile(out), "previous");
  EXPECT_EQ(fw::FolderItem::FromPath(dir.File("exports"))->Count(), 1);
}

// Only a regular file is replaced by an export: a named pipe, named directly or through a link, is
// refused as a folder is, and no export waits on the pipe for a reader.
TEST_F(TransferTest, AnExportToANamedPipeIsRefusedLikeOneToAFolder) {
  MakeDatabase({{"T", {{"A", ""}}, {{"1"}, {"2"}}}});
  Open();
  Choose("T");
  const std::string pipePath = dir.File("pipe.csv");
  orvtest::NamedPipe pipe(pipePath);
  ASSERT_TRUE(pipe.Made());
  ASSERT_EQ(symlink("pipe.csv", dir.File("link.csv").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("folder.csv").c_str(), 0755), 0);
  const std::vector<std::pair<std::string, mode_t>> targets = {
      {dir.File("folder.csv"), S_IFDIR}, {pipePath, S_IFIFO}, {dir.File("link.csv"), S_IFLNK}};
  for (const auto& [path, type] : targets) {
    SCOPED_TRACE(path);
    ExpectExportRefused(path, type);
  }
  EXPECT_FALSE(pipe.TimedOut()) << "an export blocked on the pipe";
  EXPECT_EQ(fw::FolderItem::FromPath(dir.File("folder.csv"))->Count(), 0);
}

// As root an export to /dev/null would replace the system's own node: a device node is refused.
TEST_F(TransferTest, AnExportToADeviceNodeIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
  MakeDatabase({{"T", {{"A", ""}}, {{"1"}}}});
  Open();
  Choose("T");
  const std::string device = MakeNullDevice("null.html");
  ASSERT_FALSE(device.empty());
  ExpectExportRefused(device, S_IFCHR);
  struct stat st {};
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
}

// What cannot be read as a file is reported as the import's error, naming the path chosen, and
// nothing comes in; no import waits on a pipe for a writer.
TEST_F(TransferTest, AnImportOfSomethingThatIsNotAFileIsReported) {
  MakeDatabase({{"T", {{"A", ""}}, {{"old"}}}});
  Open();
  Choose("T");
  orvtest::NamedPipe pipe(dir.File("pipe.csv"));
  ASSERT_TRUE(pipe.Made());
  ASSERT_EQ(mkdir(dir.File("folder.csv").c_str(), 0755), 0);
  ASSERT_EQ(symlink("missing.csv", dir.File("dangling.csv").c_str()), 0);
  ASSERT_EQ(symlink("loop-b.csv", dir.File("loop-a.csv").c_str()), 0);
  ASSERT_EQ(symlink("loop-a.csv", dir.File("loop-b.csv").c_str()), 0);
  // Reading the system's own null device changes nothing, so it stands in when no node can be made.
  std::string device = MakeNullDevice("null.csv");
  if (device.empty()) device = "/dev/null";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a named pipe", dir.File("pipe.csv")},  {"a character device", device},
      {"a folder", dir.File("folder.csv")},    {"a dangling link", dir.File("dangling.csv")},
      {"a link loop", dir.File("loop-a.csv")},
  };
  for (const auto& [what, path] : cases) {
    SCOPED_TRACE(what);
    std::string seen;
    fw::testing::ClearShownMessages();
    fw::testing::OnNextFileDialog(path);
    AnswerImport(",");
    AnswerMessage("OK", &seen);
    EXPECT_TRUE(ChooseMenu(w->FileImport()));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(seen, "Error importing file|" + path + " could not be read.");
    EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
    EXPECT_EQ(Rows("select A from T"), (std::vector<std::string>{"old"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"old"}));
  }
  EXPECT_FALSE(pipe.TimedOut()) << "an import blocked on the pipe";
}

TEST_F(TransferTest, DelimitedExportFollowsTheSearchAndSort) {
  MakeDatabase({{"Books",
                 {{"Title", ""}, {"Au,thor", ""}},
                 {{"Dune", "Herbert"}, {"Emma", "Austen"}, {"Ulysses", "Joyce"}, {"Zen", "Pirsig \"R\""}}}});
  Open();
  Choose("Books");
  w->lbItems_HeaderPressed(0);
  w->lbItems_HeaderPressed(0);  // descending by Title
  w->PerformSearch("e");        // every column; Emma, Dune, Ulysses, Zen (Herbert) match
  w->PerformSearch("u");        // Dune, Ulysses, Emma (Austen)
  ASSERT_EQ(Column(0), (std::vector<std::string>{"Ulysses", "Emma", "Dune"}));

  const std::string out = dir.File("books.csv");
  fw::testing::OnNextFileDialog(out);
  AnswerExport(1, "/t", "Save To File");
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  EXPECT_EQ(fw::testing::LastFileDialog().suggestedName, "Books.csv");
  EXPECT_EQ(orvtest::ReadFile(out),
            "Title\tAu,thor\n\"Ulysses\"\t\"Joyce\"\n\"Emma\"\t\"Austen\"\n\"Dune\"\t\"Herbert\"\n");

  // Without names, to the clipboard, with a delimiter that the header would have to quote.
  w->PerformSearch("");
  AnswerExport(2, ",", "Save To Clipboard");
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  EXPECT_EQ(fw::Clipboard().Text(),
            "\"Zen\",\"Pirsig \"\"R\"\"\"\n\"Ulysses\",\"Joyce\"\n\"Emma\",\"Austen\"\n\"Dune\",\"Herbert\"\n");
  AnswerExport(1, ",", "Save To Clipboard");
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  EXPECT_EQ(fw::Clipboard().Text().substr(0, 18), "Title,\"Au,thor\"\n\"Z");

  // Cancelled: the clipboard keeps its text, nothing is written.
  fw::Clipboard before;
  fw::testing::OnNextFileDialog("");
  AnswerExport(0, ",", "Save To File");
  EXPECT_TRUE(ChooseMenu(w->FileExport()));
  EXPECT_EQ(fw::Clipboard().Text(), before.Text());
  EXPECT_EQ(Column(0).size(), 4u) << "the export changes nothing in the window";
}

// The export selects the rows again and the printer prints the grid: both in the order a press
// on a "Number" column's heading gave the grid, either way.
TEST_F(TransferTest, ExportAndPrintFollowTheOrderOfANumberColumn) {
  MakeDatabase({{"Fruit",
                 {{"Item", "Text"}, {"Price", "Number"}},
                 {{"Fig", "123.45"}, {"Kiwi", "12.5"}, {"Lime", "1000"}, {"Pear", "0"}, {"Plum", "-3"},
                  {"Sloe", "9"}, {"Date", "n/a"}}}});
  Open();
  ClickSource("Fruit");
  const std::vector<std::string> ascending = {"Plum", "Pear", "Sloe", "Kiwi", "Fig", "Lime", "Date"};
  int x = 0, y = 0, width = 0, height = 0;
  w->lbItems->CellBounds(0, 1, x, y, width, height);
  for (const char* direction : {"asc", "desc"}) {
    SCOPED_TRACE(direction);
    fw::testing::Click(*w->lbItems, x + width / 2, w->lbItems->HeaderHeight() / 2);
    ASSERT_EQ(w->SortDir, direction);
    std::vector<std::string> items = ascending;
    if (w->SortDir == "desc") std::reverse(items.begin(), items.end());
    ASSERT_EQ(Column(0), items);

    // Delimited, to the clipboard: one line per row, the item first.
    AnswerExport(2, ",", "Save To Clipboard");
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    std::vector<std::string> exported;
    for (const std::string& line : fw::Split(fw::Clipboard().Text(), "\n"))
      if (!line.empty()) exported.push_back(line.substr(1, line.find('"', 1) - 1));
    EXPECT_EQ(exported, items);

    // HTML, to a file: the item cells in the same order.
    const std::string html = dir.File(std::string("fruit-") + direction + ".html");
    fw::testing::OnNextFileDialog(html);
    AnswerExport(0, ",", "Save To File");
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    const std::string page = orvtest::ReadFile(html);
    std::vector<std::string> cells;
    const std::regex item("<tr><td>([^<]*)</td>");
    for (auto m = std::sregex_iterator(page.begin(), page.end(), item); m != std::sregex_iterator(); ++m)
      cells.push_back((*m)[1].str());
    EXPECT_EQ(cells, items);

    // Printed: the items down the page in the same order.
    const std::string pdf = dir.File(std::string("fruit-") + direction + ".pdf");
    AnswerPrintFields({}, "Print All");
    fw::testing::OnNextPrintDialog(pdf);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) reads the printed page";
    std::vector<std::string> printed;
    for (const std::string& line : fw::Split(text, "\n")) {
      const std::string first = fw::Trim(line).substr(0, fw::Trim(line).find(' '));
      if (std::find(ascending.begin(), ascending.end(), first) != ascending.end()) printed.push_back(first);
    }
    EXPECT_EQ(printed, items);
  }
}

// What the export writes reads back as it was: the heading line splits into the grid's names
// whatever they hold, and importing the file into an empty list gives back the same rows.
TEST_F(TransferTest, AnExportReadsBackAsItsNamesAndValues) {
  const std::vector<std::pair<std::string, std::string>> columns = {
      {"Say \"x\", y", ""}, {"Plain", ""}, {"\"Quoted\"", ""}, {"Two\nlines", ""}, {"Tab\there", ""}};
  const std::vector<std::vector<std::string>> rows = {
      {"a, b", "plain", "\"q\"", "one\r\ntwo", "t\tt"},
      {"", "x\"y", "\"", "\n", ","},
      {"caf\xC3\xA9", "", "", "", ""},
  };
  MakeDatabase({{"Odd", columns, rows}, {"Named", columns, {}}, {"Bare", columns, {}}});
  Open();
  std::vector<std::string> names;
  for (const auto& [name, format] : columns) names.push_back(name);
  std::vector<std::string> stored;
  for (const auto& row : rows) {
    std::string line;
    for (const auto& v : row) line += v + "|";
    stored.push_back(line);
  }
  std::string everyColumn;
  for (const auto& name : names) everyColumn += fw::db::QuoteIdentifier(name) + " || '|' || ";
  const auto table = [&](const std::string& t) {
    return Rows("select " + everyColumn + "'' from " + t + " order by _rowid");
  };

  for (const std::string delimiter : {",", "/t", ";"}) {
    SCOPED_TRACE(delimiter);
    const std::string sep = delimiter == "/t" ? "\t" : delimiter;
    const std::string named = dir.File("named.csv"), bare = dir.File("bare.csv");
    Choose("Odd");
    fw::testing::OnNextFileDialog(named);
    AnswerExport(1, delimiter, "Save To File");
    EXPECT_TRUE(ChooseMenu(w->FileExport()));
    fw::testing::OnNextFileDialog(bare);
    AnswerExport(2, delimiter, "Save To File");
    EXPECT_TRUE(ChooseMenu(w->FileExport()));

    // Our own reader splits the heading line into the names, then gives the values.
    CSVRecordSet reader(fw::FolderItem::FromPath(named), sep);
    ASSERT_FALSE(reader.Eof());
    EXPECT_EQ(reader.currentRow, names);
    std::vector<std::vector<std::string>> values;
    for (reader.MoveNext(); !reader.Eof(); reader.MoveNext()) values.push_back(reader.currentRow);
    EXPECT_EQ(values, rows);
    EXPECT_EQ(reader.UnclosedQuoteLine(), 0);

    // Into empty lists through File > Import: the names come in as the first row of one.
    for (const char* list : {"Named", "Bare"}) {
      DBModule::db->SQLExecute(std::string("delete from ") + list);
      DBModule::db->Commit();
      Choose(list);
      fw::testing::OnNextFileDialog(list == std::string("Named") ? named : bare);
      AnswerImport(sep);
      fw::testing::OnNextModal([](fw::Window& win) {
        ADD_FAILURE() << "a message after importing an export";
        win.Hide();
      });
      EXPECT_TRUE(ChooseMenu(w->FileImport()));
      fw::testing::ClearModalHooks();
    }
    std::vector<std::string> withNames = {""};
    for (const auto& name : names) withNames[0] += name + "|";
    withNames.insert(withNames.end(), stored.begin(), stored.end());
    EXPECT_EQ(table("Named"), withNames);
    EXPECT_EQ(table("Bare"), stored);
  }
}

TEST_F(TransferTest, PrintsTheChosenColumnsPageByPage) {
  mwtest::TableSpec t{"Stock", {{"Item", ""}, {"Secret", ""}, {"Qty", ""}}, {}};
  for (int i = 0; i < 150; ++i)
    t.rows.push_back({"item" + std::to_string(i), "hidden" + std::to_string(i), std::to_string(i * 7)});
  MakeDatabase({t});
  Open();
  Choose("Stock");
  const std::string pdf = dir.File("stock.pdf");
  AnswerPrintFields({2, 0}, "Print Selected");
  fw::testing::OnNextPrintDialog(pdf);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 0);

  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  std::string bytes = orvtest::ReadFile(pdf);
  ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
  const int pages = CountPages(bytes);
  // A new page starts after every full page of rows, each under its own heading line.
  fw::Picture probe(10, 10);
  const int perPage = (setup.Height() - 25) / probe.Graphics().TextHeight();
  ASSERT_GT(perPage, 10);
  // As many pages as the rows fill, the last one part full: not one more when they fill them exactly.
  EXPECT_EQ(pages, (150 + perPage - 1) / perPage);
  EXPECT_GE(pages, 3);

  std::string text = PdfText(pdf);
  if (!text.empty()) {
    EXPECT_NE(text.find("Item"), std::string::npos);
    EXPECT_NE(text.find("item149"), std::string::npos);
    EXPECT_NE(text.find("1043"), std::string::npos);
    EXPECT_EQ(text.find("Secret"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_LT(text.find("Item"), text.find("Qty")) << "grid order, not ticking order";
  }
}

// Rows that fill their pages exactly print on those pages: no page follows with the heading line
// alone. One row more starts a new page, under its own heading.
TEST_F(TransferTest, RowsThatFillThePagesExactlyPrintOnNoMorePages) {
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  fw::Picture probe(10, 10);
  const int perPage = (setup.Height() - 25) / probe.Graphics().TextHeight();
  ASSERT_GT(perPage, 10);
  const std::vector<std::pair<int, int>> cases = {{1, 1}, {perPage - 1, 1}, {perPage, 1},
                                                  {perPage + 1, 2}, {2 * perPage, 2}, {2 * perPage + 1, 3}};
  std::vector<mwtest::TableSpec> tables;
  for (const auto& [rows, pages] : cases) {
    mwtest::TableSpec t{"Rows" + std::to_string(rows), {{"Item", ""}}, {}};
    for (int i = 1; i <= rows; ++i) t.rows.push_back({"row" + std::to_string(i)});
    tables.push_back(t);
  }
  MakeDatabase(tables);
  Open();
  for (const auto& [rows, pages] : cases) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    Choose("Rows" + std::to_string(rows));
    const std::string pdf = dir.File("rows" + std::to_string(rows) + ".pdf");
    AnswerPrintFields({}, "Print All");
    fw::testing::OnNextPrintDialog(pdf);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    const int printed = PdfPageCount(pdf);
    ASSERT_GT(printed, 0) << "pdfinfo (poppler-utils) reads the printed file";
    EXPECT_EQ(printed, pages);
    EXPECT_EQ(CountPages(orvtest::ReadFile(pdf)), printed);
    // Every page shows the heading and at least one row; the last page ends with the last row.
    for (int page = 1; page <= printed; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const std::string text = PdfPageText(pdf, page);
      EXPECT_NE(text.find("Item"), std::string::npos) << text;
      EXPECT_NE(text.find("row"), std::string::npos) << text;
    }
    const std::string last = PdfPageText(pdf, printed);
    EXPECT_TRUE(std::regex_search(last, std::regex("\\brow" + std::to_string(rows) + "\\b"))) << last;
  }
}

// A print to a file that cannot be written whole is reported as an export is, naming the file and
// the system's reason: what was at the path stays byte for byte, or nothing is there, and nothing
// is left beside it. Lifted, the same print puts a whole PDF in the earlier file's place.
TEST_F(TransferTest, APrintToAFileThatCannotBeWrittenWholeSaysSoAndKeepsWhatWasThere) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 2000; ++i)
    rows.push_back({"item " + std::to_string(i), "a value that fills a line " + std::to_string(i * 7)});
  MakeDatabase({{"Stock", {{"Item", ""}, {"Value", ""}}, rows}});
  Open();
  Choose("Stock");
  const auto names = [](const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      found.push_back(entry.path().filename());
    return found;
  };
  const std::string earlier = "%PDF-1.4\n% an earlier print, whole\n";
  const auto print = [&](const std::string& pdf, std::string* seen) {
    AnswerPrintFields({}, "Print All");
    fw::testing::OnNextPrintDialog(pdf);
    if (seen) AnswerMessage("OK", seen);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    fw::testing::ClearModalHooks();
  };
  struct Case {
    const char* name;
    bool fullDisk;  // else a file-size limit
    bool earlierFile;
  };
  const std::vector<Case> cases = {
      {"a full disk", true, false},
      {"a full disk, over an earlier file", true, true},
      {"a file-size limit", false, false},
      {"a file-size limit, over an earlier file", false, true},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder =
        dir.File(std::string("prints-") + (c.fullDisk ? "disk" : "limit") + (c.earlierFile ? "-over" : ""));
    std::filesystem::create_directories(folder);
    std::optional<orvtest::ScratchMount> disk;
    if (c.fullDisk) {
      if (geteuid() != 0) {
        skipped = "only root mounts the small tmpfs that stands for a full disk";
        continue;
      }
      disk.emplace(orvtest::ScratchMount::Kind::SmallTmpfs, folder);
      if (!disk->Mounted()) {
        skipped = disk->Why();
        continue;
      }
    }
    const std::string pdf = folder + "/stock.pdf";
    if (c.earlierFile) orvtest::WriteFile(pdf, earlier);
    std::string seen;
    {
      // 2,000 rows make a PDF well past 64 KiB: the tmpfs's size, and the limit here.
      std::optional<orvtest::FileSizeLimit> limit;
      if (!c.fullDisk) limit.emplace(64 * 1024);
      print(pdf, &seen);
    }
    EXPECT_EQ(seen, std::string("Error writing the print file: ") +
                        (c.fullDisk ? "No space left on device" : "File too large") + "|" + pdf);
    EXPECT_EQ(names(folder), c.earlierFile ? std::vector<std::string>{"stock.pdf"} : std::vector<std::string>{});
    if (c.earlierFile) EXPECT_EQ(orvtest::ReadFile(pdf), earlier);
  }

  // Without the limit the print is whole, in the earlier file's place.
  const std::string pdf = dir.File("prints-limit-over/stock.pdf");
  fw::testing::ClearShownMessages();
  print(pdf, nullptr);
  EXPECT_EQ(fw::testing::ShownMessages().size(), 0u);
  EXPECT_EQ(names(dir.File("prints-limit-over")), std::vector<std::string>{"stock.pdf"});
  EXPECT_GT(PdfPageCount(pdf), 1) << "pdfinfo (poppler-utils) reads the whole print";
  if (!skipped.empty()) GTEST_SKIP() << "the full-disk rows: " << skipped;
}

TEST_F(TransferTest, CancellingTheChooserOrThePrintDialogPrintsNothing) {
  MakeDatabase({{"T", {{"A", ""}}, {{"1"}}}});
  Open();
  Choose("T");
  AnswerPrintFields({}, "Do Not Print");
  const std::string pdf = dir.File("never.pdf");
  fw::testing::OnNextPrintDialog(pdf);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 1) << "no print dialog after Do Not Print";
  fw::testing::ClearPrintHooks();

  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog("");
  w->Toolbar11_Action(w->Toolbar11->tiPrint.get());
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 0);
  EXPECT_FALSE(fw::FolderItem(pdf).Exists());
}

TEST_F(TransferTest, HeadingLineWidthsAndValuesComeFromTheGrid) {
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}}, {{"a1", "b1"}, {"a2", "b2"}}}});
  Open();
  Choose("T");
  w->lbItems->Column(0).WidthActual(60);
  w->lbItems->Column(1).WidthActual(90);
  EXPECT_EQ(w->GetColumnWidth("A"), 60);
  EXPECT_EQ(w->GetColumnWidth("B"), 90);
  EXPECT_EQ(w->GetColumnWidth("C"), -1);
  EXPECT_EQ(w->GetColumnValue(1, "B"), "b2");
  EXPECT_EQ(w->GetColumnValue(0, "C"), "");

  fw::Picture page(300, 100);
  fw::Graphics& g = page.Graphics();
  g.ForeColor(fw::Colors::White);
  g.FillRect(0, 0, 300, 100);
  g.ForeColor(fw::Colors::Black);
  int y = 20;
  EXPECT_EQ(w->PrintHeader(g, {"B", "A"}, y), 20 + 90 + 60);
  EXPECT_EQ(y, 25 + g.TextHeight());
  EXPECT_EQ(page.Graphics().Pixel(5, 25), fw::Colors::Black) << "the rule under the heading";
  EXPECT_EQ(page.Graphics().Pixel(295, 25), fw::Colors::Black);
  y = 20;
  EXPECT_EQ(w->PrintHeader(g, {}, y), 20);
}

// A value with line breaks or tabs is printed on its line with a blank for each, whole where its
// column has room, and stays stored as it is.
TEST_F(TransferTest, PrintingShowsLineBreaksAndTabsAsBlanks) {
  MakeDatabase({{"Notes",
                 {{"Note", "Text"}, {"Who", "Text"}},
                 {{"Line one\nLine two", "Ann"},
                  {"xx\tyy", "x;y,z\tw"},
                  {"n1\tn2\tn3\nn4\r\nn5\rn6\xE2\x80\xA8n7\n\nn8\vn9\fn10\xC2\x85n11\xE2\x80\xA9n12", "b"}}}});
  Open();
  Choose("Notes");
  w->lbItems->Column(0).WidthActual(300);
  w->lbItems->Column(1).WidthActual(120);
  const std::string pdf = dir.File("notes.pdf");
  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog(pdf);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  std::string text = PdfText(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) reads the printed page";
  EXPECT_NE(text.find("Line one Line two"), std::string::npos) << text;
  EXPECT_EQ(text.find("Line oneLine two"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("xx +yy"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("x;y,z +w"))) << text;
  // Every tab and line break of a value, not only the first, and every kind: line and paragraph
  // separators, vertical tab, form feed and next line.
  EXPECT_TRUE(std::regex_search(text, std::regex("n1 +n2 +n3 +n4 +n5 +n6 +n7 +n8 +n9 +n10 +n11 +n12"))) << text;
  EXPECT_EQ(text.find("\xE2\x80\xA6"), std::string::npos) << "nothing shortened: " << text;
  EXPECT_EQ(Rows("select \"Note\" from \"Notes\" order by _rowid"),
            (std::vector<std::string>{"Line one\nLine two", "xx\tyy",
                                      "n1\tn2\tn3\nn4\r\nn5\rn6\xE2\x80\xA8n7\n\nn8\vn9\fn10\xC2\x85n11\xE2\x80\xA9n12"}));
}

// The chosen columns print at the grid's widths while they fit between the left edge and the
// page's right edge; wider, every one is narrowed by the same factor so that the last ends at the
// page's edge. No column is left off the page.
TEST_F(TransferTest, PrintAllPutsEveryColumnOnThePage) {
  const mwtest::TableSpec t = SixColumns("Wide", "1");
  std::vector<std::string> names;
  for (const auto& column : t.columns) names.push_back(column.first);
  MakeDatabase({t});
  Open();
  Choose("Wide");
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  const double page = setup.Width();
  struct Case {
    std::vector<int> widths;
    bool fits;
  };
  // First as a wide window lays the grid out, then as the user dragged the columns.
  const std::vector<Case> cases = {{{}, false},
                                   {{60, 60, 60, 60, 60, 60}, true},
                                   {{40, 120, 60, 80, 50, 90}, true},
                                   {{200, 200, 200, 200, 200, 200}, false},
                                   {{300, 100, 200, 100, 300, 200}, false}};
  int run = 0;
  w->Width(1400);
  fw::testing::ProcessEvents();
  for (Case c : cases) {
    SCOPED_TRACE("case " + std::to_string(run));
    if (c.widths.empty())
      for (size_t i = 0; i < names.size(); ++i) c.widths.push_back(w->lbItems->Column(static_cast<int>(i)).WidthActual());
    double total = 0;
    for (size_t i = 0; i < c.widths.size(); ++i) {
      w->lbItems->Column(static_cast<int>(i)).WidthActual(c.widths[i]);
      total += c.widths[i];
    }
    ASSERT_EQ(20 + total <= page, c.fits) << "page width " << page;
    const std::string pdf = dir.File("wide" + std::to_string(run++) + ".pdf");
    AnswerPrintFields({}, "Print All");
    fw::testing::OnNextPrintDialog(pdf);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    const std::vector<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.empty()) << "pdftotext (poppler-utils) reads the printed page";
    auto find = [&](const std::string& text) -> const PdfWord* {
      for (const PdfWord& word : words)
        if (word.text == text) return &word;
      return nullptr;
    };
    const PdfWord* first = find(names[0]);
    ASSERT_NE(first, nullptr);
    const double scale = c.fits ? 1.0 : (page - 20) / total;
    double edge = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const PdfWord* heading = find(names[i]);
      const PdfWord* value = find(t.rows[0][i]);
      ASSERT_NE(heading, nullptr) << "every chosen heading is printed";
      ASSERT_NE(value, nullptr) << "every chosen column's values are printed";
      // Each column starts where the widths before it, at the grid's scale or narrowed, end.
      EXPECT_NEAR(heading->left - first->left, edge * scale, 1.0);
      EXPECT_NEAR(value->left, heading->left, 0.5);
      EXPECT_GT(value->top, heading->top);
      edge += c.widths[i];
    }
  }
}

// Every chosen column prints readable in a room of its own, with a gap to the next and nothing off
// the page: a first column dragged over the whole grid leaves the five others no width there, yet
// they print at the right of the page; three narrow columns of two hundred share the page's width.
TEST_F(TransferTest, EveryPrintedColumnIsReadableInARoomOfItsOwn) {
  const mwtest::TableSpec sixList = SixColumns("Six", "1value");
  std::vector<std::string> six;
  for (const auto& column : sixList.columns) six.push_back(column.first);
  mwtest::TableSpec wide{"Wide", {}, {{}}};
  for (int c = 1; c <= 200; ++c) {
    wide.columns.push_back({"H" + std::to_string(c), ""});
    wide.rows[0].push_back("r1c" + std::to_string(c));
  }
  MakeDatabase({sixList, wide});
  Open();
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too

  // Three ticked of two hundred: each is a few pixels wide in the grid, yet prints whole.
  Choose("Wide");
  fw::testing::ProcessEvents();
  const std::vector<int> ticked = {16, 99, 150};
  std::vector<std::string> headings, values;
  std::vector<double> grid;
  double total = 0;
  for (int c : ticked) {
    headings.push_back(wide.columns[c].first);
    values.push_back(wide.rows[0][c]);
    grid.push_back(w->lbItems->Column(c).WidthActual());
    total += grid.back();
    ASSERT_GT(grid.back(), 0);
    ASSERT_LT(grid.back(), 20) << "narrower in the grid than its text";
  }
  const std::string three = dir.File("three.pdf");
  AnswerPrintFields(ticked, "Print Selected");
  fw::testing::OnNextPrintDialog(three);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  {
    SCOPED_TRACE("three of two hundred");
    const std::vector<double> lefts = ExpectColumnsInTheirRooms(three, headings, values, setup);
    ASSERT_EQ(lefts.size(), 3u);
    // They share the page in proportion to their grid widths.
    double edge = 0;
    for (size_t i = 0; i < lefts.size(); ++i) {
      EXPECT_NEAR(lefts[i], 20 + (setup.Width() - 20) * edge / total, 1.0);
      edge += grid[i];
    }
    for (const PdfWord& word : PdfWords(three))
      EXPECT_EQ(word.text.find(kEllipsis), std::string::npos) << word.text << " has room to print whole";
  }

  // The first heading's right edge dragged past the window's right side.
  Choose("Six");
  fw::testing::ProcessEvents();
  int x = 0, y = 0, width = 0, height = 0;
  w->lbItems->CellBounds(0, 0, x, y, width, height);
  const int headerY = y - w->lbItems->HeaderHeight() / 2;
  fw::testing::MouseDown(*w->lbItems, x + width, headerY);
  fw::testing::MouseMoveTo(*w->lbItems, w->lbItems->Width() + 40, headerY, true);
  fw::testing::MouseUp(*w->lbItems, w->lbItems->Width() + 40, headerY);
  for (int c = 1; c < 6; ++c) ASSERT_EQ(w->lbItems->Column(c).WidthActual(), 0) << "column " << c;
  const std::string dragged = dir.File("dragged.pdf");
  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog(dragged);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  {
    SCOPED_TRACE("dragged");
    const std::vector<double> lefts = ExpectColumnsInTheirRooms(dragged, six, sixList.rows[0], setup);
    ASSERT_EQ(lefts.size(), 6u);
    EXPECT_NEAR(lefts[0], 20, 0.5);
    // The five without width in the grid have equal rooms at the right; the first has the rest.
    const double narrow = lefts[2] - lefts[1];
    for (int c = 3; c < 6; ++c) EXPECT_NEAR(lefts[c] - lefts[c - 1], narrow, 1.0);
    EXPECT_NEAR(setup.Width() - lefts[5], narrow, 1.0) << "the last ends at the page's edge";
    EXPECT_GT(lefts[1] - lefts[0], 4 * narrow);
  }
}

// Columns that cannot all be readable on the page print nothing, and the program says how many of
// them fit before anything is printed; the count holds, and a landscape page takes more.
TEST_F(TransferTest, ColumnsThatCannotAllBeReadableOnThePagePrintNothingAndSaySo) {
  mwtest::TableSpec t{"Thirty", {}, {{}}};
  std::vector<std::string> headings, values;
  for (int c = 1; c <= 30; ++c) {
    headings.push_back("H" + std::to_string(c));
    values.push_back("v" + std::to_string(c));
    t.columns.push_back({headings.back(), ""});
    t.rows[0].push_back(values.back());
  }
  MakeDatabase({t});
  Open();
  Choose("Thirty");
  int run = 0;
  // Prints the first `count` columns (all of them through Print All); the message shown, if any.
  auto print = [&](int count, const std::string& pdf) {
    std::vector<int> ticked;
    for (int c = 0; c < count && count < 30; ++c) ticked.push_back(c);
    AnswerPrintFields(ticked, count == 30 ? "Print All" : "Print Selected");
    fw::testing::OnNextPrintDialog(pdf);
    std::string seen;
    AnswerMessage("OK", &seen);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    EXPECT_EQ(fw::testing::PendingPrintHooks(), 0) << "checked on the page the print dialog gave";
    fw::testing::ClearModalHooks();
    ++run;
    return seen;
  };

  const std::string all = dir.File("all.pdf");
  const std::string said = print(30, all);
  EXPECT_FALSE(fw::FolderItem(all).Exists()) << "nothing printed, not even an empty file";
  std::smatch m;
  ASSERT_TRUE(std::regex_match(said, m, std::regex("Only (\\d+) of the 30 chosen columns fit on this page\\.\\|(.*)")))
      << said;
  const int fitting = std::stoi(m[1].str());
  EXPECT_NE(m[2].str().find("fewer columns"), std::string::npos) << said;
  EXPECT_NE(m[2].str().find("landscape page in Page Setup"), std::string::npos) << said;
  ASSERT_GT(fitting, 3);
  ASSERT_LT(fitting, 29);

  // As many as it said print readable; one more does not.
  fw::PrinterSetup portrait;
  const std::string fit = dir.File("fit.pdf");
  EXPECT_EQ(print(fitting, fit), "");
  ExpectColumnsInTheirRooms(fit, {headings.begin(), headings.begin() + fitting},
                            {values.begin(), values.begin() + fitting}, portrait);
  const std::string over = dir.File("over.pdf");
  EXPECT_EQ(print(fitting + 1, over), "Only " + std::to_string(fitting) + " of the " + std::to_string(fitting + 1) +
                                          " chosen columns fit on this page.|" + m[2].str());
  EXPECT_FALSE(fw::FolderItem(over).Exists());

  // A landscape page chosen in Page Setup takes them.
  fw::testing::OnNextPageSetup([](fw::PrinterSetup& s) {
    s.Landscape(true);
    return true;
  });
  EXPECT_TRUE(ChooseMenu(w->FilePageSetup()));
  fw::PrinterSetup landscape;
  landscape.Landscape(true);
  const std::string wider = dir.File("landscape.pdf");
  EXPECT_EQ(print(fitting + 1, wider), "");
  ExpectColumnsInTheirRooms(wider, {headings.begin(), headings.begin() + fitting + 1},
                            {values.begin(), values.begin() + fitting + 1}, landscape);
  // Already landscape, the page has no wider way to turn: fewer columns is the advice left.
  const std::string allWide = dir.File("all-landscape.pdf");
  const std::string saidWide = print(30, allWide);
  EXPECT_FALSE(fw::FolderItem(allWide).Exists());
  ASSERT_TRUE(std::regex_match(saidWide, m, std::regex("Only (\\d+) of the 30 chosen columns fit on this page\\.\\|"
                                                       "Nothing was printed\\. Choose fewer columns\\.")))
      << saidWide;
  EXPECT_GT(std::stoi(m[1].str()), fitting + 1);
}

// With no column chosen nothing prints: Print Selected cannot be pushed while no box is ticked,
// and a list without columns has none for Print All to choose.
TEST_F(TransferTest, NothingPrintsWithoutAColumnToPrint) {
  MakeDatabase({{"T", {{"A", ""}, {"B", ""}}, {{"a1", "b1"}}}, {"Bare", {}, {}}});
  Open();
  Choose("T");
  const std::string pdf = dir.File("none.pdf");
  bool pushed = true;
  fw::testing::OnNextModal([&](fw::Window& win) {
    pushed = fw::testing::Push(win, "Print Selected");
    if (win.Visible()) EXPECT_TRUE(fw::testing::Push(win, "Do Not Print"));
  });
  fw::testing::OnNextPrintDialog(pdf);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  EXPECT_FALSE(pushed) << "Print Selected with no box ticked";
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 1) << "no print dialog";
  EXPECT_FALSE(fw::FolderItem(pdf).Exists());
  fw::testing::ClearPrintHooks();

  // A list without columns shows no rows, so Print is not offered; the printer, asked all the
  // same, finds no column in the grid's one blank heading.
  Choose("Bare");
  EXPECT_FALSE(w->Toolbar11->tiPrint->Enabled());
  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog(pdf);
  w->PrintTable();
  EXPECT_FALSE(fw::FolderItem(pdf).Exists());
  fw::testing::ClearPrintHooks();
}

// A shortened value with right-to-left text ends inside its own column, also in the last column,
// whose room ends at the page's printable edge. Where the text is cut varies from row to row.
TEST_F(TransferTest, AShortenedRightToLeftValueStaysInItsColumn) {
  const std::string arabic =
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 \xD9\x81\xD9\x8A "
      "\xD8\xA8\xD8\xB1\xD9\x86\xD8\xA7\xD9\x85\xD8\xAC \xD8\xA7\xD9\x84\xD8\xAC\xD8\xAF\xD8\xA7"
      "\xD9\x88\xD9\x84";
  mwtest::TableSpec t{"RTL", {{"Note", ""}, {"Mid", ""}, {"Last", ""}}, {}};
  std::string prefix = "r";
  for (int row = 0; row < 24; ++row, prefix += std::to_string(row % 10))
    t.rows.push_back({prefix + " " + arabic + " x", "m", prefix + prefix + " " + arabic + " " + arabic + " x"});
  MakeDatabase({t});
  Open();
  Choose("RTL");
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  const double margin = -setup.PageLeft();
  // A little wider than the page together, so the last column ends at the page's edge.
  const std::vector<int> widths = {90, 60, setup.Width() - 20 - 150 + 10};
  for (int c = 0; c < 3; ++c) w->lbItems->Column(c).WidthActual(widths[c]);
  const std::string pdf = dir.File("rtl.pdf");
  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog(pdf);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  const auto lines = PdfLines(PdfWords(pdf));
  ASSERT_EQ(lines.size(), 25u) << "pdftotext (poppler-utils) reads the printed page";
  ASSERT_EQ(lines[0].size(), 3u);
  std::vector<double> edges;
  for (const PdfWord& heading : lines[0]) edges.push_back(heading.left);
  edges.push_back(margin + setup.Width());
  int shortened = 0;  // rows with a shortened value
  for (size_t line = 1; line < lines.size(); ++line) {
    SCOPED_TRACE("row " + std::to_string(line));
    for (const PdfWord& word : lines[line]) {
      size_t column = 0;
      while (column + 1 < 3 && word.left >= edges[column + 1] - 0.5) ++column;
      EXPECT_LE(word.right, edges[column + 1] - (column + 1 < 3 ? 1 : 0) + 0.5)
          << word.text << " of column " << column << " passes its end at " << edges[column + 1];
    }
    shortened += std::any_of(lines[line].begin(), lines[line].end(),
                             [](const PdfWord& word) { return word.text.find(kEllipsis) != std::string::npos; });
  }
  EXPECT_EQ(shortened, 24) << "the values are longer than their columns";
}

// Pages 2 to 3 chosen in the print dialog hold those pages' rows, each under its heading line, and
// no other row: the page before them is laid out as it would print, and nothing after them prints.
TEST_F(TransferTest, APrintOfPagesTwoToThreeHoldsOnlyThoseRows) {
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  fw::Picture probe(10, 10);
  const int perPage = (setup.Height() - 25) / probe.Graphics().TextHeight();
  ASSERT_GT(perPage, 10);
  mwtest::TableSpec t{"Rows", {{"Item", ""}}, {}};
  for (int i = 1; i <= 5 * perPage + 3; ++i) t.rows.push_back({"row" + std::to_string(i)});
  MakeDatabase({t});
  Open();
  Choose("Rows");
  const std::string pdf = dir.File("pages.pdf");
  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog(pdf, 2, 3);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  ASSERT_EQ(PdfPageCount(pdf), 2) << "pdfinfo (poppler-utils) reads the printed file";
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE("printed page " + std::to_string(page));
    EXPECT_NE(PdfPageText(pdf, page).find("Item"), std::string::npos);
    std::vector<int> expected(static_cast<size_t>(perPage));
    std::iota(expected.begin(), expected.end(), page * perPage + 1);
    EXPECT_EQ(PrintedRowNumbers(pdf, page), expected);
  }

  // Pages chosen past the last one: nothing is printed, and the print says how many pages it has.
  const std::vector<std::pair<std::vector<int>, std::string>> pastTheEnd = {
      {{7, 9}, "pages 7 to 9 were"}, {{8, 8}, "page 8 was"}};
  for (const auto& [range, chosen] : pastTheEnd) {
    const std::string past = dir.File("past" + std::to_string(range[0]) + ".pdf");
    AnswerPrintFields({}, "Print All");
    fw::testing::OnNextPrintDialog(past, range[0], range[1]);
    std::string said;
    AnswerMessage("OK", &said);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    fw::testing::ClearModalHooks();
    EXPECT_EQ(said, "Nothing was printed: the print has 6 pages, and " + chosen +
                        " chosen.|Print again and choose pages from 1 to 6, or all pages, in the print dialog.");
    EXPECT_FALSE(fw::FolderItem(past).Exists());
  }
}

// A page range that begins at the print's last page prints that page, its rows under its heading
// line, and nothing says that nothing was printed: of a print of six pages, page 6 alone or pages 6
// to 9; of a print of one page, page 1 alone or pages 1 to 2.
TEST_F(TransferTest, ARangeFromThePrintsLastPagePrintsThatPageAndSaysNothing) {
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  fw::Picture probe(10, 10);
  const int perPage = (setup.Height() - 25) / probe.Graphics().TextHeight();
  ASSERT_GT(perPage, 10);
  mwtest::TableSpec six{"Six", {{"Item", ""}}, {}};
  for (int i = 1; i <= 5 * perPage + 3; ++i) six.rows.push_back({"row" + std::to_string(i)});
  mwtest::TableSpec one{"One", {{"Item", ""}}, {{"row1"}, {"row2"}}};
  MakeDatabase({six, one});
  Open();
  struct Case {
    std::string list;
    int from, to;
    std::vector<int> rows;  // the rows printed
  };
  const std::vector<int> lastOfSix = {5 * perPage + 1, 5 * perPage + 2, 5 * perPage + 3};
  const std::vector<Case> cases = {
      {"Six", 6, 6, lastOfSix}, {"Six", 6, 9, lastOfSix}, {"One", 1, 1, {1, 2}}, {"One", 1, 2, {1, 2}}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + ", pages " + std::to_string(c.from) + " to " + std::to_string(c.to));
    Choose(c.list);
    const std::string pdf = dir.File("last" + std::to_string(run++) + ".pdf");
    AnswerPrintFields({}, "Print All");
    fw::testing::OnNextPrintDialog(pdf, c.from, c.to);
    std::string said;
    AnswerMessage("OK", &said);
    fw::testing::ClearShownMessages();
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    EXPECT_EQ(said, "") << "a message after printing";
    EXPECT_TRUE(fw::testing::ShownMessages().empty());
    EXPECT_EQ(fw::testing::PendingModalHooks(), 1) << "only the message's answer is left";
    fw::testing::ClearModalHooks();
    ASSERT_EQ(PdfPageCount(pdf), 1) << "pdfinfo (poppler-utils) reads the printed file";
    EXPECT_NE(PdfPageText(pdf, 1).find("Item"), std::string::npos);
    EXPECT_EQ(PrintedRowNumbers(pdf, 1), c.rows);
  }
}

// A refusal advises only what would help on that page: fewer columns while at least one fits,
// narrower margins when they leave no room for one, and the page turned only where turning gives it
// more width, which the turned page shows by holding more columns. A page taller than wide is
// advised landscape, one turned to landscape and then taller than wide (Ledger, 17 by 11 inches)
// portrait, and a page as wide as tall or wider (Ledger or a wide page of its own in portrait, a
// square page) is advised no turn at all.
TEST_F(TransferTest, ARefusalAdvisesWhatWouldHelpOnThatPage) {
  mwtest::TableSpec t{"Forty", {}, {{}}};
  for (int c = 1; c <= 40; ++c) {
    t.columns.push_back({"H" + std::to_string(c), ""});
    t.rows[0].push_back("v" + std::to_string(c));
  }
  MakeDatabase({t});
  Open();
  Choose("Forty");
  // Sizes in points with their sides as Page Setup gives them in portrait.
  const std::string a4 = "orvpage/1;size=A4;w=595.28;h=841.89;orient=";
  const std::string ledger = "orvpage/1;size=Ledger;w=1224;h=792;orient=";
  const std::string wide = "orvpage/1;size=Custom;w=792;h=612;orient=";
  const std::string square = "orvpage/1;size=Custom;w=700;h=700;orient=";
  const std::string some = "Only (\\d+) of the 40 chosen columns fit on this page\\.\\|";
  const std::string fewer = "Nothing was printed\\. Choose fewer columns\\.";
  auto fewerOrTurned = [](const std::string& turned) {
    return "Nothing was printed\\. Choose fewer columns, or a " + turned +
           " page in Page Setup, which has room for more\\.";
  };
  const std::string margins = "Nothing was printed\\. The margins leave no room for a column: choose narrower margins";
  struct Case {
    std::string page;
    int columns;
    std::string said;  // a pattern of "message|explanation"
  };
  const std::vector<Case> cases = {
      {a4 + "P;margins=36,36,36,36", 40, some + fewerOrTurned("landscape")},
      {a4 + "L;margins=36,36,36,36", 40, some + fewer},
      {a4 + "L;margins=382.68,36,382.68,36", 2, "Only 1 of the 2 chosen columns fits on this page\\.\\|" + fewer},
      {a4 + "L;margins=396.85,36,396.85,36", 1,
       "None of the 1 chosen columns fits on this page\\.\\|" + margins + " in Page Setup\\."},
      {a4 + "P;margins=283.46,36,283.46,36", 1,
       "None of the 1 chosen columns fits on this page\\.\\|" + margins + ", or a landscape page, in Page Setup\\."},
      {a4 + "P;margins=283.46,36,283.46,36", 3,
       "None of the 3 chosen columns fits on this page\\.\\|" + margins + ", or a landscape page, in Page Setup\\."},
      {ledger + "P;margins=36,36,36,36", 40, some + fewer},
      {ledger + "L;margins=36,36,36,36", 40, some + fewerOrTurned("portrait")},
      {ledger + "P;margins=600,36,600,36", 1,
       "None of the 1 chosen columns fits on this page\\.\\|" + margins + " in Page Setup\\."},
      {ledger + "L;margins=380,36,380,36", 1,
       "None of the 1 chosen columns fits on this page\\.\\|" + margins + ", or a portrait page, in Page Setup\\."},
      {wide + "P;margins=36,36,36,36", 40, some + fewer},
      {wide + "L;margins=36,36,36,36", 40, some + fewerOrTurned("portrait")},
      {wide + "P;margins=380,36,380,36", 1,
       "None of the 1 chosen columns fits on this page\\.\\|" + margins + " in Page Setup\\."},
      {square + "P;margins=36,36,36,36", 40, some + fewer},
      {square + "L;margins=36,36,36,36", 40, some + fewer},
  };
  // How many of the forty each page holds, and whether its refusal advised turning it.
  std::map<std::string, std::pair<int, bool>> held;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page + " with " + std::to_string(c.columns) + " columns");
    fw::testing::OnNextPageSetup([&c](fw::PrinterSetup& s) {
      s.SetupString(c.page);
      EXPECT_NE(s.SetupString().find(c.page.substr(c.page.find("orient"))), std::string::npos) << s.SetupString();
      return true;
    });
    EXPECT_TRUE(ChooseMenu(w->FilePageSetup()));
    ASSERT_EQ(fw::testing::PendingPrintHooks(), 0);
    std::vector<int> ticked;
    for (int column = 0; column < c.columns && c.columns < 40; ++column) ticked.push_back(column);
    AnswerPrintFields(ticked, c.columns == 40 ? "Print All" : "Print Selected");
    const std::string pdf = dir.File("refused" + std::to_string(run++) + ".pdf");
    fw::testing::OnNextPrintDialog(pdf);
    std::string said;
    AnswerMessage("OK", &said);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    fw::testing::ClearModalHooks();
    std::smatch m;
    EXPECT_TRUE(std::regex_match(said, m, std::regex(c.said))) << said;
    EXPECT_FALSE(fw::FolderItem(pdf).Exists()) << "nothing printed";
    if (c.columns == 40 && m.size() > 1)
      held[c.page] = {std::stoi(m[1].str()), said.find(" page in Page Setup") != std::string::npos};
  }
  // Turning is advised exactly where the turned page holds more.
  for (const auto& [page, count] : held) {
    SCOPED_TRACE(page);
    const size_t orient = page.find("orient=") + 7;
    std::string turned = page;
    turned[orient] = page[orient] == 'P' ? 'L' : 'P';
    ASSERT_EQ(held.count(turned), 1u);
    EXPECT_EQ(count.second, held[turned].first > count.first)
        << count.first << " fit, turned " << held[turned].first;
  }
}

// Every printed column has at least the readable minimum: three digits of a long number and the
// ellipsis, and the gap before the next. Each case once reached it only in part: as many columns as
// the refusal says fit, a column whose share of the page lies between half the minimum and the
// minimum, and one as narrow in the grid while the columns fit the page at the grid's widths.
TEST_F(TransferTest, EveryPrintedColumnHasTheReadableMinimum) {
  const std::string zeros = "000000000000";
  mwtest::TableSpec t{"Zeros", {}, {{}}};
  std::vector<std::string> headings;
  for (int c = 1; c <= 20; ++c) {
    headings.push_back("H" + std::to_string(c));
    t.columns.push_back({headings.back(), ""});
    t.rows[0].push_back(zeros);
  }
  MakeDatabase({t});
  Open();
  Choose("Zeros");
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  fw::Picture probe(10, 10);
  const int minimum = Window1::PrintMinimumWidth(probe.Graphics());
  const int room = setup.Width() - 20;
  // The count the refusal of all twenty gives.
  std::string said;
  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog(dir.File("all.pdf"));
  AnswerMessage("OK", &said);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  fw::testing::ClearModalHooks();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex("^Only (\\d+) of the 20"))) << said;
  const int fitting = std::stoi(m[1].str());
  ASSERT_GT(fitting, 2);

  // Between half the minimum and the minimum: the narrow column's share of the page, and its
  // width in the grid.
  const double below = 0.75 * minimum;
  const int shareWidth = static_cast<int>(std::ceil(1000 * below / (room - below)));
  struct Case {
    std::string name;
    std::vector<int> widths;  // of the first columns; none: as the grid lays them out
    int columns;
  };
  const std::vector<Case> cases = {{"as many as fit", {}, fitting},
                                   {"a share below the minimum", {1000, shareWidth}, 2},
                                   {"a grid width below the minimum", {100, static_cast<int>(below)}, 2}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.widths.size(); ++i) w->lbItems->Column(static_cast<int>(i)).WidthActual(c.widths[i]);
    std::vector<int> ticked(static_cast<size_t>(c.columns));
    std::iota(ticked.begin(), ticked.end(), 0);
    const std::string pdf = dir.File("minimum" + std::to_string(run++) + ".pdf");
    AnswerPrintFields(ticked, "Print Selected");
    fw::testing::OnNextPrintDialog(pdf);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    const std::vector<std::string> values(static_cast<size_t>(c.columns), zeros);
    const std::vector<double> lefts =
        ExpectColumnsInTheirRooms(pdf, {headings.begin(), headings.begin() + c.columns}, values, setup);
    ASSERT_EQ(lefts.size(), static_cast<size_t>(c.columns));
    const auto lines = PdfLines(PdfWords(pdf));
    for (size_t i = 0; i < lefts.size(); ++i) {
      const PdfWord& value = lines[1][i];
      EXPECT_TRUE(ShowsReadably(value.text, zeros, 3)) << "column " << i << " shows " << value.text;
      const double end = i + 1 < lefts.size() ? lines[1][i + 1].left : -setup.PageLeft() + setup.Width();
      EXPECT_LE(value.right, end - Window1::kPrintGap + 0.5) << "column " << i << " keeps no gap";
    }
  }
}

// A heading is shortened in its column's room, gap and all, exactly as a value of the same text.
TEST_F(TransferTest, AShortenedHeadingKeepsTheGapAsItsValuesDo) {
  const std::string narrow(40, 'i');
  MakeDatabase({{"Gap", {{narrow, ""}, {"Next", ""}}, {{narrow, "n"}}}});
  Open();
  Choose("Gap");
  w->lbItems->Column(0).WidthActual(60);
  w->lbItems->Column(1).WidthActual(100);
  const std::string pdf = dir.File("gap.pdf");
  AnswerPrintFields({}, "Print All");
  fw::testing::OnNextPrintDialog(pdf);
  EXPECT_TRUE(ChooseMenu(w->FilePrint()));
  const auto lines = PdfLines(PdfWords(pdf));
  ASSERT_EQ(lines.size(), 2u) << "pdftotext (poppler-utils) reads the printed page";
  ASSERT_EQ(lines[1].size(), 2u);
  ASSERT_EQ(lines[0].size(), 2u) << "the heading runs into the next: " << lines[0][0].text;
  const PdfWord& heading = lines[0][0];
  EXPECT_NE(heading.text.find(kEllipsis), std::string::npos) << heading.text << " is shortened";
  EXPECT_EQ(heading.text, lines[1][0].text);
  EXPECT_LE(heading.right, lines[0][1].left - Window1::kPrintGap + 0.5) << heading.text << " keeps no gap";
}

// A shortened heading is cut in its column's room less the gap, as its value is, in whichever
// column it stands and wherever the room cuts it: on the rendered page its ink ends where the same
// text's ink ends in the value line, and no nearer the next column than the gap.
TEST_F(TransferTest, AShortenedHeadingEndsAsItsValueDoesAGapBeforeTheNextColumn) {
  const std::string narrow(40, 'i'), wide = "W" + std::string(30, 'w');
  MakeDatabase({{"Gap", {{narrow, ""}, {wide, ""}, {"Next", ""}}, {{narrow, wide, "n"}}}});
  Open();
  Choose("Gap");
  fw::PrinterSetup setup;  // the window's set-up has the platform's default settings too
  fw::Picture probe(10, 10);
  const int perPoint = 4;
  const double margin = -setup.PageLeft(), top = -setup.PageTop();
  const int lineHeight = probe.Graphics().TextHeight();
  // The heading line's baseline lies 20 below the printable area's top, its rule 5 below that, and
  // the first row's baseline a line below the rule.
  const double heading = top + 20, value = heading + 5 + lineHeight;
  // Widths that cut the two texts at different places within a letter.
  const std::vector<std::vector<int>> cases = {{60, 60}, {61, 63}, {62, 65}, {63, 67}, {77, 71}};
  int run = 0;
  for (const auto& widths : cases) {
    SCOPED_TRACE("widths " + std::to_string(widths[0]) + ", " + std::to_string(widths[1]));
    w->lbItems->Column(0).WidthActual(widths[0]);
    w->lbItems->Column(1).WidthActual(widths[1]);
    w->lbItems->Column(2).WidthActual(100);
    const std::string pdf = dir.File("gap" + std::to_string(run++) + ".pdf");
    AnswerPrintFields({}, "Print All");
    fw::testing::OnNextPrintDialog(pdf);
    EXPECT_TRUE(ChooseMenu(w->FilePrint()));
    const PdfPixels page = RenderedPage(pdf, perPoint);
    ASSERT_GT(page.width, 0) << "pdftoppm (poppler-utils) renders the printed page";
    // The rightmost inked point on the line of `baseline` between `left` and `right` (-1: none),
    // above the rule under the headings and below it.
    auto inkedTo = [&](double baseline, double left, double right) {
      int inked = -1;
      for (int y = static_cast<int>((baseline - lineHeight + 2) * perPoint); y <= (baseline + 3) * perPoint; ++y)
        for (int x = static_cast<int>(left * perPoint); x < right * perPoint; ++x)
          if (page.At(x, y) < 200) inked = std::max(inked, x);
      return inked < 0 ? -1.0 : (inked + 1.0) / perPoint;
    };
    double left = margin + 20;
    for (int column = 0; column < 2; ++column) {
      SCOPED_TRACE("column " + std::to_string(column));
      const double next = left + widths[column];
      const double headingEnd = inkedTo(heading, left, next), valueEnd = inkedTo(value, left, next);
      ASSERT_GT(headingEnd, left) << "the heading is printed";
      ASSERT_GT(valueEnd, left) << "the value is printed";
      EXPECT_LT(valueEnd, next - Window1::kPrintGap) << "the value keeps the gap";
      EXPECT_NEAR(headingEnd, valueEnd, 0.5) << "cut elsewhere than the same text in the value line";
      EXPECT_LE(headingEnd, next - Window1::kPrintGap + 0.5) << "the heading's ink runs into the gap";
      left = next;
    }
  }
}
