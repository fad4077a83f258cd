// photoline::hot_folder::filedPhotos: the photos a watched OUTDIR's journal
// shows checked, in order.
#include "hot_folder.h"

namespace photoline::hot_folder {

std::vector<FiledPhoto> filedPhotos(const std::string& outDir) {
  std::vector<FiledPhoto> photos;
  Journal::forEach(outDir + "/journal", [&](JournalEntry& record) {
    if (record.step != Step::kChecked) return;
    FiledPhoto photo;
    photo.line = record.line;
    photo.filedAs = record.filedAs;
    photo.outcome = record.outcome;
    photo.checkedAt = record.checkedAt;
    photos.push_back(std::move(photo));
  });
  return photos;
}

}  // namespace photoline::hot_folder
