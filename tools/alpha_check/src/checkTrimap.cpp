// Comparing an alpha mask with its trimap: six verdicts, written as JSON and
// returned as a sum of weights.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/read_image.h"
#include "common/replace_file.h"
#include "alpha_check.h"

namespace photoline::alpha_check {
namespace {

// The uncertain band is widened once by this ellipse when the zone leaves it.
constexpr int kWidenSize = 5;
// An uncertain pixel beyond this ellipse around the zone makes the band too wide.
constexpr int kBandSize = 50;

const char* const kWrongTrimapMessage = "wrong trimap input, please use an RGB image with red/blue trimap";
const char* const kWrongAlphaMessage = "wrong alpha input, the alpha image cannot be read";
const char* const kSmallTrimapMessage = "wrong trimap input, the trimap must be at least 3 x 3 pixels";
const char* const kNoMemoryMessage = "the check could not be completed: out of memory";

cv::Mat ellipse(int size) { return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size)); }

cv::Mat labelsWhere(const cv::Mat& labels, int value, int op) {
  cv::Mat mask;
  cv::compare(labels, value, mask, op);
  return mask;
}

// A and B of two 0/255 masks: their product, saturated (255 x 255 gives 255).
// True when any pixel of it is set.
bool overlap(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat both;
  cv::multiply(a, b, both);
  return cv::sum(both)[0] > 0;
}

// The alpha with its outermost one-pixel frame rebuilt from the interior view
// with copyMakeBorder (BORDER_REFLECT). Given a view into a larger matrix,
// OpenCV extends it with the pixels that surround the view in that matrix, so
// the "rebuilt" frame is the alpha's own frame: the result follows OpenCV.
cv::Mat framedAlpha(const cv::Mat& alpha) {
  const cv::Mat interior = alpha(cv::Rect(1, 1, alpha.cols - 2, alpha.rows - 2));
  cv::Mat framed;
  cv::copyMakeBorder(interior, framed, 1, 1, 1, 1, cv::BORDER_REFLECT);
  return framed;
}

}  // namespace

bool isBlankAlpha(const cv::Mat& alpha) {
  const double sum = cv::sum(alpha)[0];
  // 255 x rows x cols overflows 32 bits above about 8.4 megapixels.
  const std::int64_t allSolid = INT64_C(255) * alpha.rows * alpha.cols;
  return sum == 0 || sum == static_cast<double>(allSolid);
}

int verdictSum(const Verdicts& v) {
  return v.wrongTrimap * 1 + v.reallyWrongTrimap * 2 + v.wrongForeground * 4 + v.wrongBackground * 8 +
         v.blankAlpha * 16 + v.trimapTooWide * 32;
}

std::string verdictJson(const Verdicts& v) {
  auto line = [](const char* key, int value, bool last) {
    return std::string("\"") + key + "\" : " + std::to_string(value) + (last ? "\n" : ",\n");
  };
  return "{\n" + line("wrong_trimap_trimap", v.wrongTrimap, false) +
         line("really_wrong_trimap_trimap", v.reallyWrongTrimap, false) +
         line("trimap_trimap_too_wide", v.trimapTooWide, false) +
         line("wrong_trimap_foreground", v.wrongForeground, false) +
         line("wrong_trimap_background", v.wrongBackground, false) + line("blank_alpha", v.blankAlpha, true) + "}\n";
}

namespace {

int checkReadable(const std::string& alphaPath, const std::string& trimapPath, const std::string& outputPath) {
  cv::Mat alpha = imreadOrEmpty(alphaPath, cv::IMREAD_GRAYSCALE);
  // A file that cannot be decoded reads as empty, with one channel.
  if (imreadOrEmpty(trimapPath, cv::IMREAD_UNCHANGED).channels() < 3) {
    std::fputs(kWrongTrimapMessage, stdout);
    return kFailed;
  }
  if (alpha.empty()) {
    std::fputs(kWrongAlphaMessage, stdout);
    return kFailed;
  }
  // The colour copy is used from here on; a fourth channel is dropped.
  const cv::Mat trimap = imreadOrEmpty(trimapPath, cv::IMREAD_COLOR);
  if (trimap.empty()) {
    std::fputs(kWrongTrimapMessage, stdout);
    return kFailed;
  }
  // The frame is rebuilt from the interior, which needs at least one pixel.
  if (trimap.rows < 3 || trimap.cols < 3) {
    std::fputs(kSmallTrimapMessage, stdout);
    return kFailed;
  }

  cv::resize(alpha, alpha, trimap.size(), 0, 0, cv::INTER_AREA);
  cv::Mat labels = trimapToLabels(trimap);
  const cv::Mat framed = framedAlpha(alpha);

  Verdicts v;
  v.blankAlpha = isBlankAlpha(framed);
  cv::Mat zone = transitionZone(alpha);
  v.wrongTrimap = overlap(zone, labelsWhere(labels, kLabelUncertain, cv::CMP_NE));
  if (v.wrongTrimap) {
    // Widen the uncertain band once and look again, with the rebuilt frame.
    cv::Mat uncertain = labelsWhere(labels, kLabelUncertain, cv::CMP_EQ);
    cv::dilate(uncertain, uncertain, ellipse(kWidenSize));
    labels.setTo(kLabelUncertain, uncertain);
    alpha = framed;
    zone = transitionZone(alpha);
    v.reallyWrongTrimap = overlap(zone, labelsWhere(labels, kLabelUncertain, cv::CMP_NE));
  }

  cv::Mat band, outsideBand;
  cv::dilate(zone, band, ellipse(kBandSize));
  cv::subtract(cv::Scalar(255), band, outsideBand);
  v.trimapTooWide = overlap(outsideBand, labelsWhere(labels, kLabelUncertain, cv::CMP_EQ));

  cv::Mat clear, solid;
  cv::compare(alpha, kAlphaClear, clear, cv::CMP_LE);
  cv::compare(alpha, kAlphaSolid, solid, cv::CMP_GE);
  v.wrongForeground = overlap(labelsWhere(labels, kAlphaSolid, cv::CMP_GE), clear);
  v.wrongBackground = overlap(labelsWhere(labels, kAlphaClear, cv::CMP_LE), solid);

  // A verdict that cannot be written is a failure: the caller would read an earlier run's file.
  std::string why;
  if (!replaceFile(outputPath, verdictJson(v), &why)) {
    std::fputs(why.c_str(), stdout);
    return kFailed;
  }
  return verdictSum(v);
}

}  // namespace

int checkTrimap(const std::string& alphaPath, const std::string& trimapPath, const std::string& outputPath) {
  try {
    return checkReadable(alphaPath, trimapPath, outputPath);
  } catch (const std::bad_alloc&) {
    std::fputs(kNoMemoryMessage, stdout);
  } catch (const cv::Exception& e) {
    // OpenCV reports a failed allocation as its own error.
    std::fputs(e.code == cv::Error::StsNoMem ? kNoMemoryMessage : ("the check could not be completed: " + e.err).c_str(),
               stdout);
  } catch (const std::exception& e) {
    std::fputs((std::string("the check could not be completed: ") + e.what()).c_str(), stdout);
  }
  return kFailed;
}

}  // namespace photoline::alpha_check
