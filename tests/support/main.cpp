// Test entry: one application object under the offscreen platform, nothing handed to the desktop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Testing.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::App app(argc, argv);
  fw::testing::RecordOpened(true);
  return RUN_ALL_TESTS();
}
