/*
 * Decodes the photo and derives what the variants share, each stage feeding the next: reduced
 * copy, edge maps, object outline.
 */
#include <opencv2/imgcodecs.hpp>

#include "common/read_image.h"
#include "contours/work_image.h"
#include "background_removal.h"

namespace photoline::background_removal {

bool prepareFront(const std::string& sourcePath, int borderMode, Front& front) {
  front.photo = imreadOrEmpty(sourcePath, cv::IMREAD_COLOR);  // only formats the suite reads
  if (front.photo.data == nullptr || front.photo.total() == 0) return false;
  front.workImage = contours::reduceToWorkImage(front.photo, contours::kCutoutMaxSide);
  front.maps = contours::buildEdgeMaps(front.workImage, borderMode);
  front.objectPolygon = findObjectPolygon(front.maps.edgeMap, front.workImage, borderMode);
  // True even when no outline was found, so the caller must test objectPolygon before
  // dereferencing it.
  return true;
}

}  // namespace photoline::background_removal
