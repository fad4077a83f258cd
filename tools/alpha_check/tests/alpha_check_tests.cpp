// alphaverdict run as a retoucher runs it, on pairs drawn here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <png.h>

#include "alpha_check.h"
#include "bad_images.h"
#include "test_support.h"
#include "unwritable_places.h"

using namespace photoline::testkit;
namespace av = photoline::alpha_check;

namespace {

CapturedRun alphaverdict(const std::vector<std::string>& args) { return runWithArgs(ALPHAVERDICT_PROGRAM, args); }

// The usage text as retouchers see it, written out here on purpose: a change
// to the program's copy fails the tests instead of passing with it.
const std::string kUsage =
    "use this script to check a pair alpha and red/blue trimap\n"
    "usage: alphaverdict.exe alpha_img trimap_img output_file\n"
    "output_file is an optional parameter to store the output as a json file\n"
    "If the script returns -1, it did not work properly.\n"
    "really_wrong_trimap_trimap means that the trimap cannot be corrected automatically\n"
    "blank_alpha means that the alpha mask is either entirely white or entirely black\n";
const char* const kWrongTrimap = "wrong trimap input, please use an RGB image with red/blue trimap";

constexpr int kSize = 120;
const cv::Rect kSquare(40, 40, 40, 40);  // the product: columns and rows 40..79

cv::Mat squareAlpha(int scale = 1) {
  cv::Mat alpha = cv::Mat::zeros(kSize * scale, kSize * scale, CV_8UC1);
  alpha(cv::Rect(kSquare.x * scale, kSquare.y * scale, kSquare.width * scale, kSquare.height * scale)).setTo(255);
  return alpha;
}

cv::Rect grown(const cv::Rect& r, int by) { return cv::Rect(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by); }

// Labels painted in the trimap's colours: red uncertain, cyan (green and blue) foreground, black background.
cv::Mat paint(const cv::Mat& labels) {
  cv::Mat trimap(labels.size(), CV_8UC3, cv::Scalar(0, 0, 0));
  trimap.setTo(cv::Scalar(0, 0, 255), labels == 128);
  trimap.setTo(cv::Scalar(255, 255, 0), labels == 255);
  return trimap;
}

// Background, an uncertain band 5 pixels either side of the outline, foreground inside.
cv::Mat matchingLabels() {
  cv::Mat labels = cv::Mat::zeros(kSize, kSize, CV_8UC1);
  labels(grown(kSquare, 5)).setTo(128);
  labels(grown(kSquare, -5)).setTo(255);
  return labels;
}

// OpenCV writes no grey-plus-alpha PNG; libpng does.
bool writeGreyAlphaPng(const std::string& path, const cv::Mat& greyAlpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(greyAlpha.cols);
  image.height = static_cast<png_uint_32>(greyAlpha.rows);
  image.format = PNG_FORMAT_GA;
  return png_image_write_to_file(&image, path.c_str(), 0, greyAlpha.data, static_cast<png_int_32>(greyAlpha.step),
                                 nullptr) != 0;
}

struct Pair {
  std::string alpha, trimap, output;
};

Pair writePair(const ScratchDir& dir, const cv::Mat& alpha, const cv::Mat& trimap, const std::string& name = "p") {
  Pair p{dir.file(name + "_alpha.png"), dir.file(name + "_trimap.png"), dir.file(name + ".json")};
  cv::imwrite(p.alpha, alpha);
  cv::imwrite(p.trimap, trimap);
  return p;
}

std::string expectedJson(int sum) {
  auto bit = [&](int w) { return std::to_string((sum & w) ? 1 : 0); };
  return "{\n\"wrong_trimap_trimap\" : " + bit(1) + ",\n\"really_wrong_trimap_trimap\" : " + bit(2) +
         ",\n\"trimap_trimap_too_wide\" : " + bit(32) + ",\n\"wrong_trimap_foreground\" : " + bit(4) +
         ",\n\"wrong_trimap_background\" : " + bit(8) + ",\n\"blank_alpha\" : " + bit(16) + "\n}\n";
}

struct VerdictCase {
  const char* name;
  cv::Mat alpha;
  cv::Mat labels;
  int expected;
};

std::vector<VerdictCase> verdictCases() {
  std::vector<VerdictCase> cases;
  cases.push_back({"matching", squareAlpha(), matchingLabels(), 0});
  {
    // The band lies two pixels outside the product: the zone (its edge and
    // the ring around it) is marked foreground until the band is widened
    // once, by two pixels.
    cv::Mat labels = cv::Mat::zeros(kSize, kSize, CV_8UC1);
    labels(grown(kSquare, 2)).setTo(128);
    labels(grown(kSquare, 1)).setTo(255);
    cases.push_back({"zone leaves the band", squareAlpha(), labels, 1});
  }
  {
    // No band at all: widening finds nothing to widen.
    cv::Mat labels = cv::Mat::zeros(kSize, kSize, CV_8UC1);
    labels(kSquare).setTo(255);
    cases.push_back({"no band", squareAlpha(), labels, 1 + 2});
  }
  {
    cv::Mat labels = matchingLabels();
    labels.at<uchar>(5, 5) = 255;  // foreground where the alpha is clear
    cases.push_back({"clear foreground", squareAlpha(), labels, 4});
  }
  {
    cv::Mat labels = matchingLabels();
    labels.at<uchar>(60, 60) = 0;  // background inside the product
    cases.push_back({"solid background", squareAlpha(), labels, 8});
  }
  {
    // Alpha exactly 13 counts as clear for the foreground check, yet lies in
    // the transition zone (which no band covers there).
    cv::Mat alpha = squareAlpha();
    alpha.at<uchar>(5, 5) = 13;
    cv::Mat labels = matchingLabels();
    labels.at<uchar>(5, 5) = 255;
    cases.push_back({"foreground at alpha 13", alpha, labels, 1 + 2 + 4});
  }
  {
    cv::Mat alpha = squareAlpha();
    alpha.at<uchar>(60, 60) = 242;
    cv::Mat labels = matchingLabels();
    labels.at<uchar>(60, 60) = 0;
    cases.push_back({"background at alpha 242", alpha, labels, 1 + 2 + 8});
  }
  cases.push_back({"all clear", cv::Mat::zeros(kSize, kSize, CV_8UC1), cv::Mat::zeros(kSize, kSize, CV_8UC1), 16});
  cases.push_back({"all solid", cv::Mat(kSize, kSize, CV_8UC1, cv::Scalar(255)),
                   cv::Mat(kSize, kSize, CV_8UC1, cv::Scalar(255)), 16});
  {
    // Solid only on the outermost frame. OpenCV's copyMakeBorder extends the
    // interior view with the alpha's own frame, so the frame stays solid and
    // the alpha is not blank; the band covers the frame's zone.
    cv::Mat alpha(kSize, kSize, CV_8UC1, cv::Scalar(255));
    alpha(grown(cv::Rect(0, 0, kSize, kSize), -1)).setTo(0);
    cv::Mat labels(kSize, kSize, CV_8UC1, cv::Scalar(128));
    labels(grown(cv::Rect(0, 0, kSize, kSize), -2)).setTo(0);
    cases.push_back({"frame only", alpha, labels, 0});
  }
  {
    cv::Mat labels = matchingLabels();
    labels.at<uchar>(3, 3) = 128;  // about 51 pixels from the outline
    cases.push_back({"band too wide", squareAlpha(), labels, 32});
  }
  {
    // Uncertain pixels 20 and 30 columns left of the outline's zone (column
    // 39): only the second lies beyond the 50-pixel ellipse.
    cv::Mat labels = matchingLabels();
    labels.at<uchar>(60, 19) = 128;
    cases.push_back({"band within reach", squareAlpha(), labels.clone(), 0});
    labels.at<uchar>(60, 9) = 128;
    cases.push_back({"band beyond reach", squareAlpha(), labels, 32});
  }
  {
    cv::Mat labels = matchingLabels();
    labels.at<uchar>(5, 5) = 255;
    labels.at<uchar>(60, 60) = 0;
    labels.at<uchar>(3, 116) = 128;
    cases.push_back({"several at once", squareAlpha(), labels, 4 + 8 + 32});
  }
  return cases;
}

TEST(Alphaverdict, VerdictsAsExitCodeAndJson) {
  ScratchDir dir;
  int index = 0;
  for (const VerdictCase& c : verdictCases()) {
    SCOPED_TRACE(c.name);
    const Pair p = writePair(dir, c.alpha, paint(c.labels), "case" + std::to_string(index++));
    const CapturedRun run = alphaverdict({p.alpha, p.trimap, p.output});
    EXPECT_EQ(run.exitCode, c.expected);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(p.output), expectedJson(c.expected));
  }
}

TEST(Alphaverdict, TrimapLayoutsAndSizes) {
  ScratchDir dir;
  // A BGRA trimap: the alpha channel is dropped.
  cv::Mat bgra;
  cv::cvtColor(paint(matchingLabels()), bgra, cv::COLOR_BGR2BGRA);
  bgra.setTo(cv::Scalar(0, 0, 0, 0), matchingLabels() == 0);
  Pair p = writePair(dir, squareAlpha(), bgra, "bgra");
  EXPECT_EQ(alphaverdict({p.alpha, p.trimap, p.output}).exitCode, 0);

  // The alpha is resized to the trimap; the trimap never is.
  p = writePair(dir, squareAlpha(2), paint(matchingLabels()), "larger");
  EXPECT_EQ(alphaverdict({p.alpha, p.trimap, p.output}).exitCode, 0);
  p = writePair(dir, squareAlpha(), cv::Mat::zeros(kSize * 2, kSize * 2, CV_8UC3), "smaller");
  EXPECT_EQ(alphaverdict({p.alpha, p.trimap, p.output}).exitCode, 1 + 2 + 8);  // background everywhere

  // A grey-plus-alpha trimap decodes as four channels: accepted, its alpha
  // dropped. Grey can mark only uncertain (white) and background (black), so
  // the solid product on background is wrong.
  cv::Mat band = cv::Mat::zeros(kSize, kSize, CV_8UC1);
  band.setTo(255, matchingLabels() == 128);
  cv::Mat greyAlpha;
  cv::merge(std::vector<cv::Mat>{band, band}, greyAlpha);  // transparent background
  p = writePair(dir, squareAlpha(), paint(matchingLabels()), "greyalpha");
  ASSERT_TRUE(writeGreyAlphaPng(p.trimap, greyAlpha));
  ASSERT_EQ(cv::imread(p.trimap, cv::IMREAD_UNCHANGED).channels(), 4);
  const CapturedRun greyPlusAlpha = alphaverdict({p.alpha, p.trimap, p.output});
  EXPECT_EQ(greyPlusAlpha.exitCode, 8);
  EXPECT_EQ(readFile(p.output), expectedJson(8));

  // A grey trimap has no red or blue: refused, no file.
  p = writePair(dir, squareAlpha(), matchingLabels(), "grey");
  const CapturedRun grey = alphaverdict({p.alpha, p.trimap, p.output});
  EXPECT_EQ(grey.exitCode, kExitMinusOne);
  EXPECT_EQ(grey.out, kWrongTrimap);
  EXPECT_FALSE(std::filesystem::exists(p.output));
}

TEST(Alphaverdict, InputsThatCannotBeUsed) {
  ScratchDir dir;
  const Pair good = writePair(dir, squareAlpha(), paint(matchingLabels()));
  const std::string junk = dir.file("junk.png");
  std::ofstream(junk) << "not an image";
  const std::string tiny = dir.file("tiny.png");
  cv::imwrite(tiny, cv::Mat(2, 5, CV_8UC3, cv::Scalar(0, 0, 255)));
  const std::string out = dir.file("out.json");

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{good.alpha}, kUsage + "wrong number of arguments"},
      {{good.alpha, good.trimap, out, "extra"}, kUsage + "wrong number of arguments"},
      {{}, kUsage + "wrong number of arguments"},
      {{dir.file("none.png"), good.trimap, out}, kUsage + "at least one of the input files does not exist"},
      {{good.alpha, dir.file("none.png"), out}, kUsage + "at least one of the input files does not exist"},
      {{good.alpha, junk, out}, kWrongTrimap},
      {{junk, good.trimap, out}, "wrong alpha input, the alpha image cannot be read"},
      {{good.alpha, tiny, out}, "wrong trimap input, the trimap must be at least 3 x 3 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const CapturedRun run = alphaverdict(c.args);
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_EQ(run.out, c.message);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(Alphaverdict, OutputFileIsReplacedWhole) {
  ScratchDir dir;
  cv::Mat labels = matchingLabels();
  labels.at<uchar>(60, 60) = 0;
  const Pair p = writePair(dir, squareAlpha(), paint(labels));

  // Without a third argument: output.txt in the working folder, replaced.
  const std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  std::ofstream("output.txt") << "an earlier, much longer result that must disappear entirely\n";
  const CapturedRun run = alphaverdict({p.alpha, p.trimap});
  ASSERT_EQ(::chdir(here.c_str()), 0);
  EXPECT_EQ(run.exitCode, 8);
  EXPECT_EQ(readFile(dir.file("output.txt")),
            "{\n\"wrong_trimap_trimap\" : 0,\n\"really_wrong_trimap_trimap\" : 0,\n\"trimap_trimap_too_wide\" : 0,\n"
            "\"wrong_trimap_foreground\" : 0,\n\"wrong_trimap_background\" : 1,\n\"blank_alpha\" : 0\n}\n");
}

// A verdict that cannot be written fails the run, so no caller reads an
// earlier run's file as this run's verdict.
TEST(Alphaverdict, AVerdictThatCannotBeWrittenIsAFailure) {
  ScratchDir dir;
  cv::Mat labels = matchingLabels();
  labels.at<uchar>(60, 60) = 0;
  const Pair p = writePair(dir, squareAlpha(), paint(labels));
  const UnwritablePlaces unwritable(dir, p.alpha, "out.json", "old.json", expectedJson(0));
  for (const auto& c : unwritable.places()) {
    SCOPED_TRACE(c.path);
    const CapturedRun run = alphaverdict({p.alpha, p.trimap, c.path});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_EQ(run.out, "cannot write " + c.path + ": " + c.reason);
  }
  if (!unwritable.fullDiskFile().empty()) {
    EXPECT_EQ(readFile(unwritable.fullDiskFile()), expectedJson(0));  // the earlier verdict, untouched
  }
  unwritable.expectNoScratchLeft();
}

// Headers out of range make OpenCV throw while decoding: such a file is one
// that cannot be decoded, never an abort.
TEST(Alphaverdict, ImagesTheDecoderRefusesAreUnreadable) {
  ScratchDir dir;
  const Pair good = writePair(dir, squareAlpha(), paint(matchingLabels()));
  const std::string out = dir.file("out.json");
  for (const std::string& bad : writeHeadersOutOfRange(dir.path())) {
    SCOPED_TRACE(bad);
    const CapturedRun asTrimap = alphaverdict({good.alpha, bad, out});
    EXPECT_EQ(asTrimap.exitCode, kExitMinusOne);
    EXPECT_EQ(asTrimap.out, kWrongTrimap);
    const CapturedRun asAlpha = alphaverdict({bad, good.trimap, out});
    EXPECT_EQ(asAlpha.exitCode, kExitMinusOne);
    EXPECT_EQ(asAlpha.out, "wrong alpha input, the alpha image cannot be read");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // A 30000 x 30000 16-bit PNG asks for 7.2 GB at once: under a 2 GB limit
  // the allocation fails inside OpenCV.
  if (builtWithAddressSanitizer()) {
    std::printf("memory-limit case not run: AddressSanitizer cannot run under an address-space limit\n");
    return;
  }
  const std::string png = dir.file("huge.png");
  ASSERT_TRUE(writeBytes(png, truncatedHugePng()));
  const auto run = runCaptured({ALPHAVERDICT_PROGRAM, good.alpha, png, out}, 2048ull << 20);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, kExitMinusOne);
  EXPECT_EQ(run.out, kWrongTrimap);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(Alphaverdict, HelpPrintsTheUsage) {
  for (const char* flag : {"--help", "-h"}) {
    const CapturedRun run = alphaverdict({flag});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kUsage + av::kHelpDetails);
  }
  EXPECT_EQ(std::string(av::kUsage), kUsage);  // the failure usage is the same text
}

TEST(AlphaverdictRules, TrimapColours) {
  struct Case {
    cv::Vec3b bgr;
    uchar label;
  };
  const Case cases[] = {
      {{255, 255, 255}, 128},  // white: red is set
      {{0, 0, 1}, 128},        {{255, 0, 0}, 0},  // blue alone
      {{0, 255, 0}, 0},        // green alone
      {{0, 0, 0}, 0},          {{1, 1, 0}, 255},  // green and blue without red
  };
  cv::Mat trimap(1, static_cast<int>(std::size(cases)), CV_8UC3);
  for (int i = 0; i < trimap.cols; ++i) trimap.at<cv::Vec3b>(0, i) = cases[i].bgr;
  const cv::Mat labels = av::trimapToLabels(trimap);
  for (int i = 0; i < trimap.cols; ++i) EXPECT_EQ(labels.at<uchar>(0, i), cases[i].label) << i;
}

TEST(AlphaverdictRules, TransitionZoneBounds) {
  // A uniform alpha has no rings: only intermediate values (13..242) are zone.
  for (const auto& [value, zone] : {std::pair{12, 0}, {13, 255}, {242, 255}, {243, 0}}) {
    const cv::Mat z = av::transitionZone(cv::Mat(4, 4, CV_8UC1, cv::Scalar(value)));
    EXPECT_EQ(cv::countNonZero(z), zone ? 16 : 0) << value;
  }
  // Either side of a clear/solid edge, one pixel each; never past the image edge.
  cv::Mat alpha = cv::Mat::zeros(1, 6, CV_8UC1);
  alpha.colRange(3, 6).setTo(255);
  const cv::Mat expected = (cv::Mat_<uchar>(1, 6) << 0, 0, 255, 255, 0, 0);
  EXPECT_EQ(cv::countNonZero(av::transitionZone(alpha) != expected), 0);
}

TEST(AlphaverdictRules, BlankAlphaSumDoesNotOverflowOnLargeMasks) {
  cv::Mat white(3000, 3000, CV_8UC1, cv::Scalar(255));  // 9 megapixels
  EXPECT_TRUE(av::isBlankAlpha(white));
  white.at<uchar>(1500, 1500) = 254;
  EXPECT_FALSE(av::isBlankAlpha(white));
  EXPECT_TRUE(av::isBlankAlpha(cv::Mat::zeros(3000, 3000, CV_8UC1)));
}

}  // namespace
