// Framework services: dates, the dictionary, streams and the atomic save, the shell, the
// clipboard, the system log and the file dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <clocale>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "framework/App.h"
#include "framework/AtomicFile.h"
#include "framework/BinaryStream.h"
#include "framework/Clipboard.h"
#include "framework/Date.h"
#include "framework/Dictionary.h"
#include "framework/FileDialogs.h"
#include "framework/FolderItem.h"
#include "framework/PrinterSetup.h"
#include "framework/Shell.h"
#include "framework/SystemLog.h"
#include "framework/Testing.h"
#include "framework/Text.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"
#include "support/TestSupport.h"

using namespace fw;

namespace {

// ---- Date ----

enum class Field { Year, Month, Day, Hour, Minute, Second };

struct NormaliseCase {
  const char* start;  // SQLDateTime of the start date
  Field field;
  int value;
  const char* expected;
};

Date From(const std::string& text) {
  Date d(2000, 1, 1);
  EXPECT_TRUE(ParseDate(text, d)) << text;
  return d;
}

class DateNormalise : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(DateNormalise, SetterCarriesIntoTheOtherFields) {
  const NormaliseCase& c = GetParam();
  Date d = From(c.start);
  switch (c.field) {
    case Field::Year: d.Year(c.value); break;
    case Field::Month: d.Month(c.value); break;
    case Field::Day: d.Day(c.value); break;
    case Field::Hour: d.Hour(c.value); break;
    case Field::Minute: d.Minute(c.value); break;
    case Field::Second: d.Second(c.value); break;
  }
  EXPECT_EQ(d.SQLDateTime(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateNormalise,
    ::testing::Values(NormaliseCase{"2020-05-15 10:00:00", Field::Month, 13, "2021-01-15 10:00:00"},
                      NormaliseCase{"2020-05-15 10:00:00", Field::Month, 0, "2019-12-15 10:00:00"},
                      NormaliseCase{"2020-05-15 10:00:00", Field::Month, -1, "2019-11-15 10:00:00"},
                      NormaliseCase{"2020-05-15 10:00:00", Field::Month, 25, "2022-01-15 10:00:00"},
                      NormaliseCase{"2020-03-15 10:00:00", Field::Day, 0, "2020-02-29 10:00:00"},
                      NormaliseCase{"2021-03-15 10:00:00", Field::Day, 0, "2021-02-28 10:00:00"},
                      NormaliseCase{"2020-01-15 00:00:00", Field::Day, 32, "2020-02-01 00:00:00"},
                      NormaliseCase{"2020-12-15 00:00:00", Field::Day, 32, "2021-01-01 00:00:00"},
                      NormaliseCase{"2020-01-31 00:00:00", Field::Month, 2, "2020-03-02 00:00:00"},
                      NormaliseCase{"2020-02-29 00:00:00", Field::Year, 2021, "2021-03-01 00:00:00"},
                      NormaliseCase{"2020-01-01 00:00:00", Field::Second, -1, "2019-12-31 23:59:59"},
                      NormaliseCase{"2020-01-01 23:00:00", Field::Hour, 24, "2020-01-02 00:00:00"},
                      NormaliseCase{"2020-01-01 10:00:00", Field::Minute, 90, "2020-01-01 11:30:00"},
                      NormaliseCase{"1900-03-01 00:00:00", Field::Day, 0, "1900-02-28 00:00:00"},
                      NormaliseCase{"2000-03-01 00:00:00", Field::Day, 0, "2000-02-29 00:00:00"}));

TEST(Date, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(Date(1970, 1, 1).DayOfWeek(), 5);   // a Thursday
  EXPECT_EQ(Date(2000, 2, 29).DayOfWeek(), 3);  // a Tuesday
  EXPECT_EQ(Date(2026, 12, 13).DayOfWeek(), 1);  // a Sunday
  EXPECT_EQ(Date(2026, 12, 12).DayOfWeek(), 7);  // a Saturday
  EXPECT_EQ(Date(1903, 12, 31).DayOfWeek(), 5);  // before the clock's epoch
}

TEST(Date, TextFormsAndSeconds) {
  Date d(2012, 3, 7, 9, 5, 0);
  EXPECT_EQ(d.SQLDate(), "2012-03-07");
  EXPECT_EQ(d.SQLDateTime(), "2012-03-07 09:05:00");
  EXPECT_EQ(Date(1904, 1, 1).TotalSeconds(), 0);
  EXPECT_EQ(Date(1904, 1, 2, 0, 0, 1).TotalSeconds(), 86401);
  Date e(2000, 1, 1);
  e.TotalSeconds(d.TotalSeconds());
  EXPECT_EQ(e, d);
  Date now;
  EXPECT_GE(now.Year(), 2024);
}

struct ParseCase {
  const char* text;
  bool ok;
  const char* expected;  // SQLDateTime when ok
};

class ParseDates : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDates, AcceptsTheNumericFormsOnly) {
  const ParseCase& c = GetParam();
  Date d(1999, 9, 9, 9, 9, 9);
  EXPECT_EQ(ParseDate(c.text, d), c.ok) << c.text;
  EXPECT_EQ(d.SQLDateTime(), c.ok ? c.expected : "1999-09-09 09:09:09") << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseDates,
    ::testing::Values(ParseCase{"2012-03-07", true, "2012-03-07 00:00:00"},
                      ParseCase{"2012/3/7", true, "2012-03-07 00:00:00"},
                      ParseCase{"03/07/2012", true, "2012-03-07 00:00:00"},
                      ParseCase{"3/7/2012", true, "2012-03-07 00:00:00"},
                      ParseCase{"3-7-2012", true, "2012-03-07 00:00:00"},
                      ParseCase{"3/7/12", true, "2012-03-07 00:00:00"},
                      ParseCase{"3/7/99", true, "1999-03-07 00:00:00"},
                      ParseCase{"2012-03-07T09:05:30Z", true, "2012-03-07 09:05:30"},
                      ParseCase{"2012-03-07 09:05", true, "2012-03-07 09:05:00"},
                      ParseCase{"  2/29/2020 ", true, "2020-02-29 00:00:00"},
                      ParseCase{"2/29/2021", false, ""}, ParseCase{"13/1/2020", false, ""},
                      ParseCase{"2020-00-10", false, ""}, ParseCase{"", false, ""},
                      ParseCase{"March 7, 2012", false, ""}, ParseCase{"2012-03", false, ""},
                      ParseCase{"2012-03-07 25:00", false, ""}, ParseCase{"2012-03/07", false, ""},
                      ParseCase{"//", false, ""}));

// ---- Dictionary ----

TEST(Dictionary, KeepsInsertionOrderAndTheEqualityRule) {
  Dictionary<std::string> d;
  d.Value("b", "1");
  d.Value("A", "2");
  d.Value("c", "3");
  d.Value("B", "4");  // the same key as "b": replaced in place
  ASSERT_EQ(d.Count(), 3);
  EXPECT_EQ(d.Key(0), "b");
  EXPECT_EQ(d.Value(0), "4");
  EXPECT_EQ(d.Key(1), "A");
  EXPECT_TRUE(d.HasKey("a"));
  EXPECT_EQ(d.Value("C"), "3");
  EXPECT_TRUE(d.Remove("a"));
  EXPECT_FALSE(d.Remove("a"));
  ASSERT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Key(1), "c");
  EXPECT_EQ(d.Value("c"), "3");
  EXPECT_EQ(d.Key(5), "");
  EXPECT_EQ(d.Value(-1), "");
  EXPECT_EQ(d.Lookup("missing", "x"), "x");
  d.Value("Ärger", "5");
  EXPECT_TRUE(d.HasKey("ärger"));
}

// ---- Streams ----

TEST(TextStreams, ReadLineKnowsEveryLineEnd) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("in.txt"), "one\ntwo\r\nthree\rfour");
  auto in = TextInputStream::Open(GetFolderItem(dir.File("in.txt")));
  ASSERT_TRUE(in);
  std::vector<std::string> lines;
  while (!in->IsEOF()) lines.push_back(in->ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(in->ReadLine(), "");
  in = TextInputStream::Open(GetFolderItem(dir.File("in.txt")));
  EXPECT_EQ(in->ReadLine(), "one");
  EXPECT_EQ(in->ReadAll(), "two\r\nthree\rfour");
  EXPECT_TRUE(in->IsEOF());
  EXPECT_FALSE(TextInputStream::Open(GetFolderItem(dir.File("missing.txt"))));
  EXPECT_FALSE(TextInputStream::Open(GetFolderItem(dir.Path())));
}

TEST(TextStreams, LongLinesAcrossBufferBoundaries) {
  orvtest::TempDir dir;
  std::string big(70000, 'x');
  orvtest::WriteFile(dir.File("big.txt"), big + "\r\n" + big + "\r");
  auto in = TextInputStream::Open(GetFolderItem(dir.File("big.txt")));
  EXPECT_EQ(in->ReadLine(), big);
  EXPECT_EQ(in->ReadLine(), big);
  EXPECT_TRUE(in->IsEOF());
}

int FilesIn(const std::string& folder) { return GetFolderItem(folder)->Count(); }

TEST(TextStreams, OutputReplacesTheFileOnlyWhenComplete) {
  orvtest::TempDir dir;
  auto file = GetFolderItem(dir.File("out.txt"));
  orvtest::WriteFile(file->AbsolutePath(), "old text\n");

  auto out = TextOutputStream::Create(file);
  ASSERT_TRUE(out);
  out->WriteLine("new");
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()), "old text\n");  // nothing until Close
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()), "new\n");

  fw::testing::FailNextStreamAfter(5);
  out = TextOutputStream::Create(file);
  out->WriteLine("a much longer replacement");
  EXPECT_TRUE(out->WriteError());
  EXPECT_FALSE(out->Close());
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()), "new\n");
  EXPECT_EQ(FilesIn(dir.Path()), 1);  // no temporary file left behind

  out = TextOutputStream::Append(file);
  out->Write("more");
  out.reset();  // closing on release commits too
  EXPECT_EQ(orvtest::ReadFile(file->AbsolutePath()), "new\nmore");

  EXPECT_FALSE(TextOutputStream::Create(GetFolderItem(dir.File("no/such/folder.txt"))));
  EXPECT_FALSE(TextOutputStream::Create(GetFolderItem(dir.Path())));
}

// A refusal by the kernel (RLIMIT_FSIZE, as a full disk refuses) fails the stream, whether it meets
// a block written along the way or the last one written by Close, and the old file stays whole.
TEST(TextStreams, AWriteTheKernelRefusesLeavesTheOldFileWhole) {
  struct Case {
    const char* what;
    bool oldFile;
    size_t textSize;
  };
  const std::vector<Case> cases = {
      {"refused at Close", true, 2000},
      {"refused while writing", true, 300000},
      {"new file refused", false, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::TempDir dir;
    const std::string path = dir.File("out.txt");
    if (c.oldFile) orvtest::WriteFile(path, "old text\n");
    bool writeError = false, closed = true;
    {
      orvtest::FileSizeLimit full(1000);
      auto out = TextOutputStream::Create(GetFolderItem(path));
      ASSERT_TRUE(out);
      out->Write(std::string(c.textSize, 'x'));
      writeError = out->WriteError();
      closed = out->Close();
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(writeError, c.textSize > 65536);
    EXPECT_EQ(FolderItem(path).Exists(), c.oldFile);
    if (c.oldFile) {
      EXPECT_EQ(orvtest::ReadFile(path), "old text\n");
    }
    EXPECT_EQ(FilesIn(dir.Path()), c.oldFile ? 1 : 0);  // the temporary file is gone
  }
}

// The rename that puts the text in place can fail after every write was taken: a folder took the
// file's name, or the whole folder was replaced, while the stream was open. Close says so, and what
// is at the target's path then stays as it is, with no temporary file left beside it.
TEST(TextStreams, CloseReportsACommitThatFails) {
  struct Case {
    const char* what;
    std::function<void(const orvtest::TempDir&)> meanwhile;
    const char* kept;  // the file that must keep its text
  };
  const std::vector<Case> cases = {
      {"a folder took the file's name",
       [](const orvtest::TempDir& dir) {
         ASSERT_EQ(std::remove(dir.File("out/data.txt").c_str()), 0);
         orvtest::WriteFile(dir.File("out/data.txt/inside.txt"), "kept\n");
       },
       "out/data.txt/inside.txt"},
      {"the folder was replaced",
       [](const orvtest::TempDir& dir) {
         ASSERT_EQ(std::rename(dir.File("out").c_str(), dir.File("moved").c_str()), 0);
         orvtest::WriteFile(dir.File("out/data.txt"), "kept\n");
       },
       "out/data.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.File("out/data.txt"), "old\n");
    auto out = TextOutputStream::Create(GetFolderItem(dir.File("out/data.txt")));
    ASSERT_TRUE(out);
    out->Write("new\n");
    c.meanwhile(dir);
    EXPECT_FALSE(out->Close());
    EXPECT_FALSE(out->WriteError()) << "every write was taken; only the commit failed";
    EXPECT_FALSE(out->Close()) << "a second Close gives the first result";
    EXPECT_EQ(orvtest::ReadFile(dir.File(c.kept)), "kept\n");
    EXPECT_EQ(FilesIn(dir.File("out")), 1);
  }
}

// Something at the path that is not a regular file (a named pipe, a device, named directly or
// through a link) is never replaced by a written file, and no writer opens it, so none blocks.
void ExpectEveryWriterRefuses(const std::string& path) {
  SCOPED_TRACE(path);
  EXPECT_FALSE(AtomicFile(path).IsOpen());
  EXPECT_FALSE(TextOutputStream::Create(GetFolderItem(path)));
  EXPECT_FALSE(TextOutputStream::Append(GetFolderItem(path)));
}

// Every entry of a folder, pipes and devices included.
int EntriesIn(const std::string& folder) {
  const std::filesystem::directory_iterator entries(folder);
  return static_cast<int>(std::distance(begin(entries), end(entries)));
}

mode_t NodeType(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST(TextStreams, OutputRefusesANamedPipe) {
  orvtest::TempDir dir;
  orvtest::NamedPipe pipe(dir.File("pipe"));
  ASSERT_TRUE(pipe.Made());
  ASSERT_EQ(symlink("pipe", dir.File("link").c_str()), 0);
  ExpectEveryWriterRefuses(dir.File("pipe"));
  ExpectEveryWriterRefuses(dir.File("link"));
  EXPECT_FALSE(pipe.TimedOut()) << "a writer blocked on the pipe";
  EXPECT_EQ(NodeType(dir.File("pipe")), S_IFIFO);
  EXPECT_EQ(NodeType(dir.File("link")), S_IFLNK);
  EXPECT_EQ(EntriesIn(dir.Path()), 2);
}

TEST(TextStreams, OutputRefusesADeviceNode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
  orvtest::TempDir dir;
  const std::string device = dir.File("null");
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ExpectEveryWriterRefuses(device);
  struct stat st {};
  ASSERT_EQ(lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

// What is at the path when the text is put in place counts, not what was there when the stream
// opened: a named pipe or a device node made there while the stream was written stays what it is,
// Close says the text was not saved, and no temporary file is left.
TEST(TextStreams, ANodeMadeAtThePathWhileTheStreamIsOpenStays) {
  for (const mode_t type : {S_IFIFO, S_IFCHR}) {
    if (type == S_IFCHR && geteuid() != 0) continue;  // only root makes device nodes
    SCOPED_TRACE(type == S_IFIFO ? "a named pipe" : "a device node");
    orvtest::TempDir dir;
    const std::string path = dir.File("data.txt");
    orvtest::WriteFile(path, "old\n");
    auto out = TextOutputStream::Create(GetFolderItem(path));
    ASSERT_TRUE(out);
    out->Write("new\n");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    std::optional<orvtest::NamedPipe> pipe;
    if (type == S_IFIFO)
      pipe.emplace(path);
    else
      ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_FALSE(out->Close());
    EXPECT_EQ(NodeType(path), type);
    EXPECT_EQ(EntriesIn(dir.Path()), 1);
    if (pipe) {
      EXPECT_FALSE(pipe->TimedOut()) << "the stream blocked on the pipe";
    }
  }
  if (geteuid() != 0) GTEST_SKIP() << "the part with a device node needs root, and runs when the tests run as root";
}

// Through a symbolic link the file it points to is replaced and the link stays; the replaced file
// keeps its permission bits, a read-only one is refused, and a new one gets the usual bits.
TEST(TextStreams, OutputKeepsLinksAndPermissions) {
  orvtest::TempDir dir;
  const mode_t previousMask = umask(027);
  orvtest::WriteFile(dir.File("real/data.txt"), "old\n");
  ASSERT_EQ(symlink("real/data.txt", dir.File("link.txt").c_str()), 0);
  ASSERT_EQ(chmod(dir.File("real/data.txt").c_str(), 0604), 0);

  auto out = TextOutputStream::Create(GetFolderItem(dir.File("link.txt")));
  ASSERT_TRUE(out);
  out->Write("new\n");
  EXPECT_TRUE(out->Close());
  struct stat st {};
  ASSERT_EQ(lstat(dir.File("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(orvtest::ReadFile(dir.File("real/data.txt")), "new\n");
  EXPECT_EQ(orvtest::FileMode(dir.File("real/data.txt")), 0604);
  EXPECT_EQ(FilesIn(dir.File("real")), 1);

  out = TextOutputStream::Create(GetFolderItem(dir.File("fresh.txt")));
  ASSERT_TRUE(out);
  out->Write("x");
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(orvtest::FileMode(dir.File("fresh.txt")), 0640);
  umask(previousMask);

  // Root writes whatever the bits say, so the refusal is checked as the user the program runs as.
  ASSERT_EQ(chmod(dir.File("real/data.txt").c_str(), 0444), 0);
  orvtest::WriteFile(dir.File("real/log.txt"), "kept\n");
  ASSERT_EQ(chmod(dir.File("real/log.txt").c_str(), 0200), 0);
  orvtest::AsUnprivilegedUser(dir.Path(), [&] {
    EXPECT_FALSE(TextOutputStream::Create(GetFolderItem(dir.File("link.txt"))));
    EXPECT_EQ(orvtest::ReadFile(dir.File("real/data.txt")), "new\n");
    EXPECT_EQ(orvtest::FileMode(dir.File("real/data.txt")), 0444);
    // A file that may be written but not read is not added to: its text would be lost.
    EXPECT_FALSE(TextOutputStream::Append(GetFolderItem(dir.File("real/log.txt"))));
    EXPECT_EQ(FilesIn(dir.File("real")), 2);
  });
  // Only root reads a file whose bits say it may not be read: its owner makes it readable first.
  ASSERT_EQ(chmod(dir.File("real/log.txt").c_str(), 0600), 0);
  EXPECT_EQ(orvtest::ReadFile(dir.File("real/log.txt")), "kept\n");
}

TEST(BinaryStreams, ReadsBytesAndMoves) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("b.bin"), std::string("\x00\x01\xff" "abc", 6));
  auto b = BinaryStream::Open(GetFolderItem(dir.File("b.bin")));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Length(), 6);
  EXPECT_EQ(b->ReadByte(), 0);
  EXPECT_EQ(b->ReadByte(), 1);
  EXPECT_EQ(b->ReadByte(), 255);
  EXPECT_EQ(b->Position(), 3);
  EXPECT_EQ(b->Read(10), "abc");
  EXPECT_TRUE(b->IsEOF());
  EXPECT_EQ(b->ReadByte(), 0);
  b->Position(1);
  EXPECT_FALSE(b->IsEOF());
  EXPECT_EQ(b->Read(2), "\x01\xff");
  b->Position(100);
  EXPECT_EQ(b->Position(), 6);
  b->Close();
  EXPECT_TRUE(b->IsEOF());
  EXPECT_FALSE(BinaryStream::Open(GetFolderItem(dir.File("missing"))));
}

// A named pipe (or anything else that is not a regular file) is refused by every reader without
// blocking, whether it is named directly or through a link; the pipe stays as it was.
TEST(InputStreams, ANamedPipeIsRefusedWithoutBlocking) {
  orvtest::TempDir dir;
  const std::string pipePath = dir.File("pipe");
  orvtest::NamedPipe pipe(pipePath);
  ASSERT_TRUE(pipe.Made());
  ASSERT_EQ(symlink(pipePath.c_str(), dir.File("link").c_str()), 0);
  for (const std::string& path : {pipePath, dir.File("link"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    auto file = GetFolderItem(path);
    EXPECT_FALSE(TextInputStream::Open(file));
    EXPECT_FALSE(BinaryStream::Open(file));
    EXPECT_FALSE(file->CopyFileTo(*GetFolderItem(dir.File("copy"))));
    EXPECT_FALSE(GetFolderItem(dir.File("copy"))->Exists());
  }
  EXPECT_FALSE(pipe.TimedOut()) << "a reader blocked on the pipe";
  struct stat st {};
  ASSERT_EQ(lstat(pipePath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // A regular file still reads and copies.
  orvtest::WriteFile(dir.File("plain"), "text\n");
  EXPECT_TRUE(TextInputStream::Open(GetFolderItem(dir.File("plain"))));
  EXPECT_TRUE(BinaryStream::Open(GetFolderItem(dir.File("plain"))));
  EXPECT_TRUE(GetFolderItem(dir.File("plain"))->CopyFileTo(*GetFolderItem(dir.File("copy"))));
  EXPECT_EQ(orvtest::ReadFile(dir.File("copy")), "text\n");
}

// ---- Shell paths and the shell ----

const char* const kAwkwardNames[] = {"plain",       "two words",  "it's",      "say \"hi\"", "$HOME",
                                     "back\\slash", "semi;colon", "amp&er",    "star*?",     "(paren)",
                                     "tick`cmd`",   "bang!",      "tab\there", "ümlaut é",   "#hash~=%^,",
                                     "-dash"};

TEST(ShellPaths, RoundTripAwkwardNames) {
  orvtest::TempDir dir;
  for (const char* name : kAwkwardNames) {
    auto f = GetFolderItem(dir.Path())->Child(name);
    ASSERT_TRUE(f) << name;
    orvtest::WriteFile(f->AbsolutePath(), name);
    auto back = GetFolderItem(f->ShellPath(), true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->AbsolutePath(), f->AbsolutePath()) << name;
    // The shell reads the escaped path as the one file.
    Shell sh;
    sh.Execute("cat " + f->ShellPath());
    EXPECT_EQ(sh.ErrorCode(), 0) << name << ": " << sh.Result();
    EXPECT_EQ(sh.Result(), name);
  }
  // A line break survives the shell form and its inverse within the program.
  auto nl = GetFolderItem(dir.Path())->Child("new\nline");
  EXPECT_EQ(GetFolderItem(nl->ShellPath(), true)->AbsolutePath(), nl->AbsolutePath());
}

TEST(Shell, ReturnsExitCodeAndOutput) {
  Shell sh;
  sh.Execute("echo out; echo err >&2; exit 3");
  EXPECT_EQ(sh.ErrorCode(), 3);
  EXPECT_EQ(sh.Result(), "out\nerr\n");
  sh.Execute("true");
  EXPECT_EQ(sh.ErrorCode(), 0);
  EXPECT_EQ(sh.Result(), "");
}

// The program's own tools (plutil, which the preferences store runs) are found in its bin folder
// before any of the same name on the PATH; the build tree is only read, as anyone may run it.
TEST(Shell, FindsProgramsInTheBinFolderFirst) {
  FolderItemPtr bin = App::Current()->BinFolder();
  ASSERT_TRUE(bin && bin->Directory());
  const std::string own = bin->Child("plutil")->AbsolutePath();
  ASSERT_TRUE(GetFolderItem(own)->Exists()) << own;
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("plutil"), "#!/bin/sh\necho impostor\n");
  chmod(dir.File("plutil").c_str(), 0755);
  const char* path = getenv("PATH");
  const std::string previousPath = path ? path : "";
  setenv("PATH", (dir.Path() + ":" + previousPath).c_str(), 1);
  Shell sh;
  sh.Execute("command -v plutil");
  EXPECT_EQ(sh.ErrorCode(), 0) << sh.Result();
  EXPECT_EQ(sh.Result(), own + "\n");
  sh.Execute("echo \"$PATH\"");
  setenv("PATH", previousPath.c_str(), 1);
  EXPECT_EQ(sh.Result(), bin->AbsolutePath() + ":" + dir.Path() + ":" + previousPath + "\n");
}

// ---- Clipboard, system log ----

TEST(Clipboard, TextReachesTheSystemOnClose) {
  {
    Clipboard c;
    c.Text("first\rsecond");
    c.Close();
  }
  Clipboard again;
  EXPECT_EQ(again.Text(), "first\rsecond");
  EXPECT_TRUE(again.TextAvailable());
  {
    Clipboard unchanged;  // reading only never replaces the text
  }
  EXPECT_EQ(Clipboard().Text(), "first\rsecond");
}

TEST(SystemLog, IsObservable) {
  fw::testing::TakeSystemLog();
  SystemLog("HISearchFieldCreate -50");
  SystemLog("second");
  EXPECT_EQ(fw::testing::TakeSystemLog(), (std::vector<std::string>{"HISearchFieldCreate -50", "second"}));
  EXPECT_TRUE(fw::testing::TakeSystemLog().empty());
}

// ---- File types and dialogs ----

TEST(FileDialogs, FilterTextAndMatching) {
  FileType text;
  text.Name("text/plain");
  text.Extensions(".asc;.txt;.csv");
  text.MacType("TEXT");
  text.MacCreator("????");
  EXPECT_EQ(text.Filter(), "text/plain (*.asc *.txt *.csv)");
  EXPECT_EQ(std::string(text), text.Filter());
  EXPECT_TRUE(text.Matches("data.CSV"));
  EXPECT_FALSE(text.Matches("data.html"));
  EXPECT_EQ(text.MacType(), "TEXT");
  FileType html;
  html.Name("HTML");
  html.Extensions("htm");
  EXPECT_EQ(html.Filter(), "HTML (*.htm)");
}

TEST(FileDialogs, HooksAnswerAndRecordTheDialog) {
  FileType csv;
  csv.Name("csv");
  csv.Extensions("csv");
  fw::testing::OnNextFileDialog("/tmp/out.csv");
  fw::testing::OnNextFileDialog("");
  EXPECT_EQ(fw::testing::PendingFileDialogs(), 2);
  FolderItemPtr f = GetSaveFolderItem(csv, "People.csv");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->AbsolutePath(), "/tmp/out.csv");
  EXPECT_EQ(fw::testing::LastFileDialog().kind, "save");
  EXPECT_EQ(fw::testing::LastFileDialog().suggestedName, "People.csv");
  EXPECT_EQ(fw::testing::LastFileDialog().filter, "csv (*.csv)");
  EXPECT_FALSE(GetOpenFolderItem(csv));  // the cancel
  EXPECT_EQ(fw::testing::LastFileDialog().kind, "open");
  EXPECT_EQ(fw::testing::PendingFileDialogs(), 0);
}

// ---- Text helpers added for the stores ----

TEST(TextNumbers, RoundTripAndRefuseWhatDoesNotFit) {
  for (double v : {0.1, -2.5, 1e20, 123456789.123456789, 5e-324, 1.0 / 3}) {
    double back = 0;
    ASSERT_TRUE(ParseNumber(DoubleText(v), back)) << DoubleText(v);
    EXPECT_EQ(back, v);
  }
  double out = 7;
  EXPECT_FALSE(ParseNumber("nan", out));
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(ParseNumber("1e400", out));
  EXPECT_FALSE(ParseNumber("abc", out));
  EXPECT_TRUE(ParseNumber("  42px", out));
  EXPECT_EQ(out, 42);
  EXPECT_EQ(FoldCase("MiXeD"), "mixed");
  EXPECT_TRUE(TextEqual("ÄRGER", "ärger"));
  EXPECT_EQ(FoldCase("ÄRGER"), FoldCase("ärger"));
}

// A desktop set to German writes 1,5 for one and a half; the program's own texts (files,
// preferences, settings, SQL) keep the point whatever the desktop uses.
TEST(TextNumbers, ReadAndWrittenWithAPointUnderACommaDecimalLocale) {
  orvtest::CommaDecimalLocale german;
  ASSERT_TRUE(german.Active());
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");  // the C library really reads commas now

  struct ValCase {
    const char* text;
    double value;
  };
  for (const ValCase& c : {ValCase{"1.5", 1.5}, ValCase{"  -0.25e2px", -25}, ValCase{"1,5", 1}, ValCase{".5", 0.5},
                           ValCase{"+3.75", 3.75}, ValCase{"12.5%", 12.5}, ValCase{"1e-400", 0}, ValCase{"x", 0}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Val(c.text), c.value);
    double parsed = 7;
    EXPECT_EQ(ParseNumber(c.text, parsed), std::string(c.text) != "x");
    EXPECT_EQ(parsed, c.value);
  }
  double out = 7;
  EXPECT_FALSE(ParseNumber("1e400", out));
  EXPECT_EQ(Val("-1e400"), 0);

  EXPECT_EQ(Str(2.5), "2.5");
  EXPECT_EQ(Str(-0.125), "-0.125");
  EXPECT_EQ(Str(1e20), "1e+20");
  EXPECT_EQ(DoubleText(0.1), "0.1");
  EXPECT_EQ(NumberText(2.0 / 3, 2), "0.67");
  EXPECT_EQ(NumberText(-1234567.0, 0), "-1234567");

  // The page-setup text keeps fractions of a point and reads them back.
  const std::string page = "orvpage/1;size=Custom;w=500.5;h=700.25;orient=L;margins=36.5,18,20.75,0.5";
  PrinterSetup setup;
  setup.SetupString(page);
  EXPECT_EQ(setup.SetupString().substr(setup.SetupString().find(";w=")), page.substr(page.find(";w=")));
}

}  // namespace

namespace {

// Opening through the desktop tells whether it could: a missing file never opens, and a desktop
// that cannot open a file or an address is reported as such.
TEST(Opening, LaunchAndShowURLReportWhetherTheDesktopCouldOpen) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("there.pdf"), "%PDF-1.4");
  fw::testing::TakeOpened();
  EXPECT_TRUE(FolderItem(dir.File("there.pdf")).Launch());
  EXPECT_FALSE(FolderItem(dir.File("missing.pdf")).Launch());
  EXPECT_TRUE(ShowURL("http://a.example/"));
  EXPECT_EQ(fw::testing::TakeOpened(), (std::vector<std::string>{dir.File("there.pdf"), "http://a.example/"}))
      << "a missing file is handed to nothing";
  fw::testing::FailOpening(true);
  EXPECT_FALSE(FolderItem(dir.File("there.pdf")).Launch());
  EXPECT_FALSE(ShowURL("http://a.example/"));
  fw::testing::FailOpening(false);
  EXPECT_EQ(fw::testing::TakeOpened().size(), 2u);
}

}  // namespace

namespace {

// The desktop's opener really runs, without a shell: it gets the file's path as one argument, and
// when it ends saying it found nothing to open the file with, the caller hears of it afterwards.
TEST(Opening, TheDesktopsOpenerGetsThePathAndItsFailureIsReported) {
  orvtest::TempDir dir;
  const std::string file = dir.File("a $dir `x`/my manual.pdf");
  orvtest::WriteFile(file, "%PDF-1.4");
  struct Opener {
    const char* name;
    int exitCode;
    bool reported;
  } openers[] = {{"a desktop that opens the file", 0, false}, {"a desktop without a viewer", 3, true}};
  orvtest::DesktopOpener opener(dir.File("opener"));
  for (const Opener& o : openers) {
    opener.ExitWith(o.exitCode);
    bool reported = false;
    EXPECT_TRUE(FolderItem(file).Launch([&] { reported = true; })) << o.name;
    EXPECT_TRUE(fw::testing::WaitWithoutInput([] { return fw::testing::OpenersRunning() == 0; }, orvtest::kHangMs)) << o.name;
    EXPECT_EQ(reported, o.reported) << o.name;
    EXPECT_EQ(opener.TakeArgument(), file) << o.name;
  }
}

}  // namespace
