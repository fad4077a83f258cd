// Skin share of a frame from its skin blobs.
#include "human_model.h"

namespace photoline::human_model {

SkinShare skinShare(const CBlobResult& blobs, const cv::Mat& image) {
  SkinShare share;
  const int n = blobs.GetNumBlobs();
  if (n == 0) return share;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += blobs.GetBlob(i).Area();
  // Pixel count in double so a huge frame cannot overflow int; the share is truncated.
  share.percent = static_cast<int>(sum / (static_cast<double>(image.cols) * image.rows) * 100);
  share.hasSkin = true;
  return share;
}

}  // namespace photoline::human_model
