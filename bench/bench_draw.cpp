// Shortened cell texts drawn the program's way (fw::Graphics::DrawString, each text kept to its
// column's room) against the way they were drawn before the columns kept to their rooms (the text
// shortened by the toolkit and drawn, no clip, no second measure), in one run: a print of every row
// to a PDF file, left-to-right and right-to-left values, and repaints of a large records grid.
#include <sys/stat.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "framework/App.h"
#include "framework/Graphics.h"
#include "framework/Listbox.h"
#include "framework/Testing.h"
#include "framework/Window.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

namespace {

using namespace bench;

// The painter a Graphics draws on (the old way draws on it directly, as DrawString did).
struct PainterOf : fw::Graphics {
  static QPainter* Get(fw::Graphics& g) { return g.*(&PainterOf::borrowed_); }
};

// How DrawString drew a shortened text before each column kept to its room: the toolkit's
// elision, drawn as it came, with the drawing set up as Graphics::Prepare sets it.
void OldDrawString(fw::Graphics& g, QPainter* p, const std::string& text, int x, int y, int wrapWidth) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  const fw::Color c = g.ForeColor();
  QPen pen(QColor(c.Red, c.Green, c.Blue, 255 - c.Alpha));
  pen.setWidth(std::max(g.PenWidth(), g.PenHeight()));
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->setFont(g.CurrentFont());
  QString s = QString::fromStdString(text);
  QFontMetricsF fm(p->font());
  s.replace(QLatin1String("\r\n"), QLatin1String(" "));
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  s.replace(QLatin1Char('\t'), QLatin1Char(' '));
  if (wrapWidth > 0) p->drawText(QPointF(x, y), fm.elidedText(s, Qt::ElideRight, wrapWidth));
  p->restore();
}

enum Way { kProgram = 0, kOld = 1 };
const char* const kWayName[] = {"program", "old"};

void DrawCell(Way way, fw::Graphics& g, const std::string& text, int x, int y, int room) {
  if (way == kProgram)
    g.DrawString(text, x, y, room, true);
  else
    OldDrawString(g, PainterOf::Get(g), text, x, y, room);
}

// Left-to-right values as lists hold them: mostly a word and a number, now and then a longer one.
std::string LatinValue(long row, int col) {
  static const char* const kWords[] = {"apple", "birch", "cedar", "delta", "ember", "fjord", "gamma"};
  static const int kWordCount[] = {1, 1, 1, 1, 2, 6};
  std::string v = kWords[(row * 3 + col) % 7];
  v += ' ';
  v += std::to_string(row * 7 + col);
  for (int w = 1; w < kWordCount[(row * 7 + col * 3) % 6]; ++w) {
    v += ' ';
    v += kWords[(row + w * col) % 7];
  }
  return v;
}

// Values with Arabic words after a Latin beginning, of several lengths: cut at many places.
std::string ArabicValue(long row, int col) {
  static const char* const kWords[] = {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xD8\xA8\xD9\x83\xD9\x85",
                                       "\xD9\x81\xD9\x8A", "\xD8\xA8\xD8\xB1\xD9\x86\xD8\xA7\xD9\x85\xD8\xAC",
                                       "\xD8\xA7\xD9\x84\xD8\xAC\xD8\xAF\xD8\xA7\xD9\x88\xD9\x84"};
  std::string v = "r";
  v += std::to_string(row % 1000);
  const int words = 1 + static_cast<int>((row * 3 + col) % 6);
  for (int w = 0; w < words; ++w) {
    v += ' ';
    v += kWords[(row + col + w) % 5];
  }
  v += " x";
  return v;
}

using ValueFn = std::string (*)(long, int);
constexpr int kColumns = 6;
constexpr int kGap = 4;

// The print: a heading line and rule on each page, then each row's cells in six equal columns, a
// new page when one is full, to an A4 PDF file at 300 dots an inch (as the print to a file makes
// it). Returns the file's size.
long Print(Way way, ValueFn value, long rows, const std::string& path) {
  long size = 0;
  {
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36)));
    QPainter painter(&pdf);
    painter.scale(pdf.logicalDpiX() / 72.0, pdf.logicalDpiY() / 72.0);
    const QRectF area = pdf.pageLayout().paintRect(QPageLayout::Point);
    fw::Graphics g(&painter, static_cast<int>(area.width()), static_cast<int>(area.height()));
    const int room = g.Width() / kColumns;
    auto header = [&](int& y) {
      for (int c = 0; c < kColumns; ++c) DrawCell(way, g, "Column heading " + std::to_string(c + 1), c * room, y, room - kGap);
      y += 5;
      g.DrawLine(0, y, g.Width(), y);
      y += g.TextHeight();
    };
    int y = 20;
    header(y);
    for (long row = 0; row < rows; ++row) {
      for (int c = 0; c < kColumns; ++c) DrawCell(way, g, value(row, c), c * room, y, room - kGap);
      y += g.TextHeight();
      if (y > g.Height() && row < rows - 1) {
        pdf.newPage();
        y = 20;
        header(y);
      }
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) size = static_cast<long>(st.st_size);
  std::remove(path.c_str());
  return size;
}

// The records grid: a list box whose cell texts are drawn the program's way or the old way.
class Grid : public fw::Listbox {
 public:
  Way way = kProgram;

 protected:
  bool Event_CellTextPaint(fw::Graphics& g, int row, int column, int x, int y) override {
    if (way == kProgram) return false;
    OldDrawString(g, PainterOf::Get(g), Cell(row, column), x, y, std::max(1, g.Width() - x - 2));
    return true;
  }
};

struct Result {
  std::vector<double> cpu[2];
  long bytes[2] = {0, 0};
  double Median(Way w) const {
    std::vector<double> v = cpu[w];
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double Best(Way w) const { return cpu[w].empty() ? 0 : *std::min_element(cpu[w].begin(), cpu[w].end()); }
};

// One measured run of `work` the way `way`; under callgrind only these parts are counted, each in a
// file of its own.
double Measured(const std::string& label, const std::function<void()>& work) {
  CALLGRIND_TOGGLE_COLLECT;
  Clock clock;
  work();
  Time t = clock.Stop();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  return t.cpu;
}

// The share of `value`'s cells the toolkit shortens in a room `room` wide.
double ShortenedShare(ValueFn value, long rows, int room) {
  fw::Graphics probe(static_cast<QPaintDevice*>(nullptr), 0, 0);
  QFontMetricsF fm(probe.CurrentFont());
  long cut = 0;
  for (long r = 0; r < rows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const QString s = QString::fromStdString(value(r, c));
      cut += fm.elidedText(s, Qt::ElideRight, room) != s;
    }
  return static_cast<double>(cut) / static_cast<double>(rows * kColumns);
}

void Report(const char* what, const Result& r, bool bytes, double shortened) {
  std::printf("%-34s program %8.1f ms  old %8.1f ms  ratio %.2f (best %.2f)  [%.0f%% of cells shortened]\n", what,
              r.Median(kProgram) * 1e3, r.Median(kOld) * 1e3, r.Median(kProgram) / r.Median(kOld),
              r.Best(kProgram) / r.Best(kOld), shortened * 100);
  if (bytes)
    std::printf("%-34s program %8ld B   old %8ld B   ratio %.2f\n", "  its PDF", r.bytes[kProgram], r.bytes[kOld],
                static_cast<double>(r.bytes[kProgram]) / static_cast<double>(r.bytes[kOld]));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const long rows = argc > 1 ? std::atol(argv[1]) : 20000;
  const long rtlRows = argc > 2 ? std::atol(argv[2]) : 5000;
  const int repaints = argc > 3 ? std::atoi(argv[3]) : 20;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  const std::string folder = argc > 5 ? argv[5] : "/tmp";
  const std::string pdf = folder + "/orv-bench-draw-" + std::to_string(getpid()) + ".pdf";

  int qtArgc = 1;
  char name[] = "bench_draw";
  char* qtArgv[] = {name, nullptr};
  fw::App app(qtArgc, qtArgv);

  // A large records grid in a shown window: six columns, every row on screen filled.
  auto win = std::make_shared<fw::Window>();
  win->Width(1200);
  win->Height(1000);
  auto grid = win->Add<Grid>("lbItems", 0, 0, 1200, 1000);
  grid->ColumnCount(kColumns);
  grid->HasHeading(true);
  for (int c = 0; c < kColumns; ++c) grid->Heading(c, "Column " + std::to_string(c + 1));
  win->Show();
  fw::testing::ProcessEvents(0);
  auto fill = [&](ValueFn value) {
    grid->DeleteAllRows();
    for (long r = 0; r < 200; ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < kColumns; ++c) cells.push_back(value(r, c));
      grid->AddRow(cells);
    }
    fw::testing::ProcessEvents(0);
  };
  auto repaint = [&](Way way, int times) {
    grid->way = way;
    for (int i = 0; i < times; ++i) grid->Widget()->grab();
  };

  const int printRoom = static_cast<int>(QPageSize(QPageSize::A4).rect(QPageSize::Point).width() - 72) / kColumns - kGap;
  const int gridRoom = 1200 / kColumns - 8;
  Result print, rtlPrint, ltrRepaint, rtlRepaint;
  // Each way once before anything is measured: the fonts and the glyph caches are filled.
  Print(kProgram, LatinValue, 200, pdf);
  Print(kOld, ArabicValue, 200, pdf);
  for (int round = 0; round < rounds; ++round) {
    // The ways alternate, the first of each pair changing every round.
    for (int i = 0; i < 2; ++i) {
      const Way way = static_cast<Way>((i + round) % 2);
      const std::string tag = std::string(kWayName[way]);
      long bytes = 0;
      print.cpu[way].push_back(Measured("print " + tag, [&] { bytes = Print(way, LatinValue, rows, pdf); }));
      print.bytes[way] = bytes;
      rtlPrint.cpu[way].push_back(Measured("rtl print " + tag, [&] { bytes = Print(way, ArabicValue, rtlRows, pdf); }));
      rtlPrint.bytes[way] = bytes;
    }
    fill(LatinValue);
    repaint(kProgram, 1);
    repaint(kOld, 1);
    for (int i = 0; i < 2; ++i) {
      const Way way = static_cast<Way>((i + round) % 2);
      ltrRepaint.cpu[way].push_back(Measured(std::string("grid ") + kWayName[way], [&] { repaint(way, repaints); }) / repaints);
    }
    fill(ArabicValue);
    repaint(kProgram, 1);
    repaint(kOld, 1);
    for (int i = 0; i < 2; ++i) {
      const Way way = static_cast<Way>((i + round) % 2);
      rtlRepaint.cpu[way].push_back(Measured(std::string("rtl grid ") + kWayName[way], [&] { repaint(way, repaints); }) /
                                 repaints);
    }
  }

  std::printf("processor time, median of %d alternated rounds (ratio program / old):\n", rounds);
  Report(("Print All " + std::to_string(rows) + " x 6").c_str(), print, true, ShortenedShare(LatinValue, 600, printRoom));
  Report(("right-to-left print " + std::to_string(rtlRows) + " x 6").c_str(), rtlPrint, true,
         ShortenedShare(ArabicValue, 600, printRoom));
  Report("left-to-right grid repaint", ltrRepaint, false, ShortenedShare(LatinValue, 200, gridRoom));
  Report("right-to-left grid repaint", rtlRepaint, false, ShortenedShare(ArabicValue, 200, gridRoom));
  std::printf("targets: Print All time and PDF 1.15, right-to-left print and grid 1.3, left-to-right grid 1.15\n");
  win->Close();
  return 0;
}
