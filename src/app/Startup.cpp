#include "app/Startup.h"

#include <csignal>
#include <memory>

#include "app/App.h"
#include "app/FileTypes1.h"
#include "controls/searchfield/MacOSXSearchField.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "store/DBModule.h"

namespace orvanta {

void _InitFileTypes() { FileTypes1::_Initialize(); }

// The application object itself exists already (the toolkit needs it before anything else);
// here it is equipped with the shared menu bar.
void _NewAppInstance() {
  if (auto* app = fw::App::Current()) app->MenuBar(MenuBar1::Shared());
}

// The application object handles no menu command: the main window and the framework do.
void _ApplicationAddMenuHandlers() {}

void _MakeDefaultView() { Window1::SharedInstance(); }

int _Startup() {
  _InitFileTypes();
  _NewAppInstance();
  _ApplicationAddMenuHandlers();
  _MakeDefaultView();
  return 0;
}

void _Finalize() {
  // Windows first, while the toolkit they live in still exists: the boxes nobody holds, then
  // the main window.
  if (auto* app = fw::App::Current()) app->ReleaseKeptWindows();
  Window1::ReleaseSharedInstance();
  FileTypes1::_Finalize();
  if (auto* app = fw::App::Current()) app->MenuBar(nullptr);
  MenuBar1::Release();
  DBModule::db.reset();
  DBModule::CurrentTable.clear();
  MacOSXSearchField::SearchFields().clear();
}

int Main(int argc, char** argv) {
  // A file-size limit (ulimit -f) refuses a write as a full disk does; its signal would end the
  // program at the first write past it instead. Ignored, every such write fails like any other
  // refused write and is reported where that write's failures are.
  std::signal(SIGXFSZ, SIG_IGN);
  int code = 0;
  {
    App app(argc, argv);
    code = app.Run([] { _Startup(); });
    _Finalize();
  }
  return code;
}

}  // namespace orvanta
