// Skin share of a photograph from the skin blobs of the skin search.
#include <exception>

#include "DermaPatch/DermaPatch.h"
#include "PersonaFinder/PersonaFinder.h"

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
  const int n = blobs.GetNumBlobs();
  if (n == 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += blobs.GetBlob(i).Area();
  // Pixel count in double so a huge frame cannot overflow int; the share is truncated.
  skinPercent = static_cast<int>(sum / (static_cast<double>(image.cols) * image.rows) * 100);
  hasSkin = true;
  return 0;
} catch (const std::exception&) {
  hasSkin = false;
  skinPercent = 0;
  return kNoImage;
}
