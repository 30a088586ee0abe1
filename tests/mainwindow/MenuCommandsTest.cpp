// Help, About, page setup, passwords and opening URL and Link cells.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "app/App.h"
#include "framework/App.h"
#include "framework/MenuItem.h"
#include "framework/PrinterSetup.h"
#include "framework/StaticText.h"
#include "framework/TextField.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/wAbout.h"
#include "store/wPassword.h"
#include "support/RivalProcess.h"

using mwtest::MainWindowTest;

TEST_F(MainWindowTest, HelpItemsOpenTheManualAndTheHomePage) {
  Open();
  EXPECT_TRUE(ChooseMenu(w->HelpManual()));
  auto opened = fw::testing::TakeOpened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("manual.pdf"), std::string::npos) << opened[0];
  auto resources = fw::App::Current()->ResourcesFolder();
  ASSERT_TRUE(resources);
  std::string pdf = orvtest::ReadFile(resources->Child("manual.pdf")->AbsolutePath());
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u) << "the build renders the manual";
  EXPECT_GT(pdf.size(), 10000u);

  EXPECT_TRUE(ChooseMenu(w->HelpHomePage()));
  EXPECT_EQ(fw::testing::TakeOpened(), (std::vector<std::string>{kHomePageURL}));

  // The About box's link shows that same address, whatever it is: drawn as a label of the link's
  // style holding the address is drawn.
  EXPECT_TRUE(ChooseMenu(w->MenuAbout()));
  wAbout* box = nullptr;
  for (fw::Window* win : fw::App::Current()->Windows())
    if (auto* a = dynamic_cast<wAbout*>(win); a && a->Visible()) box = a;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->StaticText4->Text(), kHomePageURL);
  auto page = std::make_shared<fw::Window>();
  page->SetBounds(box->Left(), box->Top(), box->Width(), box->Height());
  auto label = page->Add<fw::StaticText>("label", 195, 80, 120, 20);
  label->TextFont("System");
  label->TextSize(10);
  label->TextColor(fw::RGB(0x00, 0x00, 0xFF));
  label->Underline(true);
  label->Text(kHomePageURL);
  page->Show();
  fw::testing::ProcessEvents(20);
  fw::PicturePtr shown = fw::testing::Snapshot(*box->StaticText4);
  fw::PicturePtr expected = fw::testing::Snapshot(*label);
  ASSERT_TRUE(shown && expected);
  ASSERT_EQ(shown->Width(), expected->Width());
  ASSERT_EQ(shown->Height(), expected->Height());
  int differing = 0;
  for (int y = 0; y < shown->Height(); ++y)
    for (int x = 0; x < shown->Width(); ++x) differing += !(shown->Pixel(x, y) == expected->Pixel(x, y));
  EXPECT_EQ(differing, 0);
  page->Close();
  box->Close();
}

// When the desktop cannot open the manual, a message says so and names the file.
TEST_F(MainWindowTest, AManualTheDesktopCannotOpenIsReportedWithItsFile) {
  Open();
  const std::string pdf = fw::App::Current()->ResourcesFolder()->Child("manual.pdf")->AbsolutePath();
  std::string seen;
  fw::testing::ClearShownMessages();
  AnswerMessage("OK", &seen);
  fw::testing::FailOpening(true);
  EXPECT_TRUE(ChooseMenu(w->HelpManual()));
  fw::testing::FailOpening(false);
  EXPECT_EQ(fw::testing::PendingModalHooks(), 0) << "no message was shown";
  EXPECT_EQ(seen.rfind("The manual could not be opened.|", 0), 0u) << seen;
  EXPECT_NE(seen.find("\"" + pdf + "\""), std::string::npos) << seen;
  EXPECT_EQ(fw::testing::TakeOpened().size(), 1u);
  // Opened as it should, nothing is said.
  EXPECT_TRUE(ChooseMenu(w->HelpManual()));
  EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
}

// Every open through the desktop: Help > Manual and Help > Hollenby Home Page chosen on the menu
// bar, a click on the About box's address, a double-click on a URL cell and on a Link cell. The
// desktop's opener really runs. When it opens the target nothing is said. When it ends having
// found nothing to open the target with (as xdg-open does where no browser or viewer is installed),
// a message names the target, shown while the program sleeps in its event loop with no key or
// mouse move to wake it. When no opener can start, the message comes at once.
TEST_F(MainWindowTest, EveryOpenThroughTheDesktopSaysWhenItFails) {
  const std::string file = dir.Path() + "/a folder/my file.txt";
  const std::string gone = dir.Path() + "/a folder/gone.txt";
  const std::string site = "http://a.example/?q=1&r=$HOME";
  orvtest::WriteFile(file, "x");
  MakeDatabase({{"Things",
                 {{"Site", "URL"}, {"Doc", "Link"}},
                 {{site, fw::FolderItem(file).ShellPath()}, {" ", fw::FolderItem(gone).ShellPath()}}}});
  Open();
  Choose("Things");
  fw::testing::TakeOpened();
  const std::string manual = fw::App::Current()->ResourcesFolder()->Child("manual.pdf")->AbsolutePath();
  auto doubleClick = [&](int row, int column) {
    int x = 0, y = 0, cw = 0, ch = 0;
    w->lbItems->CellBounds(row, column, x, y, cw, ch);
    fw::testing::MouseMoveTo(*w->lbItems, x + 20, y + ch / 2, false);
    fw::testing::Click(*w->lbItems, x + 20, y + ch / 2, true);
  };
  auto clickAboutAddress = [&] {
    ASSERT_TRUE(fw::testing::NativeMenuItem(*w, "About Orvanta", true));
    wAbout* box = nullptr;
    for (fw::Window* win : fw::App::Current()->Windows())
      if (auto* a = dynamic_cast<wAbout*>(win); a && a->Visible()) box = a;
    ASSERT_NE(box, nullptr);
    fw::testing::Click(*box->StaticText4, 3, 3);
    box->Close();
  };
  const std::string noBrowser = "No web browser is installed, or it could not open \"";
  struct Path {
    const char* name;
    std::function<void()> open;
    std::string target, message, explanation;
  } paths[] = {
      {"Help > Manual", [&] { EXPECT_TRUE(fw::testing::NativeMenuItem(*w, "Manual", true)); }, manual,
       "The manual could not be opened.",
       "The file \"" + manual + "\" is missing, or no program to show PDF files is installed."},
      {"Help > Hollenby Home Page", [&] { EXPECT_TRUE(fw::testing::NativeMenuItem(*w, "Hollenby Home Page", true)); },
       kHomePageURL, "The home page could not be opened.", noBrowser + kHomePageURL + "\"."},
      {"the About box's address", clickAboutAddress, kHomePageURL, "The home page could not be opened.",
       noBrowser + kHomePageURL + "\"."},
      {"a URL cell", [&] { doubleClick(0, 0); }, site, "The web address could not be opened.", noBrowser + site + "\"."},
      {"a Link cell", [&] { doubleClick(0, 1); }, file, "The linked file could not be opened.",
       "The file \"" + file + "\" is missing, or no program to open it is installed."},
  };
  const std::string expectNothing = "(nothing)";
  auto settled = [] { return fw::testing::WaitWithoutInput([] { return fw::testing::OpenersRunning() == 0; }, orvtest::kHangMs); };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    const std::string said = p.message + "|" + p.explanation;
    {
      orvtest::DesktopOpener opener(dir.File("opener"));
      // Opened: nothing is said.
      fw::testing::ClearShownMessages();
      std::vector<std::string> shown;
      mwtest::FailIfAnythingOpens(&shown);
      p.open();
      EXPECT_TRUE(settled()) << "the opener did not end";
      EXPECT_EQ(opener.TakeArgument(), p.target);
      EXPECT_TRUE(fw::testing::ShownMessages().empty());
      fw::testing::ClearModalHooks();

      // The opener gives up after a while.
      opener.ExitWith(3);
      std::string seen = expectNothing;
      AnswerMessage("OK", &seen);
      p.open();
      EXPECT_TRUE(settled()) << "the opener did not end";
      EXPECT_EQ(opener.TakeArgument(), p.target);
      EXPECT_EQ(seen, said);
      EXPECT_EQ(fw::testing::ShownMessages().size(), 1u);
      fw::testing::ClearModalHooks();
    }
    // No opener can start.
    std::string seen = expectNothing;
    AnswerMessage("OK", &seen);
    fw::testing::FailOpening(true);
    p.open();
    fw::testing::FailOpening(false);
    EXPECT_EQ(seen, said);
    EXPECT_EQ(fw::testing::TakeOpened(), (std::vector<std::string>{p.target}));
    fw::testing::ClearModalHooks();
  }

  // A linked file that is not there is handed to no opener, and said at once.
  std::string seen = expectNothing;
  AnswerMessage("OK", &seen);
  doubleClick(1, 1);
  EXPECT_EQ(seen, "The linked file could not be opened.|The file \"" + gone +
                      "\" is missing, or no program to open it is installed.");
  EXPECT_TRUE(fw::testing::TakeOpened().empty());
}

TEST_F(MainWindowTest, AboutBoxesOpenWithoutWaitingAndEscapeHidesThem) {
  Open();
  int before = wAbout::OpenCount();
  EXPECT_TRUE(ChooseMenu(w->MenuAbout()));
  EXPECT_TRUE(ChooseMenu(w->MenuAbout()));
  EXPECT_EQ(wAbout::OpenCount(), before + 2);

  std::vector<wAbout*> boxes;
  for (fw::Window* win : fw::App::Current()->Windows())
    if (auto* a = dynamic_cast<wAbout*>(win); a && a->Visible()) boxes.push_back(a);
  ASSERT_EQ(boxes.size(), 2u);
  wAbout& box = *boxes.back();
  EXPECT_EQ(box.Title(), "About Orvanta");
  EXPECT_EQ(box.Width(), 385);
  EXPECT_EQ(box.Height(), 171);
  EXPECT_EQ(box.StaticText1->Text(), "Orvanta V" + fw::App::Current()->ShortVersion());
  EXPECT_EQ(box.StaticText4->Text(), kHomePageURL);

  // The link: a hand over it, the arrow after it, a click opens the site and leaves the box open.
  box.StaticText4->Event_MouseMove(3, 3);
  EXPECT_EQ(box.StaticText4->MouseCursor(), fw::MouseCursor::PointingHand);
  box.StaticText4->Event_MouseExit();
  EXPECT_EQ(box.StaticText4->MouseCursor(), fw::MouseCursor::Standard);
  fw::testing::Click(*box.StaticText4, 3, 3);
  EXPECT_EQ(fw::testing::TakeOpened(), (std::vector<std::string>{kHomePageURL}));
  EXPECT_TRUE(box.Visible());

  fw::testing::SendKey(box, "x");
  EXPECT_TRUE(box.Visible());
  fw::testing::SendKey(box, std::string(1, char(27)));
  EXPECT_FALSE(box.Visible());
  for (auto* b : boxes) b->Close();
}

TEST_F(MainWindowTest, PageSetupKeepsTheLastAcceptedSettings) {
  Open();
  fw::testing::OnNextPageSetup([](fw::PrinterSetup& s) {
    s.Landscape(true);
    return true;
  });
  EXPECT_TRUE(ChooseMenu(w->FilePageSetup()));
  ASSERT_NE(w->PrintSettings, "");
  EXPECT_TRUE(w->printSetup->Landscape());
  std::string accepted = w->PrintSettings;

  fw::testing::OnNextPageSetup([](fw::PrinterSetup& s) {
    s.Landscape(false);
    return false;
  });
  EXPECT_TRUE(ChooseMenu(w->FilePageSetup()));
  EXPECT_EQ(w->PrintSettings, accepted);
  EXPECT_TRUE(w->printSetup->Landscape());
}

namespace {
void AnswerPassword(const std::string& password, const std::string& confirm, bool expectEnabled) {
  fw::testing::OnNextModal([=](fw::Window& win) {
    auto* dlg = dynamic_cast<wPassword*>(&win);
    ASSERT_NE(dlg, nullptr);
    dlg->txtPassword->Text(password);
    dlg->txtConfirm->Text(confirm);
    EXPECT_EQ(dlg->btnOK->Enabled(), expectEnabled);
    if (expectEnabled)
      dlg->btnOK->Push();
    else
      dlg->btnCancel->Push();
  });
}

// Whether the file opens without a key (a protected file fails with code 26).
bool OpensWithoutKey(const std::string& path) {
  fw::SQLDatabase db;
  db.DatabaseFile(fw::FolderItem::FromPath(path));
  bool ok = db.Connect();
  db.Close();
  return ok;
}
}  // namespace

TEST_F(MainWindowTest, AddAndRemoveThePassword) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();

  AnswerPassword("secret", "Secret", false);  // a confirmation differing in case is refused
  EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
  EXPECT_FALSE(DBModule::DBEncrypted);

  AnswerPassword("secret", "secret", true);
  EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_FALSE(OpensWithoutKey(DataFile()));
  EXPECT_TRUE(MenuEnabled(w->FileRemovePassword()));
  EXPECT_FALSE(MenuEnabled(w->FileAddPassword()));
  // The data is still there through the store's connection.
  Choose("People");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann"}));

  std::string seen;
  AnswerMessage("Do Not Remove", &seen);
  EXPECT_TRUE(ChooseMenu(w->FileRemovePassword()));
  EXPECT_EQ(seen, "Ok to remove password?|Your data will no longer be protected");
  EXPECT_TRUE(DBModule::DBEncrypted);
  EXPECT_FALSE(OpensWithoutKey(DataFile()));

  AnswerMessage("Remove");
  EXPECT_TRUE(ChooseMenu(w->FileRemovePassword()));
  EXPECT_FALSE(DBModule::DBEncrypted);
  EXPECT_TRUE(OpensWithoutKey(DataFile()));
  EXPECT_TRUE(MenuEnabled(w->FileAddPassword()));
}

TEST_F(MainWindowTest, AFailedEncryptionIsReportedAndChangesNothing) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}}}});
  Open();
  // A connection that is gone cannot rewrite the file.
  DBModule::db->Close();
  std::string seen;
  AnswerPassword("secret", "secret", true);
  AnswerMessage("OK", &seen);
  EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
  EXPECT_EQ(seen.rfind("Unable to add the password.|", 0), 0u) << seen;
  EXPECT_FALSE(DBModule::DBEncrypted);
  EXPECT_TRUE(OpensWithoutKey(DataFile()));
}

// Another program takes the data file's lock the moment the rewritten file is in place and keeps
// it past the busy timeout. Remove Password and Add Password have done what they say: no message
// claims otherwise, the menus offer the one change that applies, and once the lock is gone the
// lists read as before, rows and all.
TEST_F(MainWindowTest, PasswordCommandsUnderALockTakenJustAfterTheRenameSayNothingFalse) {
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}, {"Bob"}}}, {"Pets", {{"Kind", ""}}, {{"cat"}}}}, "pw");
  mwtest::BusyTimeoutFor wait(100);
  fw::testing::OnNextModal([](fw::Window& login) {
    auto* pw = dynamic_cast<fw::TextField*>(login.Control("txtPassword"));
    auto* ok = dynamic_cast<fw::PushButton*>(login.Control("btnOK"));
    ASSERT_TRUE(pw && ok);
    pw->Text("pw");
    ok->Push();
  });
  Open();
  ASSERT_TRUE(DBModule::DBEncrypted);
  orvtest::LockAfterRename other(dir.Path() + "/Documents", "OvData.db");
  ASSERT_TRUE(other.Watching());
  for (bool protect : {false, true}) {
    SCOPED_TRACE(protect ? "Add Password" : "Remove Password");
    if (protect)
      AnswerPassword("new pw", "new pw", true);
    else
      AnswerMessage("Remove");
    std::vector<std::string> opened;
    mwtest::FailIfAnythingOpens(&opened);
    EXPECT_TRUE(ChooseMenu(protect ? w->FileAddPassword() : w->FileRemovePassword()));
    fw::testing::ClearModalHooks();  // the guard, which nothing used
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_EQ(DBModule::DBEncrypted, protect);
    EXPECT_EQ(MenuEnabled(w->FileRemovePassword()), protect);
    EXPECT_EQ(MenuEnabled(w->FileAddPassword()), !protect);

    ASSERT_TRUE(other.TakenAndReleased());
    EXPECT_EQ(OpensWithoutKey(DataFile()), !protect);
    ClickSource("Pets");
    EXPECT_EQ(w->stCount->Text(), "1 Records");
    ClickSource("People");
    EXPECT_EQ(w->stCount->Text(), "2 Records");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
  }
}

// The data file is made write-only while the window has it open: Add Password rewrites it, and the
// rewritten file keeps those permission bits, so it cannot be opened again. The file on disk is
// protected all the same: the message says so, the menus offer Remove Password, and once the file
// can be read again its list shows through the new key. Root opens whatever the bits say, so the
// window runs in a process of its own that has given up its privileges; its exit status says
// whether all held.
TEST_F(MainWindowTest, AfterAPasswordIsAddedToAFileThatCannotBeOpenedAgainTheMenuOffersRemovePassword) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MakeDatabase({{"People", {{"Name", ""}}, {{"Ann"}, {"Bob"}}}});
  auto run = [&] {
    if (!orvtest::GiveUpPrivileges(dir.Path())) return 3;
    orvtest::FailuresOnStderr failures;
    Open();
    ClickSource("People");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(chmod(DataFile().c_str(), 0200), 0);
    std::string seen;
    AnswerPassword("secret", "secret", true);
    AnswerMessage("OK", &seen);
    EXPECT_TRUE(ChooseMenu(w->FileAddPassword()));
    EXPECT_EQ(seen,
              "The password was added.|The data file is now protected by the password, but it could not be opened "
              "again: unable to open database file");
    EXPECT_TRUE(DBModule::DBEncrypted);
    EXPECT_TRUE(MenuEnabled(w->FileRemovePassword()));
    EXPECT_FALSE(MenuEnabled(w->FileAddPassword()));

    EXPECT_EQ(chmod(DataFile().c_str(), 0600), 0);
    EXPECT_FALSE(OpensWithoutKey(DataFile()));
    ClickSource("People");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_TRUE(MenuEnabled(w->FileRemovePassword()));
    CloseWindow();
    return failures.Tell() ? 1 : 0;
  };
  EXPECT_EXIT(orvtest::EndProcess(run()), ::testing::ExitedWithCode(0), "");
}

TEST_F(MainWindowTest, DoubleClickOpensURLAndLinkCells) {
  std::string file = dir.Path() + "/a folder/my file.txt";
  orvtest::WriteFile(file, "x");
  std::string shellPath = fw::FolderItem(file).ShellPath();
  MakeDatabase({{"Things",
                 {{"Site", "URL"}, {"Doc", "Link"}, {"Note", "Text"}},
                 {{"http://a.example/?q=1", shellPath, "plain"}, {"   ", "", "x"}}}});
  Open();
  Choose("Things");
  auto at = [&](int row, int column) {
    int x, y, cw, ch;
    w->lbItems->CellBounds(row, column, x, y, cw, ch);
    w->lbItems_MouseMove(x + 20, y + ch / 2);
  };
  at(0, 0);
  EXPECT_EQ(w->lbItems->MouseCursor(), fw::MouseCursor::PointingHand);
  w->lbItems_DoubleClick();
  EXPECT_EQ(fw::testing::TakeOpened(), (std::vector<std::string>{"http://a.example/?q=1"}));

  at(0, 1);
  EXPECT_EQ(w->lbItems->MouseCursor(), fw::MouseCursor::PointingHand);
  w->lbItems_DoubleClick();
  auto opened = fw::testing::TakeOpened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find(file), std::string::npos) << opened[0];

  // Blank URL cells and text cells are no links: the arrow, and nothing opens; the double click
  // edits the row instead (the record editor is cancelled here).
  for (int i = 0; i < 2; ++i)
    fw::testing::OnNextModal([](fw::Window& win) { EXPECT_TRUE(fw::testing::Push(win, "Cancel")); });
  at(1, 0);
  EXPECT_EQ(w->lbItems->MouseCursor(), fw::MouseCursor::Standard);
  w->lbItems_DoubleClick();
  at(0, 2);
  EXPECT_EQ(w->lbItems->MouseCursor(), fw::MouseCursor::Standard);
  w->lbItems_DoubleClick();
  EXPECT_TRUE(fw::testing::TakeOpened().empty());
}

TEST_F(MainWindowTest, AFormatChangedElsewhereShowsAfterTheNextStateChange) {
  MakeDatabase({{"Things", {{"Site", "Text"}}, {{"http://a.example/"}}}});
  Open();
  Choose("Things");
  int x, y, cw, ch;
  w->lbItems->CellBounds(0, 0, x, y, cw, ch);
  w->lbItems_MouseMove(x + 20, y + ch / 2);
  EXPECT_EQ(w->lbItems->MouseCursor(), fw::MouseCursor::Standard);
  ASSERT_TRUE(DBModule::SetColProp("Things", "Site", "format", "URL"));
  w->lbItems->ListIndex(0);  // a selection change recomputes the states
  w->lbItems_MouseMove(x + 20, y + ch / 2);
  EXPECT_EQ(w->lbItems->MouseCursor(), fw::MouseCursor::PointingHand);
}
