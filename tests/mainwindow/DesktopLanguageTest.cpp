// The main window on a desktop set to another language: Qt gives the process the desktop's locale
// at start, and in Turkish and Azerbaijani the capital of "i" is not "I".
#include <string>
#include <vector>

#include "editing/RecordEditor.h"
#include "framework/Listbox.h"
#include "mainwindow/MainWindowFixture.h"

using mwtest::FailIfAnythingOpens;
using mwtest::MainWindowTest;
using mwtest::RowsOnDisk;

namespace {

using Strings = std::vector<std::string>;

class DesktopLanguageTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Set before the window opens, as on the desktop; the fixture's TearDown runs while it holds.
  orvtest::DesktopLocale desktop{GetParam()};
};

TEST_P(DesktopLanguageTest, DatabaseEditRowSavesTheChangedValue) {
  if (!desktop.Active()) GTEST_SKIP() << "the locale " << GetParam() << " is not installed (scripts/setup makes it)";
  MakeDatabase({{"People", {{"Name", ""}, {"Age", "Number"}}, {{"Ann", "30"}, {"Bob", "40"}}}});
  Open();
  Choose("People");
  w->lbItems->ListIndex(1);

  fw::testing::OnNextModal([](fw::Window& win) {
    auto* e = dynamic_cast<RecordEditor*>(&win);
    ASSERT_NE(e, nullptr) << "expected the record editor";
    e->Containers.at(0)->efValue->Type("by");
    EXPECT_TRUE(fw::testing::Push(win, "Save"));
  });
  // Whatever opens after Save (a refusal, the editor left up) is recorded and closed.
  Strings opened;
  FailIfAnythingOpens(&opened);
  FailIfAnythingOpens(&opened);
  EXPECT_TRUE(ChooseMenu(w->DatabaseEditRow()));
  fw::testing::ClearModalHooks();

  EXPECT_EQ(opened, Strings{});
  EXPECT_EQ(w->lbItems->Cell(1, 0), "Bobby");
  EXPECT_EQ(RowsOnDisk(DataFile(), "", "People", "Name"), (Strings{"Ann", "Bobby"}));
}

INSTANTIATE_TEST_SUITE_P(Locales, DesktopLanguageTest, ::testing::Values("tr_TR.UTF-8", "az_AZ.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, 5);
                         });

}  // namespace
