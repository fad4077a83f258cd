/*
 * Models a smoothly varying Lab colour as one polynomial in x and y per channel. fitSurface solves
 * for the coefficients from masked pixels, refitting as outliers drop out; surfaceAt and
 * evaluateSurface turn them back into colour, for one point or a whole picture; departure then
 * measures how far each pixel lies from such a picture. Fitting and evaluation must share the same
 * term order and coordinate scaling.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "studio_cutout.h"

namespace photoline::studio_cutout {

namespace {

// The polynomial's terms at (u, v): 1, u, v, u^2, uv, v^2, ...
void terms(int degree, double u, double v, double* out) {
  // Powers stop at the fourth, the highest degree fitSurface accepts; its 15 terms fit the
  // callers' arrays of 16.
  double up[5] = {1, u, u * u, u * u * u, u * u * u * u}, vp[5] = {1, v, v * v, v * v * v, v * v * v * v};
  int k = 0;
  for (int d = 0; d <= degree; ++d)
    for (int j = 0; j <= d; ++j) out[k++] = up[d - j] * vp[j];
}

// Maps pixels 0 to n - 1 onto -1 to 1, so that high powers stay bounded: for n = 101, pixel 25
// gives -0.5. A single row or column gives 0 instead of a division by zero.
double toUnit(double p, int n) { return n > 1 ? 2.0 * p / (n - 1) - 1.0 : 0.0; }

}  // namespace

int surfaceTerms(int degree) { return (degree + 1) * (degree + 2) / 2; }

cv::Vec3f surfaceAt(const Surface& surface, cv::Size size, float x, float y) {
  double t[16];
  terms(surface.degree, toUnit(x, size.width), toUnit(y, size.height), t);
  cv::Vec3f out;
  const int n = surfaceTerms(surface.degree);
  for (int c = 0; c < 3; ++c) {
    double s = 0;
    const double* k = surface.coeffs.ptr<double>(c);
    for (int i = 0; i < n; ++i) s += k[i] * t[i];
    out[c] = static_cast<float>(s);
  }
  return out;
}

cv::Mat evaluateSurface(const Surface& surface, cv::Size size) {
  // Separable: the terms u^i v^j, summed per row as a polynomial in u.
  const int n = surfaceTerms(surface.degree);
  cv::Mat out(size, CV_32FC3);
  std::vector<double> rowCoeff(static_cast<std::size_t>(3 * (surface.degree + 1)));
  std::vector<double> upow(static_cast<std::size_t>(size.width * (surface.degree + 1)));
  for (int x = 0; x < size.width; ++x) {
    const double u = toUnit(x, size.width);
    double p = 1;
    for (int i = 0; i <= surface.degree; ++i, p *= u) upow[static_cast<std::size_t>(x * (surface.degree + 1) + i)] = p;
  }
  for (int y = 0; y < size.height; ++y) {
    const double v = toUnit(y, size.height);
    std::fill(rowCoeff.begin(), rowCoeff.end(), 0.0);
    int k = 0;
    for (int d = 0; d <= surface.degree; ++d)
      for (int j = 0; j <= d; ++j, ++k) {
        double vj = 1;
        for (int q = 0; q < j; ++q) vj *= v;
        // Term k is u^(d-j) v^j, so with v fixed for the row it joins the coefficient of u^(d-j):
        // k = 4 is uv and adds its coefficient times v to the slot for u.
        for (int c = 0; c < 3; ++c)
          rowCoeff[static_cast<std::size_t>(c * (surface.degree + 1) + d - j)] += surface.coeffs.at<double>(c, k) * vj;
      }
    (void)n;
    cv::Vec3f* row = out.ptr<cv::Vec3f>(y);
    for (int x = 0; x < size.width; ++x) {
      const double* up = &upow[static_cast<std::size_t>(x * (surface.degree + 1))];
      for (int c = 0; c < 3; ++c) {
        const double* rc = &rowCoeff[static_cast<std::size_t>(c * (surface.degree + 1))];
        double s = 0;
        for (int i = 0; i <= surface.degree; ++i) s += rc[i] * up[i];
        row[x][c] = static_cast<float>(s);
      }
    }
  }
  return out;
}

// Returns the median residual of the samples last fitted, or -1, with surface left untouched, when
// the degree exceeds 4 or there are fewer than four samples per term (24 at degree 2).
double fitSurface(const cv::Mat& lab, const cv::Mat& samples, int degree, Surface& surface) {
  const int n = surfaceTerms(degree);
  // At most about 12,000 samples, on a regular grid.
  if (degree > 4) return -1;
  const int count = cv::countNonZero(samples);
  if (count < n * 4) return -1;
  // The root is truncated, so a step of 2 begins at 48,000 masked pixels and keeps about a quarter
  // of them.
  const int step = std::max(1, static_cast<int>(std::sqrt(count / 12000.0)));
  struct Sample {
    double t[16];
    cv::Vec3f lab;
  };
  std::vector<Sample> points;
  for (int y = 0; y < lab.rows; y += step) {
    const uchar* s = samples.ptr<uchar>(y);
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    for (int x = 0; x < lab.cols; x += step) {
      if (!s[x]) continue;
      Sample sample;
      terms(degree, toUnit(x, lab.cols), toUnit(y, lab.rows), sample.t);
      sample.lab = p[x];
      points.push_back(sample);
    }
  }
  // The grid can miss much of a thin mask, so the minimum is checked again on what it hit.
  if (static_cast<int>(points.size()) < n * 4) return -1;
  std::vector<char> keep(points.size(), 1);
  std::vector<float> residual(points.size());
  double noise = 0;
  surface.degree = degree;
  surface.coeffs = cv::Mat::zeros(3, n, CV_64F);
  for (int round = 0; round < 5; ++round) {
    cv::Mat ata = cv::Mat::zeros(n, n, CV_64F), aty = cv::Mat::zeros(n, 3, CV_64F);
    int used = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!keep[i]) continue;
      ++used;
      const double* t = points[i].t;
      for (int r = 0; r < n; ++r) {
        double* row = ata.ptr<double>(r);
        for (int c = r; c < n; ++c) row[c] += t[r] * t[c];
        for (int ch = 0; ch < 3; ++ch) aty.at<double>(r, ch) += t[r] * points[i].lab[ch];
      }
    }
    // With too few inliers left, the previous round's coefficients and noise stand. The first
    // round uses all the points and cannot stop here.
    if (used < n * 4) break;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < r; ++c) ata.at<double>(r, c) = ata.at<double>(c, r);
      ata.at<double>(r, r) += 1e-6 * used;  // a touch of ridge against a poorly covered corner
    }
    cv::Mat solution;
    // Cholesky fails on a matrix that is not positive definite; SVD still gives a solution then.
    if (!cv::solve(ata, aty, solution, cv::DECOMP_CHOLESKY)) cv::solve(ata, aty, solution, cv::DECOMP_SVD);
    surface.coeffs = solution.t();
    std::vector<float> kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
      double d2 = 0;
      for (int ch = 0; ch < 3; ++ch) {
        double s = 0;
        const double* k = surface.coeffs.ptr<double>(ch);
        for (int j = 0; j < n; ++j) s += k[j] * points[i].t[j];
        const double e = points[i].lab[ch] - s;
        d2 += e * e;
      }
      residual[i] = static_cast<float>(std::sqrt(d2));
      if (keep[i]) kept.push_back(residual[i]);
    }
    std::nth_element(kept.begin(), kept.begin() + kept.size() / 2, kept.end());
    noise = kept[kept.size() / 2];
    // The floor keeps a very close fit from rejecting good samples: noise 0.4 gives a limit of
    // 1.5, noise 0.8 gives 2.4.
    const double limit = std::max(3.0 * noise, 1.5);
    // Dropped samples are judged again too, so one can return once the fit has moved towards it.
    for (std::size_t i = 0; i < points.size(); ++i) keep[i] = residual[i] <= limit;
  }
  return noise;
}

cv::Mat departure(const cv::Mat& lab, const cv::Mat& surface) {
  cv::Mat out(lab.size(), CV_32F);
  for (int y = 0; y < lab.rows; ++y) {
    const cv::Vec3f* p = lab.ptr<cv::Vec3f>(y);
    const cv::Vec3f* s = surface.ptr<cv::Vec3f>(y);
    float* o = out.ptr<float>(y);
    for (int x = 0; x < lab.cols; ++x) {
      const cv::Vec3f e = p[x] - s[x];
      o[x] = std::sqrt(e.dot(e));
    }
  }
  return out;
}

}  // namespace photoline::studio_cutout
