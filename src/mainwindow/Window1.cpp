// The main window's layout, its controls in their designed order, the menu-item look-ups and the
// shared instance.
#include "mainwindow/Window1.h"

#include "controls/searchfield/MacOSXSearchField.h"
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/GradientCanvas.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/App.h"
#include "framework/MenuBar.h"
#include "framework/PrinterSetup.h"
#include "mainwindow/DesignProperties.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Toolbar1.h"
#include "plist/plist.h"

namespace {

// A function-local static, created empty on first call. SharedInstance and ReleaseSharedInstance
// both work on this one holder.
std::shared_ptr<Window1>& Shared() {
  static std::shared_ptr<Window1> instance;
  return instance;
}

// The search field of the main window: it only remembers which window holds it.
class Window1SearchField : public MacOSXSearchField {
 public:
  // Keeps a plain pointer, so the field does not keep the window alive; the window holds the field
  // through SearchField.
  explicit Window1SearchField(Window1* owner) : owner_(owner) {}
  Window1* Owner() const { return owner_; }

 private:
  Window1* owner_;
};

}  // namespace

// Creates and shows a window only when the holder is empty. Later calls return that same window
// until ReleaseSharedInstance resets the holder.
std::shared_ptr<Window1> Window1::SharedInstance() {
  auto& instance = Shared();
  if (!instance) {
    instance = std::make_shared<Window1>();
    // The framework runs the window's Open handler once the window stands (controls, menus).
    instance->Show();
  }
  return instance;
}

// Drops only this holder's reference; the window is destroyed when no other holder remains.
void Window1::ReleaseSharedInstance() { Shared().reset(); }

// Layout runs first because it attaches the menu bar, and MenuNamed returns null while the window
// has no bar.
Window1::Window1() {
  Layout();
  CreateControls();
  AddMenuHandlers();
}

Window1::~Window1() {
  // The application outlives its windows; its after-input work must not reach a window gone.
  if (auto* app = fw::App::Current()) app->AfterUserInput(nullptr);
}

// The 714 by 480 size matches the control bounds below. The grid ends at x 200 + 514 = 714, and
// the bottom bar starts at y 441 and is 39 high, so 441 + 39 = 480.
void Window1::Layout() {
  MenuBar(MenuBar1::Shared());
  design::Placement(*this, 0);
  Width(714);
  Height(480);
  MinWidth(64);
  MinHeight(64);
  MaxWidth(32000);
  MaxHeight(32000);
  Frame(FrameType::Document);
  design::Composite(*this, true);
  HasBackColor(false);
  BackColor(fw::Colors::White);
  Title("");
  design::FullScreen(*this, false);
  design::MenuBarVisible(*this, true);
  design::CloseButton(*this, true);
  Resizeable(true);
  design::LiveResize(*this, false);
  design::MaximizeButton(*this, false);
  design::MinimizeButton(*this, true);
}

void Window1::CreateControls() { CreateControlsStep(); }

void Window1::CreateControlsStep() {
  // lbSource: the source list of tables.
  lbSource = std::make_shared<AppleListbox>();
  // Fills the left 200 pixels down to the bottom bar at y 441. It is locked left, top and bottom,
  // so it grows in height but not in width when the window resizes.
  Add(lbSource, "lbSource", 0, 0, 200, 441);
  lbSource->TextSize(0);
  lbSource->LockLeft(true);
  lbSource->LockTop(true);
  lbSource->LockRight(false);
  lbSource->LockBottom(true);
  lbSource->Visible(true);
  lbSource->Enabled(true);
  lbSource->TabIndex(4);
  lbSource->HelpTag("");
  lbSource->Border(true);
  lbSource->ColumnCount(1);
  lbSource->ColumnWidths("");
  lbSource->HasHeading(false);
  lbSource->DefaultRowHeight(-1);
  lbSource->TextFont("System");
  lbSource->Hierarchical(true);
  lbSource->EnableDragReorder(false);
  lbSource->RequiresSelection(true);
  lbSource->SelectionType(fw::Listbox::SelectionSingle);
  lbSource->ColumnsResizable(false);
  lbSource->UseFocusRing(false);
  lbSource->ShowNewItems = false;
  lbSource->HasFocus = false;
  lbSource->Change = [this] { lbSource_Change(); };
  // Only the row reaches the handler; the column and click coordinates are dropped.
  lbSource->CellClick = [this](int row, int, int, int) { return lbSource_CellClick(row); };
  lbSource->KeyDown = [this](const std::string& key) { return lbSource_KeyDown(key); };

  // lbItems: the records grid.
  lbItems = std::make_shared<fw::Listbox>();
  // Sits right of the source list at x 200, below the 47-pixel header strip. It is 514 wide to
  // reach x 714 and 394 high to end at the bottom bar (47 + 394 = 441). Locked on all four sides,
  // it is the one control that takes both width and height changes.
  Add(lbItems, "lbItems", 200, 47, 514, 394);
  lbItems->TextSize(0);
  lbItems->LockLeft(true);
  lbItems->LockTop(true);
  lbItems->LockRight(true);
  lbItems->LockBottom(true);
  lbItems->Visible(true);
  lbItems->Enabled(true);
  lbItems->TabIndex(1);
  lbItems->HelpTag("");
  lbItems->Border(true);
  lbItems->ColumnCount(1);
  lbItems->ColumnWidths("");
  lbItems->HasHeading(true);
  lbItems->DefaultRowHeight(-1);
  lbItems->TextFont("System");
  lbItems->Hierarchical(false);
  lbItems->EnableDragReorder(false);
  lbItems->RequiresSelection(false);
  lbItems->SelectionType(fw::Listbox::SelectionSingle);
  lbItems->ColumnsResizable(true);
  lbItems->UseFocusRing(false);
  lbItems->CellBackgroundPaint = [this](fw::Graphics& g, int row, int column) {
    return lbItems_CellBackgroundPaint(g, row, column);
  };
  lbItems->CellTextPaint = [this](fw::Graphics& g, int row, int column, int x, int y) {
    return lbItems_CellTextPaint(g, row, column, x, y);
  };
  lbItems->MouseMove = [this](int x, int y) { lbItems_MouseMove(x, y); };
  lbItems->CellClick = [this](int row, int column, int x, int y) { return lbItems_CellClick(row, column, x, y); };
  lbItems->DoubleClick = [this] { lbItems_DoubleClick(); };
  lbItems->Change = [this] { lbItems_Change(); };
  lbItems->HeaderPressed = [this](int column) { return lbItems_HeaderPressed(column); };
  lbItems->KeyDown = [this](const std::string& key) { return lbItems_KeyDown(key); };

  // SmartSplitter1: the one-pixel bar between the lists and the grid.
  SmartSplitter1 = std::make_shared<SmartSplitter>();
  // One pixel wide at x 200, along the source list's right edge, running from the top down to the
  // bottom bar.
  Add(SmartSplitter1, "SmartSplitter1", 200, 0, 1, 441);
  SmartSplitter1->LockLeft(false);
  SmartSplitter1->LockTop(true);
  SmartSplitter1->LockRight(false);
  SmartSplitter1->LockBottom(true);
  SmartSplitter1->Visible(true);
  SmartSplitter1->Enabled(true);
  SmartSplitter1->TabIndex(4);
  SmartSplitter1->HelpTag("");
  SmartSplitter1->UseFocusRing(true);
  SmartSplitter1->AcceptFocus(false);
  design::AcceptTabs(*SmartSplitter1, false);
  SmartSplitter1->EraseBackground(true);
  SmartSplitter1->handleLarge = false;
  SmartSplitter1->MaxLimit = 0;
  SmartSplitter1->MinLimit = 0;
  SmartSplitter1->MaxLimitOffset = 0;
  SmartSplitter1->MinLimitOffset = 0;
  SmartSplitter1->StayProportional = false;
  SmartSplitter1->handleDimple = false;
  SmartSplitter1->doNotAttachEmbeddedControls = false;
  SmartSplitter1->StopAtMinOffset = false;
  SmartSplitter1->StopAtMaxOffset = false;
  SmartSplitter1->showWarningsDialogs = false;
  SmartSplitter1->DisableLiveDrag = false;
  SmartSplitter1->Moved = [this](int distance) { SmartSplitter1_Moved(distance); };

  // SearchField: not a control of the toolkit; its native field is made by the Open handler, so
  // only LiveSearch takes hold here.
  SearchField = std::make_shared<Window1SearchField>(this);
  // Unlike the other controls it is never passed to Add, so it gets no name or bounds here.
  SearchField->Visible(true);
  SearchField->Enabled(true);
  SearchField->HasSearchIcon(false);
  SearchField->Active(false);
  SearchField->LiveSearch = true;
  SearchField->MenuChanged = [this](std::shared_ptr<MacOSXMenu> menu, int32_t item) { SearchField_MenuChanged(menu, item); };
  SearchField->SearchCleared = [this] { SearchField_SearchCleared(); };
  SearchField->Search = [this](const std::string& text) { SearchField_Search(text); };

  // GradientCanvas1: the bottom bar.
  GradientCanvas1 = std::make_shared<GradientCanvas>();
  // Spans the full 714-pixel width from y 441. It is locked left, right and bottom, so it
  // stretches with the window's width and stays on its bottom edge.
  Add(GradientCanvas1, "GradientCanvas1", 0, 441, 714, 39);
  GradientCanvas1->LockLeft(true);
  GradientCanvas1->LockTop(false);
  GradientCanvas1->LockRight(true);
  GradientCanvas1->LockBottom(true);
  GradientCanvas1->Visible(true);
  GradientCanvas1->Enabled(true);
  GradientCanvas1->TabIndex(10);
  GradientCanvas1->HelpTag("");
  GradientCanvas1->StartColor = fw::RGB(0xC4, 0xC4, 0xC4);
  GradientCanvas1->EndColor = fw::RGB(0x97, 0x97, 0x97);
  GradientCanvas1->DrawTopLine = true;
  GradientCanvas1->DrawBottomLine = false;
  GradientCanvas1->DrawLeftLine = false;
  GradientCanvas1->DrawRightLine = false;
  GradientCanvas1->UseFocusRing(true);
  GradientCanvas1->AcceptFocus(false);
  design::AcceptTabs(*GradientCanvas1, false);
  GradientCanvas1->EraseBackground(true);

  // stCount: the record count, lying on the bottom bar.
  stCount = std::make_shared<fw::StaticText>();
  Add(stCount, "stCount", 9, 452, 100, 20);
  // Parented to the bottom bar; its bounds 9,452 lie inside the bar's area, which starts at 0,441.
  stCount->Parent(GradientCanvas1.get());
  stCount->LockLeft(false);
  stCount->LockTop(false);
  stCount->LockRight(false);
  stCount->LockBottom(true);  // keeps its place within the bar, which follows the bottom edge
  stCount->Visible(true);
  stCount->Enabled(true);
  stCount->TabIndex(0);
  stCount->HelpTag("");
  stCount->Text("Untitled");
  stCount->TextAlign(fw::StaticText::Align::Left);
  stCount->TextColor(fw::Colors::Black);
  stCount->Multiline(false);
  stCount->TextFont("System");
  stCount->Bold(false);

  // Toolbar11: the window's toolbar with its ten items.
  Toolbar11 = std::make_shared<Toolbar1>();
  Add(Toolbar11, "Toolbar11", 68, 503, 100, 32);
  Toolbar11->Visible(true);
  Toolbar11->Enabled(true);
  // The handler takes a tool-item pointer, so the pressed button's reference is passed by address.
  Toolbar11->Action = [this](fw::ToolButton& item) { Toolbar11_Action(&item); };

  // canvTop: the header strip right of the splitter.
  canvTop = std::make_shared<GradientCanvas>();
  // The header strip above the grid, matching its x 200 and 514 width. Its 47-pixel height is
  // where the grid's top begins.
  Add(canvTop, "canvTop", 200, 0, 514, 47);
  canvTop->LockLeft(true);
  canvTop->LockTop(true);
  canvTop->LockRight(true);
  canvTop->LockBottom(false);
  canvTop->Visible(true);
  canvTop->Enabled(true);
  canvTop->TabIndex(7);
  canvTop->HelpTag("");
  canvTop->StartColor = fw::RGB(0xE9, 0xE8, 0xE9);
  canvTop->EndColor = fw::RGB(0xC4, 0xC4, 0xC3);
  canvTop->DrawTopLine = true;
  canvTop->DrawBottomLine = true;
  canvTop->DrawLeftLine = false;
  canvTop->DrawRightLine = false;
  canvTop->UseFocusRing(true);
  canvTop->AcceptFocus(false);
  design::AcceptTabs(*canvTop, true);
  canvTop->EraseBackground(true);

  // stTable: the current table's name in the header strip.
  stTable = std::make_shared<fw::StaticText>();
  // Starts hidden with placeholder text, so no table name appears before a table is chosen.
  Add(stTable, "stTable", 219, 15, 100, 20);
  stTable->Parent(canvTop.get());
  stTable->TextSize(18);
  stTable->LockLeft(false);
  stTable->LockTop(false);
  stTable->LockRight(false);
  stTable->LockBottom(false);
  stTable->Visible(false);
  stTable->Enabled(true);
  stTable->TabIndex(0);
  stTable->HelpTag("");
  stTable->Text("Untitled");
  stTable->TextAlign(fw::StaticText::Align::Left);
  stTable->TextColor(fw::Colors::Black);
  stTable->Multiline(false);
  stTable->TextFont("System");
  stTable->Bold(false);

  // PushButton1: never visible; it reaches the transfer subsystem's test import only.
  PushButton1 = std::make_shared<fw::PushButton>();
  Add(PushButton1, "PushButton1", 376, 10, 80, 20);
  PushButton1->Parent(canvTop.get());
  PushButton1->LockLeft(false);
  PushButton1->LockTop(false);
  PushButton1->LockRight(false);
  PushButton1->LockBottom(false);
  PushButton1->Visible(false);
  PushButton1->Enabled(true);
  PushButton1->TabIndex(1);
  PushButton1->HelpTag("");
  PushButton1->Caption("Import");
  PushButton1->Default(false);
  PushButton1->Cancel(false);
  PushButton1->Action = [this] { PushButton1_Action(); };
}

// Looks the name up in whatever menu bar the window has now and returns null when there is none.
// The raw pointer does not own the item; the item lives as long as the bar holds it.
fw::MenuItem* Window1::MenuNamed(const std::string& name) const {
  auto bar = MenuBar();
  return bar ? bar->Child(name).get() : nullptr;
}

// Each accessor repeats the look-up on every call rather than caching. The string must therefore
// match the bar's item name exactly, and renaming an item means changing the string here too.
fw::MenuItem* Window1::HelpMenu() const { return MenuNamed("HelpMenu"); }
fw::MenuItem* Window1::HelpHomePage() const { return MenuNamed("HelpHomePage"); }
fw::MenuItem* Window1::HelpManual() const { return MenuNamed("HelpManual"); }
fw::MenuItem* Window1::MenuAbout() const { return MenuNamed("MenuAbout"); }
fw::MenuItem* Window1::DataBaseMenu() const { return MenuNamed("DataBaseMenu"); }
fw::MenuItem* Window1::DatabaseDeleteColumn() const { return MenuNamed("DatabaseDeleteColumn"); }
fw::MenuItem* Window1::DatabaseAddColumn() const { return MenuNamed("DatabaseAddColumn"); }
fw::MenuItem* Window1::UntitledSeparator0() const { return MenuNamed("UntitledSeparator0"); }
fw::MenuItem* Window1::DatabaseDeleteRow() const { return MenuNamed("DatabaseDeleteRow"); }
fw::MenuItem* Window1::DatabaseEditRow() const { return MenuNamed("DatabaseEditRow"); }
fw::MenuItem* Window1::DatabaseNewRow() const { return MenuNamed("DatabaseNewRow"); }
fw::MenuItem* Window1::EditMenu() const { return MenuNamed("EditMenu"); }
fw::MenuItem* Window1::EditSelectAll() const { return MenuNamed("EditSelectAll"); }
fw::MenuItem* Window1::UntitledMenu0() const { return MenuNamed("UntitledMenu0"); }
fw::MenuItem* Window1::EditClear() const { return MenuNamed("EditClear"); }
fw::MenuItem* Window1::EditPaste() const { return MenuNamed("EditPaste"); }
fw::MenuItem* Window1::EditCopy() const { return MenuNamed("EditCopy"); }
fw::MenuItem* Window1::EditCut() const { return MenuNamed("EditCut"); }
fw::MenuItem* Window1::UntitledMenu1() const { return MenuNamed("UntitledMenu1"); }
fw::MenuItem* Window1::EditUndo() const { return MenuNamed("EditUndo"); }
fw::MenuItem* Window1::FileMenu() const { return MenuNamed("FileMenu"); }
fw::MenuItem* Window1::FilePrint() const { return MenuNamed("FilePrint"); }
fw::MenuItem* Window1::FilePageSetup() const { return MenuNamed("FilePageSetup"); }
fw::MenuItem* Window1::UntitledSeparator1() const { return MenuNamed("UntitledSeparator1"); }
fw::MenuItem* Window1::FileRemovePassword() const { return MenuNamed("FileRemovePassword"); }
fw::MenuItem* Window1::FileAddPassword() const { return MenuNamed("FileAddPassword"); }
fw::MenuItem* Window1::UntitledSeparator2() const { return MenuNamed("UntitledSeparator2"); }
fw::MenuItem* Window1::FileImport() const { return MenuNamed("FileImport"); }
fw::MenuItem* Window1::FileExport() const { return MenuNamed("FileExport"); }
fw::MenuItem* Window1::UntitledSeparator() const { return MenuNamed("UntitledSeparator"); }
fw::MenuItem* Window1::FileDelete() const { return MenuNamed("FileDelete"); }
// The string keeps the method's spelling, so it must match the bar's item name exactly as written.
fw::MenuItem* Window1::FIleNew() const { return MenuNamed("FIleNew"); }
fw::MenuItem* Window1::FileQuit() const { return MenuNamed("FileQuit"); }
