/*
 * Makes synthetic photographs for tests and derives a product mask from a finished picture.
 * Lettering is first rendered as a single-channel coverage picture, turned if asked, and only then
 * blended into the photo around a centre point; the ring logo builds its coverage the same way,
 * and the carton gets its print through the text path. Photos are changed in place and are read as
 * 8-bit, three-channel pixels in B, G, R order. No state is kept between calls.
 */
#include "overlay_shots.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

namespace photoline::listing::shots {
namespace {

// Folders are tried in the order listed, so the first one holding the file wins.
std::string fontFile(const std::string& font) {
  for (const std::string folder : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/liberation/",
                                   "/usr/share/fonts/opentype/urw-base35/", "/usr/share/fonts/truetype/freefont/"}) {
    const std::string path = folder + font;
    if (std::filesystem::exists(path)) return path;
  }
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The text's coverage (0..255) on a picture of its own, with room to turn.
cv::Mat textCoverage(const std::string& text, const std::string& font, int height) {
  const cv::Ptr<cv::freetype::FreeType2> face = cv::freetype::createFreeType2();
  face->loadFontData(fontFile(font), 0);
  int baseline = 0;
  const cv::Size size = face->getTextSize(text, height, -1, &baseline);
  // The side is the text box's diagonal plus 8 spare pixels, so no turn about the centre pushes
  // the box out of the square. A box 300 wide and 40 high with a baseline of 10 gives hypot(300,
  // 50) = 304, so a side of 312.
  const int side = static_cast<int>(std::hypot(size.width, size.height + baseline)) + 8;
  cv::Mat canvas(side, side, CV_8UC3, cv::Scalar::all(0));
  face->putText(canvas, text, cv::Point((side - size.width) / 2, (side + size.height) / 2 - baseline / 2), height,
                cv::Scalar::all(255), -1, cv::LINE_AA, true);
  cv::Mat grey;
  cv::cvtColor(canvas, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// Lay colour over photo where coverage says, at most `opacity`.
void layOver(cv::Mat& photo, const cv::Mat& coverage, cv::Scalar colour, double opacity, cv::Point centre) {
  const cv::Rect at(centre.x - coverage.cols / 2, centre.y - coverage.rows / 2, coverage.cols, coverage.rows);
  // The overlay may hang over the photo's edge; only the shared part is visited. Coverage 100 wide
  // centred at x = 30 starts at -20, so photo column 0 reads coverage column 20.
  const cv::Rect inside = at & cv::Rect(0, 0, photo.cols, photo.rows);
  for (int y = inside.y; y < inside.y + inside.height; ++y)
    for (int x = inside.x; x < inside.x + inside.width; ++x) {
      const double a = opacity * coverage.at<unsigned char>(y - at.y, x - at.x) / 255.0;
      if (a <= 0) continue;
      cv::Vec3b& p = photo.at<cv::Vec3b>(y, x);
      // At opacity 0.5 and coverage 128, a is about 0.25, so a channel of 200 under colour 100
      // becomes 175.
      for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<unsigned char>(p[c] * (1 - a) + colour[c] * a);
    }
}

}  // namespace

void drawText(cv::Mat& photo, const std::string& text, const std::string& font, int height, cv::Scalar colour,
              double opacity, double angle, cv::Point centre) {
  cv::Mat coverage = textCoverage(text, font, height);
  // An unturned text skips the resampling, which would soften its edges.
  if (angle != 0) {
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(coverage.cols / 2.f, coverage.rows / 2.f), angle, 1.0);
    cv::warpAffine(coverage, coverage, turn, coverage.size(), cv::INTER_LINEAR);
  }
  layOver(photo, coverage, colour, opacity, centre);
}

void drawLogo(cv::Mat& photo, const std::string& word, int diameter, cv::Scalar colour, double opacity,
              cv::Point centre) {
  cv::Mat coverage(diameter + 8, diameter + 8, CV_8UC1, cv::Scalar(0));
  const cv::Point middle(coverage.cols / 2, coverage.rows / 2);
  cv::circle(coverage, middle, diameter / 2, cv::Scalar(255), std::max(2, diameter / 14), cv::LINE_AA);
  const cv::Mat text = textCoverage(word, "DejaVuSans-Bold.ttf", std::max(8, diameter / 4));
  const cv::Rect at(middle.x - text.cols / 2, middle.y - text.rows / 2, text.cols, text.rows);
  // The word's square canvas can be larger than the badge, so it is cut to the part they share.
  const cv::Rect inside = at & cv::Rect(0, 0, coverage.cols, coverage.rows);
  cv::Mat part = coverage(inside);
  // part is a view into coverage, so this writes the word into the badge itself. Taking the
  // maximum, and blending once afterwards, keeps places where word and ring meet from being laid
  // over twice.
  part = cv::max(part, text(cv::Rect(inside.x - at.x, inside.y - at.y, inside.width, inside.height)));
  layOver(photo, coverage, colour, opacity, centre);
}

cv::Mat productMaskOf(const cv::Mat& bgr, double smallestShare) {
  std::vector<cv::Vec3b> edge;
  for (int x = 0; x < bgr.cols; ++x) {
    edge.push_back(bgr.at<cv::Vec3b>(0, x));
    edge.push_back(bgr.at<cv::Vec3b>(bgr.rows - 1, x));
  }
  for (int y = 0; y < bgr.rows; ++y) {
    edge.push_back(bgr.at<cv::Vec3b>(y, 0));
    edge.push_back(bgr.at<cv::Vec3b>(y, bgr.cols - 1));
  }
  // Taken channel by channel, so the result may be a colour no single pixel has. Objects touching
  // less than half of the edge samples cannot pull it away from an even backdrop.
  cv::Vec3b median;
  for (int c = 0; c < 3; ++c) {
    std::vector<int> v;
    for (const auto& p : edge) v.push_back(p[c]);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    median[c] = static_cast<unsigned char>(v[v.size() / 2]);
  }
  cv::Mat diff;
  cv::absdiff(bgr, cv::Scalar(median[0], median[1], median[2]), diff);
  std::vector<cv::Mat> planes;
  cv::split(diff, planes);
  // The channel that differs most decides: against a backdrop of 255, a value of 241 still counts
  // as backdrop and 240 does not.
  cv::Mat far = cv::max(planes[0], cv::max(planes[1], planes[2])) > 14;
  cv::morphologyEx(far, far, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(far, labels, stats, centroids, 8, CV_32S);
  cv::Mat mask(bgr.size(), CV_8UC1, cv::Scalar(0));
  // Label 0 is the backdrop, hence the loop from 1. Areas are compared before holes are filled, so
  // a thin ring counts only its own stroke. At a share of 0.01, a 1400 x 1100 picture needs pieces
  // of 15400 pixels.
  const double smallest = smallestShare * bgr.total();
  for (int i = 1; i < count; ++i)
    if (stats.at<int>(i, cv::CC_STAT_AREA) >= smallest) mask.setTo(255, labels == i);
  // Fill holes: what the backdrop cannot reach from the picture's edge.
  std::vector<std::vector<cv::Point>> outlines;
  cv::findContours(mask.clone(), outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  cv::drawContours(mask, outlines, -1, cv::Scalar(255), cv::FILLED);
  return mask;
}

cv::Mat drawLabelledCarton(int width, int height, const std::string& font, unsigned seed) {
  std::mt19937 random(seed);
  // The brightest shade, 230, stays 25 below the white backdrop, beyond the threshold of 14 in
  // productMaskOf.
  std::uniform_int_distribution<int> shade(120, 230);
  cv::Mat photo(height, width, CV_8UC3, cv::Scalar::all(255));
  // A 1600 x 1500 picture gives a carton of 960 x 1125 at (320, 187), leaving white on all sides
  // for the edge median.
  const cv::Rect carton(width / 5, height / 8, width * 3 / 5, height * 3 / 4);
  const cv::Scalar body(shade(random), shade(random), shade(random));
  cv::rectangle(photo, carton, body, cv::FILLED);
  cv::rectangle(photo, carton, body * 0.6, 3);
  const int letters = carton.height / 9;
  drawText(photo, "NATURAL", font, letters, cv::Scalar(20, 20, 20), 1.0, 0,
           cv::Point(carton.x + carton.width / 2, carton.y + carton.height / 4));
  drawText(photo, "Oat biscuits 250 g", font, letters / 2, cv::Scalar(40, 40, 140), 1.0, 0,
           cv::Point(carton.x + carton.width / 2, carton.y + carton.height / 2));
  // A white label with a barcode and its digits near the bottom.
  const cv::Rect label(carton.x + carton.width / 10, carton.y + carton.height * 2 / 3, carton.width / 3,
                       carton.height / 4);
  cv::rectangle(photo, label, cv::Scalar::all(255), cv::FILLED);
  std::uniform_int_distribution<int> bar(1, 4);
  for (int x = label.x + 8; x < label.x + label.width - 8;) {
    // Bars and gaps are 1 to 4 units wide, and the unit grows with the label: a width of 320 gives
    // units of 2 pixels, so bars of 2 to 8.
    const int w = bar(random) * std::max(1, label.width / 120);
    cv::rectangle(photo, cv::Rect(x, label.y + 6, w, label.height * 2 / 3), cv::Scalar::all(0), cv::FILLED);
    x += w + bar(random) * std::max(1, label.width / 120);
  }
  drawText(photo, "4 006381 333931", "DejaVuSansMono.ttf", label.height / 6, cv::Scalar::all(0), 1.0, 0,
           cv::Point(label.x + label.width / 2, label.y + label.height * 5 / 6));
  return photo;
}

}  // namespace photoline::listing::shots
