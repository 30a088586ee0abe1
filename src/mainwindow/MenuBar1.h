#pragma once
// The program's one menu bar: File, Edit, Database and Help, built item by item on first use.
#include <memory>

#include "framework/MenuBar.h"

class MenuBar1 : public fw::MenuBar {
 public:
  // The shared instance: created and built on the first request, kept until Release.
  static std::shared_ptr<MenuBar1> Shared();
  static void Release();

  void Constructor();
  void Untitled0();
  void Untitled1();
  void Untitled2();
  void Untitled3();
};
