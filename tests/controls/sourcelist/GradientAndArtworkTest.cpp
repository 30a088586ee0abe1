/*
 * Tests how GradientCanvas paints its vertical gradient and border lines, and how the Artwork
 * table of pictures loads from the resources folder. The Bar fixture builds a window holding one
 * gradient canvas, shows it and pumps events, and each test then reads pixels from a snapshot. The
 * Artwork tests walk the table that Entries returns. They check that each accessor loads its file
 * once and then reuses it, and that each picture reads exactly its own file plus the one mask it
 * pairs with. They also run ArtworkPicture::GetFrom against a temporary folder holding missing
 * files, bad files and real files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

#include "controls/sourcelist/Artwork.h"
#include "controls/sourcelist/GradientCanvas.h"
#include "framework/App.h"
#include "framework/FolderItem.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "support/TestSupport.h"

using fw::RGB;

namespace {

struct Bar : ::testing::Test {
  fw::WindowPtr w = std::make_shared<fw::Window>();
  std::shared_ptr<GradientCanvas> bar;
  // The colours are set before Show so that the first paint already uses them, and ProcessEvents
  // gives that paint time to happen before any snapshot is taken.
  void Make(int width, int height, fw::Color s, fw::Color e) {
    w->SetBounds(30, 30, 300, 120);
    bar = w->Add<GradientCanvas>("GradientCanvas1", 0, 0, width, height);
    bar->StartColor = s;
    bar->EndColor = e;
    w->Show();
    fw::testing::ProcessEvents(10);
  }
};

TEST_F(Bar, BottomBarRowsRunFromStartTowardsEnd) {
  Make(200, 39, RGB(196, 196, 196), RGB(151, 151, 151));
  bar->DrawBackground();
  auto pic = fw::testing::Snapshot(*bar);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Pixel(50, 0), RGB(196, 196, 196));
  // Row y gets start minus 45 * y / height, truncated, so the end colour is never quite reached:
  // row 38 is 196 - 45 * 38 / 39 = 152.15, which gives 152 and not 151.
  EXPECT_EQ(pic->Pixel(50, 38), RGB(152, 152, 152));
  EXPECT_EQ(pic->Pixel(50, 19), RGB(174, 174, 174));  // 196 - 45 * 19/39 = 174.08
  ASSERT_TRUE(bar->Backdrop());
  // The backdrop picture is sized to the canvas, so a later height change must rebuild it.
  EXPECT_EQ(bar->Backdrop()->Height(), 39);
  // Resized: the gradient is stretched over the new height.
  bar->Height(60);
  bar->DrawBackground();
  EXPECT_EQ(bar->Backdrop()->Height(), 60);
  pic = fw::testing::Snapshot(*bar);
  // The expected value is 151 + 0, because 45 * 1 / 60 is 0 in integer arithmetic; the drawn row
  // 59 is 196 - 45 * 59 / 60 = 151.75, which truncates to 151.
  EXPECT_EQ(pic->Pixel(50, 59), RGB(151 + 45 * 1 / 60, 151 + 45 * 1 / 60, 151 + 45 * 1 / 60));
}

TEST_F(Bar, BorderLines) {
  Make(100, 20, RGB(233, 232, 233), RGB(196, 196, 195));
  auto pic = fw::testing::Snapshot(*bar);
  EXPECT_EQ(pic->Pixel(0, 0), RGB(233, 232, 233));  // no lines asked for
  // With every line flag still off, the bottom row shows gradient and not the border colour.
  EXPECT_NE(pic->Pixel(50, 19), GradientCanvas::kBorderColor);
  bar->DrawTopLine = bar->DrawBottomLine = bar->DrawLeftLine = bar->DrawRightLine = true;
  // Changing the flags alone repaints nothing, so the test refreshes and pumps events before
  // taking the next snapshot.
  bar->Refresh();
  fw::testing::ProcessEvents(5);
  pic = fw::testing::Snapshot(*bar);
  // All four edges, corners included, must be fully covered by the border colour.
  for (int x = 0; x < 100; ++x) {
    EXPECT_EQ(pic->Pixel(x, 0), GradientCanvas::kBorderColor) << x;
    EXPECT_EQ(pic->Pixel(x, 19), GradientCanvas::kBorderColor) << x;
  }
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(pic->Pixel(0, y), GradientCanvas::kBorderColor) << y;
    EXPECT_EQ(pic->Pixel(99, y), GradientCanvas::kBorderColor) << y;
  }
  // Only the one-pixel edges change; the interior still shows the gradient.
  EXPECT_NE(pic->Pixel(50, 10), GradientCanvas::kBorderColor);
}

TEST_F(Bar, SingleRowIsTheStartColour) {
  // With a height of 1, only row 0 exists, and row 0 adds none of the colour difference, so it
  // shows the start colour however far the end colour is.
  Make(40, 1, RGB(10, 20, 30), RGB(250, 250, 250));
  bar->DrawBackground();
  EXPECT_EQ(fw::testing::Snapshot(*bar)->Pixel(20, 0), RGB(10, 20, 30));
}

// ---- Artwork ------------------------------------------------------------------------------------

TEST(Artwork, EveryAccessorLoadsItsFileOnceFromTheResourcesFolder) {
  ASSERT_TRUE(fw::App::Current()->ResourcesFolder()) << "the build paints the artwork into resources/";
  int n = 0;
  // Entries fills n with the table length and returns the array, so n must be read after this
  // call.
  const Artwork::Entry* e = Artwork::Entries(n);
  EXPECT_EQ(n, 23);
  for (int i = 0; i < n; ++i) {
    fw::PicturePtr first = e[i].get();
    ASSERT_TRUE(first) << e[i].accessor << " (" << e[i].picture->FileName() << ")";
    // A second get hands back the same picture object without reading the file again, which the
    // load count of 1 confirms.
    EXPECT_EQ(e[i].get(), first) << e[i].accessor;
    EXPECT_EQ(e[i].picture->Loads(), 1) << e[i].accessor;
  }
  EXPECT_EQ(table_16()->Width(), 16);
  EXPECT_EQ(row_add_32()->Height(), 32);
  EXPECT_EQ(orvanta_128()->Width(), 128);
  // Masked pictures carry their mask: the logo's corners are see-through, its middle is not.
  ASSERT_TRUE(orvanta_128()->HasMask());
  // Per the comment above, white in the mask marks a see-through pixel and black an opaque one.
  EXPECT_EQ(orvanta_128()->Mask(false)->Pixel(0, 0), fw::Colors::White);
  EXPECT_EQ(orvanta_128()->Mask(false)->Pixel(64, 64), fw::Colors::Black);
  EXPECT_TRUE(button_eject_selected()->HasMask());
  EXPECT_FALSE(print1()->HasMask());
}

TEST(Artwork, FileNamesAndMasksAsTheProgramAsksForThem) {
  struct Case {
    const char* accessor;
    const char* file;
    const char* mask;  // the accessor whose picture masks it ("" for none)
  };
  const Case cases[] = {
      {"button_eject_mask", "button_eject_mask.png", ""},
      {"button_eject_rounded_mask", "button_eject_rounded_mask.png", ""},
      {"button_eject_rounded_selected", "button_eject_rounded#1CE6E6.png", "button_eject_rounded_selected_mask"},
      {"button_eject_rounded_selected_mask", "button_eject_rounded#1CE6E7.png", ""},
      {"button_eject_rounded_unselected", "button_eject_rounded#1CE6E8.png", "button_eject_rounded_mask"},
      {"button_eject_selected", "button_eject_selected.png", "button_eject_mask"},
      {"button_eject_unselected", "button_eject_unselected.png", "button_eject_mask"},
      {"button_link", "button_link.png", "button_link_mask"},
      {"button_link_mask", "button_link_mask.png", ""},
      {"button_update_mask", "button_update_mask.png", ""},
      {"button_update_selected", "button_update_selected.png", "button_update_mask"},
      {"button_update_unselected", "button_update_unselected.png", "button_update_mask"},
      {"print1", "print.png", ""},
      {"row_add_32", "row_add_32.png", ""},
      {"row_delete_32", "row_delete_32.png", ""},
      {"column_add_32", "column_add_32.png", ""},
      {"column_delete_32", "column_delete_32.png", ""},
      {"table_delete_32", "table_delete_32.png", ""},
      {"table_16", "table_16.png", ""},
      {"EditRow", "13.png", ""},
      {"table_add_32", "table_add_32.png", ""},
      {"orvanta_128", "orvanta_128.png", "orvanta_128Mask"},
      {"orvanta_128Mask", "orvanta_128Mask.png", ""},
  };
  int n = 0;
  const Artwork::Entry* e = Artwork::Entries(n);
  ASSERT_EQ(n, static_cast<int>(std::size(cases)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accessor);
    const Artwork::Entry* entry = nullptr;
    for (int i = 0; i < n; ++i)
      if (std::string(e[i].accessor) == c.accessor) entry = &e[i];
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->picture->FileName(), c.file);
    // Which mask a picture takes shows in what loading it reads: with every cache forgotten, the
    // accessor reads its own file and then its mask's file, nothing else.
    std::vector<int> before(n);
    // Every cache is reset and each load count is taken afresh for each case, so loads from
    // earlier cases or from other tests cannot leak into this comparison.
    for (int i = 0; i < n; ++i) {
      e[i].picture->Reset();
      before[i] = e[i].picture->Loads();
    }
    ASSERT_TRUE(entry->get()) << "the file is in the resources folder";
    std::string maskRead;
    for (int i = 0; i < n; ++i)
      if (&e[i] != entry && e[i].picture->Loads() != before[i]) maskRead += e[i].accessor;
    EXPECT_EQ(maskRead, c.mask);
    // The expression entry - e is the entry's index in the table, which is what picks its baseline
    // count.
    EXPECT_EQ(entry->picture->Loads(), before[entry - e] + 1);
  }
}

TEST(Artwork, MissingFileGivesNilAndIsTriedAgain) {
  orvtest::TempDir dir;
  auto folder = fw::GetFolderItem(dir.Path());
  ASSERT_TRUE(folder);
  ArtworkPicture mask("m.png");
  // The picture holds a pointer to the mask object, so the mask must outlive it, as it does here
  // within one scope.
  ArtworkPicture pic("p.png", &mask);
  EXPECT_FALSE(pic.GetFrom(folder));
  // An empty folder and a null folder both give nil and cache nothing, so a later call tries the
  // file again.
  EXPECT_FALSE(pic.GetFrom(nullptr));
  // A picture whose mask file is missing loads unmasked.
  auto src = fw::App::Current()->ResourcesFolder();
  ASSERT_TRUE(src);
  // Only p.png now exists and m.png is still missing, which is the missing-mask case.
  std::filesystem::copy_file(src->Child("table_16.png")->AbsolutePath(), dir.File("p.png"));
  fw::PicturePtr loaded = pic.GetFrom(folder);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->HasMask());
  EXPECT_EQ(pic.GetFrom(folder), loaded);
  EXPECT_EQ(pic.Loads(), 1);
  // A file that is no picture gives nil too.
  orvtest::WriteFile(dir.File("m.png"), "not a picture");
  EXPECT_FALSE(mask.GetFrom(folder));
  // With both files present, the mask is drawn into the picture once, at load.
  ArtworkPicture mask2("m2.png");
  // This is a fresh pair, because pic has already cached its unmasked picture and would not load
  // again.
  ArtworkPicture pic2("p.png", &mask2);
  std::filesystem::copy_file(src->Child("orvanta_128Mask.png")->AbsolutePath(), dir.File("m2.png"));
  fw::PicturePtr masked = pic2.GetFrom(folder);
  ASSERT_TRUE(masked);
  EXPECT_TRUE(masked->HasMask());
  // The mask file was read once, during the picture's own load.
  EXPECT_EQ(mask2.Loads(), 1);
}

}  // namespace
