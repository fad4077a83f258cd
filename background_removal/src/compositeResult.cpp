#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "background_removal.h"

namespace photoline::background_removal {

namespace {

constexpr float kSoftenSigma = 4.0f;
constexpr int kGateErosions = 6;
// A result pixel is softened where the eroded outline picture is darker than this.
constexpr int kGateThreshold = 240;

// Index reflected back into 0..n-1, the edge pixel repeated (..., 1, 0 | 0, 1, ...);
// folded as often as needed, so even pictures narrower than the kernel stay inside.
int reflect(int i, int n) {
  const int period = 2 * n;
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i - 1;
}

// The trace as 8-bit BGRA; empty when it is missing or has no alpha channel.
cv::Mat traceAsBgra8(const cv::Mat& trace) {
  if (trace.empty() || trace.channels() != 4) return {};
  if (trace.depth() == CV_8U) return trace;
  cv::Mat t8;
  trace.convertTo(t8, CV_8U, trace.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
  return t8;
}

}  // namespace

std::vector<double> gaussianKernel(float sigma) {
  const double s = sigma;
  const int a = static_cast<int>(std::ceil(s));
  std::vector<double> w;
  double sum = 0;
  for (int i = -a; i <= a; ++i) {
    w.push_back(std::exp(-(i * i) / (2 * s * s)) / (s * std::sqrt(6.28)));
    sum += w.back();
  }
  for (double& x : w) x /= sum;
  return w;
}

cv::Mat compositeTrace(const cv::Mat& trace, const cv::Mat& photo) {
  cv::Mat composite(photo.size(), CV_8UC4, cv::Scalar(255, 255, 255, 255));
  const cv::Mat t = traceAsBgra8(trace);
  const int w = t.empty() ? 0 : std::min(t.cols, photo.cols);
  const int h = t.empty() ? 0 : std::min(t.rows, photo.rows);
  for (int y = 0; y < h; ++y) {
    const cv::Vec4b* tr = t.ptr<cv::Vec4b>(y);
    const cv::Vec3b* src = photo.ptr<cv::Vec3b>(y);
    cv::Vec4b* out = composite.ptr<cv::Vec4b>(y);
    for (int x = 0; x < w; ++x) {
      if (tr[x][3] == 0) continue;  // transparent: stays opaque white
      for (int c = 0; c < 3; ++c) {
        // Single precision, truncated: a black trace takes the source colour.
        const float v = (1.0f - static_cast<float>(tr[x][c]) / 255.0f) * static_cast<float>(src[x][c]);
        out[x][c] = static_cast<uchar>(static_cast<int>(v));
      }
      out[x][3] = tr[x][3];
    }
  }
  return composite;
}

cv::Mat softenAlongOutlines(const cv::Mat& result, const cv::Mat& outlinePicture) {
  // The gate only grows over the six rounds while the result never changes,
  // so six erosions followed by one gated vertical and one gated horizontal
  // pass write exactly what six gated rounds would.
  cv::Mat gate = outlinePicture.clone();
  const cv::Mat cross = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3), cv::Point(1, 1));
  for (int k = 0; k < kGateErosions; ++k)
    cv::erode(gate, gate, cross, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());

  const int rows = result.rows, cols = result.cols;
  // The gate has the working size; each result pixel reads the gate pixel at
  // the proportional position.
  cv::Mat gated = cv::Mat::zeros(result.size(), CV_8UC1);
  for (int r = 0; r < rows; ++r) {
    const int gr = static_cast<int>(static_cast<long long>(r) * gate.rows / rows);
    for (int c = 0; c < cols; ++c) {
      const int gc = static_cast<int>(static_cast<long long>(c) * gate.cols / cols);
      gated.at<uchar>(r, c) = gate.ptr<uchar>(gr)[static_cast<std::size_t>(gc) * gate.channels()] < kGateThreshold;
    }
  }

  const std::vector<double> k = gaussianKernel(kSoftenSigma);
  const int half = static_cast<int>(k.size() / 2);
  // One gated pass of the kernel along the columns (vertical) or the rows.
  auto pass = [&](const cv::Mat& from, cv::Mat& to, bool vertical) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        if (!gated.at<uchar>(r, c)) continue;
        for (int ch = 0; ch < 3; ++ch) {
          float acc = 0;
          for (int l = 0; l < static_cast<int>(k.size()); ++l) {
            const cv::Vec3b& px = vertical ? from.at<cv::Vec3b>(reflect(r + half - l, rows), c)
                                           : from.at<cv::Vec3b>(r, reflect(c + half - l, cols));
            // Product and sum in double, the running value kept in single precision.
            acc = static_cast<float>(acc + k[l] * px[ch]);
          }
          to.at<cv::Vec3b>(r, c)[ch] = static_cast<uchar>(static_cast<int>(acc));  // low byte of the truncation
        }
      }
  };
  cv::Mat v = result.clone();
  cv::Mat g = result.clone();
  pass(result, v, true);
  pass(v, g, false);
  return g;
}

bool compositeResult(const cv::Mat& photo, const std::string& resultPath, const std::string& folder,
                     int keepGreyPatches, const cv::Mat& outlinePicture, std::string* failure) {
  const std::string png = scratchPath(folder, kCompositeFile);
  const cv::Mat trace = cv::imread(png, cv::IMREAD_UNCHANGED);
  const cv::Mat composite = compositeTrace(trace, photo);
  // Without the composite on disk the flatten would lay the bare trace on white.
  if (!cv::imwrite(png, composite)) return false;
  if (!flattenOntoWhite(folder, resultPath, failure)) return false;

  if (keepGreyPatches == 1 && !outlinePicture.empty()) {
    const cv::Mat flattened = cv::imread(resultPath, cv::IMREAD_COLOR);
    // An unreadable result is handed to imwrite as it is: OpenCV's error.
    const cv::Mat softened = flattened.empty() ? flattened : softenAlongOutlines(flattened, outlinePicture);
    cv::imwrite(resultPath, softened);
  }
  return true;
}

}  // namespace photoline::background_removal
