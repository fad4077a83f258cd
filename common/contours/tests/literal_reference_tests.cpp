// The fast edge-repair routines against their literal forms, which must agree
// bit for bit on every picture:
// - loose-fragment pruning: mark the endpoints first, then fill a copy of the
//   (changing) picture from every marked point in row-major order and clear
//   what the fill reached when it is small;
// - the length filter: every contour drawn with drawContours, by its index,
//   with the hierarchy and maximum level 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "contours/contour_utils.h"
#include "contours/edge_repair.h"
#include "test_support.h"

using namespace photoline::contours;

namespace {

// --- the literal algorithm, step by step ----------------------------------

int literalCountNeighbours(const cv::Mat& m, int row, int col) {
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if ((dy != 0 || dx != 0) && m.at<uchar>(row + dy, col + dx) == 255) ++n;
  return n;
}

cv::Mat literalMarkEndpoints(const cv::Mat& m) {
  cv::Mat e = cv::Mat::zeros(m.size(), CV_8UC1);
  for (int i = 2; i < m.rows - 1; ++i)
    for (int j = 2; j < m.cols - 1; ++j)
      if (m.at<uchar>(i, j) == 255) e.at<uchar>(i, j) = literalCountNeighbours(m, i, j) == 1 ? 255 : 100;
  return e;
}

int literalForeignNeighbours(const cv::Mat& p, int i, int j, const cv::Mat& labels) {
  const cv::Vec3b centre = labels.at<cv::Vec3b>(i, j);
  int n = 0;
  for (int r = i - 3; r <= i + 3; ++r)
    for (int c = j - 3; c <= j + 3; ++c)
      if ((r != i || c != j) && p.at<uchar>(r, c) == 255 && labels.at<cv::Vec3b>(r, c) != centre) ++n;
  return n;
}

void literalRemoveSmallComponent(cv::Mat& p, cv::Point seed, int minPixels) {
  cv::Mat copy = p.clone();
  const int area = cv::floodFill(copy, seed, cv::Scalar(100), nullptr, cv::Scalar(0), cv::Scalar(0),
                                 8 | cv::FLOODFILL_FIXED_RANGE);
  if (area < minPixels) p.setTo(0, copy == 100);
}

cv::Mat literalPrune(const cv::Mat& edges, const cv::Mat& shortMap, const cv::Mat& labels, int minPixels) {
  const int rows = shortMap.rows, cols = shortMap.cols;
  const cv::Mat e = literalMarkEndpoints(shortMap);
  cv::Mat d = cv::Mat::zeros(shortMap.size(), CV_8UC1);
  for (int i = 4; i < rows - 4; ++i)
    for (int j = 4; j < cols - 4; ++j)
      if (e.at<uchar>(i, j) == 255 && literalForeignNeighbours(edges, i, j, labels) < 2) d.at<uchar>(i, j) = 255;
  cv::Mat p = edges.clone();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (d.at<uchar>(i, j) == 255) literalRemoveSmallComponent(p, cv::Point(j, i), minPixels);
  return p;
}

LengthFiltered literalFilter(const cv::Mat& edges, int minLength, int maxShortLength) {
  std::vector<cv::Vec4i> hierarchy;
  const ContourList contours = extractContours(edges, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE, &hierarchy);
  LengthFiltered out;
  out.kept = cv::Mat::zeros(edges.size(), CV_8UC1);
  out.shortMap = cv::Mat::zeros(edges.size(), CV_8UC1);
  out.labelPicture = cv::Mat::zeros(edges.size(), CV_8UC3);
  cv::RNG rng(123456789);
  for (int i = 0; i < static_cast<int>(contours.size()); ++i) {
    const int length = polylineLength(contours[i]);
    if (length > minLength) {
      cv::drawContours(out.kept, contours, i, cv::Scalar(255), 1, cv::LINE_8, hierarchy, 0);
      if (length < maxShortLength)
        cv::drawContours(out.shortMap, contours, i, cv::Scalar(255), 1, cv::LINE_8, hierarchy, 0);
    }
    const int d1 = rng.uniform(0, 255), d2 = rng.uniform(0, 255), d3 = rng.uniform(0, 255);
    cv::drawContours(out.labelPicture, contours, i, cv::Scalar(d3, d2, d1), 1, cv::LINE_8, hierarchy, 0);
  }
  return out;
}

// --- pictures ----------------------------------------------------------------

bool identical(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Salt: every pixel set with the given probability.
cv::Mat noise(cv::RNG& rng, cv::Size size, double density) {
  cv::Mat m(size, CV_8UC1);
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c) m.at<uchar>(r, c) = rng.uniform(0.0, 1.0) < density ? 255 : 0;
  return m;
}

// Edge-like strokes: short straight lines and open polylines, some reaching
// the border, so that there are many endpoints, branches and touching pieces.
cv::Mat strokes(cv::RNG& rng, cv::Size size, int count) {
  cv::Mat m = cv::Mat::zeros(size, CV_8UC1);
  for (int k = 0; k < count; ++k) {
    std::vector<cv::Point> pts;
    pts.emplace_back(rng.uniform(-5, size.width + 5), rng.uniform(-5, size.height + 5));
    const int parts = rng.uniform(1, 5);
    for (int s = 0; s < parts; ++s) {
      const int len = rng.uniform(1, 40);
      const double a = rng.uniform(0.0, 2 * CV_PI);
      pts.emplace_back(pts.back().x + cvRound(len * std::cos(a)), pts.back().y + cvRound(len * std::sin(a)));
    }
    cv::polylines(m, pts, false, cv::Scalar(255), 1, cv::LINE_8);
  }
  return m;
}

// Blocks of a few colours, so that foreign neighbours turn up at block edges.
cv::Mat blockLabels(cv::RNG& rng, cv::Size size, int block) {
  cv::Mat labels(size, CV_8UC3);
  for (int r = 0; r < size.height; r += block)
    for (int c = 0; c < size.width; c += block)
      labels(cv::Rect(c, r, std::min(block, size.width - c), std::min(block, size.height - r)))
          .setTo(cv::Scalar(rng.uniform(0, 3), 0, rng.uniform(0, 2)));
  return labels;
}

struct Checker {
  int compared = 0;

  // The fast pruning against the literal one, on the inputs exactly as given.
  void prune(const cv::Mat& edges, const cv::Mat& shortMap, const cv::Mat& labels, int minPixels,
             const std::string& what) {
    const cv::Mat fast = pruneLooseFragments(edges, shortMap, labels, minPixels);
    const cv::Mat literal = literalPrune(edges, shortMap, labels, minPixels);
    ++compared;
    EXPECT_TRUE(identical(fast, literal)) << what << ", min " << minPixels << ": "
                                          << cv::countNonZero(fast != literal) << " pixels differ";
  }

  // The length filter with both libraries' bounds.
  void filter(const cv::Mat& edges, int minLength, int maxShortLength, const std::string& what) {
    const LengthFiltered fast = filterContoursByLength(edges, minLength, maxShortLength);
    const LengthFiltered literal = literalFilter(edges, minLength, maxShortLength);
    ++compared;
    EXPECT_TRUE(identical(fast.kept, literal.kept)) << what << ": kept";
    EXPECT_TRUE(identical(fast.shortMap, literal.shortMap)) << what << ": short map";
    EXPECT_TRUE(identical(fast.labelPicture, literal.labelPicture)) << what << ": labels";
    EXPECT_TRUE(identical(keepLongContours(edges, minLength), literal.kept)) << what << ": kept alone";
  }

  // The two ways the libraries call the pruning: the cut-out's length-filtered
  // map with its short map and label colours, and the gauge's map on its own
  // with black labels.
  void bothPipelines(const cv::Mat& edges, const std::string& what) {
    filter(edges, kCutoutMinContourLength, kCutoutMaxShortLength, what + " (cut-out filter)");
    filter(edges, 40, 250, what + " (gauge filter)");
    const LengthFiltered f = filterContoursByLength(edges, kCutoutMinContourLength, kCutoutMaxShortLength);
    prune(f.kept, f.shortMap, f.labelPicture, kCutoutMinComponentPixels, what + " (cut-out)");
    const cv::Mat kept = keepLongContours(edges, 40);
    prune(kept, kept, cv::Mat::zeros(kept.size(), CV_8UC3), 40, what + " (gauge)");
    // The raw picture too: isolated pixels, blobs and lines that a length
    // filter would have dropped.
    prune(edges, edges, cv::Mat::zeros(edges.size(), CV_8UC3), 40, what + " (raw)");
  }
};

}  // namespace

TEST(LiteralReference, RandomEdgeMapsOfSeveralDensities) {
  Checker check;
  cv::RNG rng(20240611);
  const cv::Size sizes[] = {{97, 61}, {160, 120}, {64, 200}};
  for (const double density : {0.01, 0.03, 0.08, 0.15, 0.3, 0.5}) {
    for (const cv::Size& size : sizes) {
      for (int rep = 0; rep < 2; ++rep) {
        const std::string what = "noise " + std::to_string(density) + " " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + " #" + std::to_string(rep);
        check.bothPipelines(noise(rng, size, density), what);
      }
    }
  }
  for (const int count : {5, 20, 60, 150, 400}) {
    for (const cv::Size& size : sizes) {
      for (int rep = 0; rep < 2; ++rep) {
        const std::string what = "strokes " + std::to_string(count) + " " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + " #" + std::to_string(rep);
        check.bothPipelines(strokes(rng, size, count), what);
      }
    }
  }
  EXPECT_GT(check.compared, 150);
}

TEST(LiteralReference, ShortMapAndLabelsThatDoNotMatchTheEdges) {
  // Endpoints on empty pixels, foreign neighbours from arbitrary colours,
  // components with many marked points, and every threshold from "keep all"
  // to "clear every marked component".
  Checker check;
  cv::RNG rng(7);
  for (int rep = 0; rep < 12; ++rep) {
    const cv::Size size(rng.uniform(9, 140), rng.uniform(9, 140));
    const cv::Mat edges = rep % 2 == 0 ? strokes(rng, size, rng.uniform(5, 200)) : noise(rng, size, 0.1 + 0.03 * rep);
    const cv::Mat shortMap = rep % 3 == 0 ? strokes(rng, size, 80) : (edges | noise(rng, size, 0.05));
    const cv::Mat labels = blockLabels(rng, size, rng.uniform(1, 12));
    for (const int minPixels : {-5, 0, 1, 2, 3, 10, 40, 100, 1000000})
      check.prune(edges, shortMap, labels, minPixels, "mismatched #" + std::to_string(rep));
  }
}

TEST(LiteralReference, StructuredPictures) {
  Checker check;
  const cv::Mat noLabels40 = cv::Mat::zeros(40, 120, CV_8UC3);
  // Fragments of 36..44 pixels around the gauge's threshold, a comb with many
  // endpoints on one component, pieces that touch only diagonally, and
  // strokes running into the border.
  for (int pixels = 36; pixels <= 44; ++pixels) {
    cv::Mat m = cv::Mat::zeros(40, 120, CV_8UC1);
    cv::line(m, {10, 10}, {10 + pixels - 1, 10}, cv::Scalar(255));
    cv::line(m, {10, 20}, {10 + pixels / 2, 20}, cv::Scalar(255));
    cv::line(m, {11 + pixels / 2, 21}, {10 + pixels, 21}, cv::Scalar(255));  // diagonal touch
    for (int x = 10; x < 10 + pixels; x += 3) cv::line(m, {x, 30}, {x, 33}, cv::Scalar(255));  // comb
    cv::line(m, {10, 29}, {10 + pixels, 29}, cv::Scalar(255));
    cv::line(m, {0, 36}, {pixels, 36}, cv::Scalar(255));  // reaches the border
    check.prune(m, m, noLabels40, 40, "threshold " + std::to_string(pixels));
    check.bothPipelines(m, "threshold " + std::to_string(pixels));
  }
  {
    // Rings, crosses and spirals of many sizes.
    cv::Mat m = cv::Mat::zeros(200, 260, CV_8UC1);
    for (int k = 0; k < 12; ++k) {
      cv::circle(m, {20 + 20 * k, 30}, 2 + k, cv::Scalar(255));
      cv::ellipse(m, {20 + 20 * k, 90}, {3 + k, 2 + k / 2}, 10.0 * k, 0, 90 + 20 * k, cv::Scalar(255));
      cv::line(m, {15 + 20 * k, 140}, {25 + 20 * k, 150 + k}, cv::Scalar(255));
      cv::line(m, {25 + 20 * k, 140}, {15 + 20 * k, 150 + k}, cv::Scalar(255));
    }
    cv::rectangle(m, {0, 170}, {259, 199}, cv::Scalar(255));
    check.bothPipelines(m, "shapes");
  }
  // Pictures too small for the margin, or with hardly any room inside it.
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(3, 3), cv::Size(8, 8), cv::Size(9, 9), cv::Size(10, 12),
                              cv::Size(30, 9)}) {
    cv::RNG rng(size.area());
    for (int rep = 0; rep < 4; ++rep)
      check.bothPipelines(noise(rng, size, 0.2 * (rep + 1)), "tiny " + std::to_string(size.width));
  }
  {
    // Values other than 0 and 255: the fill of one point then also clears the
    // picture's other 100s, and later points see that.
    cv::RNG rng(99);
    for (int rep = 0; rep < 6; ++rep) {
      cv::Mat m = strokes(rng, {90, 70}, 40);
      const cv::Mat extra = noise(rng, m.size(), 0.05);
      m.setTo(rep % 2 == 0 ? 100 : 1, extra);
      const cv::Mat shortMap = m == 255;
      check.prune(m, shortMap, cv::Mat::zeros(m.size(), CV_8UC3), 40, "values " + std::to_string(rep));
    }
  }
  EXPECT_GT(check.compared, 40);
}

TEST(LiteralReference, RealPhotographsThroughBothRepairChains) {
  Checker check;
  for (const char* name : {"go-turns-two-280x360.jpeg", "smarties.png", "astronaut.png", "plant.jpg"}) {
    const cv::Mat photo = cv::imread(photoline::testkit::samplePath(name), cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << name;
    // The gauge's working size for the first photo (its real case), smaller
    // ones for the others to keep the literal version quick.
    const cv::Size size = std::string(name) == "go-turns-two-280x360.jpeg" ? cv::Size(800, 600) : cv::Size(400, 300);
    cv::Mat work;
    cv::resize(photo, work, size, 0, 0, cv::INTER_LINEAR);
    cv::Mat blurred;
    cv::blur(work, blurred, cv::Size(3, 3));

    // Cut-out chain up to the pruning.
    cv::Mat cut;
    cv::Canny(blurred, cut, kCutoutCannyLow, kCutoutCannyHigh, 3, false);
    thinOnce(cut);
    cut = bridgeEndpoints(cut, kCutoutBridgeLimit);
    cut = extendEndpoints(cut, kCutoutExtensionReach);
    thinOnce(cut);
    check.filter(cut, kCutoutMinContourLength, kCutoutMaxShortLength, std::string(name) + " cut-out filter");
    const LengthFiltered f = filterContoursByLength(cut, kCutoutMinContourLength, kCutoutMaxShortLength);
    check.prune(f.kept, f.shortMap, f.labelPicture, kCutoutMinComponentPixels, std::string(name) + " cut-out");

    // Gauge chain up to the pruning.
    cv::Mat gauge;
    cv::Canny(blurred, gauge, 30, 90, 3, false);
    gauge = bridgeEndpoints(gauge, 6);
    gauge = extendEndpoints(gauge, 15);
    check.filter(gauge, 40, 250, std::string(name) + " gauge filter");
    gauge = keepLongContours(gauge, 40);
    check.prune(gauge, gauge, cv::Mat::zeros(gauge.size(), CV_8UC3), 40, std::string(name) + " gauge");
  }
}

TEST(LiteralReference, SingleRemovalMatchesTheLiteralFill) {
  // removeSmallComponent on its own, from set and empty pixels alike.
  cv::RNG rng(3);
  for (int rep = 0; rep < 40; ++rep) {
    const cv::Size size(rng.uniform(1, 60), rng.uniform(1, 60));
    cv::Mat fast = rep % 2 == 0 ? noise(rng, size, rng.uniform(0.05, 0.6)) : strokes(rng, size, 15);
    if (rep % 5 == 0) fast.setTo(100, noise(rng, size, 0.05));
    cv::Mat literal = fast.clone();
    for (int k = 0; k < 10; ++k) {
      const cv::Point seed(rng.uniform(0, size.width), rng.uniform(0, size.height));
      const int minPixels = rng.uniform(0, 30);
      removeSmallComponent(fast, seed, minPixels);
      literalRemoveSmallComponent(literal, seed, minPixels);
      ASSERT_TRUE(identical(fast, literal)) << "case " << rep << " step " << k;
    }
  }
}
