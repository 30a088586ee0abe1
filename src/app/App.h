#pragma once
// The application object: the framework's application with nothing added. Menu commands are served
// by the main window and the framework, never by this object.
#include "framework/App.h"

class App : public fw::App {
 public:
  using fw::App::App;

  // The program's application object (nullptr while the framework runs without one of ours).
  static App* Current();
};

// The maker's web address: the Help menu's home-page item and the About box both open it.
// Short enough to be read whole in the About box's one-line link label.
inline constexpr const char* kHomePageURL = "https://hollenby.example/";
// Names the preferences file ("<identifier>.plist" in the Preferences folder).
inline constexpr const char* kAppIdentifier = "com.hollenby.orvanta";
