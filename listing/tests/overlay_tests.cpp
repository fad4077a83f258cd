// Overlaid text: found on the backdrop and across it onto the product, never
// in the product's own print.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "listing.h"
#include "overlay_shots.h"

using namespace photoline::listing;

namespace {

// A grey box standing for a product in the middle of a white 1400 x 1100 shot.
cv::Mat boxShot(cv::Mat* mask) {
  cv::Mat photo(1100, 1400, CV_8UC3, cv::Scalar::all(255));
  const cv::Rect box(450, 300, 500, 500);
  cv::rectangle(photo, box, cv::Scalar(150, 160, 170), cv::FILLED);
  *mask = cv::Mat(photo.size(), CV_8UC1, cv::Scalar(0));
  (*mask)(box).setTo(255);
  return photo;
}

}  // namespace

TEST(OverlayText, TextOnTheBackdropIsFoundAtAnyTurn) {
  struct Case {
    const char* text;
    int height;
    double angle;
    cv::Point centre;
  } cases[] = {
      {"www.shop-example.com", 34, 0, {700, 1000}},
      {"© 2024 Northlight Studio", 28, 0, {300, 80}},
      {"SAMPLE", 120, 30, {260, 560}},
  };
  for (const Case& c : cases) {
    cv::Mat mask;
    cv::Mat photo = boxShot(&mask);
    shots::drawText(photo, c.text, "DejaVuSans-Bold.ttf", c.height, cv::Scalar(90, 90, 90), 0.8, c.angle, c.centre);
    const OverlayFacts facts = findOverlayText(photo, mask);
    EXPECT_TRUE(facts.measured) << c.text;
    EXPECT_TRUE(facts.found) << c.text << " at " << c.angle;
  }
}

TEST(OverlayText, TheProductsOwnPrintIsNoOverlay) {
  const cv::Mat carton = shots::drawLabelledCarton(1600, 1500, "DejaVuSans-Bold.ttf", 3);
  const OverlayFacts facts = findOverlayText(carton, shots::productMaskOf(carton));
  EXPECT_TRUE(facts.measured);
  EXPECT_FALSE(facts.found) << facts.words.size() << " words read";
  // The same carton with a web address beside it.
  cv::Mat marked = carton.clone();
  shots::drawText(marked, "www.shop-example.com", "DejaVuSans.ttf", 40, cv::Scalar(80, 80, 80), 1.0, 0, {800, 1440});
  EXPECT_TRUE(findOverlayText(marked, shots::productMaskOf(marked)).found);
}

TEST(OverlayText, APlainShotHasNoCandidates) {
  cv::Mat mask;
  const cv::Mat photo = boxShot(&mask);
  const OverlayFacts facts = findOverlayText(photo, mask);
  EXPECT_TRUE(facts.measured);
  EXPECT_FALSE(facts.found);
  EXPECT_EQ(facts.candidates, 0);
  EXPECT_FALSE(findOverlayText(cv::Mat(), cv::Mat()).measured);
}

// A large word laid at a slant across the product, as stock photos are
// marked: the product measure takes in the letters that touch the product,
// and most of the word lies over it.
TEST(OverlayText, ASlantedWordAcrossTheProductIsFound) {
  struct Case {
    const char* word;
    const char* font;
    cv::Scalar colour;
    double opacity;
    double angle;
  } cases[] = {
      {"SAMPLE", "DejaVuSans-Bold.ttf", {128, 128, 128}, 0.5, 35},
      {"PREVIEW", "DejaVuSerif.ttf", {40, 40, 200}, 0.6, -30},
      {"SAMPLE", "DejaVuSansCondensed.ttf", {0, 0, 0}, 0.35, 42},
  };
  for (const Case& c : cases) {
    cv::Mat mask;
    cv::Mat photo = boxShot(&mask);
    const double length = std::hypot(photo.cols, photo.rows) * 0.75;
    shots::drawText(photo, c.word, c.font, static_cast<int>(length / (0.75 * std::strlen(c.word))), c.colour,
                    c.opacity, c.angle, {photo.cols / 2, photo.rows / 2});
    const OverlayFacts facts = findOverlayText(photo, shots::productMaskOf(photo));
    EXPECT_TRUE(facts.found) << c.word << " at " << c.angle;
  }
}

// Print of one colour at a slant on the product itself, and parts of the
// product standing off it, are no overlay.
TEST(OverlayText, APrintedProductAtASlantIsNoOverlay) {
  cv::Mat carton = shots::drawLabelledCarton(1600, 1500, "DejaVuSans-Bold.ttf", 5);
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(800, 750), 30, 0.8);
  cv::warpAffine(carton, carton, turn, carton.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
  EXPECT_FALSE(findOverlayText(carton, shots::productMaskOf(carton)).found);
  // A mug with a handle of one flat colour standing off its body.
  cv::Mat mug(1100, 1400, CV_8UC3, cv::Scalar::all(255));
  cv::rectangle(mug, cv::Rect(450, 300, 420, 520), cv::Scalar(170, 180, 190), cv::FILLED);
  cv::ellipse(mug, {870, 560}, {130, 160}, 0, -90, 90, cv::Scalar(60, 60, 60), 30);
  EXPECT_FALSE(findOverlayText(mug, shots::productMaskOf(mug)).found);
}

// A semi-transparent badge in a corner (which the product measure takes in
// with the product), and a line in a plotter font of thin single strokes.
TEST(OverlayText, ABadgeAndAThinPlotterLineAreFound) {
  {
    cv::Mat mask;
    cv::Mat photo = boxShot(&mask);
    shots::drawLogo(photo, "LOGO", 180, cv::Scalar(90, 90, 90), 0.45, {180, 180});
    const OverlayFacts facts = findOverlayText(photo, shots::productMaskOf(photo));
    EXPECT_TRUE(facts.found);
    EXPECT_TRUE(facts.logo);
  }
  {
    cv::Mat mask;
    cv::Mat photo = boxShot(&mask);
    cv::putText(photo, "(c) 2026 Studio North", {30, 1070}, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(90, 90, 90), 2,
                cv::LINE_AA);
    EXPECT_TRUE(findOverlayText(photo, mask).found);
  }
}
