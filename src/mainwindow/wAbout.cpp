/*
 * Builds the About box and its behaviour. The constructor lays out a fixed-size document window
 * without minimise or maximise buttons, holding the icon, a title line and the home page address
 * styled as a link. Event_Open then centres the box on the first screen and writes the running
 * application's version into the title line. The link's mouse handlers switch the cursor to a
 * pointing hand over it and open the address on a click. Keep hands a box to the application to
 * hold, and OpenCount counts the visible boxes among the application's windows.
 */
#include "mainwindow/wAbout.h"

#include "app/App.h"
#include "controls/sourcelist/Artwork.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Screen.h"
#include "mainwindow/DesignProperties.h"
#include "mainwindow/DesktopOpen.h"

namespace {
// Half pixels of the centring go toward zero.
int Centre(int screen, int window) { return static_cast<int>(static_cast<double>(screen - window) / 2.0); }
}  // namespace

wAbout::wAbout() {
  Title("About Orvanta");
  Frame(FrameType::Document);
  design::CloseButton(*this, true);
  design::MinimizeButton(*this, false);
  design::MaximizeButton(*this, false);
  // Only the main window carries the menu bar; its shortcuts still answer while the box is in front.
  MenuBarVisible(false);
  Resizeable(false);
  SetBounds(200, 200, 385, 171);

  ImageWell1 = Add<fw::ImageWell>("ImageWell1", 20, 14, 163, 137);
  ImageWell1->Image(orvanta_128());

  StaticText1 = Add<fw::StaticText>("StaticText1", 195, 21, 170, 20);
  StaticText1->TextFont("System");
  StaticText1->TextSize(16);
  StaticText1->TextColor(fw::Colors::Black);

  StaticText4 = Add<fw::StaticText>("StaticText4", 195, 80, 120, 20);
  StaticText4->TextFont("System");
  StaticText4->TextSize(10);
  StaticText4->TextColor(fw::RGB(0x00, 0x00, 0xFF));
  design::Underline(*StaticText4, true);
  StaticText4->Text(kHomePageURL);

  StaticText4->MouseEnter = [this] { StaticText4_MouseEnter(); };
  StaticText4->MouseMove = [this](int x, int y) { StaticText4_MouseMove(x, y); };
  StaticText4->MouseDown = [this](int x, int y) { return StaticText4_MouseDown(x, y); };
  StaticText4->MouseExit = [this] { StaticText4_MouseExit(); };
}

// Centring happens before the base open runs; without screen 0 the box keeps its bounds at 200,
// 200. For example, a screen 1440 wide and the window's 385 give (1440 - 385) / 2 = 527.5, placed
// at 527.
void wAbout::Event_Open() {
  if (fw::ScreenPtr screen = fw::GetScreen(0)) {
    Left(Centre(screen->Width(), Width()));
    Top(Centre(screen->Height(), Height()));
  }
  auto* app = fw::App::Current();
  // Without a current application the line reads "Orvanta V" with nothing after it.
  StaticText1->Text("Orvanta V" + (app ? app->ShortVersion() : std::string()));
  fw::Window::Event_Open();
}

bool wAbout::Event_KeyDown(const std::string& key) {
  // Only the single character 27 (Escape) is taken: the box is hidden, not closed, and the key
  // counts as handled. Any other key returns false.
  if (key.size() == 1 && key[0] == 27) {
    Hide();
    return true;
  }
  return false;
}

void wAbout::StaticText4_MouseEnter() {}

// The cursor is set again on every move and put back only on exit.
void wAbout::StaticText4_MouseMove(int x, int y) { StaticText4->MouseCursor(fw::MouseCursor::PointingHand); }

bool wAbout::StaticText4_MouseDown(int x, int y) {
  desktop::OpenAddress(kHomePageURL, "The home page could not be opened.");
  return false;
}

void wAbout::StaticText4_MouseExit() { StaticText4->MouseCursor(fw::MouseCursor::Standard); }

void wAbout::Keep(const std::shared_ptr<wAbout>& box) {
  // The application holds it: released once closed, or in the program's finalisation, always
  // while the toolkit's windows can still be destroyed.
  if (auto* app = fw::App::Current()) app->KeepUntilClosed(box);
}

// A box hidden by Escape is not counted; without a current application the count is 0.
int wAbout::OpenCount() {
  int n = 0;
  if (auto* app = fw::App::Current())
    for (fw::Window* w : app->Windows())
      if (auto* b = dynamic_cast<wAbout*>(w); b && b->Visible()) ++n;
  return n;
}
