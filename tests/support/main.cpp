// Test entry: one application object under the offscreen platform, nothing handed to the desktop.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <strings.h>
#endif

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

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime puts ASCII-only letter-case comparisons in place of the C library's, which
// follow the locale Qt takes from the desktop. A test program defines them itself and hands them to
// the C library's own, so that what a Turkish desktop does to a Release build (the capital of "i" is
// not "I") shows in the tests too.
namespace {
template <typename F>
F CLibrary(const char* name) {
  static void* const libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  F f = libc ? reinterpret_cast<F>(dlsym(libc, name)) : nullptr;
  if (!f) std::abort();
  return f;
}
}  // namespace

extern "C" int strcasecmp(const char* a, const char* b) {
  static const auto f = CLibrary<int (*)(const char*, const char*)>("strcasecmp");
  return f(a, b);
}

extern "C" int strncasecmp(const char* a, const char* b, size_t n) {
  static const auto f = CLibrary<int (*)(const char*, const char*, size_t)>("strncasecmp");
  return f(a, b, n);
}
#endif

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
