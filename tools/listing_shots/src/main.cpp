// listing-shots: composed product shots whose right answer is known rule by
// rule, for calibrating and scoring the listing rules.
//
//   listing-shots OUTDIR [--count N] [--seed S] [--images DIR]
//
// Writes OUTDIR/shot_<seed>_<n>.{jpg,png,...} and OUTDIR/truth.jsonl, one
// line per shot: {"file", "kind": {...what was drawn...}, "fails": [rules the
// shot must fail], "unknown": [rules it has no answer for]}. About half the
// shots are clean (they pass every rule); the others carry one fault or more.
// Every choice comes from the seed, so a seed gives the same set again;
// calibrate on some seeds and report on others.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <lcms2.h>
#include <nlohmann/json.hpp>
#include <zlib.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using Json = nlohmann::ordered_json;

// One engine feeds the choices of a shot, so the order of draws is part of the result: adding,
// dropping or moving a single draw changes what follows it for the same seed. The standard fixes
// the engine's numbers but not how the distributions use them, so another standard library may
// give other shots.
struct Rng {
  std::mt19937 engine;
  explicit Rng(unsigned seed) : engine(seed) {}
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(engine); }
  // Both ends are included, and a must not exceed b; callers with computed bounds have to see to
  // that.
  int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(engine); }
  bool chance(double p) { return uniform(0, 1) < p; }
  // The list must not be empty, as its last index would then be -1, below the lower bound. The
  // result refers into v, so v has to outlive it.
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(between(0, static_cast<int>(v.size()) - 1))]; }
};

// A product drawn at its own size: colour (CV_32FC3, 0..255) and alpha (CV_32F, 0..1).
struct Product {
  // Both have the same size. The colour is not multiplied by the alpha: main blends with canvas *
  // (1 - alpha) + colour * alpha, so colour drawn where alpha is 0 does not show.
  cv::Mat colour, alpha;
  // Goes into the truth as drawn; main also looks for "matte" in it to limit how far a photo is
  // enlarged.
  std::string kind;
};

cv::Scalar randomColour(Rng& rng, int lo = 20, int hi = 230) {
  return cv::Scalar(rng.between(lo, hi), rng.between(lo, hi), rng.between(lo, hi));
}

// Shading across a product: darker towards one side, as under a studio light.
void shade(Product& p, Rng& rng, double depth) {
  const double angle = rng.uniform(0, 2 * CV_PI);
  for (int y = 0; y < p.colour.rows; ++y) {
    cv::Vec3f* c = p.colour.ptr<cv::Vec3f>(y);
    for (int x = 0; x < p.colour.cols; ++x) {
      // Position along the light's direction, relative to the longer side. On a square product lit
      // along an axis it runs from -0.5 to 0.5; along the diagonal it reaches about 0.71 either
      // way.
      const double t = ((x - p.colour.cols / 2.0) * std::cos(angle) + (y - p.colour.rows / 2.0) * std::sin(angle)) /
                       std::max(p.colour.cols, p.colour.rows);
      // With depth 0.3 an axis-aligned light gives factors from 1.0 down to 0.7, a diagonal one
      // from about 1.06 to 0.64. Values pushed above 255 stay in the float image and are clipped
      // only when main converts to 8 bits.
      const float k = static_cast<float>(1.0 - depth * (t + 0.5));
      c[x] *= k;
    }
  }
}

// Starts fully transparent: a painter has to write alpha as well as colour, or its shape stays
// invisible. Details such as print go into colour alone and so show only on a body already drawn.
Product blank(int w, int h) {
  Product p;
  p.colour = cv::Mat(h, w, CV_32FC3, cv::Scalar(0, 0, 0));
  p.alpha = cv::Mat(h, w, CV_32F, cv::Scalar(0));
  return p;
}

// Paints the same outline into both planes so that they stay aligned. Alpha is replaced, not
// accumulated: a later polygon sets its own opacity over an earlier one.
void fillPoly(Product& p, const std::vector<cv::Point>& poly, cv::Scalar colour, double alpha = 1) {
  cv::fillPoly(p.colour, std::vector<std::vector<cv::Point>>{poly}, colour, cv::LINE_AA);
  cv::fillPoly(p.alpha, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(alpha), cv::LINE_AA);
}

// Print on a product: stripes of text-like bars and a logo disc.
void print(Product& p, Rng& rng, cv::Rect area) {
  const cv::Scalar ink = randomColour(rng, 0, 120);
  const int lines = rng.between(1, 4);
  for (int i = 0; i < lines; ++i) {
    // Rows are spread over the upper two thirds of the area at most. With 4 lines in a height of
    // 600 they start at 100, 200, 300 and 400, each 600 / 24 = 25 high.
    const int y = area.y + area.height * (i + 1) / (lines + 2);
    const int h = std::max(2, area.height / (lines * 6));
    int x = area.x + area.width / 8;
    while (x < area.x + area.width * 7 / 8) {
      // Bars are one to four times as long as they are high, and the last is cut at the right
      // margin. Each step moves on by the bar and a gap of h, at least 4 pixels in all, so the
      // loop ends.
      const int w = rng.between(h, 4 * h);
      cv::rectangle(p.colour, cv::Rect(x, y, std::min(w, area.x + area.width * 7 / 8 - x), h), ink, cv::FILLED, cv::LINE_AA);
      x += w + h;
    }
  }
  if (rng.chance(0.5))
    cv::circle(p.colour, cv::Point(area.x + area.width / 2, area.y + area.height / 5), std::max(3, area.width / 10),
               randomColour(rng), cv::FILLED, cv::LINE_AA);
}

// The polygon covers the whole w x h area, so print may go anywhere. Shading comes last so that it
// darkens the print together with the surface.
Product boxProduct(Rng& rng, int w, int h) {
  Product p = blank(w, h);
  fillPoly(p, {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}}, randomColour(rng, 30, 240));
  print(p, rng, cv::Rect(0, 0, w, h));
  shade(p, rng, rng.uniform(0.05, 0.25));
  p.kind = "box";
  return p;
}

Product bottleProduct(Rng& rng, int w, int h, bool whiteOnWhite) {
  Product p = blank(w, h);
  // For w = 300 and h = 800 the neck is 100 wide (x from 100 to 200), starts to widen at y = 100
  // and reaches full width at y = 200. The outline below goes once round from the neck's top left.
  const int neck = w / 3, shoulder = h / 4;
  const std::vector<cv::Point> body{{w / 2 - neck / 2, 0}, {w / 2 + neck / 2, 0}, {w / 2 + neck / 2, shoulder / 2},
                                    {w - 1, shoulder}, {w - 1, h - 1}, {0, h - 1}, {0, shoulder}, {w / 2 - neck / 2, shoulder / 2}};
  // A white bottle stays 5 to 17 levels below pure white before shading; other bottles stop at
  // 220. Only the latter get a tint, through the third (red) channel.
  const int bodyLevel = whiteOnWhite ? rng.between(238, 250) : rng.between(40, 220);
  fillPoly(p, body, cv::Scalar(bodyLevel, bodyLevel, bodyLevel + (whiteOnWhite ? 0 : rng.between(-30, 30))));
  // Edges of a white bottle show only as a faint outline and its shading.
  if (whiteOnWhite) cv::polylines(p.colour, std::vector<std::vector<cv::Point>>{body}, true, cv::Scalar(205, 205, 205), std::max(1, w / 150), cv::LINE_AA);
  cv::rectangle(p.colour, cv::Rect(w / 2 - neck / 2, 0, neck, shoulder / 3), randomColour(rng), cv::FILLED);
  // Print stays below the shoulder, between half and five sixths of the height, where the body has
  // its full width.
  print(p, rng, cv::Rect(w / 8, h / 2, w * 3 / 4, h / 3));
  shade(p, rng, rng.uniform(0.03, 0.12));
  p.kind = whiteOnWhite ? "white bottle" : "bottle";
  return p;
}

Product glassProduct(Rng& rng, int w, int h) {
  Product p = blank(w, h);
  const std::vector<cv::Point> body{{w / 6, 0}, {w * 5 / 6, 0}, {w - 1, h * 2 / 3}, {w * 2 / 3, h - 1}, {w / 3, h - 1}, {0, h * 2 / 3}};
  // A low alpha lets the backdrop and shadow show through the body. Its minimum of 0.15 stays
  // above the 0.1 that main counts as visible, so the body belongs to the measured box.
  fillPoly(p, body, cv::Scalar(rng.between(150, 230), rng.between(170, 240), rng.between(170, 240)), rng.uniform(0.15, 0.35));
  cv::polylines(p.colour, std::vector<std::vector<cv::Point>>{body}, true, cv::Scalar(90, 100, 100), std::max(2, w / 80), cv::LINE_AA);
  // The outline's alpha has to follow the fill, which would set it back to the body's low value.
  // It uses the same thickness as the colour outline so that the two coincide.
  cv::polylines(p.alpha, std::vector<std::vector<cv::Point>>{body}, true, cv::Scalar(0.9), std::max(2, w / 80), cv::LINE_AA);
  // A highlight down one side.
  cv::line(p.colour, {w / 4, h / 10}, {w / 6, h / 2}, cv::Scalar(255, 255, 255), std::max(2, w / 30), cv::LINE_AA);
  p.kind = "glass";
  return p;
}

// Stems fan out from the bottom centre to tips in the top third. The tips are random, so the
// drawing may reach less far than w x h; main therefore measures the box from alpha instead of
// trusting the size asked for.
Product stemsProduct(Rng& rng, int w, int h) {
  Product p = blank(w, h);
  const cv::Scalar green(rng.between(20, 80), rng.between(100, 180), rng.between(20, 90));
  const int stems = rng.between(3, 9);
  const cv::Point root(w / 2, h - 1);
  for (int i = 0; i < stems; ++i) {
    const cv::Point tip(rng.between(0, w - 1), rng.between(0, h / 3));
    // The divisor is drawn, not the width: for w = 900 the stems are 3 to 7 pixels thick, and
    // never less than 1.
    const int thick = std::max(1, w / rng.between(120, 300));
    cv::line(p.colour, root, tip, green, thick, cv::LINE_AA);
    cv::line(p.alpha, root, tip, cv::Scalar(1), thick, cv::LINE_AA);
    cv::ellipse(p.colour, tip, cv::Size(w / 20 + 1, w / 40 + 1), rng.uniform(0, 180), 0, 360, green * 1.2, cv::FILLED, cv::LINE_AA);
    cv::ellipse(p.alpha, tip, cv::Size(w / 20 + 1, w / 40 + 1), rng.uniform(0, 180), 0, 360, cv::Scalar(1), cv::FILLED, cv::LINE_AA);
  }
  // A pot.
  fillPoly(p, {{w / 3, h * 4 / 5}, {w * 2 / 3, h * 4 / 5}, {w * 3 / 5, h - 1}, {w * 2 / 5, h - 1}}, randomColour(rng, 60, 200));
  p.kind = "stems";
  return p;
}

Product ringProduct(Rng& rng, int w, int h) {
  Product p = blank(w, h);
  // Two pixels are kept free so that the ring stays inside its canvas. The stroke is centred on r
  // - band / 2, which puts its outer edge at about r; for a 400 square r is 198 and the band 14 to
  // 33. The middle keeps alpha 0, so the backdrop shows through the hole.
  const int r = std::min(w, h) / 2 - 2;
  const int band = std::max(2, r / rng.between(6, 14));
  // Channels are in BGR order: little blue and much red make a yellow metal.
  const cv::Scalar metal(rng.between(40, 120), rng.between(140, 200), rng.between(180, 230));
  cv::circle(p.colour, {w / 2, h / 2}, r - band / 2, metal, band, cv::LINE_AA);
  cv::circle(p.alpha, {w / 2, h / 2}, r - band / 2, cv::Scalar(1), band, cv::LINE_AA);
  cv::circle(p.colour, {w / 2, h / 2 - r + band}, band, cv::Scalar(250, 240, 250), cv::FILLED, cv::LINE_AA);
  p.kind = "ring";
  return p;
}

Product shoeProduct(Rng& rng, int w, int h) {
  Product p = blank(w, h);
  // The upper ends at five sixths of the height, exactly where the sole begins, so the two
  // polygons leave no gap.
  const std::vector<cv::Point> upper{{w / 10, h / 6}, {w * 2 / 5, 0}, {w / 2, h / 3}, {w - 1, h * 3 / 5},
                                     {w - 1, h * 5 / 6}, {0, h * 5 / 6}};
  fillPoly(p, upper, randomColour(rng, 20, 160));
  // A white sole.
  fillPoly(p, {{0, h * 5 / 6}, {w - 1, h * 5 / 6}, {w - 1, h - 1}, {0, h - 1}}, cv::Scalar(rng.between(236, 250), rng.between(236, 250), rng.between(236, 250)));
  // Sole levels run from 236 to 250, as little as 5 below pure white before shading; this grey
  // line marks where the sole meets the upper.
  cv::line(p.colour, {0, h * 5 / 6}, {w - 1, h * 5 / 6}, cv::Scalar(150, 150, 150), std::max(1, h / 100), cv::LINE_AA);
  for (int i = 1; i < 6; ++i)
    cv::circle(p.colour, {w / 5 + i * w / 14, h / 3 + i * h / 20}, std::max(2, w / 80), cv::Scalar(230, 230, 230), cv::FILLED, cv::LINE_AA);
  shade(p, rng, rng.uniform(0.05, 0.2));
  p.kind = "shoe";
  return p;
}

Product discProduct(Rng& rng, int w, int h) {
  Product p = blank(w, h);
  cv::ellipse(p.colour, {w / 2, h / 2}, {w / 2 - 1, h / 2 - 1}, 0, 0, 360, randomColour(rng), cv::FILLED, cv::LINE_AA);
  cv::ellipse(p.alpha, {w / 2, h / 2}, {w / 2 - 1, h / 2 - 1}, 0, 0, 360, cv::Scalar(1), cv::FILLED, cv::LINE_AA);
  // The central half lies wholly on the disc: its corners are at half of each half-axis, and 0.25
  // + 0.25 = 0.5 is below the ellipse's limit of 1. Print is thus never lost to transparent
  // corners.
  print(p, rng, cv::Rect(w / 4, h / 4, w / 2, h / 2));
  shade(p, rng, rng.uniform(0.1, 0.3));
  p.kind = "disc";
  return p;
}

// A real cut-out: a photo with its alpha matte (plant.jpg and plant_matte.png),
// or an RGBA file (yellow_rose.png).
Product matteProduct(Rng& rng, const std::string& images) {
  Product p;
  cv::Mat colour, alpha;
  if (rng.chance(0.5)) {
    colour = cv::imread(images + "/plant.jpg", cv::IMREAD_COLOR);
    alpha = cv::imread(images + "/plant_matte.png", cv::IMREAD_GRAYSCALE);
    p.kind = "plant matte";
  } else {
    cv::Mat rgba = cv::imread(images + "/yellow_rose.png", cv::IMREAD_UNCHANGED);
    // Only a four-channel file carries the matte. Otherwise colour and alpha stay empty and the
    // check below falls back to a drawn disc.
    if (!rgba.empty() && rgba.channels() == 4) {
      std::vector<cv::Mat> planes;
      cv::split(rgba, planes);
      alpha = planes[3];
      cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, colour);
    }
    p.kind = "rose matte";
  }
  // Missing, unreadable or mismatched images give a disc, and the truth then says "disc". The disc
  // takes further draws from rng, so a seed gives the same shots only with the same images at
  // hand.
  if (colour.empty() || alpha.empty() || colour.size() != alpha.size()) return discProduct(rng, 400, 400);
  // Crops to the matte so that the product touches its own edges, as scaling to a fill expects.
  // Pixels with alpha 8 or less do not count towards the extent.
  const cv::Rect box = cv::boundingRect(alpha > 8);
  colour(box).convertTo(p.colour, CV_32FC3);
  alpha(box).convertTo(p.alpha, CV_32F, 1.0 / 255);
  return p;
}

// Returns a product of about the size asked for, in proportions that suit its kind: bottles get
// half the width, shoes half the height, rings a square. A matte ignores w and h altogether, which
// is why main rescales whatever comes back.
Product makeProduct(Rng& rng, const std::string& images, int w, int h, std::string& wanted) {
  // Repeated names are weights: box, white bottle and shoe each have 2 chances in 12, the others 1
  // in 12.
  const std::vector<std::string> kinds{"box", "box", "bottle", "white bottle", "white bottle", "glass", "stems",
                                       "ring", "shoe", "shoe", "disc", "matte"};
  wanted = rng.pick(kinds);
  if (wanted == "box") return boxProduct(rng, w, h);
  if (wanted == "bottle") return bottleProduct(rng, w / 2, h, false);
  if (wanted == "white bottle") return bottleProduct(rng, w / 2, h, true);
  if (wanted == "glass") return glassProduct(rng, w * 2 / 3, h);
  if (wanted == "stems") return stemsProduct(rng, w, h);
  if (wanted == "ring") return ringProduct(rng, std::min(w, h), std::min(w, h));
  if (wanted == "shoe") return shoeProduct(rng, w, h / 2);
  if (wanted == "disc") return discProduct(rng, w, h);
  return matteProduct(rng, images);
}

struct Backdrop {
  cv::Mat colour;  // CV_32FC3
  std::string kind;
  // Decides the "white background" answer. It is true for pure white alone; near white at 252
  // still fails the rule.
  bool white = false;
};

Backdrop makeBackdrop(Rng& rng, int w, int h) {
  Backdrop b;
  b.colour = cv::Mat(h, w, CV_32FC3);
  // One draw picks the kind, against cumulative limits: the share of a kind is the distance to the
  // limit before it, so near white gets 0.55 - 0.42 = 13%. Changing one limit also changes the
  // next kind's share.
  const double r = rng.uniform(0, 1);
  std::vector<double> top(3), bottom(3);
  double vignette = 0;
  bool horizontal = false;
  if (r < 0.42) {
    b.kind = "pure white";
    b.white = true;
    top = bottom = {255, 255, 255};
  } else if (r < 0.55) {
    b.kind = "near white";
    const double v = rng.uniform(238, 252);
    top = bottom = {v, v, v};
  } else if (r < 0.68) {
    b.kind = "light grey";
    const double v = rng.uniform(205, 235);
    top = bottom = {v, v, v};
  } else if (r < 0.78) {
    b.kind = "sweep";  // white at the top, greying towards the bottom
    const double v = rng.uniform(215, 240);
    top = {255, 255, 255};
    bottom = {v, v, v};
  } else if (r < 0.83) {
    b.kind = "gradient";
    // Turns the blend sideways: top then stands for the left side and bottom for the right.
    horizontal = true;
    const double v = rng.uniform(200, 240);
    top = {255, 255, 255};
    bottom = {v, v + rng.uniform(-5, 5), v};
  } else if (r < 0.89) {
    b.kind = "vignette";
    top = bottom = {255, 255, 255};
    vignette = rng.uniform(20, 45);
  } else if (r < 0.95) {
    b.kind = "coloured";
    const cv::Scalar c = randomColour(rng, 60, 230);
    top = bottom = {c[0], c[1], c[2]};
  } else {
    b.kind = "dark";
    const double v = rng.uniform(10, 60);
    top = bottom = {v, v, v};
  }
  for (int y = 0; y < h; ++y) {
    cv::Vec3f* row = b.colour.ptr<cv::Vec3f>(y);
    for (int x = 0; x < w; ++x) {
      const double t = horizontal ? static_cast<double>(x) / w : static_cast<double>(y) / h;
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      // The bracket over 2 is 0 in the centre, 0.5 at the middle of an edge and 1 in a corner. A
      // vignette of 40 on white thus gives 255, 235 and 215; for the other kinds vignette is 0 and
      // nothing is taken off.
      const double v = vignette * std::max(0.0, (dx * dx + dy * dy) / 2.0);
      for (int c = 0; c < 3; ++c) row[x][c] = static_cast<float>(top[c] + (bottom[c] - top[c]) * t - v);
    }
  }
  return b;
}

// A soft contact shadow under the product's foot.
void castShadow(cv::Mat& canvas, cv::Rect foot, double depth) {
  cv::Mat shade(canvas.size(), CV_32F, cv::Scalar(0));
  // Centred on the lower edge of the product's box, so the product drawn later hides the upper
  // half. A foot 500 wide gives half-axes of 300 and 41 and a blur sigma of 20.
  cv::ellipse(shade, cv::Point(foot.x + foot.width / 2, foot.y + foot.height), cv::Size(foot.width / 2 + foot.width / 10, std::max(4, foot.width / 12)),
              0, 0, 360, cv::Scalar(1), cv::FILLED);
  const double sigma = std::max(3.0, foot.width / 25.0);
  cv::GaussianBlur(shade, shade, cv::Size(0, 0), sigma);
  for (int y = 0; y < canvas.rows; ++y) {
    cv::Vec3f* c = canvas.ptr<cv::Vec3f>(y);
    const float* s = shade.ptr<float>(y);
    // Darkens by a factor instead of subtracting, so the backdrop keeps its hue; at full shade the
    // canvas falls to 1 - depth of its level.
    for (int x = 0; x < canvas.cols; ++x) c[x] *= static_cast<float>(1.0 - depth * s[x]);
  }
}

struct Frame {
  std::string kind;
  int reach = 0;  // how far in from the picture's edges it is drawn
};

// A frame that can be seen: it differs from the backdrop at the picture's edge
// by 24 levels or more (a light grey frame only on white or near white).
Frame drawFrame(Rng& rng, cv::Mat& canvas) {
  const int s = std::min(canvas.cols, canvas.rows);
  // One pixel near the left edge, halfway down, stands for the backdrop when the frame's colours
  // are chosen.
  const cv::Vec3f edge = canvas.at<cv::Vec3f>(canvas.rows / 2, 2);
  const bool light = edge[0] > 236 && edge[1] > 236 && edge[2] > 236;
  const bool darkBackdrop = edge[0] + edge[1] + edge[2] < 3 * 110;
  std::vector<std::string> kinds{"band", "line", "double", "inset", "coloured", "rounded"};
  // Offered only when all channels exceed 236, which keeps the range drawn below valid: an edge
  // level of 240 allows greys from 200 to 216.
  if (light) kinds.push_back("light grey");
  Frame f{rng.pick(kinds)};
  // Despite its name this is the contrasting colour: light (200 to 255) when the edge's channels
  // average below 110, otherwise 0 to 80.
  const cv::Scalar dark = darkBackdrop ? cv::Scalar(rng.between(200, 255), rng.between(200, 255), rng.between(200, 255))
                                       : cv::Scalar(rng.between(0, 80), rng.between(0, 80), rng.between(0, 80));
  // Redraws a colour until one channel differs from the edge by at least 40 levels. After 40
  // failed tries the contrasting colour is used, so the loop cannot run on.
  auto visible = [&](cv::Scalar c) {
    for (int i = 0; i < 40; ++i) {
      double most = 0;
      for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(c[k] - edge[k]));
      if (most >= 40) return c;
      c = randomColour(rng, 20, 235);
    }
    return dark;
  };
  const cv::Rect all(0, 0, canvas.cols, canvas.rows);
  auto rect = [&](int inset, int thick, cv::Scalar colour) {
    // The reach keeps the largest value, so a double frame reports its inner line. With inset 10
    // and thickness 4 the stroke is centred on 12 and the reach is 15, one pixel spare.
    f.reach = std::max(f.reach, inset + thick + 1);
    cv::rectangle(canvas, cv::Rect(inset + thick / 2, inset + thick / 2, canvas.cols - 2 * inset - thick, canvas.rows - 2 * inset - thick),
                  colour, thick, cv::LINE_AA);
  };
  // A band is a stroke starting at the picture's edge: with a short side of 1000 it is 20 to 100
  // pixels thick.
  if (f.kind == "band") rect(0, 2 * std::max(2, static_cast<int>(s * rng.uniform(0.01, 0.05))), dark);
  else if (f.kind == "line") rect(rng.between(0, s / 100), std::max(1, s / rng.between(300, 800)), dark);
  else if (f.kind == "double") {
    const int t = std::max(1, s / 500), gap = std::max(3, s / 120), inset = rng.between(s / 100, s / 30);
    rect(inset, t, dark);
    rect(inset + gap, t, dark);
  } else if (f.kind == "inset") rect(rng.between(s / 60, s / 15), std::max(2, s / rng.between(150, 400)), dark);
  else if (f.kind == "coloured") rect(0, 2 * std::max(2, static_cast<int>(s * rng.uniform(0.01, 0.04))), visible(randomColour(rng, 40, 220)));
  else if (f.kind == "light grey") {
    const int v = rng.between(200, static_cast<int>(std::min({edge[0], edge[1], edge[2]})) - 24);
    rect(0, 2 * std::max(2, static_cast<int>(s * rng.uniform(0.01, 0.04))), cv::Scalar(v, v, v));
  } else {
    const int inset = rng.between(s / 60, s / 20), t = std::max(2, s / 300), r = s / 12;
    // This kind does not go through rect, so its reach has to be set here; main relies on it to
    // keep the frame off the product.
    f.reach = inset + t + 1;
    const cv::Rect in(inset, inset, canvas.cols - 2 * inset, canvas.rows - 2 * inset);
    // The four sides stop r short of each corner, and four quarter arcs of radius r close the
    // gaps. Start angles of 180, 270, 0 and 90 degrees give top left, top right, bottom right and
    // bottom left, since y runs downwards.
    cv::line(canvas, {in.x + r, in.y}, {in.br().x - r, in.y}, dark, t, cv::LINE_AA);
    cv::line(canvas, {in.x + r, in.br().y}, {in.br().x - r, in.br().y}, dark, t, cv::LINE_AA);
    cv::line(canvas, {in.x, in.y + r}, {in.x, in.br().y - r}, dark, t, cv::LINE_AA);
    cv::line(canvas, {in.br().x, in.y + r}, {in.br().x, in.br().y - r}, dark, t, cv::LINE_AA);
    cv::ellipse(canvas, {in.x + r, in.y + r}, {r, r}, 180, 0, 90, dark, t, cv::LINE_AA);
    cv::ellipse(canvas, {in.br().x - r, in.y + r}, {r, r}, 270, 0, 90, dark, t, cv::LINE_AA);
    cv::ellipse(canvas, {in.br().x - r, in.br().y - r}, {r, r}, 0, 0, 90, dark, t, cv::LINE_AA);
    cv::ellipse(canvas, {in.x + r, in.br().y - r}, {r, r}, 90, 0, 90, dark, t, cv::LINE_AA);
  }
  (void)all;
  return f;
}

// Text and a logo laid over the picture.
std::string overlay(Rng& rng, cv::Mat& canvas) {
  const int s = std::min(canvas.cols, canvas.rows);
  const std::vector<std::string> kinds{"diagonal", "corner", "web"};
  const std::string kind = rng.pick(kinds);
  cv::Mat layer = canvas.clone();
  if (kind == "diagonal") {
    // The text is drawn as 0 or 1 on black, so that after turning it can serve as a blending
    // weight.
    cv::Mat text(canvas.size(), CV_32FC3, cv::Scalar(0, 0, 0));
    const double scale = s / 200.0;
    cv::putText(text, "SAMPLE", {canvas.cols / 6, canvas.rows / 2}, cv::FONT_HERSHEY_DUPLEX, scale, cv::Scalar(1, 1, 1), std::max(2, s / 100), cv::LINE_AA);
    const cv::Mat turn = cv::getRotationMatrix2D({canvas.cols / 2.0f, canvas.rows / 2.0f}, 30, 1.0);
    cv::warpAffine(text, text, turn, canvas.size());
    const double opacity = rng.uniform(0.3, 0.6);
    // Blends towards mid grey, 128, where there is text. At opacity 0.5 a white pixel becomes
    // 127.5 + 64 = 191.5 and a black one 64, so the mark shows on light and dark alike.
    canvas = canvas.mul(cv::Scalar::all(1) - text * opacity) + text * (128 * opacity);
  } else {
    const std::string line = kind == "web" ? "www.example-shop.com" : "(c) 2026 Studio North";
    cv::putText(canvas, line, {s / 40, canvas.rows - s / 40}, cv::FONT_HERSHEY_SIMPLEX, s / 900.0, cv::Scalar(90, 90, 90), std::max(1, s / 600), cv::LINE_AA);
  }
  return kind;
}


using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty result, which pickProfile uses to drop profiles the
// system does not have.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// An RGB profile made by Little CMS: D65 white, the given primaries, one tone
// curve (gamma; 0: the sRGB curve), described as `name`.
Bytes rgbProfile(cmsCIExyYTRIPLE primaries, double gamma, const wchar_t* name) {
  const cmsCIExyY white{0.3127, 0.3290, 1};
  cmsToneCurve* curve = nullptr;
  if (gamma > 0) {
    curve = cmsBuildGamma(nullptr, gamma);
  } else {
    // Parameters of curve type 4: exponent, slope and offset of the power part, slope of the
    // linear part, and the input where they meet. At 0.04045 the linear part gives 0.04045 /
    // 12.92, about 0.0031.
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  }
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // The profile holds its own copies of the curve, so it can be released here, before the early
  // return.
  cmsFreeToneCurve(curve);
  if (profile == nullptr) return {};
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  // The description is free text and need not agree with primaries and curve; pickProfile uses
  // this for profiles whose name contradicts their content.
  cmsMLUsetWide(text, "en", "US", name);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size; the second fills the buffer.
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// A colour profile to tag a shot with: its bytes, what it is and whether it
// renders as sRGB. Ghostscript's profiles are used where the system has them.
struct Tag {
  Bytes icc;
  std::string name;
  // Follows from the colours the profile describes, never from its description. False makes the
  // shot fail "colour profile".
  bool srgb = true;
};

// Offers profiles that all render as sRGB, or that all do not. Each group has one whose
// description claims the opposite, so a check that reads only the name answers wrongly there.
Tag pickProfile(Rng& rng, bool srgb, const std::string& iccDir) {
  const cmsCIExyYTRIPLE srgbPrimaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  std::vector<Tag> tags;
  if (srgb) {
    tags.push_back({rgbProfile(srgbPrimaries, 0, L"sRGB IEC61966-2.1"), "sRGB", true});
    tags.push_back({rgbProfile(srgbPrimaries, 0, L"Adobe RGB (1998)"), "sRGB named Adobe RGB", true});
    tags.push_back({readFile(iccDir + "/srgb.icc"), "Ghostscript sRGB", true});
  } else {
    tags.push_back({rgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 563.0 / 256, L"sRGB"), "Adobe RGB named sRGB", false});
    tags.push_back({rgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, 0, L"Display P3"), "Display P3", false});
    tags.push_back({rgbProfile(srgbPrimaries, 1.8, L"sRGB gamma 1.8"), "gamma 1.8", false});
    tags.push_back({readFile(iccDir + "/esrgb.icc"), "esRGB", false});
    tags.push_back({readFile(iccDir + "/a98.icc"), "Adobe RGB (1998)", false});
    tags.push_back({readFile(iccDir + "/rommrgb.icc"), "ROMM", false});
    tags.push_back({readFile(iccDir + "/default_cmyk.icc"), "CMYK", false});
  }
  // Profiles built here remain when Ghostscript's files are absent, which keeps the list from
  // being empty for pick. The list's length then differs, so the same seed may choose another
  // profile.
  tags.erase(std::remove_if(tags.begin(), tags.end(), [](const Tag& t) { return t.icc.empty(); }), tags.end());
  return rng.pick(tags);
}

// A JPEG with the profile in APP2 ICC_PROFILE segments right after its SOI.
Bytes jpegWithProfile(const Bytes& jpeg, const Bytes& icc) {
  // A segment's 16-bit length counts itself (2), the tag (12) and the two counters (2): 65535 - 16
  // = 65519 bytes are left for the profile.
  constexpr std::size_t kChunk = 65519;
  // Rounds up: a profile of 70000 bytes takes 2 segments, of 65519 and 4481 bytes. The count is
  // stored in one byte, so it must not exceed 255.
  const std::size_t count = (icc.size() + kChunk - 1) / kChunk;
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t from = i * kChunk, to = std::min(icc.size(), from + kChunk);
    const std::size_t length = 2 + 12 + 2 + (to - from);
    const char tag[] = "ICC_PROFILE";
    out.insert(out.end(), {0xFF, 0xE2, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 0xFF)});
    out.insert(out.end(), tag, tag + 12);  // with its terminating zero
    // Segment numbers start at 1, not 0; readers use them with the count to put the profile
    // together.
    out.push_back(static_cast<unsigned char>(i + 1));
    out.push_back(static_cast<unsigned char>(count));
    out.insert(out.end(), icc.begin() + static_cast<long>(from), icc.begin() + static_cast<long>(to));
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Writes the low 32 bits, highest byte first, as PNG lengths and checksums need: 13 becomes 0, 0,
// 0, 13.
void putBigEndian(Bytes& out, unsigned long v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

// A PNG with the profile in an iCCP chunk right after its IHDR.
Bytes pngWithProfile(const Bytes& png, const Bytes& icc) {
  // Room for the worst case; compress then sets the true size, and the buffer is cut to it so that
  // no filler bytes enter the chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(icc.size()));
  Bytes packed(packedSize);
  if (compress(packed.data(), &packedSize, icc.data(), static_cast<uLong>(icc.size())) != Z_OK) return png;
  packed.resize(packedSize);
  // Chunk type, then the profile's name "icc", its terminating zero and compression method 0; the
  // zlib data follows.
  Bytes chunk{'i', 'C', 'C', 'P', 'i', 'c', 'c', 0, 0};
  chunk.insert(chunk.end(), packed.begin(), packed.end());
  constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;  // signature, then IHDR with its length, type and CRC
  Bytes out(png.begin(), png.begin() + kAfterHeader);
  // A PNG length covers the data only, so the four type bytes are taken off, while the checksum
  // below covers type and data.
  putBigEndian(out, static_cast<unsigned long>(chunk.size() - 4));
  out.insert(out.end(), chunk.begin(), chunk.end());
  putBigEndian(out, crc32(0, chunk.data(), static_cast<uInt>(chunk.size())));
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

// The rules a cut-off file has no answer for: what it shows depends on how
// the decoder fills what is missing.
const std::vector<std::string> kUnknownWhenCut{"product found", "product whole", "white background",
                                               "product fills the frame", "no border", "sharp focus",
                                               "no overlaid text or logo"};

}  // namespace

// Each shot runs through fixed stages: backdrop, shadow and product, frame, overlay, grain, blur,
// encoding, profile, cut. A stage that draws a fault adds the failed rule on the spot, so the
// truth follows what was really drawn. A new fault needs both its drawing and its entry in fails.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: listing-shots OUTDIR [--count N] [--seed S] [--images DIR] [--icc DIR]\n");
    return 2;
  }
  const std::string out = argv[1];
  int count = 200;
  unsigned seed = 1;
  std::string images = "../shared/images";
  std::string iccDir = "/usr/share/color/icc/ghostscript";
  // Options are read as name and value pairs. An unknown name is skipped with its value, and a
  // last name without a value is ignored.
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string o = argv[i];
    if (o == "--count") count = std::stoi(argv[i + 1]);
    else if (o == "--seed") seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
    else if (o == "--images") images = argv[i + 1];
    else if (o == "--icc") iccDir = argv[i + 1];
  }
  // Opened for appending, so runs with different seeds can share one OUTDIR; running a seed again
  // adds its lines a second time. The folder must already exist.
  std::ofstream truth(out + "/truth.jsonl", std::ios::app);
  for (int n = 0; n < count; ++n) {
    // Each shot has its own generator, so its choices do not depend on --count or on earlier
    // shots. Seed 1 starts at 100003 and seed 2 at 200006: their shots stay apart as long as a run
    // has no more than 100003.
    Rng rng(seed * 100003u + static_cast<unsigned>(n));
    // About half the shots are clean: a whole product filling the frame on
    // pure white, sharp, large enough, nothing drawn over it, an sRGB file
    // or none, decoded whole. The others draw each fault on its own chance.
    const bool clean = rng.chance(0.5);
    // Size: most at listing sizes, a few too small.
    const bool small = !clean && rng.chance(0.1);
    // No size falls between 950 and 1000, so small and large shots stay clearly apart.
    const int longSide = small ? rng.between(500, 950) : rng.between(1000, 2400);
    const std::vector<double> aspects{1.0, 1.0, 4.0 / 3, 5.0 / 4, 3.0 / 4, 3.0 / 2};
    const double aspect = rng.pick(aspects);
    // The long side is kept exactly and the other derived: 2000 at 4:3 gives 2000 x 1500, at 3:4
    // it gives 1500 x 2000.
    const int W = aspect >= 1 ? longSide : static_cast<int>(longSide * aspect);
    const int H = aspect >= 1 ? static_cast<int>(longSide / aspect) : longSide;
    Backdrop backdrop = clean ? Backdrop{cv::Mat(H, W, CV_32FC3, cv::Scalar(255, 255, 255)), "pure white", true}
                              : makeBackdrop(rng, W, H);
    cv::Mat canvas = backdrop.colour.clone();
    Json kind = Json::object();
    kind["size"] = {W, H};
    kind["backdrop"] = backdrop.kind;
    kind["clean"] = clean;
    std::vector<std::string> fails, unknown;

    const double r = clean ? 1.0 : rng.uniform(0, 1);
    // Nested ranges of one draw: below 0.025 a pattern without a product, up to 0.05 a plain
    // backdrop without one, up to 0.17 a cut product. Clean shots use 1.0 and get none of these.
    const bool noProduct = r < 0.05, wallpaper = r < 0.025, cut = !noProduct && r < 0.17;
    // Stays empty when no product is drawn; the frame check below reads that as nothing in the
    // way.
    cv::Rect box;
    if (wallpaper) {
      // A busy pattern over everything.
      for (int i = 0; i < 300; ++i)
        cv::circle(canvas, {rng.between(0, W), rng.between(0, H)}, rng.between(W / 60, W / 12), randomColour(rng), cv::FILLED, cv::LINE_AA);
      kind["backdrop"] = "wallpaper";
      backdrop.white = false;
    }
    if (!noProduct) {
      // The product's box: its longer reach across the frame is the fill.
      const double fill = clean || rng.chance(0.55) ? rng.uniform(0.87, 0.97) : rng.uniform(0.35, 0.83);
      const int bw = static_cast<int>(W * fill * rng.uniform(0.55, 1.0)), bh = static_cast<int>(H * fill);
      std::string wanted;
      Product p = makeProduct(rng, images, std::max(40, bw), std::max(40, bh), wanted);
      // Scale the product so that its longer reach across the frame is the fill.
      double f = fill / std::max(static_cast<double>(p.colour.cols) / W, static_cast<double>(p.colour.rows) / H);
      // A photographed product is enlarged at most twice: more would blur it
      // as much as the blurred shots (a 5-fold enlargement is about a 2 px blur).
      if (p.kind.find("matte") != std::string::npos) f = std::min(f, 2.0);
      cv::resize(p.colour, p.colour, cv::Size(), f, f, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
      // Resized to the colour's actual size instead of by the factor, so that rounding cannot make
      // the two differ; the blend reads both at the same positions.
      cv::resize(p.alpha, p.alpha, p.colour.size(), 0, 0, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
      int x = (W - p.colour.cols) / 2 + rng.between(-W / 20, W / 20), y = (H - p.colour.rows) / 2 + rng.between(-H / 20, H / 20);
      if (cut) {
        // Off one edge by a good part of the product.
        const int side = rng.between(0, 3);
        // Between a quarter and an eighth of the product goes off: 100 to 200 pixels of a product
        // 800 wide.
        const int dx = p.colour.cols / rng.between(4, 8), dy = p.colour.rows / rng.between(4, 8);
        if (side == 0) x = -dx; else if (side == 1) x = W - p.colour.cols + dx; else if (side == 2) y = -dy; else y = H - p.colour.rows + dy;
      }
      // Leaves about half the product inside along each axis, so the visible part below is never
      // empty.
      x = std::clamp(x, -p.colour.cols / 2, W - p.colour.cols / 2);
      y = std::clamp(y, -p.colour.rows / 2, H - p.colour.rows / 2);
      if (!cut) {
        // Keep an uncut product inside the frame.
        const int m = std::max(2, std::min(W, H) * 3 / 200);
        // On a 2000 square at the largest fill, 0.97, m is 30 and 2000 - 1940 - 30 = 30: just one
        // position is left. The max keeps the bounds in order, as clamp requires, should the
        // product be any larger.
        x = std::clamp(x, m, std::max(m, W - p.colour.cols - m));
        y = std::clamp(y, m, std::max(m, H - p.colour.rows - m));
      }
      // The visible part in picture coordinates; from is the same part in the product's own. A
      // product 800 wide at x = -100 gives at.x = 0, from.x = 100 and a width of 700.
      const cv::Rect at = cv::Rect(x, y, p.colour.cols, p.colour.rows) & cv::Rect(0, 0, W, H);
      const cv::Rect from(at.x - x, at.y - y, at.width, at.height);
      const bool shadow = rng.chance(0.5) && backdrop.kind != "dark";
      // Has to come before the blend, or the shadow would darken the product too. It is recorded
      // in the truth but fails no rule.
      if (shadow) castShadow(canvas, cv::Rect(x, y, p.colour.cols, p.colour.rows), rng.uniform(0.15, 0.45));
      for (int yy = 0; yy < at.height; ++yy) {
        cv::Vec3f* c = canvas.ptr<cv::Vec3f>(at.y + yy) + at.x;
        const cv::Vec3f* pc = p.colour.ptr<cv::Vec3f>(from.y + yy) + from.x;
        const float* a = p.alpha.ptr<float>(from.y + yy) + from.x;
        for (int xx = 0; xx < at.width; ++xx) c[xx] = c[xx] * (1 - a[xx]) + pc[xx] * a[xx];
      }
      cv::Mat visibleAlpha = p.alpha(from) > 0.1;
      const cv::Rect drawn = cv::boundingRect(visibleAlpha);
      // The box was measured within the visible part, so it is moved back to picture coordinates
      // here.
      box = cv::Rect(drawn.x + at.x, drawn.y + at.y, drawn.width, drawn.height);
      const double truthFill = std::max(static_cast<double>(box.width) / W, static_cast<double>(box.height) / H);
      kind["product"] = p.kind;
      kind["box"] = {box.x, box.y, box.width, box.height};
      kind["fill"] = std::round(truthFill * 1000) / 1000;
      kind["shadow"] = shadow;
      kind["cut"] = cut;
      // Judged on the measured, unrounded fill, not the one drawn: sparse stems or a matte held at
      // twofold enlargement may reach less far. A fill of 0.8497 is recorded as 0.85 and still
      // fails.
      if (truthFill < 0.85) fails.push_back("product fills the frame");
      if (cut) fails.push_back("product whole");
    } else {
      kind["product"] = nullptr;
      fails.push_back("product found");
      fails.push_back("product whole");
      fails.push_back("product fills the frame");
    }
    if (!backdrop.white) fails.push_back("white background");
    if (!clean && rng.chance(0.2)) {
      // A frame around the product, not across it: drawn only where the
      // product stands inside it.
      cv::Mat framed = canvas.clone();
      // Drawn on a copy, as the reach is known only afterwards. If the product comes too close,
      // the copy is dropped and the shot counts as having no border.
      const Frame frame = drawFrame(rng, framed);
      const int m = frame.reach + std::min(W, H) / 100;
      const bool inside = box.empty() || (box.x >= m && box.y >= m && box.br().x <= W - m && box.br().y <= H - m);
      if (inside) {
        canvas = framed;
        kind["frame"] = frame.kind;
        fails.push_back("no border");
      }
    }
    if (!clean && rng.chance(0.12)) {
      kind["overlay"] = overlay(rng, canvas);
      fails.push_back("no overlaid text or logo");
    }
    // Grain, then maybe blur.
    const double grain = backdrop.white && rng.chance(0.6) ? 0 : rng.uniform(0, 2.0);
    if (grain > 0) {
      cv::Mat noise(canvas.size(), CV_32F);
      // The noise values come from OpenCV's own generator; rng sets only their strength. One plane
      // is used for all three channels, so grain changes brightness, not hue.
      cv::randn(noise, 0, grain);
      cv::Mat noise3;
      cv::merge(std::vector<cv::Mat>{noise, noise, noise}, noise3);
      canvas += noise3;
    }
    if (!clean && rng.chance(0.16)) {
      const double sigma = rng.uniform(2, 6);
      // Blurring comes after frame, overlay and grain, so it softens them as well.
      cv::GaussianBlur(canvas, canvas, cv::Size(0, 0), sigma);
      kind["blur"] = std::round(sigma * 100) / 100;
      fails.push_back("sharp focus");
    }
    if (small) fails.push_back("longest side");
    cv::Mat photo;
    // Rounds and clips to 0..255. On pure white, grain can therefore only darken.
    canvas.convertTo(photo, CV_8UC3);
    // The file: JPEG or PNG; a few in another format; some tagged with a
    // colour profile (foreign ones only on faulty shots); a few cut off.
    const bool otherFormat = !clean && rng.chance(0.05);
    const std::vector<std::string> others{"tif", "webp", "bmp"};
    const std::string ext = otherFormat ? rng.pick(others) : rng.chance(0.7) ? "jpg" : "png";
    // One draw decides both: below 0.1 a faulty shot gets a foreign profile, above 0.75 any shot
    // gets an sRGB one, and the rest go untagged. Formats other than JPEG and PNG are never
    // tagged.
    const double tagDraw = rng.uniform(0, 1);
    const bool foreign = !clean && tagDraw < 0.1;
    const bool tagged = (ext == "jpg" || ext == "png") && (foreign || tagDraw > 0.75);
    const bool truncated = !clean && !otherFormat && rng.chance(0.05);
    char name[64];
    std::snprintf(name, sizeof name, "shot_%u_%04d.%s", seed, n, ext.c_str());
    std::vector<int> params;
    if (ext == "jpg") params = {cv::IMWRITE_JPEG_QUALITY, rng.between(80, 95)};
    std::vector<unsigned char> bytes;
    cv::imencode("." + ext, photo, bytes, params);
    if (tagged) {
      const Tag tag = pickProfile(rng, !foreign, iccDir);
      if (!tag.icc.empty()) {
        // Only the file's bytes change: the pixels are not converted, so a foreign profile alters
        // how the same values are to be shown.
        bytes = ext == "jpg" ? jpegWithProfile(bytes, tag.icc) : pngWithProfile(bytes, tag.icc);
        kind["profile"] = tag.name;
        if (!tag.srgb) fails.push_back("colour profile");
      }
    }
    if (otherFormat) {
      kind["format"] = ext;
      fails.push_back("file format");
    }
    if (truncated) {
      // The first fifth to four fifths of the file.
      const double keep = rng.uniform(0.2, 0.8);
      // Cut after tagging, so the share kept is counted over the whole file, profile included.
      bytes.resize(static_cast<std::size_t>(bytes.size() * keep));
      kind["truncated"] = std::round(keep * 100) / 100;
      fails.push_back("file intact");
      std::vector<std::string> lost = kUnknownWhenCut;
      if (tagged) lost.push_back("colour profile");  // the cut may fall inside a large profile
      for (const std::string& rule : lost) {
        // Moves each rule from failed to unknown, whether or not it had failed, so no rule stands
        // in both lists. The longest side keeps its answer.
        fails.erase(std::remove(fails.begin(), fails.end(), rule), fails.end());
        unknown.push_back(rule);
      }
    }
    writeFile(out + "/" + name, bytes);
    // Sorted so that the line does not depend on the order of the stages above.
    std::sort(fails.begin(), fails.end());
    Json line{{"file", name}, {"kind", kind}, {"fails", fails}};
    if (!unknown.empty()) line["unknown"] = unknown;
    truth << line.dump() << "\n";
  }
  return 0;
}
