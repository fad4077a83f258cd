// Skin share of a photograph from the skin blobs of the skin search.
#include "DermaPatch/DermaPatch.h"
#include "PersonaFinder/PersonaFinder.h"

namespace {
constexpr int kNoImage = 2;
}  // namespace

int HaveSkin(cv::Mat image, bool& hasSkin, int& skinPercent) {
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
}
