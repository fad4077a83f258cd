// The size filters that both skin searches apply to their blobs.
#include "skin_blobs.h"

namespace photoline::skin_blobs {
namespace {
constexpr double kMinSkinArea = 1600;  // smallest kept blob area
constexpr int kMinSkinSide = 20;       // bounding width and height must exceed this
}  // namespace

CBlobResult selectSkinBlobs(CBlobResult& blobs) {
  blobs.FilterByMinArea(kMinSkinArea);
  CBlobResult selected;
  for (int i = 0; i < blobs.GetNumBlobs(); ++i) {
    const CBlob& blob = blobs.GetBlob(i);
    const cv::Rect& box = blob.GetBoundingBox();
    if (box.width > kMinSkinSide && box.height > kMinSkinSide) selected.AddBlob(blob);
  }
  return selected;
}

}  // namespace photoline::skin_blobs
