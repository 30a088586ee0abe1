#pragma once
// The platform's message dialog: an icon, a message, an explanation and up to three buttons,
// shown application-modal or as a sheet over a window. Built on Window and PushButton, so the
// testing hooks for modal windows drive it (MessageDialog::FromWindow finds it in a hook).
#include <memory>
#include <string>

namespace fw {

class Window;
class MessageDialogWindow;

class MessageDialogButton {
 public:
  std::string Caption() const { return caption_; }
  void Caption(const std::string& c) { caption_ = c; }
  bool Visible() const { return visible_; }
  void Visible(bool v) { visible_ = v; }
  bool Default() const { return default_; }
  void Default(bool v) { default_ = v; }
  bool Cancel() const { return cancel_; }
  void Cancel(bool v) { cancel_ = v; }

 private:
  std::string caption_;
  bool visible_ = true, default_ = false, cancel_ = false;
};

using MessageDialogButtonPtr = std::shared_ptr<MessageDialogButton>;

class MessageDialog {
 public:
  enum Icons { GraphicNone = -1, GraphicNote = 0, GraphicCaution = 1, GraphicStop = 2, GraphicQuestion = 3 };

  MessageDialog();
  ~MessageDialog();
  MessageDialog(const MessageDialog&) = delete;
  MessageDialog& operator=(const MessageDialog&) = delete;

  int Icon() const { return icon_; }
  void Icon(int i) { icon_ = i; }
  std::string Title() const { return title_; }
  void Title(const std::string& t) { title_ = t; }
  std::string Message() const { return message_; }
  void Message(const std::string& m) { message_ = m; }
  // Secondary text under the message; "" shows none.
  std::string Explanation() const { return explanation_; }
  void Explanation(const std::string& e) { explanation_ = e; }

  // "OK", shown, the default button.
  const MessageDialogButtonPtr& ActionButton() const { return action_; }
  // "Cancel", hidden until made visible; Escape and the close box press it.
  const MessageDialogButtonPtr& CancelButton() const { return cancel_; }
  // "Don't Save", hidden until made visible; stands apart at the left.
  const MessageDialogButtonPtr& AlternateActionButton() const { return alternate_; }

  // Application-modal; returns the pressed button (the action button for a dialog dismissed by
  // its close box while it has no visible cancel button).
  MessageDialogButtonPtr ShowModal();
  // As a sheet over parent (application-modal when parent is nil).
  MessageDialogButtonPtr ShowModalWithin(Window* parent);

  // For a test hook: the dialog behind a modal window, nullptr for any other window.
  static MessageDialog* FromWindow(Window& w);
  // Presses one of the dialog's buttons while it shows (as a click would).
  void Push(const MessageDialogButtonPtr& button);
  // The window while the dialog shows (nullptr otherwise).
  Window* DialogWindow() const;

 private:
  friend class MessageDialogWindow;
  MessageDialogButtonPtr Run(Window* parent);
  int icon_ = GraphicNote;
  std::string title_, message_, explanation_;
  MessageDialogButtonPtr action_, cancel_, alternate_, result_;
  std::shared_ptr<MessageDialogWindow> window_;
};

}  // namespace fw
