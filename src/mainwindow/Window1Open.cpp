// Opening the main window, keeping its layout in step with its size, and remembering its bounds
// and toolbar state in the preferences file.
#include "app/App.h"
#include "controls/searchfield/MacOSXMenu.h"
#include "controls/searchfield/MacOSXSearchField.h"
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/AppleListboxRow.h"
#include "controls/sourcelist/GradientCanvas.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/PrinterSetup.h"
#include "framework/Text.h"
#include "mainwindow/Window1.h"
#include "plist/plist.h"
#include "plist/plistDict.h"
#include "store/DBModule.h"

void Window1::Event_Open() {
  SmartSplitter1->setHandleType(4);
  SmartSplitter1->Width(1);
  lbItems->Heading(0, " ");

  fw::FolderItemPtr prefsFile = fw::SpecialFolder::Preferences()->Child(std::string(kAppIdentifier) + ".plist");
  plist::RemoveAbandonedSaves(prefsFile);
  prefs = std::make_shared<plist>(prefsFile);
  if (prefs->LeftUnread()) SayPreferencesUnread(prefsFile);

  if (DBModule::OpenDatabase()) {
    DBModule::DisplayLists(*lbSource);
    // Once a command has met a data file another program replaced, and has ended.
    if (auto* app = fw::App::Current()) app->AfterUserInput([this] { FollowDataFile(); });
  } else {
    // The store has said why (or the password was not given); the remaining steps do no harm.
    if (auto* app = fw::App::Current()) app->Quit(0);
  }

  if (SearchField->Create(this)) {
    SearchField->Menu(std::make_shared<MacOSXMenu>());
    SearchField->Top(13);
    SearchField->Width(158);
    PlaceSearchField();
    SearchField->Height(22);
    SearchField->HasSearchIcon(true);
    SearchField->Visible(true);
  }

  GradientCanvas1->DrawBackground();
  canvTop->DrawBackground();

  printSetup = std::make_shared<fw::PrinterSetup>();

  auto root = prefs->root;
  int left = static_cast<int>(root->GetInteger("Left", -1));
  int top = static_cast<int>(root->GetInteger("Top", -1));
  int width = static_cast<int>(root->GetInteger("Width", -1));
  int height = static_cast<int>(root->GetInteger("Height", -1));
  if (left != -1) Left(left);
  if (top != -1) Top(top);
  if (width != -1) Width(width);
  if (height != -1) Height(height);

  ToolbarVisible(fw::TextEqual(root->GetString("ShowToolBar", "Y"), "Y"));

  chkbuttons();
  if (auto* app = fw::App::Current()) app->AutoQuit(true);
  fw::Window::Event_Open();
}

// A settings file that could not be read is named once, before anything else is asked of the
// user, with what follows for the window's place and the toolbar: kept in a new file once the
// unreadable one is moved aside under a name of its own, or not kept while it stays in the way
// (with the reason, when the machine or a link keeps it from being read).
void Window1::SayPreferencesUnread(const fw::FolderItemPtr& file) {
  const std::string settings = "the window's position and size and the toolbar setting";
  std::string explanation;
  if (fw::FolderItemPtr kept = prefs->SetAside()) {
    explanation = "It is kept as " + kept->Name() + " in the same folder. Orvanta starts with its standard window " +
                  "and from now on keeps " + settings + " in a new settings file.";
  } else if (file->Directory()) {
    explanation = "It is a folder, not a file, and is left as it is. Orvanta starts with its standard window and "
                  "keeps " + settings + " only once the folder has been moved away.";
  } else {
    // What keeps it from being read, when the machine or a link is the reason rather than the file.
    const std::string& why = prefs->UnreadReason();
    explanation = "It is left as it is" + (why.empty() ? std::string() : ": " + why) +
                  ". Orvanta starts with its standard window and keeps " + settings +
                  " only once the file can be read or has been moved away.";
  }
  DBModule::ShowError("The settings file " + file->AbsolutePath() + " could not be read.", explanation);
}

void Window1::FollowDataFile() {
  auto refresh = [this](bool open) {
    if (open) ReadDataFileAgain();
    chkbuttons();
  };
  // A dialog followed the file while it was up; what the window shows is the old file's until now.
  DBModule::FollowedUnderDialog(refresh);
  if (DBModule::ReplacedFileMet()) DBModule::FollowReplacedFile(refresh);
}

// The lists of the file now in place, and the chosen list again when that file has it, with its
// search and sort as far as its columns allow: the rows the user sees are the file's. Without it,
// no list is chosen.
void Window1::ReadDataFileAgain() {
  const std::string chosen = DBModule::CurrentTable;
  DBModule::DisplayLists(*lbSource);
  AppleListboxRowPtr again;
  for (int line = 0; line < lbSource->ListCount() && !again; ++line)
    if (auto row = lbSource->GetChildAtRowNumber(line); row && !chosen.empty() && row->Text == chosen) again = row;
  if (!again) {
    ClearGrid();
    stTable->Text("");
    DBModule::CurrentTable.clear();
    SetUpSearchMenu();
    return;
  }
  rechoosing_ = true;
  lbSource->SelectRow(again);
  rechoosing_ = false;
  ReadChosenListAgain();
}

// The field's right edge stays 10 pixels inside the header strip's right edge.
void Window1::PlaceSearchField() {
  int right = canvTop->Left() + canvTop->Width();
  SearchField->Left(right - SearchField->Width() - 10);
}

void Window1::Event_Resizing() {
  PlaceSearchField();
  SmartSplitter1->behave();
  fw::Window::Event_Resizing();
}

void Window1::StoreBounds() {
  auto root = prefs->root;
  root->SetInteger("Top", Top());
  root->SetInteger("Left", Left());
  root->SetInteger("Width", Width());
  root->SetInteger("Height", Height());
}

void Window1::WriteBounds() {
  if (!prefs) return;
  StoreBounds();
  prefs->Save();
}

void Window1::Event_Resized() {
  PlaceSearchField();
  SmartSplitter1->behave();
  GradientCanvas1->DrawBackground();
  WriteBounds();
  fw::Window::Event_Resized();
}

void Window1::Event_Moved() {
  WriteBounds();
  fw::Window::Event_Moved();
}

void Window1::Event_Close() {
  if (prefs) {
    prefs->root->SetString("ShowToolBar", ToolbarVisible() ? "Y" : "N");
    // A move or resize still settling is stored here: saved after the close, it would make the
    // readable copy anew.
    StoreBounds();
    // The last save of the window's life also removes the readable copy a binary file is saved
    // through, so nothing but the preferences file stays in the user's folder; nothing is saved
    // after it.
    prefs->Save(true);
    prefs.reset();
  }
  fw::Window::Event_Close();
}
