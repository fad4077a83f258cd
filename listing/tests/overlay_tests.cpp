// Overlaid text: found on the backdrop and across it onto the product, never
// in the product's own print.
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
