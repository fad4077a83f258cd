// The background report on one image file.
#include <cstdio>
#include <memory>

#include "SurroundScore/SurroundScore.h"
#include "background_grading.h"
#include "PictureIntake/PictureIntake.h"

namespace {

// Pictures below either limit (as decoded) are not graded.
constexpr long long kSmallestPixels = 1000;
constexpr int kSmallestSide = 100;

struct Release {
  // unique_ptr calls this only for a non-null record, so each return path below frees what was
  // read, reduced or segmented without a check here.
  void operator()(ImageData* image) const { ReleaseImageData(image); }
};
using Record = std::unique_ptr<ImageData, Release>;

BgGraderInfo earlyValues() {
  BgGraderInfo info;
  info.found = 0;
  info.transparent = 0;
  info.red = info.green = info.blue = -1;
  info.varianceRed = info.varianceGreen = info.varianceBlue = -1.0;
  info.grade = -1;
  info.top = info.bottom = info.left = info.right = -1;
  return info;
}

}  // namespace

BgGraderInfo getBgInfo(wchar_t* path) {
  BgGraderInfo info = earlyValues();
  Record image(FreeImage_ReadImage(path, 0));
  if (!image || image->height == 0) {
    std::printf("\nImage is error");
    return info;
  }
  // Taken from the picture as decoded, because the reduced one must have three channels and
  // carries no alpha. It goes into the report only after the size and reduction checks, so an
  // early return still says 0.
  const int transparent = image->channels == 4 && image->transparency == 1 ? 1 : 0;
  const float factor = photoline::background_grading::reductionFactor(image->width, image->height);
  Record reduced(ResizeImage(image.get(), factor));
  // The reader leaves the record it reduces unchanged, so this sees the decoded size.
  const long long width = image->width, height = image->height;
  // Tested before the reduced picture is looked at, so a small file whose reduction also failed is
  // reported as small, not as an error. The 64-bit sides keep the product from overflowing.
  if (width * height < kSmallestPixels || height < kSmallestSide || width < kSmallestSide) {
    std::printf("\nImage is small");
    return info;
  }
  // The grader and the margin scan step through the pixels three bytes at a time and do not check
  // the layout themselves, so any other channel count has to stop here.
  if (!reduced || reduced->height <= 0 || reduced->width <= 0 || reduced->channels != 3 || !reduced->pixels) {
    std::printf("\nImage is error");
    return info;
  }
  // From here on only the factor and the alpha flag are needed from the full-size picture, so its
  // memory is released before the grading and segmentation.
  image.reset();

  const int w = reduced->width, h = reduced->height;
  const photoline::background_grading::GradeResult grade =
      photoline::background_grading::gradeBackground(reduced->pixels, w, h, transparent != 0);
  info.found = grade.found;
  info.red = grade.red;
  info.green = grade.green;
  info.blue = grade.blue;
  info.varianceRed = grade.varianceRed;
  info.varianceGreen = grade.varianceGreen;
  info.varianceBlue = grade.varianceBlue;
  info.grade = grade.grade;
  info.transparent = transparent;
  // Without an accepted background there is no colour to measure against: the margins stay -1 and
  // the segmentation is not run.
  if (grade.found == 0) return info;

  Record seg(watershedSegment(reduced.get()));
  // The margin scan indexes the segmentation with the reduced picture's w and h, so one of another
  // size would be read at the wrong places. It is passed as null instead, which leaves bottom and
  // right at -1 while top and left are still measured.
  const bool segmented = seg && seg->width == w && seg->height == h && seg->channels > 0 && seg->pixels;
  const photoline::background_grading::Margins m =
      photoline::background_grading::measureMargins(reduced->pixels, w, h, segmented ? seg->pixels : nullptr,
                                                    segmented ? seg->channels : 1, info.red, info.green, info.blue);
  info.top = photoline::background_grading::scaleMargin(m.top, factor);
  info.bottom = photoline::background_grading::scaleMargin(m.bottom, factor);
  info.left = photoline::background_grading::scaleMargin(m.left, factor);
  info.right = photoline::background_grading::scaleMargin(m.right, factor);
  return info;
}
