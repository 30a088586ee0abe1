#pragma once
// The program's pictures: each loads its PNG from the resources folder on first use and keeps it;
// a failed load is not remembered, so the next call tries again.
#include <string>

#include "framework/FolderItem.h"
#include "framework/Picture.h"

// One cached picture file, optionally masked by another one.
class ArtworkPicture {
 public:
  explicit ArtworkPicture(std::string fileName, ArtworkPicture* mask = nullptr);
  // From the application's resources folder.
  fw::PicturePtr Get();
  // From a given folder (the resources folder is the one the program uses).
  fw::PicturePtr GetFrom(const fw::FolderItemPtr& folder);
  const std::string& FileName() const { return fileName_; }
  // How many times the file was read successfully (a cached picture is read once).
  int Loads() const { return loads_; }
  // Forgets the cached picture and how often it was read, as a start of the program finds it
  // (framework use in tests that lay out their own folder or count the reads).
  void Reset() {
    picture_.reset();
    loads_ = 0;
  }

 private:
  std::string fileName_;
  ArtworkPicture* mask_;
  fw::PicturePtr picture_;
  int loads_ = 0;
};

fw::PicturePtr button_eject_mask();
fw::PicturePtr button_eject_rounded_mask();
fw::PicturePtr button_eject_rounded_selected();
fw::PicturePtr button_eject_rounded_selected_mask();
fw::PicturePtr button_eject_rounded_unselected();
fw::PicturePtr button_eject_selected();
fw::PicturePtr button_eject_unselected();
fw::PicturePtr button_link();
fw::PicturePtr button_link_mask();
fw::PicturePtr button_update_mask();
fw::PicturePtr button_update_selected();
fw::PicturePtr button_update_unselected();
fw::PicturePtr print1();
fw::PicturePtr row_add_32();
fw::PicturePtr row_delete_32();
fw::PicturePtr column_add_32();
fw::PicturePtr column_delete_32();
fw::PicturePtr table_delete_32();
fw::PicturePtr table_16();
// The "Edit Row" toolbar picture (a picture; inside the main window call it as ::EditRow()).
fw::PicturePtr EditRow();
fw::PicturePtr table_add_32();
fw::PicturePtr orvanta_128();
fw::PicturePtr orvanta_128Mask();

namespace Artwork {
// Every accessor's cache, by accessor name, for checks over the whole set.
struct Entry {
  const char* accessor;
  ArtworkPicture* picture;
  fw::PicturePtr (*get)();
};
const Entry* Entries(int& count);
}  // namespace Artwork
