/*
 * Draws product photos whose geometry is known to the pixel, runs them through measureListing and
 * compares the returned facts with the numbers used for drawing. Many pictures start in shot,
 * which paints backdrop, shadow and box; framed lays a border over such a shot, and roundTrip
 * sends a picture through an encoder before it is measured. measure supplies default options, so a
 * test that needs another option calls measureListing itself. The tests share no variables and the
 * one random picture has a fixed seed, so each can be run alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ListingMeasures/ListingMeasures.h"
#include "listing.h"
#include "product_shots.h"

using namespace photoline::listing;

namespace {

ListingFacts measure(const cv::Mat& photo) { return measureListing(photo, ListingInput{}); }

// The same picture through an encoder and back.
cv::Mat roundTrip(const cv::Mat& photo, const char* ext, int quality = 90) {
  std::vector<uchar> bytes;
  // The quality is passed for either extension but matters only to JPEG. PNG is lossless, so a
  // ".png" trip returns the same 8-bit pixels and can stand as the reference for ".jpg".
  cv::imencode(ext, photo, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

// A backdrop of one level that greys towards the bottom by `sweep` levels,
// with a printed box on it and, when asked, a soft shadow under it.
cv::Mat shot(cv::Size size, double level, double sweep, cv::Rect box, bool shadow = false) {
  // Kept in float so that the gradient and the shadow combine without rounding at each step;
  // convertTo rounds once at the end and clamps to 0..255.
  cv::Mat f(size, CV_32FC3);
  // With level 255, sweep 30 and 1200 rows, row 0 is 255, row 600 is 240 and the last row about
  // 225.
  for (int y = 0; y < size.height; ++y) f.row(y).setTo(cv::Scalar::all(level - sweep * y / size.height));
  if (shadow) {
    cv::Mat shade(size, CV_32F, cv::Scalar(0));
    // Centred on the middle of the box's bottom edge and wider than the box: for a width of 900
    // the half axes are 540 and 77, so the shade reaches 90 px past either side. Its core takes 35
    // % of the light, which turns 255 into about 166 before the blur.
    cv::ellipse(shade, cv::Point(box.x + box.width / 2, box.br().y), cv::Size(box.width * 6 / 10, box.width / 12 + 2), 0, 0,
                360, cv::Scalar(0.35), cv::FILLED);
    cv::GaussianBlur(shade, shade, cv::Size(0, 0), box.width / 25.0 + 2);
    std::vector<cv::Mat> planes(3);
    cv::split(f, planes);
    for (auto& p : planes) p = p.mul(1 - shade);
    cv::merge(planes, f);
  }
  // Drawn after the shadow, so the box hides the upper half of the ellipse and keeps its exact
  // colour and edges.
  cv::rectangle(f, box, cv::Scalar(60, 90, 180), cv::FILLED);
  cv::rectangle(f, cv::Rect(box.x + box.width / 5, box.y + box.height / 3, box.width * 3 / 5, box.height / 8),
                cv::Scalar(240, 240, 240), cv::FILLED);
  cv::Mat photo;
  f.convertTo(photo, CV_8UC3);
  return photo;
}

double fillOf(cv::Rect box, cv::Size size) {
  // The tighter dimension decides: a 900 x 960 box in 1600 x 1200 gives max(0.5625, 0.8) = 0.8.
  return std::max(static_cast<double>(box.width) / size.width, static_cast<double>(box.height) / size.height);
}

TEST(ListingProduct, FoundWholeAndMeasuredOnEveryKindOfBackdrop) {
  const cv::Size size(1600, 1200);
  const cv::Rect box(300, 150, 900, 960);
  struct Case {
    const char* name;
    double level, sweep;
    bool shadow;
  } cases[] = {{"pure white", 255, 0, false}, {"pure white, shadow", 255, 0, true}, {"light grey", 225, 0, false},
               {"sweep", 255, 30, true}, {"black", 20, 0, false}};
  for (const Case& c : cases) {
    const ListingFacts f = measure(shot(size, c.level, c.sweep, box, c.shadow));
    EXPECT_TRUE(f.product.found) << c.name;
    EXPECT_FALSE(f.product.touchesEdge) << c.name;
    EXPECT_NEAR(f.product.fill, fillOf(box, size), 0.01) << c.name;
    EXPECT_NEAR(f.product.box.x, box.x, 6) << c.name;
    // The box ends at row 1110 and the unblurred shadow at about 1187, so counting the shadow as
    // product would miss by some 77 px against the 6 allowed.
    EXPECT_NEAR(f.product.box.br().y, box.br().y, 6) << c.name << ": the shadow is not product";
    EXPECT_FALSE(f.frame.found) << c.name;
  }
}

TEST(ListingProduct, JpegAndPngOfOnePictureGiveOneFill) {
  const cv::Mat photo = shot({1400, 1400}, 255, 0, {200, 180, 1000, 1040}, true);
  // The PNG result is the yardstick here rather than the drawn 1040 / 1400, so the test isolates
  // what compression changes.
  const double png = measure(roundTrip(photo, ".png")).product.fill;
  for (int quality : {70, 90}) EXPECT_NEAR(measure(roundTrip(photo, ".jpg", quality)).product.fill, png, 0.01);
}

TEST(ListingProduct, AWhiteBottleOnWhiteIsFilledFromItsOutline) {
  cv::Mat photo(1500, 1200, CV_8UC3, cv::Scalar::all(255));
  const std::vector<cv::Point> body{{540, 150}, {660, 150}, {660, 350}, {800, 450}, {800, 1350}, {400, 1350}, {400, 450}, {540, 350}};
  // The body is only 9 levels below the backdrop. What closes the shape is the 2 px outline at 205
  // drawn next; the strongly coloured cap covers just the top 60 rows. The outline spans rows 150
  // to 1350, hence the expected 1200 / 1500 = 0.8.
  cv::fillPoly(photo, std::vector<std::vector<cv::Point>>{body}, cv::Scalar::all(246), cv::LINE_AA);
  cv::polylines(photo, std::vector<std::vector<cv::Point>>{body}, true, cv::Scalar::all(205), 2, cv::LINE_AA);
  cv::rectangle(photo, cv::Rect(540, 150, 120, 60), cv::Scalar(40, 120, 200), cv::FILLED);
  const ListingFacts f = measure(photo);
  ASSERT_TRUE(f.product.found);
  EXPECT_NEAR(f.product.fill, 1200.0 / 1500, 0.01) << "the cap alone would be 0.04";
}

TEST(ListingProduct, CutByAnEdgeOrNotThereAtAll) {
  const cv::Size size(1600, 1200);
  // The box would end at x = 1900 in a photo 1600 wide; OpenCV clips the drawing, so the product
  // runs into the right edge.
  EXPECT_TRUE(measure(shot(size, 255, 0, {1000, 200, 900, 700})).product.touchesEdge);
  // A product a little way from the edge is whole.
  EXPECT_FALSE(measure(shot(size, 255, 0, {20, 200, 900, 700})).product.touchesEdge);
  // A white bottle on white departs from the backdrop at the edge only where
  // its outline crosses it; whole, or a box whose wide shadow runs off the
  // photo's sides, it is not cut.
  auto whiteBottle = [&](int shift, int shadowWidth) {
    cv::Mat photo(size, CV_8UC3, cv::Scalar::all(255));
    if (shadowWidth > 0) {
      cv::Mat shade(size, CV_32F, cv::Scalar(0));
      // With a half axis of 1000 around x = 800 the shade spans -200 to 1800, past both sides of
      // the 1600 px photo, so the edge columns are darkened although the bottle is whole.
      cv::ellipse(shade, {800, 1180}, {shadowWidth, 60}, 0, 0, 360, cv::Scalar(0.4), cv::FILLED);
      cv::GaussianBlur(shade, shade, cv::Size(0, 0), 30);
      cv::Mat level = (1 - shade) * 255;
      level.convertTo(level, CV_8U);
      cv::cvtColor(level, photo, cv::COLOR_GRAY2BGR);
    }
    std::vector<cv::Point> body{{740, 100}, {860, 100}, {860, 250}, {1000, 330}, {1000, 1100}, {600, 1100}, {600, 330}, {740, 250}};
    // The body spans x 600 to 1000. A shift of 650 moves it to 1250..1650, 50 px over the right
    // edge, while the cap at 1390..1510 stays inside; only the pale body and its outline show the
    // cut.
    for (cv::Point& p : body) p.x += shift;
    cv::fillPoly(photo, std::vector<std::vector<cv::Point>>{body}, cv::Scalar::all(240), cv::LINE_AA);
    cv::polylines(photo, std::vector<std::vector<cv::Point>>{body}, true, cv::Scalar::all(205), 3, cv::LINE_AA);
    cv::rectangle(photo, cv::Rect(740 + shift, 100, 120, 60), cv::Scalar(40, 120, 200), cv::FILLED);
    return measure(roundTrip(photo, ".jpg", 90)).product;
  };
  EXPECT_TRUE(whiteBottle(650, 0).touchesEdge) << "cut by the right edge";
  EXPECT_FALSE(whiteBottle(0, 0).touchesEdge);
  EXPECT_FALSE(whiteBottle(0, 1000).touchesEdge) << "the shadow runs off both sides";
  EXPECT_FALSE(measure(cv::Mat(size, CV_8UC3, cv::Scalar::all(255))).product.found);
  // A wallpaper: no plain backdrop for a product to stand out from.
  cv::Mat wallpaper(size, CV_8UC3, cv::Scalar::all(255));
  // The fixed seed gives the same circles on every run, so a failure can be repeated.
  cv::RNG rng(7);
  for (int i = 0; i < 400; ++i)
    cv::circle(wallpaper, {rng.uniform(0, size.width), rng.uniform(0, size.height)}, rng.uniform(20, 120),
               cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255)), cv::FILLED);
  EXPECT_FALSE(measure(wallpaper).product.found);
}

TEST(ListingBackdrop, ColourSharesAndTheSentenceThatNamesThem) {
  const cv::Rect box(400, 300, 800, 600);
  const ListingFacts white = measure(shot({1600, 1200}, 255, 0, box, true));
  EXPECT_EQ(white.backdrop.median[0], 255);
  EXPECT_GT(white.backdrop.pureWhite, 0.95) << "the contact shadow is left out";
  EXPECT_GT(white.backdrop.shadow, 0.005);
  EXPECT_EQ(measure(shot({1600, 1200}, 255, 0, box)).backdrop.summary, "backdrop 255 \u00b1 0, 100 % pure white");
  ListingInput noShadow;
  // The same picture with the shadow no longer excused: its darkened pixels now count against the
  // white share, which must fall below the first result.
  noShadow.allowShadow = false;
  EXPECT_LT(measureListing(shot({1600, 1200}, 255, 0, box, true), noShadow).backdrop.pureWhite, white.backdrop.pureWhite);

  const ListingFacts grey = measure(shot({1600, 1200}, 246, 0, box));
  // Every backdrop pixel is 246, so a share of exactly 0 pins the near-white limit above that
  // level.
  EXPECT_EQ(grey.backdrop.nearWhite, 0);
  EXPECT_EQ(grey.backdrop.summary, "backdrop 246 \u00b1 0, 0 % pure white");
  // A sweep white at the top: most of the backdrop is not white.
  const ListingFacts sweep = measure(shot({1600, 1200}, 255, 40, box));
  // The level drops one step every 30 rows, so only about the first 75 rows round to 253 or more.
  // That is roughly 8 % of the backdrop around the box, well under the 0.2 allowed.
  EXPECT_LT(sweep.backdrop.atLeast253, 0.2);
  // Filled by hand to test the wording alone. Differing channels print as a triple instead of one
  // number, a spread of 2.5 rounds up to 3, and a share of 0.3 % reads "< 1 %" so that it is not
  // taken for the plain 0 % above.
  BackdropFacts coloured;
  coloured.measured = true;
  coloured.median[0] = 200, coloured.median[1] = 160, coloured.median[2] = 64;
  coloured.spread[0] = 2.5;
  coloured.pureWhite = 0.003;
  EXPECT_EQ(backdropSummary(coloured), "backdrop (200, 160, 64) \u00b1 3, < 1 % pure white");
}

// A frame drawn over a product shot on white.
cv::Mat framed(const std::string& kind) {
  // The box fills half the height, the 600 / 1200 that the frame test expects. A kind matching no
  // branch returns this shot without a frame, so names in the test's list must match the strings
  // here exactly.
  cv::Mat photo = shot({1600, 1200}, 255, 0, {500, 300, 600, 600});
  const cv::Scalar dark(40, 40, 40);
  // OpenCV centres the stroke on the outline, which lies on the photo's border, so about half of
  // the 60 px falls outside. The visible band is some 30 px wide, the width expected below.
  if (kind == "band") cv::rectangle(photo, {0, 0, 1600, 1200}, dark, 60);
  if (kind == "thin line") cv::rectangle(photo, {0, 0, 1600, 1200}, dark, 2);
  // Set 60 px in from all four edges, so backdrop lies on both sides of the line.
  if (kind == "inset line") cv::rectangle(photo, {60, 60, 1480, 1080}, dark, 3);
  if (kind == "double") {
    cv::rectangle(photo, {30, 30, 1540, 1140}, dark, 2);
    cv::rectangle(photo, {45, 45, 1510, 1110}, dark, 2);
  }
  if (kind == "coloured") cv::rectangle(photo, {0, 0, 1600, 1200}, cv::Scalar(30, 140, 220), 50);
  if (kind == "light grey on white") cv::rectangle(photo, {0, 0, 1600, 1200}, cv::Scalar::all(222), 50);
  if (kind == "rounded") {
    // No arcs are drawn: the four sides stop 100 px short of the corners, so a finder that relies
    // on closed corners or full-length sides would miss this frame.
    const int r = 100, t = 4;
    cv::line(photo, {60 + r, 60}, {1540 - r, 60}, dark, t);
    cv::line(photo, {60 + r, 1140}, {1540 - r, 1140}, dark, t);
    cv::line(photo, {60, 60 + r}, {60, 1140 - r}, dark, t);
    cv::line(photo, {1540, 60 + r}, {1540, 1140 - r}, dark, t);
  }
  return photo;
}

TEST(ListingFrame, EveryKindOfDrawnFrameIsFound) {
  for (const char* kind : {"band", "thin line", "inset line", "double", "coloured", "light grey on white", "rounded"}) {
    const ListingFacts f = measure(framed(kind));
    EXPECT_TRUE(f.frame.found) << kind;
    EXPECT_GE(f.frame.sides, 3) << kind;
    // The product inside is still measured as the product, not the frame.
    EXPECT_NEAR(f.product.fill, 600.0 / 1200, 0.02) << kind;
    EXPECT_GT(f.backdrop.pureWhite, 0.95) << kind << ": the frame is not backdrop";
  }
  const ListingFacts band = measure(framed("band"));
  EXPECT_NEAR(band.frame.width, 30, 4);
  EXPECT_NEAR(band.frame.colour[0], 40, 4);
}

TEST(ListingFrame, LargeProductsAreNoFrame) {
  const cv::Size size(1600, 1200);
  struct Case {
    const char* name;
    double level;
    cv::Rect box;
  } cases[] = {{"box 90 % on white", 255, {80, 60, 1440, 1080}},
               {"box 97 % on light grey", 220, {20, 30, 1560, 1150}},
               {"box off-centre on grey", 220, {60, 40, 1420, 1120}},
               {"carton a quarter of the frame", 225, {500, 350, 620, 500}}};
  for (const Case& c : cases) EXPECT_FALSE(measure(shot(size, c.level, 0, c.box)).frame.found) << c.name;
  // A round product touching every edge.
  cv::Mat disc(1200, 1200, CV_8UC3, cv::Scalar::all(255));
  // The radius is half the side, so the disc meets each edge at its middle while the corners stay
  // white.
  cv::circle(disc, {600, 600}, 600, cv::Scalar(30, 60, 160), cv::FILLED);
  EXPECT_FALSE(measure(disc).frame.found);
}

TEST(ListingSharpness, BlurFailsAndScaleDoesNotMatter) {
  const cv::Mat sharp = photoline::testkit::drawProductShot({});  // 2000 x 1600
  // A higher value means sharper here, the reverse of the edge width test below, where a lower one
  // does.
  const double limit = 2.4;
  const ListingFacts atFull = measure(sharp);
  ASSERT_TRUE(atFull.sharpness.measured);
  EXPECT_GE(atFull.sharpness.value, limit);
  cv::Mat small, large;
  // Both axes are scaled by the same factor, 0.5 here and 1.5 below. The allowed drift is a
  // quarter of the full-size value, so it follows the measure's own scale.
  cv::resize(sharp, small, {1000, 800}, 0, 0, cv::INTER_AREA);
  cv::resize(sharp, large, {3000, 2400}, 0, 0, cv::INTER_CUBIC);
  EXPECT_NEAR(measure(small).sharpness.value, atFull.sharpness.value, 0.25 * atFull.sharpness.value);
  EXPECT_NEAR(measure(large).sharpness.value, atFull.sharpness.value, 0.25 * atFull.sharpness.value);
  for (double sigma : {2.0, 3.0, 6.0}) {
    cv::Mat soft;
    cv::GaussianBlur(sharp, soft, cv::Size(0, 0), sigma);
    EXPECT_LT(measure(soft).sharpness.value, limit) << "sigma " << sigma;
  }
  // Nothing with an edge: nothing to judge.
  EXPECT_FALSE(measure(cv::Mat(800, 800, CV_8UC3, cv::Scalar::all(255))).sharpness.measured);
}

// The edge width: a sharp product at 1000, 2000 and 3000 px (reduced from one
// drawing, or enlarged from its 1000 px copy no more than that) is well under
// the limit; blurs of σ 2 px and more at 2000 px are over it, on the drawn
// product and on a smooth one whose only edges are its outline; JPEG does
// not change the answer.
TEST(ListingEdgeWidth, BlurOfTwoPixelsFailsAtEverySizeAndSharpPasses) {
  const double limit = 1.5;
  const cv::Mat drawn = photoline::testkit::drawProductShot({});  // 2000 x 1600
  cv::Mat smooth(1600, 2000, CV_8UC3, cv::Scalar::all(255));
  cv::ellipse(smooth, {1000, 800}, {520, 700}, 0, 0, 360, cv::Scalar(200, 200, 205), cv::FILLED, cv::LINE_AA);
  for (const cv::Mat& sharp : {drawn, smooth}) {
    cv::Mat small, large;
    cv::resize(sharp, small, {1000, 800}, 0, 0, cv::INTER_AREA);
    cv::resize(sharp, large, {3000, 2400}, 0, 0, cv::INTER_CUBIC);
    for (const cv::Mat& photo : {small, sharp, large, roundTrip(sharp, ".jpg", 80)}) {
      const EdgeWidthFacts e = measure(photo).edgeWidth;
      ASSERT_TRUE(e.measured) << photo.cols;
      // Sharp photos must stay under 0.9 and blurred ones go over 1.5, which leaves a gap between
      // the two groups instead of a bare pass at the limit.
      EXPECT_LT(e.width, 0.6 * limit) << photo.cols;
    }
    for (double sigma : {2.0, 3.0, 6.0}) {
      cv::Mat soft;
      cv::GaussianBlur(sharp, soft, cv::Size(0, 0), sigma);
      const EdgeWidthFacts e = measure(roundTrip(soft, ".jpg", 90)).edgeWidth;
      ASSERT_TRUE(e.measured) << "sigma " << sigma;
      EXPECT_GT(e.width, limit) << "sigma " << sigma;
    }
  }
  EXPECT_FALSE(measure(cv::Mat(800, 800, CV_8UC3, cv::Scalar::all(255))).edgeWidth.measured);
}

TEST(ListingJson, EverySectionIsPresentAndUnmeasuredValuesAreNull) {
  // An empty photo must still yield the whole structure: found is a plain false, while numbers
  // that could not be measured are null rather than 0, which a reader could take for a result.
  const Json empty = listingJson(measureListing(cv::Mat(), ListingInput{}));
  for (const char* key : {"product", "backdrop", "frame", "sharpness", "overlays", "colour", "decode"})
    EXPECT_TRUE(empty.contains(key)) << key;
  EXPECT_FALSE(empty["product"]["found"].get<bool>());
  EXPECT_TRUE(empty["product"]["fill"].is_null());
  EXPECT_TRUE(empty["backdrop"]["median"].is_null());
  EXPECT_TRUE(empty["sharpness"]["value"].is_null());
  EXPECT_TRUE(empty["sharpness"]["edgeWidth"].is_null());
  // Alpha is laid on white; rounded values print short.
  cv::Mat rgba(600, 800, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  // The surroundings are black with alpha 0, so the white median below holds only if alpha is
  // applied; dropping the channel would leave a black backdrop. The box is 400 of 800 wide and 300
  // of 600 high, a fill of 0.5 either way.
  cv::rectangle(rgba, cv::Rect(200, 150, 400, 300), cv::Scalar(30, 60, 160, 255), cv::FILLED);
  const Json line = listingJson(measure(rgba));
  EXPECT_TRUE(line["product"]["found"].get<bool>());
  EXPECT_EQ(line["backdrop"]["median"], (Json{{"R", 255.0}, {"G", 255.0}, {"B", 255.0}}));
  // Compared as text because a numeric check would accept a value that prints with a long tail of
  // digits.
  EXPECT_EQ(line["product"]["fill"].dump(), "0.5");
}

}  // namespace
