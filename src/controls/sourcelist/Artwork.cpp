/*
 * Holds the program's picture files as lazily loaded, cached objects, one per file, each found by
 * name in the application's resources folder. A picture with a mask first loads its mask through
 * the mask's own object, so a mask shared by several pictures is read once. It then draws the mask
 * into the picture's mask. The free functions are the accessors the rest of the program calls;
 * each one only forwards to its object's Get. Artwork::Entries lists the same objects with their
 * accessor names, so checks can walk or reset the whole set.
 */
#include "controls/sourcelist/Artwork.h"

#include "framework/App.h"

ArtworkPicture::ArtworkPicture(std::string fileName, ArtworkPicture* mask)
    : fileName_(std::move(fileName)), mask_(mask) {}

fw::PicturePtr ArtworkPicture::Get() {
  // A cached picture is returned without looking at the application or its folder.
  if (picture_) return picture_;
  fw::App* app = fw::App::Current();
  // With no current application there is no folder, so the call yields null and nothing is cached.
  return GetFrom(app ? app->ResourcesFolder() : nullptr);
}

fw::PicturePtr ArtworkPicture::GetFrom(const fw::FolderItemPtr& folder) {
  // Once a picture is cached, the folder argument is ignored: a picture read from one folder is
  // returned for any later folder until Reset.
  if (picture_) return picture_;
  if (!folder) return nullptr;
  fw::FolderItemPtr file = folder->Child(fileName_);
  // A missing file or an unreadable picture returns null without caching or counting, so the next
  // call reads the file again.
  if (!file) return nullptr;
  picture_ = fw::Picture::Open(*file);
  if (!picture_) return nullptr;
  // Counted before the mask is applied, so the read counts even when the mask cannot be loaded.
  ++loads_;
  // The mask is drawn into the picture once, when it loads; without a mask file the picture
  // simply stays unmasked.
  if (mask_) {
    // The mask is looked up in the same folder. Because the picture is cached already, a later
    // call returns it straight away and does not try the mask again.
    if (fw::PicturePtr m = mask_->GetFrom(folder)) picture_->Mask()->Graphics().DrawPicture(m.get(), 0, 0);
  }
  return picture_;
}

namespace {
// Each mask object is defined above the pictures that point at it. The constructor only stores the
// pointer, and no file is read until a first Get.
ArtworkPicture gEjectMask("button_eject_mask.png");
ArtworkPicture gEjectRoundedMask("button_eject_rounded_mask.png");
ArtworkPicture gEjectRoundedSelectedMask("button_eject_rounded#1CE6E7.png");
ArtworkPicture gEjectRoundedSelected("button_eject_rounded#1CE6E6.png", &gEjectRoundedSelectedMask);
ArtworkPicture gEjectRoundedUnselected("button_eject_rounded#1CE6E8.png", &gEjectRoundedMask);
ArtworkPicture gEjectSelected("button_eject_selected.png", &gEjectMask);
ArtworkPicture gEjectUnselected("button_eject_unselected.png", &gEjectMask);
ArtworkPicture gLinkMask("button_link_mask.png");
ArtworkPicture gLink("button_link.png", &gLinkMask);
ArtworkPicture gUpdateMask("button_update_mask.png");
ArtworkPicture gUpdateSelected("button_update_selected.png", &gUpdateMask);
ArtworkPicture gUpdateUnselected("button_update_unselected.png", &gUpdateMask);
ArtworkPicture gPrint("print.png");
ArtworkPicture gRowAdd("row_add_32.png");
ArtworkPicture gRowDelete("row_delete_32.png");
ArtworkPicture gColumnAdd("column_add_32.png");
ArtworkPicture gColumnDelete("column_delete_32.png");
ArtworkPicture gTableDelete("table_delete_32.png");
ArtworkPicture gTable16("table_16.png");
ArtworkPicture gEditRow("13.png");
ArtworkPicture gTableAdd("table_add_32.png");
ArtworkPicture gLogoMask("orvanta_128Mask.png");
ArtworkPicture gLogo("orvanta_128.png", &gLogoMask);
}  // namespace

// Each accessor calls Get on its own object, so a Reset on an object reached through Entries also
// changes what its accessor loads next.
fw::PicturePtr button_eject_mask() { return gEjectMask.Get(); }
fw::PicturePtr button_eject_rounded_mask() { return gEjectRoundedMask.Get(); }
fw::PicturePtr button_eject_rounded_selected() { return gEjectRoundedSelected.Get(); }
fw::PicturePtr button_eject_rounded_selected_mask() { return gEjectRoundedSelectedMask.Get(); }
fw::PicturePtr button_eject_rounded_unselected() { return gEjectRoundedUnselected.Get(); }
fw::PicturePtr button_eject_selected() { return gEjectSelected.Get(); }
fw::PicturePtr button_eject_unselected() { return gEjectUnselected.Get(); }
fw::PicturePtr button_link() { return gLink.Get(); }
fw::PicturePtr button_link_mask() { return gLinkMask.Get(); }
fw::PicturePtr button_update_mask() { return gUpdateMask.Get(); }
fw::PicturePtr button_update_selected() { return gUpdateSelected.Get(); }
fw::PicturePtr button_update_unselected() { return gUpdateUnselected.Get(); }
fw::PicturePtr print1() { return gPrint.Get(); }
fw::PicturePtr row_add_32() { return gRowAdd.Get(); }
fw::PicturePtr row_delete_32() { return gRowDelete.Get(); }
fw::PicturePtr column_add_32() { return gColumnAdd.Get(); }
fw::PicturePtr column_delete_32() { return gColumnDelete.Get(); }
fw::PicturePtr table_delete_32() { return gTableDelete.Get(); }
fw::PicturePtr table_16() { return gTable16.Get(); }
fw::PicturePtr EditRow() { return gEditRow.Get(); }
fw::PicturePtr table_add_32() { return gTableAdd.Get(); }
fw::PicturePtr orvanta_128() { return gLogo.Get(); }
fw::PicturePtr orvanta_128Mask() { return gLogoMask.Get(); }

namespace Artwork {
const Entry* Entries(int& count) {
  // Built once, on the first call. Each row pairs an accessor's name with the object it reads and
  // with the accessor itself, for example "print1" with gPrint and print1.
  static const Entry entries[] = {
      {"button_eject_mask", &gEjectMask, &button_eject_mask},
      {"button_eject_rounded_mask", &gEjectRoundedMask, &button_eject_rounded_mask},
      {"button_eject_rounded_selected", &gEjectRoundedSelected, &button_eject_rounded_selected},
      {"button_eject_rounded_selected_mask", &gEjectRoundedSelectedMask, &button_eject_rounded_selected_mask},
      {"button_eject_rounded_unselected", &gEjectRoundedUnselected, &button_eject_rounded_unselected},
      {"button_eject_selected", &gEjectSelected, &button_eject_selected},
      {"button_eject_unselected", &gEjectUnselected, &button_eject_unselected},
      {"button_link", &gLink, &button_link},
      {"button_link_mask", &gLinkMask, &button_link_mask},
      {"button_update_mask", &gUpdateMask, &button_update_mask},
      {"button_update_selected", &gUpdateSelected, &button_update_selected},
      {"button_update_unselected", &gUpdateUnselected, &button_update_unselected},
      {"print1", &gPrint, &print1},
      {"row_add_32", &gRowAdd, &row_add_32},
      {"row_delete_32", &gRowDelete, &row_delete_32},
      {"column_add_32", &gColumnAdd, &column_add_32},
      {"column_delete_32", &gColumnDelete, &column_delete_32},
      {"table_delete_32", &gTableDelete, &table_delete_32},
      {"table_16", &gTable16, &table_16},
      {"EditRow", &gEditRow, &EditRow},
      {"table_add_32", &gTableAdd, &table_add_32},
      {"orvanta_128", &gLogo, &orvanta_128},
      {"orvanta_128Mask", &gLogoMask, &orvanta_128Mask},
  };
  // The count is the array length, so a row added to the table is counted with no other change.
  count = static_cast<int>(sizeof(entries) / sizeof(entries[0]));
  return entries;
}
}  // namespace Artwork
