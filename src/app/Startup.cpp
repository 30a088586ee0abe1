#include "app/Startup.h"

#include <memory>

#include "framework/App.h"
#include "framework/Window.h"

namespace orvanta {

int Main(int argc, char** argv) {
  fw::App app(argc, argv);
  std::shared_ptr<fw::Window> main;
  return app.Run([&] {
    main = std::make_shared<fw::Window>();
    main->Title("Orvanta");
    main->SetBounds(120, 120, 760, 480);
    main->Show();
  });
}

}  // namespace orvanta
