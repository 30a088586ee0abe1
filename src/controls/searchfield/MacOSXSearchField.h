#pragma once
// A native search field placed in a framework window. Not a framework control: the framework
// neither draws nor positions it; everything goes through the field's view reference, and what
// the person does with it comes back as Carbon events, which become the field's own events.
//
// Make it with std::make_shared: the registry of live fields holds a reference to each.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/searchfield/MacOSXMenu.h"
#include "controls/searchfield/MacOSXSearchFieldModule.h"

namespace fw {
class Window;
}

class MacOSXSearchField : public std::enable_shared_from_this<MacOSXSearchField> {
 public:
  MacOSXSearchField() = default;
  virtual ~MacOSXSearchField();
  MacOSXSearchField(const MacOSXSearchField&) = delete;
  MacOSXSearchField& operator=(const MacOSXSearchField&) = delete;

  int32_t Handle() const { return pHandle; }
  operator int32_t() const { return pHandle; }  // wherever a view reference is expected

  // Makes the native view, enters it in the registry and places it in w's content view (nil: in
  // no window). False when a Carbon call failed (reported through Error and the system log).
  bool Create(fw::Window* w);
  bool AddToView(int32_t parentView);
  void Destroy();
  void SetFocus();

  // The frame in the superview's (the window content's) coordinates; 0 while there is no view.
  int32_t Left();
  int32_t Top();
  int32_t Width();
  int32_t Height();
  void Left(int32_t v);
  void Top(int32_t v);
  void Width(int32_t v);
  void Height(int32_t v);

  // Kept in the native view only.
  std::string Placeholder();
  void Placeholder(const std::string& v);
  bool Enabled();
  void Enabled(bool v);
  bool HasSearchIcon();
  void HasSearchIcon(bool v);
  bool Visible();
  void Visible(bool v);
  bool Active();
  void Active(bool v);
  std::string Text();
  void Text(const std::string& v);
  int32_t MaxWidth();
  void MaxWidth(int32_t v);
  int32_t MinWidth();
  void MinWidth(int32_t v);
  // A fresh wrapper of the view's menu on every call; never nil (an empty wrapper when there is
  // no view or the call failed).
  MacOSXMenuPtr Menu();
  void Menu(const MacOSXMenuPtr& m);

  // True: every change of the text raises Search or SearchCleared; False: only Return, Enter and
  // the cancel button do.
  bool LiveSearch = true;

  // Events (raised only when set).
  std::function<void()> LostFocus;
  std::function<void()> GotFocus;
  std::function<void(const std::string&)> Search;
  std::function<void()> SearchCleared;
  std::function<void()> Open;
  std::function<void()> Close;
  std::function<void(int32_t, const std::string&)> Error;
  std::function<void()> EnableMenuItems;
  std::function<void(MacOSXMenuPtr, int32_t)> MenuChanged;

  // The registry of live fields (process-wide).
  static std::vector<std::shared_ptr<MacOSXSearchField>>& SearchFields();
  static std::shared_ptr<MacOSXSearchField> FindSearchField(int32_t view);
  // The code as four characters in memory order.
  static std::string OSType(int32_t code);

 protected:
  void HandleError(int32_t code, const std::string& name);
  void HandleError(const std::string& message);

 private:
  friend struct MacOSXSearchFieldCallback;
  bool HasCancelButton();
  void HasCancelButton(bool v);
  void ChangeAttributes(int32_t set, int32_t clear);
  bool TestAttribute(int32_t value);
  static int32_t kHISearchFieldAttributesCancel() { return 1 << 0; }
  static int32_t kHISearchFieldAttributesSearchIcon() { return 1 << 1; }
  void GetFrame(MacOSXSearchFieldModule::HIRect& r);
  void SetFrame(MacOSXSearchFieldModule::HIRect& r);
  static std::string StringFromCFString(int32_t c);
  static int32_t CFStringFromString(const std::string& t);
  void RegisterCarbonEventHandlerForMenu(const MacOSXMenuPtr& m);
  int32_t CarbonEventReceived(int32_t callRef, int32_t event);
  int32_t SizeConstraints(int32_t event);
  int32_t ClickRouting(int32_t event);

  static void RegisterSearchField(MacOSXSearchField* f);
  static void UnregisterSearchField(MacOSXSearchField* f);
  static int32_t HandleCarbonEvent(int32_t callRef, int32_t event, int32_t userData);
  static void RegisterSearchFieldOnWindow(MacOSXSearchField* f, fw::Window* w);
  static void LogError(int32_t code, const std::string& name);
  static void LogError(const std::string& message);

  int32_t pHandle = 0;
  int32_t MyContentView = 0;
};

using MacOSXSearchFieldPtr = std::shared_ptr<MacOSXSearchField>;
