#pragma once
// The About box: the application's icon, its name with the version, and the maker's web address
// as a link. An ordinary window that nobody waits for; Escape hides it.
#include <memory>
#include <string>

#include "framework/ImageWell.h"
#include "framework/StaticText.h"
#include "framework/Window.h"

class wAbout : public fw::Window {
 public:
  wAbout();

  std::shared_ptr<fw::ImageWell> ImageWell1;
  std::shared_ptr<fw::StaticText> StaticText1;
  std::shared_ptr<fw::StaticText> StaticText4;

  void Event_Open() override;
  bool Event_KeyDown(const std::string& key) override;
  void StaticText4_MouseEnter();
  void StaticText4_MouseMove(int x, int y);
  bool StaticText4_MouseDown(int x, int y);
  void StaticText4_MouseExit();

  // The box lives on by itself until it is closed: nobody holds it for it.
  static void Keep(const std::shared_ptr<wAbout>& box);
  static int OpenCount();
};
