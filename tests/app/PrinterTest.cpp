// Page layouts, their settings text and print jobs (printed to PDF through the testing hook).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/Graphics.h"
#include "framework/PrinterSetup.h"
#include "framework/Screen.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "support/TestSupport.h"

namespace {
int CountPages(const std::string& pdf) {
  std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// Collects the toolkit's warnings while it lives.
class ToolkitWarnings {
 public:
  ToolkitWarnings() { previous_ = qInstallMessageHandler(&Record); }
  ~ToolkitWarnings() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }

 private:
  static void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
    Seen().push_back(text.toStdString());
  }
  QtMessageHandler previous_;
};

// The words of a PDF's first page with their heights in points, as poppler's pdftotext reads them.
std::vector<std::pair<std::string, double>> WordHeights(const std::string& pdf, const std::string& dir) {
  std::vector<std::pair<std::string, double>> words;
  const std::string html = dir + "/words.html";
  if (std::system(("pdftotext -bbox -f 1 -l 1 '" + pdf + "' '" + html + "'").c_str()) != 0) return words;
  std::string text = orvtest::ReadFile(html);
  std::regex word(R"re(<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    std::istringstream top((*it)[1].str()), bottom((*it)[2].str());
    top.imbue(std::locale::classic());
    bottom.imbue(std::locale::classic());
    double y0 = 0, y1 = 0;
    top >> y0;
    bottom >> y1;
    words.emplace_back((*it)[3].str(), y1 - y0);
  }
  return words;
}
}  // namespace

// The text of each page of a PDF, as poppler's pdftotext reads it (empty when it cannot).
std::vector<std::string> PageTexts(const std::string& pdf) {
  std::vector<std::string> pages;
  std::string all;
  if (std::system(("pdftotext -layout '" + pdf + "' '" + pdf + ".txt'").c_str()) != 0) return pages;
  all = orvtest::ReadFile(pdf + ".txt");
  // pdftotext ends every page with a form feed.
  for (size_t from = 0, feed; (feed = all.find('\f', from)) != std::string::npos; from = feed + 1)
    pages.push_back(all.substr(from, feed - from));
  return pages;
}

// Answers the platform's print dialog when it shows, as a person would: printing to a PDF file at
// `path`, with "Pages from `from` to `to`" chosen.
class PrintDialogAnswer {
 public:
  PrintDialogAnswer(const std::string& path, int from, int to) {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this, path, from, to] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QPrintDialog*>(top);
        if (!d || !d->isVisible()) continue;
        timer_.stop();
        auto* printers = d->findChild<QComboBox*>("printers");
        auto* file = d->findChild<QLineEdit*>("filename");
        auto* range = d->findChild<QRadioButton*>("printRange");
        auto* first = d->findChild<QSpinBox*>("from");
        auto* last = d->findChild<QSpinBox*>("to");
        if (!printers || !file || !range || !first || !last) {
          d->reject();
          return;
        }
        // The dialog offers printing to a file as the last of its printers.
        const int toFile = printers->count() - 1;
        if (toFile < 0 || !printers->itemText(toFile).contains("PDF")) {
          d->reject();
          return;
        }
        printers->setCurrentIndex(toFile);
        file->setText(QString::fromStdString(path));
        range->setChecked(true);
        first->setValue(from);
        last->setValue(to);
        answered_ = true;
        d->accept();
      }
    });
    timer_.start();
  }
  bool Answered() const { return answered_; }

 private:
  QTimer timer_;
  bool answered_ = false;
};

TEST(PrinterSetup, SettingsTextRoundTripsAndRejectsJunk) {
  fw::PrinterSetup a;
  EXPECT_GT(a.Width(), 400);
  EXPECT_LT(a.Width(), a.PageWidth());
  EXPECT_LT(a.PageLeft(), 0);
  a.Landscape(true);
  std::string text = a.SetupString();
  EXPECT_EQ(text.rfind("orvpage/1;", 0), 0u) << text;

  fw::PrinterSetup b;
  b.SetupString(text);
  EXPECT_TRUE(b.Landscape());
  EXPECT_EQ(b.SetupString(), text);
  EXPECT_EQ(b.Width(), a.Width());
  EXPECT_GT(b.Width(), b.Height());

  for (const char* junk : {"", "garbage", "orvpage/1;w=-5;h=10;margins=1,1,1,1", "orvpage/1;w=500;h=700"}) {
    SCOPED_TRACE(junk);
    fw::PrinterSetup c(b);
    c.SetupString(junk);
    EXPECT_EQ(c.SetupString(), text);
  }
}

TEST(PrinterSetup, PageSetupDialogAcceptedOrCancelled) {
  fw::PrinterSetup s;
  std::string before = s.SetupString();
  fw::testing::OnNextPageSetup([](fw::PrinterSetup& edited) {
    edited.Landscape(true);
    return false;  // cancelled: the change is dropped
  });
  EXPECT_FALSE(s.PageSetupDialog());
  EXPECT_EQ(s.SetupString(), before);
  fw::testing::OnNextPageSetup([](fw::PrinterSetup& edited) {
    edited.Landscape(true);
    return true;
  });
  EXPECT_TRUE(s.PageSetupDialog());
  EXPECT_TRUE(s.Landscape());
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 0);
}

TEST(PrinterSetup, PrintsPagesToPDFAt72UnitsPerInch) {
  orvtest::TempDir dir;
  fw::PrinterSetup s;
  std::string path = dir.File("out.pdf");
  fw::testing::OnNextPrintDialog(path);
  {
    fw::PrinterGraphicsPtr g = fw::OpenPrinterDialog(&s);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Width(), s.Width());
    EXPECT_EQ(g->Height(), s.Height());
    g->DrawString("first page", 0, 20);
    g->DrawLine(0, 30, g->Width(), 30);
    EXPECT_TRUE(g->NextPage());
    g->DrawString("second page", 0, 20);
    EXPECT_EQ(g->PageCount(), 2);
  }  // releasing the graphics ends the job
  std::string pdf = orvtest::ReadFile(path);
  ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
  EXPECT_EQ(CountPages(pdf), 2);
}

// Pages 2 to 3 chosen in the print dialog: all five pages are laid out, only the chosen two are
// sent. Chosen in the platform's own dialog, and answered through the testing hook.
TEST(PrinterSetup, OnlyThePagesChosenInThePrintDialogArePrinted) {
  orvtest::TempDir dir;
  fw::PrinterSetup s;
  for (const bool realDialog : {true, false}) {
    SCOPED_TRACE(realDialog ? "the print dialog" : "the testing hook");
    const std::string path = dir.File(realDialog ? "dialog.pdf" : "hook.pdf");
    std::unique_ptr<PrintDialogAnswer> answer;
    if (realDialog)
      answer = std::make_unique<PrintDialogAnswer>(path, 2, 3);
    else
      fw::testing::OnNextPrintDialog(path, 2, 3);
    {
      fw::PrinterGraphicsPtr g = fw::OpenPrinterDialog(&s);
      ASSERT_TRUE(g) << "the dialog offers no PDF file to print to, or no page range";
      EXPECT_TRUE(!answer || answer->Answered());
      for (int page = 1; page <= 5; ++page) {
        EXPECT_TRUE(page == 1 || g->NextPage());
        g->DrawString("page" + std::to_string(page), 0, 20);
        g->DrawLine(0, 30, g->Width(), 30);
      }
      EXPECT_EQ(g->PageCount(), 5);
    }
    EXPECT_EQ(CountPages(orvtest::ReadFile(path)), 2);
    const std::vector<std::string> pages = PageTexts(path);
    ASSERT_EQ(pages.size(), 2u) << "pdftotext (poppler-utils) reads the printed file";
    EXPECT_EQ(pages[0].find("page2"), pages[0].find_first_not_of(" \n")) << pages[0];
    EXPECT_EQ(pages[1].find("page3"), pages[1].find_first_not_of(" \n")) << pages[1];
    for (const char* other : {"page1", "page4", "page5"})
      for (const std::string& page : pages) EXPECT_EQ(page.find(other), std::string::npos) << page;
  }

  // A range past the last page laid out prints nothing: no file.
  const std::string beyond = dir.File("beyond.pdf");
  fw::testing::OnNextPrintDialog(beyond, 7, 9);
  {
    fw::PrinterGraphicsPtr g = fw::OpenPrinterDialog(&s);
    ASSERT_TRUE(g);
    g->DrawString("page1", 0, 20);
    EXPECT_TRUE(g->NextPage());
    g->DrawString("page2", 0, 20);
  }
  EXPECT_FALSE(fw::FolderItem(beyond).Exists());
}

// A job that nothing was drawn in is never sent: a print to a file leaves no file. Its page can
// be measured before that is decided.
TEST(PrinterSetup, AJobNothingWasDrawnInMakesNoFile) {
  orvtest::TempDir dir;
  fw::PrinterSetup s;
  const std::string path = dir.File("untouched.pdf");
  fw::testing::OnNextPrintDialog(path);
  {
    fw::PrinterGraphicsPtr g = fw::OpenPrinterDialog(&s);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Width(), s.Width());
    EXPECT_GT(g->TextHeight(), 0);
    EXPECT_GT(g->StringWidth("measured"), 0);
  }
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 0);
  EXPECT_FALSE(fw::FolderItem(path).Exists());
}

TEST(PrinterSetup, CancelledPrintDialogGivesNoGraphics) {
  fw::testing::OnNextPrintDialog("");
  EXPECT_EQ(fw::OpenPrinterDialog(nullptr), nullptr);
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 0);
}

// The platform's page set-up dialog shows its page preview without the toolkit complaining about a
// font size, and a printed text is as tall on the page as the same size is in points (the page has
// 72 units per inch, and text sizes are pixels of 72 per inch).
TEST(PrinterSetup, PageSetupAndPrintingUseTheTextSizeAsGiven) {
  ToolkitWarnings warnings;
  ToolkitWarnings::Seen().clear();
  // The real dialog: once it shows, its preview is drawn and it is cancelled.
  QTimer closer;
  closer.setInterval(100);
  QObject::connect(&closer, &QTimer::timeout, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible()) {
        d->grab();
        d->reject();
      }
  });
  closer.start();
  fw::PrinterSetup s;
  const std::string before = s.SetupString();
  EXPECT_FALSE(s.PageSetupDialog());
  closer.stop();
  EXPECT_EQ(s.SetupString(), before);
  // The controls that take the application's font still show the system size in pixels.
  QWidget plain;
  EXPECT_EQ(QFontInfo(plain.font()).pixelSize(), fw::Graphics::kSystemTextSize);

  orvtest::TempDir dir;
  const std::string path = dir.File("sizes.pdf");
  fw::testing::OnNextPrintDialog(path);
  {
    fw::PrinterGraphicsPtr g = fw::OpenPrinterDialog(&s);
    ASSERT_TRUE(g);
    g->DrawString("Plain", 20, 40);
    g->TextSize(26);
    g->DrawString("Double", 20, 100);
  }
  for (const std::string& w : ToolkitWarnings::Seen()) EXPECT_EQ(w.find("QFont"), std::string::npos) << w;

  // poppler's box of a word is the face's full height: a little more than its size.
  auto words = WordHeights(path, dir.Path());
  ASSERT_EQ(words.size(), 2u) << "pdftotext (poppler-utils) reads the printed page";
  EXPECT_EQ(words[0].first, "Plain");
  EXPECT_GT(words[0].second, fw::Graphics::kSystemTextSize);
  EXPECT_LT(words[0].second, fw::Graphics::kSystemTextSize * 1.3);
  EXPECT_EQ(words[1].first, "Double");
  EXPECT_GT(words[1].second, 26);
  EXPECT_LT(words[1].second, 26 * 1.3);
}

// The platform's page set-up and print dialogs open over the window the user works in, as every
// other dialog of the program does, not in the middle of the screen, and stay modal to the whole
// program. The real dialogs, each cancelled as soon as it shows.
TEST(PrinterSetup, PageSetupAndPrintDialogsOpenOverTheActiveWindow) {
  fw::ScreenPtr screen = fw::GetScreen(0);
  ASSERT_TRUE(screen);
  // A window on the right of the screen, well away from its middle.
  auto window = std::make_shared<fw::Window>();
  window->SetBounds(screen->AvailableLeft() + screen->AvailableWidth() - 330, screen->AvailableTop() + 60, 300, 400);
  window->Show();
  fw::testing::Activate(*window);
  const QRect over = window->NativeWindow()->frameGeometry();
  ASSERT_GT(std::abs(over.center().x() - (screen->AvailableLeft() + screen->AvailableWidth() / 2)), 100);

  std::vector<QRect> seen;
  std::vector<Qt::WindowModality> modality;
  QTimer closer;
  closer.setInterval(50);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible()) {
        seen.push_back(d->frameGeometry());
        modality.push_back(d->windowModality());
        d->reject();
      }
  });
  closer.start();
  fw::PrinterSetup s;
  EXPECT_FALSE(s.PageSetupDialog());
  fw::testing::Activate(*window);
  EXPECT_EQ(fw::OpenPrinterDialog(&s), nullptr);
  closer.stop();
  ASSERT_EQ(seen.size(), 2u);
  const QRect area(screen->AvailableLeft(), screen->AvailableTop(), screen->AvailableWidth(), screen->AvailableHeight());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "page set-up" : "print");
    // Centred across the window as far as the screen lets it be.
    const int centredLeft = over.center().x() - seen[i].width() / 2;
    const int expectedLeft = std::clamp(centredLeft, area.x(), area.x() + area.width() - seen[i].width());
    EXPECT_LE(std::abs(seen[i].x() - expectedLeft), 2) << "left " << seen[i].x() << " not over the window";
    EXPECT_TRUE(seen[i].intersects(over));
    EXPECT_EQ(modality[i], Qt::ApplicationModal);
  }
  window->Close();
}
