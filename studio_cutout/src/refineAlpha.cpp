#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <opencv2/imgproc.hpp>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

namespace {

// sRGB to CIE Lab (D65), as OpenCV converts floating-point pictures.
struct LabConverter {
  std::array<float, 256> linear{};
  LabConverter() {
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      linear[static_cast<std::size_t>(i)] =
          static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
  }
  static float f(float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; }
  cv::Vec3f operator()(float b, float g, float r) const {
    const float X = (0.412453f * r + 0.357580f * g + 0.180423f * b) / 0.950456f;
    const float Y = 0.212671f * r + 0.715160f * g + 0.072169f * b;
    const float Z = (0.019334f * r + 0.119193f * g + 0.950227f * b) / 1.088754f;
    const float fy = f(Y);
    const float L = Y > 0.008856f ? 116.0f * fy - 16.0f : 903.3f * Y;
    return {L, 500.0f * (f(X) - fy), 200.0f * (fy - f(Z))};
  }
};

cv::Vec3f sampleBilinear(const cv::Mat& m, float x, float y) {
  x = std::clamp(x, 0.0f, static_cast<float>(m.cols - 1));
  y = std::clamp(y, 0.0f, static_cast<float>(m.rows - 1));
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, m.cols - 1), y1 = std::min(y0 + 1, m.rows - 1);
  const float fx = x - x0, fy = y - y0;
  const cv::Vec3f a = m.at<cv::Vec3f>(y0, x0) * (1 - fx) + m.at<cv::Vec3f>(y0, x1) * fx;
  const cv::Vec3f b = m.at<cv::Vec3f>(y1, x0) * (1 - fx) + m.at<cv::Vec3f>(y1, x1) * fx;
  return a * (1 - fy) + b * fy;
}

}  // namespace

cv::Mat refineAlpha(const cv::Mat& bgr, const WorkImage& work, const Segmentation& seg) {
  static const LabConverter toLab;
  const cv::Size small = seg.product.size();
  cv::Mat alpha;
  if (small == bgr.size())
    alpha = seg.product.clone();
  else
    cv::resize(seg.product, alpha, bgr.size(), 0, 0, cv::INTER_LINEAR);

  // The outline's band in the working copy, and the product's own contrast
  // against the backdrop next to it.
  cv::Mat grown, shrunk;
  cv::dilate(seg.product, grown, cv::Mat(), cv::Point(-1, -1), 5);
  cv::erode(seg.product, shrunk, cv::Mat(), cv::Point(-1, -1), 4);  // the edges widen the mask by a few pixels
  cv::Mat contrast;
  seg.departure.copyTo(contrast);
  contrast.setTo(0, ~seg.product);
  cv::dilate(contrast, contrast, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(13, 13)));
  // Also the backdrop's colour between strongly departing thin parts
  // (bristles, hair, a stem's fork), where the widened edges closed the gaps;
  // not inside a glass's faint outline. Where edges fill the product (a fan
  // of bristles, hair), every pixel of them of the backdrop's colour at full
  // size; next to a face of the product that no edge crosses (a glass's faint
  // inside), only those of the backdrop's colour in the working copy too.
  cv::Mat faces = seg.product & ~seg.edges;
  {
    cv::Mat labels, stats, centres;
    const int n = cv::connectedComponentsWithStats(faces, labels, stats, centres, 8, CV_32S);
    std::vector<uchar> wide(static_cast<std::size_t>(n), 0);
    for (int i = 1; i < n; ++i) wide[static_cast<std::size_t>(i)] = stats.at<int>(i, cv::CC_STAT_AREA) >= 30 ? 255 : 0;
    for (int y = 0; y < faces.rows; ++y) {
      const int* l = labels.ptr<int>(y);
      uchar* f = faces.ptr<uchar>(y);
      for (int x = 0; x < faces.cols; ++x) f[x] = wide[static_cast<std::size_t>(l[x])];
    }
  }
  cv::dilate(faces, faces, cv::Mat(), cv::Point(-1, -1), 3);
  const cv::Mat outline = (grown & ~shrunk) |
                          (seg.product & seg.edges & (seg.departure < seg.tolerance) & (contrast >= 8 * seg.tolerance));
  const cv::Mat fan = seg.product & seg.edges & ~faces & (contrast >= 3 * seg.tolerance) & ~outline;
  const cv::Mat band = outline | fan;

  // Next to the shadow, a pixel of the shadow's own kind is shadow.
  cv::Mat nearShadow;
  cv::dilate(seg.shadow, nearShadow, cv::Mat(), cv::Point(-1, -1), 3);
  const double s = work.scale;
  const float low = static_cast<float>(0.5 * seg.tolerance);
  for (int y = 0; y < bgr.rows; ++y) {
    const int sy = std::min(small.height - 1, static_cast<int>(y / s));
    const uchar* bandRow = band.ptr<uchar>(sy);
    const uchar* fanRow = fan.ptr<uchar>(sy);
    const uchar* shadowRow = seg.shadow.ptr<uchar>(sy);
    const uchar* nearShadowRow = nearShadow.ptr<uchar>(sy);
    const float* contrastRow = contrast.ptr<float>(sy);
    uchar* a = alpha.ptr<uchar>(y);
    for (int x = 0; x < bgr.cols; ++x) {
      const int sx = std::min(small.width - 1, static_cast<int>(x / s));
      if (!bandRow[sx]) continue;
      const float reach = contrastRow[sx];
      if (reach < 3 * seg.tolerance) continue;  // a faint product: the working mask stands
      const cv::Vec3b& px = bgr.at<cv::Vec3b>(y, x);
      const cv::Vec3f lab = toLab(toLab.linear[px[0]], toLab.linear[px[1]], toLab.linear[px[2]]);
      const cv::Vec3f model =
          sampleBilinear(seg.model, static_cast<float>((x + 0.5) / s - 0.5), static_cast<float>((y + 0.5) / s - 0.5));
      const cv::Vec3f e = lab - model;
      const float d = std::sqrt(e.dot(e));
      if (fanRow[sx] && d >= std::max(2 * seg.tolerance, 0.3 * reach)) continue;  // a part of the fan, not a gap
      const float high = 0.85f * reach;
      float value = std::clamp((d - low) / std::max(1e-3f, high - low), 0.0f, 1.0f) * 255.0f;
      if (shadowRow[sx]) value = std::min(value, static_cast<float>(a[x]));
      if (nearShadowRow[sx] && value > 0) {
        const float dl = model[0] - lab[0];
        const float k = lab[0] / std::max(1.0f, model[0]);
        const float chroma = std::hypot(lab[1] - k * model[1], lab[2] - k * model[2]);
        if (dl > low && lab[0] >= 0.5f * model[0] && chroma <= std::max(low, 0.3f * dl)) value = 0;
      }
      a[x] = static_cast<uchar>(value + 0.5f);
    }
  }
  // Crumbs the outline's pixels left apart from the product go.
  cv::Mat labels, stats, centres;
  const int n = cv::connectedComponentsWithStats(alpha >= 128, labels, stats, centres, 8, CV_32S);
  int largest = 0;
  for (int i = 1; i < n; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
  const int minimum = std::max(4, static_cast<int>(std::min(largest / 500.0, 4 * s * s)));
  std::vector<uchar> crumb(static_cast<std::size_t>(n), 0);
  bool any = false;
  for (int i = 1; i < n; ++i) any |= (crumb[static_cast<std::size_t>(i)] = stats.at<int>(i, cv::CC_STAT_AREA) < minimum);
  if (any)
    for (int y = 0; y < alpha.rows; ++y) {
      const int* l = labels.ptr<int>(y);
      uchar* a = alpha.ptr<uchar>(y);
      for (int x = 0; x < alpha.cols; ++x)
        if (crumb[static_cast<std::size_t>(l[x])]) a[x] = 0;
    }
  return alpha;
}

}  // namespace photoline::studio_cutout
