/*
 * Builds the list editor around one text area holding the text it was given; OK hands that text to
 * Accept, when one is set, and hides the window only on success, while Cancel and Escape hide it
 * with result false.
 */
#include "editing/wEditList.h"

wEditList::wEditList(const std::string& text) {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(true);
  MinWidth(64);
  MinHeight(64);
  MaximizeButton(false);
  SetBounds(200, 200, 239, 248);

  StaticText1 = Add<fw::StaticText>("StaticText1", 20, 14, 199, 20);
  StaticText1->Text("Edit List");
  StaticText1->TextAlign(fw::StaticText::Align::Center);
  StaticText1->TabIndex(0);

  Separator1 = Add<fw::Separator>("Separator1", 0, 192, 239, 4);
  Separator1->TabIndex(2);

  btnOK = Add<fw::PushButton>("btnOK", 160, 208, 59, 20);
  btnOK->Caption("OK");
  btnOK->Default(true);
  btnOK->TabIndex(4);

  btnCancel = Add<fw::PushButton>("btnCancel", 89, 208, 59, 20);
  btnCancel->Caption("Cancel");
  btnCancel->Cancel(true);
  btnCancel->TabIndex(3);

  efList = Add<fw::TextArea>("efList", 20, 40, 199, 140);
  efList->Border(true);
  efList->ScrollbarVertical(true);
  efList->ScrollbarHorizontal(false);
  efList->AcceptTabs(false);
  efList->TabIndex(1);
  // No control is locked to an edge: the controls keep their places when the window is resized.
  for (auto& c : Controls()) c->LockLeft(true), c->LockTop(true), c->LockRight(false), c->LockBottom(false);

  btnOK->Action = [this] { btnOK_Action(); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  efList->KeyDown = [this](const std::string& k) { return efList_KeyDown(k); };

  efList->Text(text);
}

void wEditList::btnOK_Action() {
  // With no Accept, result is true; when Accept returns false, result stays false and the window
  // stays up.
  result = !Accept || Accept(efList->Text());
  if (result) Hide();
}

void wEditList::btnCancel_Action() {
  result = false;
  Hide();
}

bool wEditList::efList_KeyDown(const std::string& key) {
  // Character 27 is Escape; any other key, or an empty key string, is left to the text area.
  if (key.empty() || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}

// Keys that reach the window itself get the same treatment: only Escape cancels.
bool wEditList::Event_KeyDown(const std::string& key) { return efList_KeyDown(key); }
