// Test entry: one application object under the offscreen platform, nothing handed to the desktop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Testing.h"
#include "support/TestSupport.h"

namespace {
// The application starts each test as the framework makes it: a test that leaves it quitting with
// its last window changes what the tests after it see, so it fails itself.
class ApplicationStateCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    fw::App* app = fw::App::Current();
    if (!app || !app->AutoQuit()) return;
    ADD_FAILURE() << "the test left the application quitting with its last window (AutoQuit)";
    app->AutoQuit(false);
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::App app(argc, argv);
  fw::testing::RecordOpened(true);
  // Appended after the result printer, so that the printer reports what it finds.
  ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationStateCheck);
  ::testing::UnitTest::GetInstance()->listeners().Append(new orvtest::FailedCheckEndsTest);
  return RUN_ALL_TESTS();
}
