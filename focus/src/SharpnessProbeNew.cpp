#include "SharpnessProbe/SharpnessProbe.h"

#include <opencv2/imgproc.hpp>

#include "focus.h"

namespace {

// Edge-preserving smoothing of the green channel before the edge responses.
constexpr int kBilateralDiameter = 20;
constexpr double kBilateralSigmaColour = 40;
constexpr double kBilateralSigmaSpace = 10;

}  // namespace

int SharpnessProbeNew(cv::Mat image) {
  using namespace photoline::focus;
  const cv::Mat green = workingGreen(image);
  cv::Mat plain;
  cv::bilateralFilter(green, plain, kBilateralDiameter, kBilateralSigmaColour, kBilateralSigmaSpace,
                      cv::BORDER_DEFAULT);
  cv::Mat equalised;
  cv::equalizeHist(plain, equalised);

  EdgeMasks masks = buildEdgeMasks(edgeResponse(plain), edgeResponse(equalised));
  const LargeRegions strong = fillLargeContours(masks.strong, kStrongValue);
  const LargeRegions weak = fillLargeContours(masks.weak, kWeakValue);

  FocusEvidence evidence;
  evidence.strongCount = masks.strongCount;
  evidence.weakCount = masks.weakCount;
  evidence.strongBox = strong.box;
  evidence.weakBox = weak.box;
  evidence.strongCorners = countCorners(strong.box, strong.filled, strong.filled);
  // The weak top-left corner also counts weak pixels outside the large regions;
  // after the fill the weak mask holds exactly those and the filled ones.
  evidence.weakCorners = countCorners(weak.box, masks.weak, weak.filled);
  return gradeFocus(evidence);
}
