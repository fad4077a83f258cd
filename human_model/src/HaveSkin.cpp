// Skin share of a photograph from the skin blobs of the skin search.
#include <exception>

#include "DermaPatch/DermaPatch.h"
#include "PersonaFinder/PersonaFinder.h"
#include "human_model.h"

namespace {
constexpr int kNoImage = 2;
}  // namespace

// An image the skin search cannot read (not 8-bit B, G, R) or a run out of
// memory ends as one without data: no OpenCV error reaches the caller.
int HaveSkin(cv::Mat image, bool& hasSkin, int& skinPercent) try {
  hasSkin = false;
  skinPercent = 0;
  if (image.data == nullptr || image.total() == 0) return kNoImage;

  const CBlobResult blobs = GetSkinBlockFromMat(image);  // ours; freed with its blobs on return
  const photoline::human_model::SkinShare share = photoline::human_model::skinShare(blobs, image);
  hasSkin = share.hasSkin;
  skinPercent = share.percent;
  return 0;
} catch (const std::exception&) {
  hasSkin = false;
  skinPercent = 0;
  return kNoImage;
}
