/*
 * Holds a tool bar item's settings and, while the item is attached, mirrors them onto its QAction.
 * Each setter stores its value and then calls Sync, which rewrites every property of the action.
 * Detach only drops the links, so the settings survive for a later Attach.
 */
#include "framework/ToolButton.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

#include "framework/App.h"
#include "framework/Toolbar.h"

namespace fw {

ToolButton::ToolButton() = default;

ToolButton::~ToolButton() = default;

void ToolButton::Attach(Toolbar* bar, QAction* action) {
  toolbar_ = bar;
  action_ = action;
  Sync();
}

void ToolButton::Detach() {
  action_ = nullptr;
  toolbar_ = nullptr;
}

bool ToolButton::IsSpace() const {
  return style_ == SeparatorStyle || style_ == FlexibleSpaceStyle || style_ == 5 || style_ == SpaceStyle;
}

void ToolButton::Sync() {
  if (!action_) return;
  action_->setText(QString::fromStdString(caption_));
  // Without a help tag, the caption is shown as the tooltip.
  action_->setToolTip(QString::fromStdString(helpTag_.empty() ? caption_ : helpTag_));
  action_->setEnabled(enabled_);
  action_->setVisible(visible_);
  action_->setCheckable(style_ == ToggleButtonStyle);
  action_->setChecked(pushed_);
  // The picture is composited into a pixmap for the icon; with no picture, the icon is cleared.
  if (icon_)
    action_->setIcon(QIcon(QPixmap::fromImage(icon_->Composited())));
  else
    action_->setIcon(QIcon());
}

void ToolButton::Caption(const std::string& c) {
  caption_ = c;
  Sync();
}
void ToolButton::Icon(PicturePtr p) {
  icon_ = std::move(p);
  Sync();
}
void ToolButton::Style(int s) {
  style_ = s;
  Sync();
}
void ToolButton::HelpTag(const std::string& t) {
  helpTag_ = t;
  Sync();
}
void ToolButton::Enabled(bool v) {
  enabled_ = v;
  Sync();
}
void ToolButton::Visible(bool v) {
  visible_ = v;
  Sync();
}
void ToolButton::Pushed(bool v) {
  pushed_ = v;
  Sync();
}

void ToolButton::Push() {
  // Nothing happens while InYield() is true.
  if (!enabled_ || !visible_ || IsSpace() || InYield()) return;
  if (action_) {
    // Through the toolkit's own click path, as a real click goes.
    action_->trigger();
    return;
  }
  // An unattached toggle flips before the tool bar is told, so the handler sees the new state.
  if (style_ == ToggleButtonStyle) Pushed(!pushed_);
  if (toolbar_) toolbar_->ItemClicked(*this);
}

}  // namespace fw
