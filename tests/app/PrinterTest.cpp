// Page layouts, their settings text and print jobs (printed to PDF through the testing hook).
#include <gtest/gtest.h>

#include <regex>

#include "framework/PrinterSetup.h"
#include "support/TestSupport.h"

namespace {
int CountPages(const std::string& pdf) {
  std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}
}  // namespace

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

TEST(PrinterSetup, CancelledPrintDialogGivesNoGraphics) {
  fw::testing::OnNextPrintDialog("");
  EXPECT_EQ(fw::OpenPrinterDialog(nullptr), nullptr);
  EXPECT_EQ(fw::testing::PendingPrintHooks(), 0);
}
