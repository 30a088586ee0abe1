#include "editing/RecordEditor.h"

#include <algorithm>

#include "framework/App.h"
#include "framework/Color.h"
#include "framework/Graphics.h"
#include "framework/Listbox.h"
#include "store/DBModule.h"

RecordEditor::RecordEditor(std::shared_ptr<fw::Listbox> sourceList, const std::string& table, bool newRec,
                           fw::RecordSetPtr rs) {
  Title("Untitled");
  Frame(FrameType::Sheet);
  Resizeable(true);
  SetBounds(200, 200, 520, kDesignedHeight);

  lineCanvas = Add<fw::Canvas>("lineCanvas", 0, 61, 520, 8);
  lineCanvas->LockLeft(true), lineCanvas->LockTop(false), lineCanvas->LockRight(true), lineCanvas->LockBottom(true);
  btnCancel = Add<fw::PushButton>("btnCancel", 328, 81, 80, 20);
  btnCancel->Caption("Cancel");
  btnCancel->Cancel(true);
  btnCancel->LockLeft(false), btnCancel->LockTop(false), btnCancel->LockRight(true), btnCancel->LockBottom(true);
  btnCreate = Add<fw::PushButton>("btnCreate", 420, 81, 80, 20);
  btnCreate->Caption("Save");
  btnCreate->Default(true);
  btnCreate->LockLeft(false), btnCreate->LockTop(false), btnCreate->LockRight(true), btnCreate->LockBottom(true);
  fieldPane = Add<fw::ScrollingContainer>("fieldPane", 0, 0, 520, 61);
  fieldPane->LockLeft(true), fieldPane->LockTop(true), fieldPane->LockRight(true), fieldPane->LockBottom(true);

  lineCanvas->Paint = [this](fw::Graphics& g) { lineCanvas_Paint(g); };
  btnCancel->Action = [this] { btnCancel_Action(); };
  btnCreate->Action = [this] { btnCreate_Action(); };

  SourceList = std::move(sourceList);
  Table = table;
  NewRec = newRec;
  RS = std::move(rs);
  DrawContainers(NewRec);
}

RecordEditor::~RecordEditor() = default;

void RecordEditor::lineCanvas_Paint(fw::Graphics& g) {
  g.ForeColor(fw::RGB(127, 127, 127));
  g.DrawLine(0, 0, lineCanvas->Width(), 0);
}

void RecordEditor::DrawContainers(bool newRec) {
  if (!SourceList) return;
  const int n = SourceList->ColumnCount();
  int y = 14;
  // The editor grows by each field that reaches the separator line, and is sized once at the end:
  // every resize moves the line, the buttons and the pane locked to its bottom.
  const int line = lineCanvas->Top();
  int grow = 0;
  for (int i = 0; i < n; ++i) {
    fw::Yield();
    const std::string heading = SourceList->Heading(i);
    std::string format;
    if (!DBModule::ReadColProp(DBModule::CurrentTable, heading, "format", "Text", format, &ReadError)) return;
    std::string value;
    if (!newRec && RS)
      if (const auto& f = RS->Field(heading)) value = f->StringValue();
    auto fe = std::make_shared<FieldEditor>(heading, value, format, Table);
    if (!fe->ReadError.empty()) {
      ReadError = fe->ReadError;
      return;
    }
    fe->ParentWindow = this;
    fe->EmbedWithin(fieldPane.get(), 52, y, -1, -1);
    fe->TabIndex(i);
    y += fe->Height();
    if (line + grow <= y) grow += fe->Height();
    Containers.push_back(fe);
  }
  Height(Height() + grow);
  btnCancel->TabIndex(n + 1);
  btnCreate->TabIndex(n + 2);
  FitOnScreen();
}

// An editor taller than the screen would put "Save" out of reach: it is made as tall as the screen
// allows, and the field editors scroll above the line and the buttons, which stay at its bottom.
void RecordEditor::FitOnScreen() {
  fieldPane->ContentHeight(lineCanvas->Top());
  const fw::Window* over = SourceList ? SourceList->TrueWindow() : nullptr;
  const int tallest = std::max(TallestContentOnScreen(over), kDesignedHeight);
  if (Height() > tallest) Height(tallest);
}

// A save that fails (the refusal has been said) keeps the editor up with every value as typed, so
// that Save can be pressed again once the cause has gone (a data file another program put in place
// is followed at once; a row another program changed is read again), or Cancel. Nothing is
// written into a data file followed since that lacks the list or one of its columns.
void RecordEditor::btnCreate_Action() {
  DBModule::DialogPlace place{Table, {}};
  for (const auto& fe : Containers) place.columns.push_back(fe->stField->Text());
  result = DBModule::WriteFromDialog([this] { return NewRec ? SaveNew() : SaveExisting(); }, place) ==
           DBModule::DialogWrite::Done;
  if (result) Hide();
}

namespace {
const char* const kRowDeleted = "The row was deleted by another program.";
}  // namespace

bool RecordEditor::SaveExisting() {
  if (!RS) return false;
  // A row another program deleted is never made again, nor is its id given to what was typed.
  if (RowDeleted) {
    DBModule::ShowError(kRowDeleted, "Your changes cannot be saved. Cancel closes the editor.");
    return false;
  }
  auto& db = *DBModule::db;
  // Each field set, as it was read: a failed write, even one whose update was made and whose commit
  // was then refused, leaves the fields as the table holds them (their types included), for the
  // grid's cells after a Cancel and for the next Save's comparison with the row.
  std::vector<std::pair<fw::DatabaseFieldPtr, fw::DatabaseField>> read;
  RS->Edit();
  for (auto& fe : Containers) {
    fw::Yield();
    // Only the values the user changed are written: one left alone keeps what the file holds, its
    // type included (a number, an empty NULL), not the text it was shown as.
    if (const auto& f = RS->Field(fe->stField->Text()); f && fe->Value != f->StringValue()) {
      read.emplace_back(f, *f);
      f->StringValue(fe->Value);
    }
  }
  RS->Update();
  bool failed = db.Error();
  if (!failed) {
    db.Commit();
    failed = db.Error();
  }
  if (failed) {
    const bool changed = fw::db::IsRowChanged(db.ErrorCode());
    const std::string why = DBModule::RollBackFailure();
    for (auto& [f, asRead] : read) *f = asRead;
    if (changed)
      ReadRowAgain();
    else
      DBModule::ShowAlert("Error updating record: " + why);
    return false;
  }
  return true;
}

// Another program changed or deleted the row since it was read. The editor now stands for the row
// as the file holds it: each field the user changed keeps what was typed, every other one shows
// the row's value now, and the next Save stores what the editor shows over that row (the user has
// been told). A deleted row leaves the typed values up to be copied; Cancel closes.
void RecordEditor::ReadRowAgain() {
  RowChanged = true;
  const auto& id = RS->Field("_rowid");
  std::vector<std::string> columns;
  for (const auto& fe : Containers) columns.push_back(fe->stField->Text());
  std::string sql;
  fw::RecordSetPtr now = id ? DBModule::SelectRow(Table, columns, id->Stored(), sql) : nullptr;
  if (!now) {
    DBModule::ShowError("The row was changed or deleted by another program.",
                        "Your changes were not saved, and the row could not be read again: " +
                            DBModule::RollBackFailure());
    return;
  }
  if (now->Eof()) {
    now->Close();
    RowDeleted = true;
    DBModule::ShowError(kRowDeleted,
                        "Your changes were not saved. They stay in the editor to be copied; Cancel closes it.");
    return;
  }
  for (auto& fe : Containers) {
    fw::Yield();
    const std::string& name = fe->stField->Text();
    const auto& was = RS->Field(name);
    const auto& is = now->Field(name);
    if (is && (!was || fe->Value == was->StringValue())) fe->ShowValue(is->StringValue());
  }
  RS = std::move(now);
  DBModule::ShowError("The row was changed by another program.",
                      "Your changes were not saved. The editor now shows the row as it is, with your changes: "
                      "Save stores them over it, Cancel leaves it as it is.");
}

bool RecordEditor::SaveNew() {
  DBRec = std::make_shared<fw::DatabaseRecord>();
  for (auto& fe : Containers) {
    fw::Yield();
    DBRec->Column(fe->stField->Text(), fe->Value);
  }
  if (!DBModule::InsertRecord(Table, *DBRec)) return false;
  auto& db = *DBModule::db;
  SaveAttachments(db.LastRowID());
  db.Commit();
  return true;
}

// Attachments are not kept for rows yet: the store's attachments table receives nothing from here.
void RecordEditor::SaveAttachments(int64_t) {}

void RecordEditor::btnCancel_Action() {
  result = false;
  Hide();
}

bool RecordEditor::Event_KeyDown(const std::string& key) {
  if (key.empty() || key[0] != 27) return false;
  result = false;
  Hide();
  return true;
}
