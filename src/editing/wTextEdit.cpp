/*
 * Builds the long-text editor, a text area above Cancel and OK; the caller fills and reads
 * TextArea1, and OK hides the window with result true, Cancel or Escape with it false.
 */
#include "editing/wTextEdit.h"

wTextEdit::wTextEdit() {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(true);
  SetBounds(200, 200, 395, 262);

  TextArea1 = Add<fw::TextArea>("TextArea1", 20, 14, 355, 194);
  TextArea1->Border(true);
  TextArea1->ScrollbarVertical(true);
  TextArea1->ScrollbarHorizontal(false);
  TextArea1->AcceptTabs(false);
  TextArea1->TabIndex(0);

  btnCancel = Add<fw::PushButton>("btnCancel", 203, 220, 80, 20);
  btnCancel->Caption("Cancel");
  btnCancel->Cancel(true);
  btnCancel->TabIndex(1);

  btnOK = Add<fw::PushButton>("btnOK", 295, 220, 80, 20);
  btnOK->Caption("OK");
  btnOK->Default(true);
  btnOK->TabIndex(2);
  // Each control is pinned to the top and left only, so a resize neither moves nor stretches any
  // of them.
  for (auto& c : Controls()) c->LockLeft(true), c->LockTop(true), c->LockRight(false), c->LockBottom(false);

  TextArea1->KeyDown = [this](const std::string& k) { return TextArea1_KeyDown(k); };
  btnOK->Action = [this] { btnOK_Action(); };
  btnCancel->Action = [this] { btnCancel_Action(); };
}

bool wTextEdit::TextArea1_KeyDown(const std::string& key) {
  // Escape (character 27) cancels and is reported handled; other keys return false.
  if (key.empty() || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}

void wTextEdit::btnOK_Action() {
  result = true;
  Hide();
}

void wTextEdit::btnCancel_Action() {
  result = false;
  Hide();
}

bool wTextEdit::Event_KeyDown(const std::string& key) { return TextArea1_KeyDown(key); }
