/*
 * Builds a synthetic studio photo from a seed, together with the exact mask of the product in it.
 * composeShot paints a backdrop, has one of the drawing functions fill a Layer on a canvas twice
 * the final size, shrinks that by area averaging, and blends it over the backdrop after the
 * contact shadow has gone in. The layer's opacity drives the blend while its shape becomes the
 * truth, and grain and JPEG touch the photo alone. The random generators are passed by reference
 * and advance with each draw, so adding, dropping or reordering draws changes what a given seed
 * produces from there on.
 */
#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "studio_calibration.h"

namespace photoline::studio_calibration {

namespace {

using Rng = std::mt19937;

// The distribution is built anew for each call, so no state is kept outside the generator. The
// result lies in [a, b).
double uni(Rng& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
// Gives 0 to n - 1 inclusive, so n must be at least 1. A test such as pick(rng, 3) is true two
// times in three.
int pick(Rng& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

// A product drawn at twice its size: colour (BGR 0..255), opacity over the
// backdrop, and the product's own shape (the true mask).
struct Layer {
  // Colour is straight, not premultiplied by opacity. Opacity and shape differ on purpose: a glass
  // bulb may be painted at opacity 0.1 and still count as fully inside the product.
  cv::Mat colour, opacity, shape;  // CV_32FC3, CV_32F, CV_32F
  explicit Layer(cv::Size s)
      : colour(s, CV_32FC3, cv::Scalar::all(0)), opacity(s, CV_32F, cv::Scalar(0)), shape(s, CV_32F, cv::Scalar(0)) {}
  // Lays `mask` (8U, drawn) over the layer in colour c at opacity a; it is
  // part of the product unless `part` is false.
  void paint(const cv::Mat& mask, const cv::Scalar& c, double a, bool part = true) {
    // The loops run over the mask's size, so the mask must be no larger than the layer.
    for (int y = 0; y < mask.rows; ++y) {
      const uchar* m = mask.ptr<uchar>(y);
      cv::Vec3f* col = colour.ptr<cv::Vec3f>(y);
      float* op = opacity.ptr<float>(y);
      float* sh = shape.ptr<float>(y);
      for (int x = 0; x < mask.cols; ++x) {
        if (!m[x]) continue;
        // The mask's antialiased coverage scales the opacity: a mask value of 128 at a = 0.8 gives
        // k of about 0.40.
        const float k = static_cast<float>(m[x] / 255.0 * a);
        // Over: the new paint on top of what is there.
        const float o = op[x] + k * (1 - op[x]);
        // Dividing by the new opacity keeps the colour straight. Paint of 200 at k = 0.5 over
        // colour 100 at opacity 0.5 gives o = 0.75 and (200 * 0.5 + 100 * 0.5 * 0.5) / 0.75, about
        // 167.
        for (int ch = 0; ch < 3; ++ch)
          col[x][ch] = o > 0 ? (static_cast<float>(c[ch]) * k + col[x][ch] * op[x] * (1 - k)) / o : 0;
        op[x] = o;
        // The shape takes the mask's coverage without a, so faint paint still counts in full. The
        // maximum keeps a soft edge laid over solid paint from lowering what is already there.
        if (part) sh[x] = std::max(sh[x], m[x] / 255.0f);
      }
    }
  }
  // Multiplies the layer's colour by a shading field inside it.
  void shade(const cv::Mat& field) {
    // Shading hits whatever has been painted so far, and later paint stays flat, so the order of
    // paint and shade calls matters. The field must be CV_32F and at least as large as the layer.
    // Products above 255 are kept as floats here.
    for (int y = 0; y < colour.rows; ++y) {
      cv::Vec3f* col = colour.ptr<cv::Vec3f>(y);
      const float* f = field.ptr<float>(y);
      for (int x = 0; x < colour.cols; ++x) col[x] *= f[x];
    }
  }
};

cv::Mat blank(cv::Size s) { return cv::Mat(s, CV_8U, cv::Scalar(0)); }

// Horizontal cylinder shading: darker towards the sides.
cv::Mat cylinder(cv::Size s, double cx, double half, double depth) {
  cv::Mat f(s, CV_32F);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      // Outside the half width u stays at -1 or 1, so the shading is flat there instead of falling
      // on towards black.
      const double u = std::clamp((x - cx) / half, -1.0, 1.0);
      // The factor is 1.03 at the centre and 1 - depth at the sides. With depth 0.25 and u = 0.5
      // it is 1 - 0.0625 + 0.0225 = 0.96.
      f.at<float>(y, x) = static_cast<float>(1.0 - depth * u * u + 0.03 * (1 - u * u));
    }
  return f;
}

// Draws in HSV so that saturation and brightness have a floor, then converts one pixel to BGR. Hue
// runs to 179 because OpenCV stores it halved in 8 bits; saturation is 120 to 249 and value 60 to
// 239.
cv::Scalar vivid(Rng& rng) {
  cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(pick(rng, 180), 120 + pick(rng, 130), 60 + pick(rng, 180))), bgr;
  cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
  const cv::Vec3b v = bgr.at<cv::Vec3b>(0, 0);
  return {double(v[0]), double(v[1]), double(v[2])};
}

cv::Scalar scaled(const cv::Scalar& c, double k) { return {c[0] * k, c[1] * k, c[2] * k}; }

// Fills a cross of two overlapping rectangles and puts a disc in each corner. It adds to whatever
// m already holds.
void roundedRect(cv::Mat& m, cv::Rect r, int radius) {
  // With the radius held to half the shorter side, the inner widths below cannot go negative.
  radius = std::min({radius, r.width / 2, r.height / 2});
  cv::rectangle(m, cv::Rect(r.x + radius, r.y, r.width - 2 * radius, r.height), 255, cv::FILLED, cv::LINE_AA);
  cv::rectangle(m, cv::Rect(r.x, r.y + radius, r.width, r.height - 2 * radius), 255, cv::FILLED, cv::LINE_AA);
  // br() lies one past the last pixel, hence the - 1. For x = 10, width 20 and radius 5 the right
  // centres sit at 24 and the discs reach column 29, the last one inside.
  for (const cv::Point c : {cv::Point(r.x + radius, r.y + radius), cv::Point(r.br().x - radius - 1, r.y + radius),
                            cv::Point(r.x + radius, r.br().y - radius - 1), cv::Point(r.br().x - radius - 1, r.br().y - radius - 1)})
    cv::circle(m, c, radius, 255, cv::FILLED, cv::LINE_AA);
}

// Each product: drawn in a square canvas of side n (twice the size it gets).
Layer whiteBottle(Rng& rng, int n, const cv::Scalar& backdrop) {
  Layer l(cv::Size(n, n));
  // The body's width is a random share of the canvas, and x0 centres it. Neck and cap are sized
  // from w, so the proportions hold for any draw.
  const int w = static_cast<int>(n * uni(rng, 0.3, 0.45)), x0 = (n - w) / 2;
  cv::Mat body = blank(l.colour.size());
  roundedRect(body, cv::Rect(x0, n / 4, w, n * 3 / 4 - 2), w / 5);
  cv::Mat neck = blank(l.colour.size());
  cv::rectangle(neck, cv::Rect(n / 2 - w / 6, n / 8, w / 3, n / 6), 255, cv::FILLED, cv::LINE_AA);
  const double k = uni(rng, 0.9, 0.975);
  cv::Scalar white = scaled(backdrop, k);
  // The bottle is slightly darker than its backdrop, which makes it hard to tell apart: 250 at k =
  // 0.95 gives 237.5. On a black backdrop the clamp lifts it to 200, so it stays a white bottle.
  for (int c = 0; c < 3; ++c) white[c] = std::clamp(white[c], 200.0, 252.0);
  l.paint(body, white, 1);
  l.paint(neck, white, 1);
  // This comes before the cap is painted, so the cap keeps its flat colour.
  l.shade(cylinder(l.colour.size(), n / 2.0, w / 2.0, uni(rng, 0.02, 0.08)));
  cv::Mat cap = blank(l.colour.size());
  cv::rectangle(cap, cv::Rect(n / 2 - w / 5, n / 16, w * 2 / 5, n / 10), 255, cv::FILLED, cv::LINE_AA);
  l.paint(cap, pick(rng, 2) ? vivid(rng) : white, 1);
  return l;
}

Layer glass(Rng& rng, int n) {
  Layer l(cv::Size(n, n));
  const cv::Point c(n / 2, n * 2 / 5);
  const int r = static_cast<int>(n * uni(rng, 0.26, 0.33));
  cv::Mat bulb = blank(l.colour.size());
  cv::circle(bulb, c, r, 255, cv::FILLED, cv::LINE_AA);
  // The neck tapers from the lower part of the circle to a third of the radius. It goes into the
  // same mask as the bulb, so the overlap is painted once and does not come out more opaque.
  std::vector<cv::Point> neck = {{c.x - r * 2 / 3, c.y + r * 2 / 3}, {c.x + r * 2 / 3, c.y + r * 2 / 3},
                                 {c.x + r / 3, c.y + r * 3 / 2}, {c.x - r / 3, c.y + r * 3 / 2}};
  cv::fillConvexPoly(bulb, neck, 255, cv::LINE_AA);
  const cv::Scalar tint(uni(rng, 200, 250), uni(rng, 200, 240), uni(rng, 180, 230));
  // The low opacity lets the backdrop show through, while the shape still records the whole bulb
  // as product.
  l.paint(bulb, tint, uni(rng, 0.06, 0.2));
  cv::Mat rim = blank(l.colour.size());
  cv::circle(rim, c, r, 255, std::max(2, n / 120), cv::LINE_AA);
  l.paint(rim, scaled(tint, 0.55), uni(rng, 0.35, 0.7));
  cv::Mat glint = blank(l.colour.size());
  // Angles run clockwise on screen because y points down, so 200 to 250 degrees is an arc at the
  // upper left.
  cv::ellipse(glint, c, cv::Size(r * 2 / 3, r * 2 / 3), 0, 200, 250, 255, std::max(2, n / 60), cv::LINE_AA);
  l.paint(glint, cv::Scalar::all(255), 0.8);
  cv::Mat filament = blank(l.colour.size());
  cv::line(filament, {c.x - r / 4, c.y}, {c.x, c.y + r}, 255, std::max(2, n / 300), cv::LINE_AA);
  cv::line(filament, {c.x + r / 4, c.y}, {c.x, c.y + r}, 255, std::max(2, n / 300), cv::LINE_AA);
  l.paint(filament, cv::Scalar(60, 70, 90), 0.9);
  cv::Mat base = blank(l.colour.size());
  cv::rectangle(base, cv::Rect(c.x - r / 3, c.y + r * 3 / 2, r * 2 / 3, r / 2), 255, cv::FILLED, cv::LINE_AA);
  l.paint(base, cv::Scalar(150, 150, 155), 1);
  // The grooves lie 0.1 r to 0.4 r below the top of the base, which is 0.5 r high. They add detail
  // without widening the base.
  for (int i = 0; i < 4; ++i) {
    cv::Mat groove = blank(l.colour.size());
    const int y = c.y + r * 3 / 2 + (i + 1) * r / 10;
    cv::line(groove, {c.x - r / 3, y}, {c.x + r / 3, y}, 255, std::max(1, n / 250), cv::LINE_AA);
    l.paint(groove, cv::Scalar(90, 90, 95), 1);
  }
  return l;
}

Layer ring(Rng& rng, int n) {
  Layer l(cv::Size(n, n));
  const cv::Point c(n / 2, n * 11 / 20);
  const int R = static_cast<int>(n * uni(rng, 0.3, 0.4)), band = static_cast<int>(R * uni(rng, 0.12, 0.25));
  cv::Mat metal = blank(l.colour.size());
  // A stroke of width band centred on R - band / 2 covers R - band to R. The inside stays empty in
  // the mask, so the backdrop shows through the ring and the truth leaves the hole out.
  cv::circle(metal, c, R - band / 2, 255, band, cv::LINE_AA);
  const cv::Scalar colour = pick(rng, 2) ? cv::Scalar(60, 175, 215) : cv::Scalar(195, 195, 200);
  l.paint(metal, colour, 1);
  cv::Mat field(l.colour.size(), CV_32F);
  // A diagonal sheen: the factor swings between 0.65 and 1.05, and the phase runs from 0 to nearly
  // 12 radians across the canvas, a little under two periods.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) field.at<float>(y, x) = static_cast<float>(0.85 + 0.2 * std::sin((x + y) * 6.0 / n));
  l.shade(field);
  // The pale stone on top, with facets.
  const int s = static_cast<int>(R * uni(rng, 0.3, 0.45));
  // Centres the stone on the middle of the band at the top of the ring. It is painted after the
  // sheen, so it stays pale.
  const cv::Point sc(c.x, c.y - R + band / 2);
  std::vector<cv::Point> stone;
  // Eight corners 45 degrees apart, squashed to 0.8 in height.
  for (int i = 0; i < 8; ++i)
    stone.push_back({sc.x + static_cast<int>(s * std::cos(i * CV_PI / 4)), sc.y + static_cast<int>(s * 0.8 * std::sin(i * CV_PI / 4))});
  cv::Mat gem = blank(l.colour.size());
  cv::fillConvexPoly(gem, stone, 255, cv::LINE_AA);
  l.paint(gem, cv::Scalar(uni(rng, 238, 252), uni(rng, 236, 250), uni(rng, 232, 248)), 1);
  cv::Mat facets = blank(l.colour.size());
  // Steps by two, giving lines from the centre to the right, bottom, left and top corners.
  for (int i = 0; i < 8; i += 2) cv::line(facets, sc, stone[static_cast<std::size_t>(i)], 255, std::max(1, n / 400), cv::LINE_AA);
  l.paint(facets, cv::Scalar(215, 212, 210), 0.7);
  return l;
}

Layer shoe(Rng& rng, int n) {
  Layer l(cv::Size(n, n));
  // The outline dips at the fourth point and is therefore not convex, which is why it needs
  // fillPoly and not fillConvexPoly.
  std::vector<cv::Point> upper = {{n / 10, n * 7 / 10}, {n / 8, n * 2 / 5}, {n / 3, n * 3 / 10}, {n * 9 / 20, n * 9 / 20},
                                  {n * 4 / 5, n * 11 / 20}, {n * 9 / 10, n * 13 / 20}, {n * 9 / 10, n * 7 / 10}};
  cv::Mat up = blank(l.colour.size());
  cv::fillPoly(up, std::vector<std::vector<cv::Point>>{upper}, 255, cv::LINE_AA);
  l.paint(up, vivid(rng), 1);
  cv::Mat sole = blank(l.colour.size());
  // Starts 2 px above the bottom of the upper, so the two overlap and no backdrop shows between
  // them.
  roundedRect(sole, cv::Rect(n / 12, n * 7 / 10 - 2, n * 5 / 6, n / 12), n / 30);
  const double w = uni(rng, 238, 252);
  l.paint(sole, cv::Scalar(w, w, w - uni(rng, 0, 6)), 1);
  cv::Mat seam = blank(l.colour.size());
  cv::line(seam, {n / 10, n * 7 / 10 + n / 30}, {n * 9 / 10, n * 7 / 10 + n / 30}, 255, std::max(1, n / 300), cv::LINE_AA);
  // The seam is faint: 25 levels darker at opacity 0.6 leaves it about 15 below the sole.
  l.paint(seam, cv::Scalar::all(w - 25), 0.6);
  return l;
}

Layer brush(Rng& rng, int n, int finalSide) {
  Layer l(cv::Size(n, n));
  cv::Mat handle = blank(l.colour.size());
  roundedRect(handle, cv::Rect(n * 9 / 20, n / 2, n / 10, n * 9 / 20), n / 40);
  l.paint(handle, cv::Scalar(60, 110, 160), 1);
  const cv::Scalar tuft = pick(rng, 2) ? cv::Scalar(40, 40, 45) : cv::Scalar(200, 215, 225);
  const int count = 60 + pick(rng, 90);
  const double px = 2.0 * finalSide / n;  // canvas pixels per final pixel: about 2
  (void)px;
  // All bristles share one mask and are painted in one go, so crossings are not blended twice.
  cv::Mat bristles = blank(l.colour.size());
  for (int i = 0; i < count; ++i) {
    // Minus a quarter turn points up, as y grows downwards; the spread is 0.6 radians, about 34
    // degrees, to either side.
    const double a = -CV_PI / 2 + uni(rng, -0.6, 0.6);
    const double len = n * uni(rng, 0.3, 0.45);
    // The roots sit 2 px below the top of the handle, so the tuft joins it without a gap.
    const cv::Point from(n / 2 + static_cast<int>(uni(rng, -n / 25.0, n / 25.0)), n / 2 + 2);
    const cv::Point to(from.x + static_cast<int>(len * std::cos(a)), from.y + static_cast<int>(len * std::sin(a)));
    // Widths of 2 to 6 canvas pixels become 1 to 3 at the final size.
    cv::line(bristles, from, to, 255, 2 + pick(rng, 5), cv::LINE_AA);
  }
  l.paint(bristles, tuft, 1);
  return l;
}

// Draws a bag or a mug. In both, the handle is an open arc, so the gap inside it is backdrop in
// the photo and in the truth alike.
Layer handled(Rng& rng, int n, bool bag) {
  Layer l(cv::Size(n, n));
  const cv::Scalar colour = pick(rng, 3) ? vivid(rng) : cv::Scalar::all(uni(rng, 200, 240));
  cv::Mat body = blank(l.colour.size()), handle = blank(l.colour.size());
  if (bag) {
    roundedRect(body, cv::Rect(n / 8, n * 2 / 5, n * 3 / 4, n / 2), n / 30);
    // The arc from 180 to 360 degrees is the upper half, standing on the bag's top edge.
    cv::ellipse(handle, {n / 2, n * 2 / 5}, cv::Size(n / 5, n / 4), 0, 180, 360, 255, n / 25, cv::LINE_AA);
  } else {
    roundedRect(body, cv::Rect(n / 6, n / 5, n / 2, n * 3 / 5), n / 40);
    // The arc from -90 to 90 degrees is the right half, centred on the mug's right edge at n * 2 /
    // 3.
    cv::ellipse(handle, {n * 2 / 3, n / 2}, cv::Size(n / 6, n / 6), 0, -90, 90, 255, n / 22, cv::LINE_AA);
  }
  // The handle goes first so that the body covers its ends.
  l.paint(handle, scaled(colour, 0.9), 1);
  l.paint(body, colour, 1);
  l.shade(cylinder(l.colour.size(), n / 2.0, n / 2.0, 0.15));
  return l;
}

Layer plainObject(Rng& rng, int n) {
  Layer l(cv::Size(n, n));
  cv::Mat body = blank(l.colour.size());
  if (pick(rng, 2))
    cv::ellipse(body, {n / 2, n / 2}, cv::Size(n * 2 / 5, n * 3 / 10), uni(rng, 0, 180), 0, 360, 255, cv::FILLED, cv::LINE_AA);
  else
    roundedRect(body, cv::Rect(n / 5, n / 8, n * 3 / 5, n * 3 / 4), n / 20);
  l.paint(body, vivid(rng), 1);
  l.shade(cylinder(l.colour.size(), n / 2.0, n / 2.0, 0.25));
  return l;
}

// Hair or a tassel: a solid crown and many thin curved strands, 1-2 px at
// the final size.
Layer hair(Rng& rng, int n) {
  Layer l(cv::Size(n, n));
  const bool dark = pick(rng, 2);
  const cv::Scalar colour = dark ? cv::Scalar(30, 40, 60) : cv::Scalar(120, 190, 225);
  cv::Mat crown = blank(l.colour.size());
  cv::ellipse(crown, {n / 2, n / 4}, cv::Size(n / 6, n / 8), 0, 0, 360, 255, cv::FILLED, cv::LINE_AA);
  l.paint(crown, colour, 1);
  cv::Mat strands = blank(l.colour.size());
  const int count = 80 + pick(rng, 120);
  for (int i = 0; i < count; ++i) {
    const double x0 = n / 2 + uni(rng, -n / 7.0, n / 7.0), y0 = n / 4;
    const double bend = uni(rng, -n / 6.0, n / 6.0), len = n * uni(rng, 0.4, 0.68);
    std::vector<cv::Point> curve;
    // The sideways offset grows with the square of t, so a strand leaves the crown straight down
    // and bends more towards its tip: a bend of 100 gives 25 halfway. The half pixel of jitter
    // roughens the curve.
    for (int k = 0; k <= 24; ++k) {
      const double t = k / 24.0;
      curve.emplace_back(static_cast<int>(x0 + bend * t * t + uni(rng, -0.5, 0.5)), static_cast<int>(y0 + len * t));
    }
    // Widths of 2 to 4 canvas pixels come out as 1 to 2 at the final size.
    cv::polylines(strands, curve, false, 255, 2 + pick(rng, 3), cv::LINE_AA);
  }
  l.paint(strands, scaled(colour, uni(rng, 0.9, 1.1)), 1);
  return l;
}

// A colander or a strainer: a disc with round holes through it.
Layer holed(Rng& rng, int n) {
  Layer l(cv::Size(n, n));
  cv::Mat body = blank(l.colour.size());
  cv::circle(body, {n / 2, n / 2}, n * 2 / 5, 255, cv::FILLED, cv::LINE_AA);
  const int holes = 3 + pick(rng, 6);
  for (int i = 0; i < holes; ++i) {
    const double a = 2 * CV_PI * i / holes, r = n * uni(rng, 0.12, 0.25);
    // Drawing with 0 cuts the hole out of the mask before it is painted, so opacity and shape both
    // lack it. A hole reaches at most 0.25 n + 0.06 n from the centre, inside the disc's 0.4 n, so
    // the rim stays whole.
    cv::circle(body, {n / 2 + static_cast<int>(r * std::cos(a)), n / 2 + static_cast<int>(r * std::sin(a))},
               static_cast<int>(n * uni(rng, 0.03, 0.06)), 0, cv::FILLED, cv::LINE_AA);
  }
  l.paint(body, pick(rng, 3) ? vivid(rng) : cv::Scalar::all(uni(rng, 150, 200)), 1);
  l.shade(cylinder(l.colour.size(), n / 2.0, n / 2.0, 0.2));
  return l;
}

// A photo with a matte: the product's colour where the matte is, the matte
// as its shape, scaled into the canvas.
Layer matted(const cv::Mat& bgr, const cv::Mat& matte, int n) {
  Layer l(cv::Size(n, n));
  // Matte values of 8 or less do not count towards the box, so faint haze cannot make the product
  // come out small.
  const cv::Rect box = cv::boundingRect(matte > 8);
  // With no matte to speak of the layer stays transparent and its shape empty.
  if (box.area() == 0) return l;
  // The longer side fills 95% of the canvas. A 400 x 200 box with n = 1000 gets k = 2.375 and
  // becomes 950 x 475, placed at 25, 262.
  const double k = 0.95 * n / std::max(box.width, box.height);
  const cv::Size to(std::max(1, cvRound(box.width * k)), std::max(1, cvRound(box.height * k)));
  cv::Mat c, m;
  cv::resize(bgr(box), c, to, 0, 0, cv::INTER_CUBIC);
  cv::resize(matte(box), m, to, 0, 0, cv::INTER_LINEAR);
  const cv::Rect at((n - to.width) / 2, (n - to.height) / 2, to.width, to.height);
  // The target regions already have the right size and type, so convertTo writes into the layer's
  // own pixels and does not allocate new ones.
  c.convertTo(l.colour(at), CV_32FC3);
  m.convertTo(l.opacity(at), CV_32F, 1.0 / 255);
  l.opacity(at).copyTo(l.shape(at));
  return l;
}

// Returns the backdrop's BGR colour and puts its kind in name. The caller tests for "paper" and
// appends the effects to it.
cv::Scalar backdropColour(Rng& rng, std::string& name) {
  switch (pick(rng, 5)) {
    case 0: { name = "white"; const double v = uni(rng, 248, 255); return {v, v, v}; }
    // Blue and red each move up to 3 levels from green, a slight colour cast.
    case 1: { name = "near-white"; const double v = uni(rng, 232, 247); return {v + uni(rng, -3, 3), v, v + uni(rng, -3, 3)}; }
    case 2: { name = "light-grey"; const double v = uni(rng, 195, 225); return {v, v, v}; }
    case 3: { name = "black"; const double v = uni(rng, 8, 35); return {v, v, v}; }
    default: {
      name = "paper";
      cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(pick(rng, 180), 60 + pick(rng, 90), 140 + pick(rng, 100))), bgr;
      cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
      const cv::Vec3b v = bgr.at<cv::Vec3b>(0, 0);
      return {double(v[0]), double(v[1]), double(v[2])};
    }
  }
}

}  // namespace

// The plain set: the same composition with the wider choices turned off.
Shot composeShot(unsigned seed, const std::string& imagesDir) { return composeShot(seed, imagesDir, false); }

Shot composeShot(unsigned seed, const std::string& imagesDir, bool wide) {
  // Unsigned arithmetic wraps, so any seed is valid, and the multiplier sets neighbouring seeds
  // far apart.
  Rng rng(seed * 2654435761u + 12345u);
  // The wider set's own choices come from a second stream, so the first
  // stream, and with it the plain set, stays as it was.
  Rng more(seed * 40503u + 977u);
  Shot shot;
  const int W = 700 + pick(rng, 900);
  // The height follows the width within limits: 700 * 0.7 = 490 is raised to 500, and 1500 * 1.3 =
  // 1950 is cut to 1800.
  const int H = std::clamp(static_cast<int>(W * uni(rng, 0.7, 1.35)), 500, 1800);
  const cv::Scalar base = backdropColour(rng, shot.backdrop);

  // The backdrop: its colour under a vignette, a sweep and a gradient.
  double vignette = pick(rng, 3) ? uni(rng, 0.03, 0.2) : 0.0;
  double sweep = pick(rng, 2) ? uni(rng, -0.08, 0.08) : 0.0;
  const double horizon = uni(rng, 0.4, 0.8);
  if (wide) {
    // Stronger vignettes, and a paper sweep more often than not.
    if (vignette > 0) vignette *= uni(more, 1.0, 1.6);
    if (shot.backdrop == "paper" && pick(more, 3)) sweep = uni(more, -0.12, 0.12);
  }
  const double tilt = pick(rng, 2) ? uni(rng, -0.07, 0.07) : 0.0, angle = uni(rng, 0, 2 * CV_PI);
  if (vignette > 0) shot.backdrop += "+vignette";
  if (sweep != 0) shot.backdrop += "+sweep";
  if (tilt != 0) shot.backdrop += "+gradient";
  cv::Mat bg(H, W, CV_32FC3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double u = 2.0 * x / W - 1, v = 2.0 * y / H - 1;
      // t climbs from 0 to 1 over a band 0.15 of the height, centred on the horizon. With the
      // horizon at 0.6 that is from 0.525 to 0.675.
      const double t = std::clamp((y / double(H) - horizon) / 0.15 + 0.5, 0.0, 1.0);
      // The corners, where u * u + v * v is 2, lose the full vignette and the middles of the sides
      // half of it. t * t * (3 - 2 * t) eases the sweep in and out, so the band has no hard edge.
      const double f = (1 - vignette * (u * u + v * v) / 2) * (1 + sweep * t * t * (3 - 2 * t)) *
                       (1 + tilt * (u * std::cos(angle) + v * std::sin(angle)));
      bg.at<cv::Vec3f>(y, x) = cv::Vec3f(float(base[0] * f), float(base[1] * f), float(base[2] * f));
    }

  // The product, drawn at twice its size.
  const int finalSide = static_cast<int>(std::min(W, H) * uni(rng, 0.35, 0.75));
  const int n = finalSide * 2;
  Layer layer(cv::Size(1, 1));
  // Kinds 0 to 7 are drawn in code, 8 to 10 come from image files.
  int kind = pick(rng, 11);
  // The wider set: hair, a colander's holes, a white mug on its backdrop's white, too.
  const int wideKind = wide ? pick(more, 14) : 0;
  cv::Mat extra, extraMatte;
  if (kind == 8) {
    extra = cv::imread(imagesDir + "/plant.jpg", cv::IMREAD_COLOR);
    extraMatte = cv::imread(imagesDir + "/plant_matte.png", cv::IMREAD_GRAYSCALE);
  } else if (kind == 9 || kind == 10) {
    const cv::Mat rgba = cv::imread(imagesDir + (kind == 9 ? "/yellow_rose.png" : "/skimage_logo.png"), cv::IMREAD_UNCHANGED);
    // A failed read gives an empty Mat with one channel, so this test also sends a missing file to
    // the fallback below.
    if (rgba.channels() == 4) {
      std::vector<cv::Mat> ch;
      cv::split(rgba, ch);
      extraMatte = ch[3];
      cv::merge(std::vector<cv::Mat>{ch[0], ch[1], ch[2]}, extra);
      // The logo's white card is not part of it: only what is drawn on it.
      if (kind == 10) {
        cv::Mat card = (ch[0] > 245) & (ch[1] > 245) & (ch[2] > 245);
        extraMatte.setTo(0, card);
      }
    }
  }
  // A missing or mismatched image falls back to a drawn product. That takes one more draw from the
  // stream, so a seed repeats its shot only with the same images present.
  if (kind >= 8 && (extra.empty() || extraMatte.empty() || extra.size() != extraMatte.size())) kind = pick(rng, 8);
  switch (kind) {
    case 0: layer = whiteBottle(rng, n, base); shot.product = "white-bottle"; break;
    case 1: layer = glass(rng, n); shot.product = "glass"; break;
    case 2: layer = ring(rng, n); shot.product = "ring"; break;
    case 3: layer = shoe(rng, n); shot.product = "shoe"; break;
    case 4: layer = brush(rng, n, finalSide); shot.product = "brush"; break;
    case 5: layer = handled(rng, n, false); shot.product = "mug"; break;
    case 6: layer = handled(rng, n, true); shot.product = "bag"; break;
    case 7: layer = plainObject(rng, n); shot.product = "object"; break;
    case 8: layer = matted(extra, extraMatte, n); shot.product = "plant"; break;
    case 9: layer = matted(extra, extraMatte, n); shot.product = "rose"; break;
    default: layer = matted(extra, extraMatte, n); shot.product = "logo"; break;
  }
  // These draw from the second stream and replace a layer that was already drawn. That discarded
  // work is needed: it moves the first stream on as the plain set does.
  if (wideKind == 11) {
    layer = hair(more, n);
    shot.product = "hair";
  } else if (wideKind == 12) {
    layer = holed(more, n);
    shot.product = "colander";
  } else if (wideKind == 13) {
    layer = handled(more, n, false);
    // The opacity marks handle and body alike, so setTo recolours the whole mug and wipes out the
    // shading handled() gave it. That is why it is shaded again below.
    cv::Mat body = layer.opacity > 0;
    cv::Scalar white = scaled(base, uni(more, 0.9, 0.97));
    for (int c = 0; c < 3; ++c) white[c] = std::clamp(white[c], 190.0, 250.0);
    layer.colour.setTo(white, body);
    layer.shade(cylinder(layer.colour.size(), n / 2.0, n / 2.0, uni(more, 0.03, 0.1)));
    shot.product = "white-mug";
  }
  cv::Mat colour, opacity, shape;
  // Halving each side averages 2 x 2 canvas pixels into one, which gives soft edges. All three
  // planes go through the same resize and so stay aligned.
  cv::resize(layer.colour, colour, cv::Size(finalSide, finalSide), 0, 0, cv::INTER_AREA);
  cv::resize(layer.opacity, opacity, cv::Size(finalSide, finalSide), 0, 0, cv::INTER_AREA);
  cv::resize(layer.shape, shape, cv::Size(finalSide, finalSide), 0, 0, cv::INTER_AREA);
  // Premultiplied colour was not kept: colour is straight, so the area
  // average darkens edges a little, as a real lens would blend them.
  const int margin = std::max(8, std::min(W, H) / 25);
  // Keeps the square inside the photo, as bg(at) requires. For a 1000 x 1000 photo and side 600
  // the margin is 40, px runs from 40 to 359, and the right edge reaches 959 at most.
  const int px = margin + pick(rng, std::max(1, W - finalSide - 2 * margin));
  const int py = margin + pick(rng, std::max(1, H - finalSide - 2 * margin));
  const cv::Rect at(px, py, finalSide, finalSide);

  // The contact shadow below the product's lowest part.
  if (shot.product != "logo" && pick(rng, 10) < 7) {
    // Pixels more than half covered set the box. Its coordinates are relative to the product's
    // square, so px and py are added below.
    const cv::Rect box = cv::boundingRect(shape > 0.5f);
    if (box.area() > 0) {
      cv::Mat s(H, W, CV_32F, cv::Scalar(0));
      // Raised a little above the product's lowest row, so the product, blended in later, hides
      // part of the shadow.
      const cv::Point centre(px + box.x + box.width / 2, py + box.br().y - box.height / 30);
      cv::ellipse(s, centre, cv::Size(std::max(2, int(box.width * uni(rng, 0.35, 0.5))), std::max(2, int(box.width * uni(rng, 0.04, 0.09)))), 0, 0, 360, 1.0, cv::FILLED);
      const double sigma = box.width * uni(rng, 0.02, 0.07);
      cv::GaussianBlur(s, s, cv::Size(0, 0), std::max(1.0, sigma));
      const double depth = uni(rng, 0.15, 0.45);
      // The gain of 1.6 with its cap restores a full dark core after the blur. With s = 0.5 and
      // depth 0.4 the factor is 1 - 0.4 * 0.8 = 0.68.
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) bg.at<cv::Vec3f>(y, x) *= float(1 - depth * std::min(1.0f, s.at<float>(y, x) * 1.6f));
      shot.backdrop += "+shadow";
    }
  }
  // roi shares its pixels with bg, so the blend writes straight into the photo. It has to follow
  // the shadow, which would otherwise darken the product too.
  cv::Mat roi = bg(at);
  for (int y = 0; y < finalSide; ++y)
    for (int x = 0; x < finalSide; ++x) {
      const float a = opacity.at<float>(y, x);
      roi.at<cv::Vec3f>(y, x) = roi.at<cv::Vec3f>(y, x) * (1 - a) + colour.at<cv::Vec3f>(y, x) * a;
    }
  // The truth comes from shape, not opacity, so glass is marked as product in full; shadow pixels
  // outside the product stay 0.
  shot.truth = cv::Mat(H, W, CV_8U, cv::Scalar(0));
  shape.convertTo(shot.truth(at), CV_8U, 255);

  // Grain, then maybe JPEG.
  cv::Mat noise(H, W, CV_32FC3);
  // The grain has its own generator, seeded directly, so filling the noise takes nothing from the
  // other two streams.
  cv::RNG cvrng(seed);
  const double grain = uni(rng, 0.5, 3.5);
  cvrng.fill(noise, cv::RNG::NORMAL, 0, wide ? grain * uni(more, 0.7, 1.5) : grain);
  bg += noise;
  // Here the values are rounded and saturated to 0..255; until now they could overshoot.
  bg.convertTo(shot.photo, CV_8UC3);
  // Drawn in the wider set too, where the result goes unused, to keep the first stream in step.
  const bool jpeg = pick(rng, 10) < 6;
  if (wide ? pick(more, 10) < 8 : jpeg) {
    std::vector<uchar> bytes;
    const int quality = 75 + pick(rng, 21);
    // Quality is 75 to 95 in the plain set and 70 to 95 in the wider one.
    cv::imencode(".jpg", shot.photo, bytes, {cv::IMWRITE_JPEG_QUALITY, wide ? 70 + pick(more, 26) : quality});
    shot.photo = cv::imdecode(bytes, cv::IMREAD_COLOR);
    shot.backdrop += "+jpeg";
  }
  return shot;
}

}  // namespace photoline::studio_calibration
