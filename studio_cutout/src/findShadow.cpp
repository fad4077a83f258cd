#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

cv::Mat findShadow(const cv::Mat& lab, const cv::Mat& model, const cv::Mat& backdrop, const cv::Mat& reachable,
                   const cv::Mat& edges, const cv::Mat& ramp, const cv::Mat& faint, double tolerance) {
  // A shadow is smooth: no pixel departs much from its blurred surroundings.
  cv::Mat blurred;
  cv::GaussianBlur(lab, blurred, cv::Size(0, 0), 2.5);
  // A contact shadow lies under the product: in the lower part of what
  // departs from the backdrop.
  cv::Mat parts, stats, centres;
  const int count = cv::connectedComponentsWithStats(~backdrop, parts, stats, centres, 8, CV_32S);
  int largest = 0;
  for (int i = 1; i < count; ++i)
    if (!largest || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA)) largest = i;
  if (!largest) return cv::Mat::zeros(lab.size(), CV_8U);
  const cv::Rect box(stats.at<int>(largest, cv::CC_STAT_LEFT), stats.at<int>(largest, cv::CC_STAT_TOP),
                     stats.at<int>(largest, cv::CC_STAT_WIDTH), stats.at<int>(largest, cv::CC_STAT_HEIGHT));
  const int top = box.y + static_cast<int>(0.55 * box.height);
  cv::Mat candidate(lab.size(), CV_8U, cv::Scalar(0));
  for (int y = std::max(0, top); y < lab.rows; ++y) {
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    const cv::Vec3f* m = model.ptr<cv::Vec3f>(y);
    const cv::Vec3f* b = blurred.ptr<cv::Vec3f>(y);
    const uchar* r = reachable.ptr<uchar>(y);
    const uchar* g = edges.ptr<uchar>(y);
    uchar* c = candidate.ptr<uchar>(y);
    for (int x = 0; x < lab.cols; ++x) {
      if (!r[x] && !g[x]) continue;
      const float dl = m[x][0] - p[x][0];  // how much darker
      if (dl <= (faint.at<uchar>(y, x) ? 0.0 : 0.3 * tolerance) || p[x][0] < 0.5f * m[x][0]) continue;
      // Of the backdrop's hue: a darker backdrop keeps its a, b in proportion.
      const float k = p[x][0] / std::max(1.0f, m[x][0]);
      const float da = p[x][1] - k * m[x][1], db = p[x][2] - k * m[x][2];
      if (std::sqrt(da * da + db * db) > std::max(0.5 * tolerance, 0.3 * dl)) continue;
      const cv::Vec3f e = p[x] - b[x];
      if (!ramp.at<uchar>(y, x) && std::sqrt(e.dot(e)) > std::max(0.5 * tolerance, 1.0)) continue;
      c[x] = 255;
    }
  }
  // Grown from the backdrop, no deeper than a contact shadow reaches: a
  // product of the backdrop's hue that meets its shadow without an edge
  // stops the growth a little way in, not on its far side.
  // The edges stop the growth; the shadow takes the few pixels of them next
  // to it at the end (where the product's outline blurs into the shadow).
  const cv::Mat onEdges = candidate & edges;
  candidate &= ~edges;
  const double area = static_cast<double>(lab.total()) - cv::countNonZero(backdrop);
  const int reach = std::max(4, static_cast<int>(0.3 * std::sqrt(std::max(0.0, area))));
  cv::Mat depth(lab.size(), CV_32S, cv::Scalar(-1));
  std::vector<cv::Point> front, next;
  for (int y = 0; y < lab.rows; ++y) {
    const uchar* b = backdrop.ptr<uchar>(y);
    for (int x = 0; x < lab.cols; ++x)
      if (b[x]) depth.at<int>(y, x) = 0;
  }
  for (int y = 0; y < lab.rows; ++y) {
    const uchar* c = candidate.ptr<uchar>(y);
    for (int x = 0; x < lab.cols; ++x) {
      if (!c[x]) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy)
        for (int dx = -1; dx <= 1 && !touches; ++dx) {
          const int yy = y + dy, xx = x + dx;
          touches = yy >= 0 && yy < lab.rows && xx >= 0 && xx < lab.cols && depth.at<int>(yy, xx) == 0;
        }
      if (touches) front.emplace_back(x, y);
    }
  }
  cv::Mat shadow(lab.size(), CV_8U, cv::Scalar(0));
  for (const cv::Point& p : front) {
    depth.at<int>(p) = 1;
    shadow.at<uchar>(p) = 255;
  }
  for (int level = 1; level < reach && !front.empty(); ++level) {
    next.clear();
    for (const cv::Point& p : front)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = p.y + dy, xx = p.x + dx;
          if (yy < 0 || yy >= lab.rows || xx < 0 || xx >= lab.cols) continue;
          if (!candidate.at<uchar>(yy, xx) || depth.at<int>(yy, xx) >= 0) continue;
          depth.at<int>(yy, xx) = level + 1;
          shadow.at<uchar>(yy, xx) = 255;
          next.emplace_back(xx, yy);
        }
    front.swap(next);
  }
  // A shadow ends by itself; one whose growth was cut at the limit ran on
  // into a product of its hue, and is part of that product.
  cv::Mat labels, boxes, middles;
  const int n = cv::connectedComponentsWithStats(shadow, labels, boxes, middles, 8, CV_32S);
  std::vector<int> size(static_cast<std::size_t>(n), 0), overflow(static_cast<std::size_t>(n), 0);
  std::vector<int> core(static_cast<std::size_t>(n), 0);  // without the faint outskirts
  for (int y = 0; y < lab.rows; ++y)
    for (int x = 0; x < lab.cols; ++x) {
      const int l = labels.at<int>(y, x);
      if (l) ++size[static_cast<std::size_t>(l)];
      if (l && !faint.at<uchar>(y, x)) ++core[static_cast<std::size_t>(l)];
    }
  for (const cv::Point& p : front)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int yy = p.y + dy, xx = p.x + dx;
        if (yy < 0 || yy >= lab.rows || xx < 0 || xx >= lab.cols) continue;
        if (candidate.at<uchar>(yy, xx) && depth.at<int>(yy, xx) < 0) ++overflow[static_cast<std::size_t>(labels.at<int>(p))];
      }
  // A "shadow" as large as the rest of what departs is a product of the
  // backdrop's hue (a white bottle's lower half), not its shadow, unless it
  // lies flat as a shadow does (a small product's wide shadow).
  const double rest = static_cast<double>(cv::countNonZero(~backdrop & ~shadow));
  std::vector<uchar> keep(static_cast<std::size_t>(n), 0);
  for (int i = 1; i < n; ++i) {
    keep[static_cast<std::size_t>(i)] = overflow[static_cast<std::size_t>(i)] < std::max(5, size[static_cast<std::size_t>(i)] / 100) &&
                                        (core[static_cast<std::size_t>(i)] <= 0.5 * rest ||
                                         (boxes.at<int>(i, cv::CC_STAT_HEIGHT) <= 0.35 * boxes.at<int>(i, cv::CC_STAT_WIDTH) &&
                                          core[static_cast<std::size_t>(i)] <= 1.5 * rest)) &&
                                        // and a large one lies flat: a tall one is a product's pale lower part
                                        (core[static_cast<std::size_t>(i)] <= 0.1 * rest ||
                                         boxes.at<int>(i, cv::CC_STAT_HEIGHT) <= 0.6 * boxes.at<int>(i, cv::CC_STAT_WIDTH));
    if (std::getenv("STUDIO_DEBUG") && size[static_cast<std::size_t>(i)] > 100)
      std::fprintf(stderr, "shadow %d: %d px (core %d, rest %.0f), overflow %d, reach %d\n", i, size[static_cast<std::size_t>(i)], core[static_cast<std::size_t>(i)], rest,
                   overflow[static_cast<std::size_t>(i)], reach);
  }
  for (int y = 0; y < lab.rows; ++y)
    for (int x = 0; x < lab.cols; ++x)
      if (!keep[static_cast<std::size_t>(labels.at<int>(y, x))]) shadow.at<uchar>(y, x) = 0;
  return shadow | growFrom(shadow, onEdges, 4);
}

}  // namespace photoline::studio_cutout
