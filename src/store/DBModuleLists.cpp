// Filling the source list with the user's lists.
#include "controls/sourcelist/AppleListbox.h"
#include "controls/sourcelist/AppleListboxRow.h"
#include "controls/sourcelist/Artwork.h"
#include "store/DBModule.h"

namespace DBModule {

void DisplayLists(AppleListbox& lb) {
  lb.RemoveAllRows();
  if (!db) return;
  fw::RecordSetPtr rs = db->TableSchema();
  if (!rs) return;
  for (; !rs->Eof(); rs->MoveNext()) {
    fw::DatabaseFieldPtr f = rs->Field("TableName");
    if (!f) continue;
    const std::string& name = f->StringValue();
    // Hidden names (the store's own tables, scratch copies) are never shown.
    if (StoreName(name)) continue;
    lb.Append(AppleListboxRow::Create(name, false, false, table_16()));
  }
  rs->Close();
}

}  // namespace DBModule
