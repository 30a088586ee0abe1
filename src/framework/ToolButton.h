#pragma once
#include <memory>
#include <string>

#include "framework/Picture.h"

class QAction;

namespace fw {

class Toolbar;

// One item of a window's tool bar. A click raises the tool bar's Action with the item.
class ToolButton : public std::enable_shared_from_this<ToolButton> {
 public:
  // Styles: 0 push button, 1 toggle button, 2 separator, 3 drop-down, 4 flexible space, 6 fixed space
  // (spaces and separators are drawn as a separator line and run nothing).
  enum Styles { PushButtonStyle = 0, ToggleButtonStyle = 1, SeparatorStyle = 2, DropDownStyle = 3,
                FlexibleSpaceStyle = 4, SpaceStyle = 6 };

  ToolButton();
  ~ToolButton();
  ToolButton(const ToolButton&) = delete;
  ToolButton& operator=(const ToolButton&) = delete;

  std::string Name() const { return name_; }
  void Name(const std::string& n) { name_ = n; }
  std::string Caption() const { return caption_; }
  void Caption(const std::string& c);
  PicturePtr Icon() const { return icon_; }
  void Icon(PicturePtr p);
  int Style() const { return style_; }
  void Style(int s);
  bool IsSpace() const;
  std::string HelpTag() const { return helpTag_; }
  void HelpTag(const std::string& t);
  bool Enabled() const { return enabled_; }
  void Enabled(bool v);
  bool Visible() const { return visible_; }
  void Visible(bool v);
  // The pressed state of a toggle button.
  bool Pushed() const { return pushed_; }
  void Pushed(bool v);
  Toolbar* Parent() const { return toolbar_; }

  // Clicks the item as the user would (nothing for a disabled, hidden or space item).
  void Push();

  // Framework use.
  QAction* Action() const { return action_; }
  void Attach(Toolbar* bar, QAction* action);
  void Detach();

 private:
  void Sync();
  std::string name_, caption_, helpTag_;
  PicturePtr icon_;
  int style_ = PushButtonStyle;
  bool enabled_ = true, visible_ = true, pushed_ = false;
  Toolbar* toolbar_ = nullptr;
  QAction* action_ = nullptr;
};

using ToolButtonPtr = std::shared_ptr<ToolButton>;
// The name the program's handlers use for a clicked item.
using ToolItem = ToolButton;

}  // namespace fw
