#pragma once
// A window holding a search field placed the way the main window places its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "carbon/Carbon.h"
#include "carbon/CarbonTesting.h"
#include "controls/searchfield/MacOSXSearchField.h"
#include "framework/PushButton.h"
#include "framework/SystemLog.h"
#include "framework/Testing.h"
#include "framework/Window.h"

namespace sftest {

namespace ct = carbon::testing;

// Records every event the field raises, in order, as text.
inline void Record(MacOSXSearchField& f, std::vector<std::string>& log) {
  f.LostFocus = [&log] { log.push_back("LostFocus"); };
  f.GotFocus = [&log] { log.push_back("GotFocus"); };
  f.Search = [&log](const std::string& t) { log.push_back("Search:" + t); };
  f.SearchCleared = [&log] { log.push_back("SearchCleared"); };
  f.Open = [&log] { log.push_back("Open"); };
  f.Close = [&log] { log.push_back("Close"); };
  f.Error = [&log](int32_t code, const std::string& m) { log.push_back("Error:" + std::to_string(code) + ":" + m); };
  f.EnableMenuItems = [&log] { log.push_back("EnableMenuItems"); };
  f.MenuChanged = [&log](MacOSXMenuPtr m, int32_t item) {
    log.push_back("MenuChanged:" + std::to_string(item) + ":" + (m ? m->Text(item) : std::string("nil")));
  };
}

// The answer the field's handler gave to the last event of a target: a newer handler that runs
// the rest of the chain itself and then ends the dispatch, so nothing runs twice.
inline carbon::OSStatus g_lastAnswer = 1;
inline carbon::OSStatus Probe(carbon::EventHandlerCallRef call, carbon::EventRef e, void*) {
  g_lastAnswer = carbon::CallNextEventHandler(call, e);
  return carbon::noErr;
}
inline void InstallProbe(carbon::EventTargetRef target, std::vector<carbon::EventTypeSpec> types) {
  ASSERT_EQ(carbon::InstallEventHandler(target, Probe, static_cast<carbon::UInt32>(types.size()), types.data(), nullptr,
                                        nullptr),
            carbon::noErr);
}

class FieldInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::testing::TakeSystemLog();
    ct::ClearFailures();
    w = std::make_shared<fw::Window>();
    w->SetBounds(40, 40, 700, 300);
    grid = w->Add<fw::PushButton>("grid", 10, 60, 200, 100);
    w->Show();
    fw::testing::ProcessEvents(10);
    f = std::make_shared<MacOSXSearchField>();
    Record(*f, events);
    ASSERT_TRUE(f->Create(w.get()));
    f->Menu(std::make_shared<MacOSXMenu>());
    f->Top(13);
    f->Width(158);
    f->Left(650 - f->Width() - 10);
    f->Height(22);
    f->HasSearchIcon(true);
    f->Visible(true);
    events.clear();
  }
  void TearDown() override {
    if (f->Handle()) f->Destroy();
    ct::ClearFailures();
  }
  carbon::HIViewRef View() const { return static_cast<carbon::HIViewRef>(f->Handle()); }
  std::vector<std::string> events;
  std::shared_ptr<fw::Window> w;
  std::shared_ptr<fw::PushButton> grid;
  std::shared_ptr<MacOSXSearchField> f;
};

}  // namespace sftest
