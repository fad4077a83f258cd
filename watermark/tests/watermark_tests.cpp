/*
 * Checks the watermark matching through its public entry points, and the selection of good matches
 * directly with hand-made lists. Most image tests run a photo and a mark through a helper that
 * returns the result together with the captured standard output, since the ORB methods report by
 * printing. The pictures are sample files, drawn shapes and flat colour. Where real photos are
 * matched, the tests check bounds or the form of the output rather than exact counts.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "watermark.h"
#include "OverlaySpotter/OverlaySpotter.h"
#include "test_support.h"

using photoline::testkit::samplePath;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A file that cannot be read fails the test under its name but does not stop it: the empty image
// is still returned.
cv::Mat sample(const char* name) {
  cv::Mat m = cv::imread(samplePath(name), cv::IMREAD_COLOR);
  EXPECT_FALSE(m.empty()) << name;
  return m;
}

// The project's logo at 200 x 200: the watermark the tests look for.
cv::Mat logo() {
  cv::Mat small;
  cv::resize(sample("skimage_logo.png"), small, cv::Size(200, 200), 0, 0, cv::INTER_AREA);
  return small;
}

struct Spotted {
  int result;
  std::string out;
};

// The capture has to start before the call and be fetched after it, which also ends it, so the
// next call can start its own. The text is returned with the result, so one run serves both
// checks.
Spotted spot(const cv::Mat& photo, const cv::Mat& mark, MATCHING_METHOD method) {
  CaptureStdout();
  const int result = overlaySpotter(photo, mark, method);
  return {result, GetCapturedStdout()};
}

}  // namespace

TEST(OverlaySpotters, PathFormReadsNothingAndReturnsZero) {
  // A writable array, because the parameters are pointers to non-const wchar_t and a string
  // literal would not convert.
  wchar_t missing[] = L"/nonexistent/photo.jpg";
  CaptureStdout();
  EXPECT_EQ(overlaySpotters(nullptr, nullptr, METHOD_AKAZE), 0);
  EXPECT_EQ(overlaySpotters(missing, missing, METHOD_ORB), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(OverlaySpotter, EmptyImagesAndUnknownMethods) {
  const cv::Mat mark = logo();
  const cv::Mat none;
  struct Case {
    const char* what;
    cv::Mat photo, mark;
    // Kept as int so that the table can hold 3 and -1; the enum has int as its fixed underlying
    // type, so the cast below is well defined for them.
    int method;
    int result;
    const char* out;
  };
  // The error text comes from the ORB path alone. AKAZE returns 0 silently for an empty image, and
  // an unknown method returns 0 before any image is looked at, even when both are empty.
  const Case cases[] = {
      {"akaze, empty photo", none, mark, METHOD_AKAZE, 0, ""},
      {"akaze, empty mark", mark, none, METHOD_AKAZE, 0, ""},
      {"orb, empty mark", mark, none, METHOD_ORB, -1, " --(!) Error reading images \n"},
      {"fast-orb, empty photo", none, mark, METHOD_FAST_ORB, -1, " --(!) Error reading images \n"},
      {"method 3", mark, mark, 3, 0, ""},
      {"method -1", mark, mark, -1, 0, ""},
      {"method 3, empty images", none, none, 3, 0, ""},
  };
  for (const auto& c : cases) {
    const Spotted run = spot(c.photo, c.mark, static_cast<MATCHING_METHOD>(c.method));
    EXPECT_EQ(run.result, c.result) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
  }
}

TEST(OverlaySpotter, AkazeFindsALogoPastedIntoAPhoto) {
  const cv::Mat mark = logo();
  const cv::Mat photo = sample("rocket.jpg");
  // A deep copy, so that photo stays without the logo for the second run.
  cv::Mat marked = photo.clone();
  // The rectangle is a view into marked with the logo's own size and type, so copyTo writes into
  // those pixels instead of allocating a new image.
  mark.copyTo(marked(cv::Rect(30, 40, mark.cols, mark.rows)));

  const Spotted found = spot(marked, mark, METHOD_AKAZE);
  const Spotted absent = spot(photo, mark, METHOD_AKAZE);
  // Bounds on either side instead of exact counts: a few chance matches in the unmarked photo are
  // allowed, while the pasted logo must give at least ten times as many.
  EXPECT_GE(found.result, 30);
  EXPECT_LE(absent.result, 3);
  EXPECT_EQ(found.out + absent.out, "");  // AKAZE prints nothing
}

TEST(OverlaySpotter, AkazeCountsEachWatermarkPositionOnce) {
  // Four identical tiles: every watermark feature is matched four times, from
  // four places in the photo, but counts once.
  cv::Mat tile;
  // The white margin makes each tile 296 x 296 (200 + 2 * 48) and keeps the logo's features away
  // from the seams between tiles.
  cv::copyMakeBorder(logo(), tile, 48, 48, 48, 48, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
  cv::Mat row, four;
  cv::hconcat(tile, tile, row);
  cv::vconcat(row, row, four);
  const int once = overlaySpotter(tile, tile, METHOD_AKAZE);
  // Without this lower bound the equality below would also hold if both counts were 0.
  EXPECT_GE(once, 20);
  EXPECT_EQ(overlaySpotter(four, tile, METHOD_AKAZE), once);
}

TEST(OverlaySpotterSelection, RatioTestAndOnePerWatermarkPosition) {
  // Watermark keypoints: two at the same place, one 0.01 away in single
  // precision (a shade under 0.01 itself), one well apart.
  std::vector<cv::KeyPoint> marks(4);
  marks[0].pt = {0, 10};
  marks[1].pt = {0, 10};
  marks[2].pt = {0.01f, 10};
  marks[3].pt = {50, 10};
  // Builds one nearest-first list of two candidates. The runner-up points at keypoint 3, but only
  // its distance matters to the selection.
  const auto list = [](int trainIdx, float nearest, float second) {
    return std::vector<cv::DMatch>{{0, trainIdx, nearest}, {0, 3, second}};
  };
  struct Case {
    const char* what;
    std::vector<std::vector<cv::DMatch>> lists;
    int good;
  };
  // The ratio test by numbers: 1 against 2 passes, as 1 < 0.75 * 2 = 1.5, while 3 against 4 fails,
  // as 3 is not below 0.75 * 4 = 3. In the last case keypoints 0 and 3 are counted, and keypoint 1
  // repeats the place of 0, which leaves 2.
  const Case cases[] = {
      {"clearly nearer", {list(0, 1, 2)}, 1},
      {"exactly three quarters is not enough", {list(0, 3, 4)}, 0},
      {"empty and single-match lists are skipped", {{}, {{0, 0, 1.0f}}, list(3, 1, 2)}, 1},
      {"same position counts once", {list(0, 1, 2), list(1, 1, 2)}, 1},
      {"rejected lists keep no position", {list(0, 3, 4), list(1, 1, 2)}, 1},
      {"a shade under 0.01 apart is the same position", {list(0, 1, 2), list(2, 1, 2)}, 1},
      {"distinct positions", {list(0, 1, 2), list(3, 1, 2), list(1, 1, 2)}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(photoline::watermark::keepDistinctMatches(c.lists, marks), c.good) << c.what;
}

TEST(OverlaySpotter, AkazeWatermarkWithOneFeatureMatchesNothing) {
  // One dot gives a single descriptor: no runner-up, so no ratio test can pass.
  cv::Mat dot(96, 96, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::circle(dot, {48, 48}, 4, cv::Scalar(0, 0, 0), cv::FILLED);
  cv::Mat dots;
  // The photo shows the dot twice, so it has features to match; the 0 comes from the mark's side.
  cv::hconcat(dot, dot, dots);
  EXPECT_EQ(overlaySpotter(dots, dot, METHOD_AKAZE), 0);
}

TEST(OverlaySpotter, OrbMethodsReportTheDistanceSpreadAndReturnZero) {
  // A flat colour has no corners, so neither detector finds a keypoint in it.
  const cv::Mat plain(120, 160, CV_8UC3, cv::Scalar(200, 200, 200));
  const cv::Mat mark = logo();
  const std::string startValues = "-- Max dist : 0.000000 \n-- Min dist : 100.000000 \n";

  // No features at all: the start values; FAST-ORB also says there is no match.
  Spotted run = spot(plain, plain, METHOD_ORB);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out, startValues);
  run = spot(plain, mark, METHOD_FAST_ORB);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out, startValues + "no match\n");

  // The mark against itself: every feature finds its twin at distance 0, and
  // FAST-ORB keeps enough of them.
  run = spot(mark, mark, METHOD_ORB);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.out, "-- Max dist : 0.000000 \n-- Min dist : 0.000000 \n");
  run = spot(mark, mark, METHOD_FAST_ORB);
  EXPECT_EQ(run.result, 0);
  // No "no match" line here: the smallest distance is 0, and the FAST variant keeps distances
  // equal to three times that.
  EXPECT_EQ(run.out, "-- Max dist : 0.000000 \n-- Min dist : 0.000000 \n");

  // A real photo against the mark: some spread, still 0.
  run = spot(sample("rocket.jpg"), mark, METHOD_ORB);
  EXPECT_EQ(run.result, 0);
  // rfind with start position 0 can only match at the very beginning, so this is a prefix check.
  EXPECT_EQ(run.out.rfind("-- Max dist : ", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find("no match"), std::string::npos);
}

TEST(OverlaySpotter, CallerPixelsUntouched) {
  const cv::Mat mark = logo();
  const cv::Mat photo = sample("plant.jpg");
  // Deep copies are needed for the comparison: passing a cv::Mat by value shares its pixels, so a
  // write inside a matching method would show in photo and mark.
  const cv::Mat photoCopy = photo.clone(), markCopy = mark.clone();
  // The results are not looked at; spot also keeps the printed lines out of the test output.
  for (int method : {0, 1, 2}) spot(photo, mark, static_cast<MATCHING_METHOD>(method));
  EXPECT_EQ(cv::norm(photo, photoCopy, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(mark, markCopy, cv::NORM_INF), 0);
}
