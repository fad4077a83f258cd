// cornertally run as a retoucher runs it, and its fitting rules, on masks drawn here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "corner_count.h"
#include "bad_images.h"
#include "test_support.h"
#include "unwritable_places.h"

using namespace photoline::testkit;
namespace ct = photoline::corner_count;

namespace {

// The Cornertally tests go through this and check output, exit code and files; the
// CornertallyRules tests call the functions directly.
CapturedRun cornertally(const std::vector<std::string>& args) { return runWithArgs(CORNERTALLY_PROGRAM, args); }

// What stands between the sum and the level: the time, which varies.
std::string withoutTime(const std::string& out) {
  // Cuts the number but keeps "\n time", so a test still sees that the line was printed and where.
  // For example "\nsum points = 4\n time in milisecond = 1.5\nLevelOne" becomes "\nsum points =
  // 4\n time\nLevelOne".
  const std::string marker = "\n time in milisecond = ";
  const auto at = out.find(marker);
  if (at == std::string::npos) return out;
  // The search starts one past the marker because the marker itself begins with a newline. What
  // follows the time must begin with one too, as the level, the syntax note and the write failure
  // do.
  const auto end = out.find('\n', at + 1);
  return out.substr(0, at) + "\n time" + (end == std::string::npos ? "" : out.substr(end));
}

// Takes width first, while cv::Mat::zeros takes rows first; hence the swapped order.
cv::Mat blank(int w, int h) { return cv::Mat::zeros(h, w, CV_8UC1); }

// The filled area is 100 x 50 pixels, so its outline has 2 x (100 + 50) - 4 = 296 pixels, the size
// several tests expect.
cv::Mat rectangleMask() {
  cv::Mat m = blank(200, 100);
  m(cv::Rect(20, 20, 100, 50)).setTo(255);
  return m;
}

// Each case checks the whole printed text and the whole file, so a change of wording, order or
// number format fails here as well as a wrong count.
TEST(Cornertally, CountsLevelAndJson) {
  ScratchDir dir;
  cv::Mat tiny = blank(40, 40);
  tiny(cv::Rect(10, 10, 5, 5)).setTo(255);  // contour area 16: left out
  cv::Mat ring = blank(200, 200);
  // The disc with a smaller disc cleared inside gives two outlines. The expected text lists the
  // hole (172 points) before the outer edge (336 points), so it depends on the order in which
  // OpenCV traces them.
  cv::circle(ring, {100, 100}, 60, 255, cv::FILLED);
  cv::circle(ring, {100, 100}, 30, 0, cv::FILLED);
  cv::Mat grid = blank(400, 400);  // 16 squares of four sides each
  // Squares start at 20, 110, 200 and 290 in both directions, so 50 empty pixels separate
  // neighbours and none touches the frame. The total of 16 x 4 = 64 is just past the LevelOne
  // limit of 60.
  for (int i = 0; i < 16; ++i) grid(cv::Rect(20 + 90 * (i % 4), 20 + 90 * (i / 4), 40, 40)).setTo(255);

  struct Case {
    const char* name;
    cv::Mat mask;
    std::string contours;  // the per-contour lines
    int count;
    const char* level;
  };
  std::string gridLines;
  char gridError[64];
  // A 40 x 40 square has 4 x 40 - 4 = 156 outline pixels. The value is formatted with the same %f
  // as the program, so both round to six decimals alike.
  std::snprintf(gridError, sizeof gridError, "\n auto error = %f", 2.0 * std::pow(156.0, 0.1));
  for (int i = 0; i < 16; ++i) gridLines += std::string(gridError) + "\n old size = 156; new size = 4";
  const Case cases[] = {
      {"all black", blank(60, 40), "", 0, "\nLevelZero"},
      {"5 x 5 square", tiny, "", 0, "\nLevelZero"},
      // 296 boundary pixels, tolerance 2 x 296^0.1; one segment per side.
      {"100 x 50 rectangle", rectangleMask(), "\n auto error = 3.533126\n old size = 296; new size = 4", 4,
       "\nLevelOne"},
      {"ring", ring, "\n auto error = 3.346438\n old size = 172; new size = 5\n auto error = 3.578194\n old size = 336; new size = 6",
       11, "\nLevelOne"},
      {"grid of squares", grid, gridLines, 64, "\nLevelTwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share both file names, so each run must replace the result of the one before.
    const std::string mask = dir.file("mask.png"), json = dir.file("result.json");
    cv::imwrite(mask, c.mask);
    const CapturedRun run = cornertally({mask, json});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(withoutTime(run.out), "\n error = 2.000000" + c.contours + "\nsum points = " + std::to_string(c.count) +
                                        "\n time" + c.level);
    EXPECT_EQ(readFile(json), "{\"ErrorMessage\":\"\",\"Auto_NumberOfConner\":" + std::to_string(c.count) + "}");
  }
}

TEST(Cornertally, ResultFileIsReplacedWhole) {
  ScratchDir dir;
  const std::string mask = dir.file("mask.png"), json = dir.file("result.json");
  cv::imwrite(mask, rectangleMask());
  // The earlier text is longer than the new result, so writing over it without truncating would
  // leave a tail and fail the comparison. The temporary stream closes at the end of the statement,
  // which puts the text on disk before the program starts.
  std::ofstream(json) << "an earlier and much longer result that must disappear entirely\n";
  ASSERT_EQ(cornertally({mask, json}).exitCode, 0);
  EXPECT_EQ(readFile(json), "{\"ErrorMessage\":\"\",\"Auto_NumberOfConner\":4}");
}

// A result that cannot be written fails the run (after the count is printed,
// instead of the level), so no caller reads an earlier run's file as this one.
TEST(Cornertally, AResultThatCannotBeWrittenIsAFailure) {
  ScratchDir dir;
  const std::string mask = dir.file("mask.png"), junk = dir.file("junk.png");
  cv::imwrite(mask, rectangleMask());
  std::ofstream(junk) << "not an image";
  const std::string earlier = "{\"ErrorMessage\":\"\",\"Auto_NumberOfConner\":7}";
  // The earlier result holds 7 while this mask counts 4, so an old file can be told from a new
  // one.
  const UnwritablePlaces unwritable(dir, mask, "result.json", "old.json", earlier);
  for (const auto& c : unwritable.places()) {
    SCOPED_TRACE(c.path);
    // Starts with a newline because writeResult puts one before the reason it prints.
    const std::string failure = "\ncannot write " + c.path + ": " + c.reason;
    const CapturedRun counted = cornertally({mask, c.path});
    EXPECT_EQ(counted.exitCode, kExitMinusOne);
    EXPECT_EQ(withoutTime(counted.out), "\n error = 2.000000\n auto error = 3.533126\n old size = 296; new size = 4"
                                        "\nsum points = 4\n time" + failure);
    // An unreadable mask still tries to write its error result, so the output holds both messages
    // and the exit code stays the same.
    const CapturedRun unreadable = cornertally({junk, c.path});
    EXPECT_EQ(unreadable.exitCode, kExitMinusOne);
    EXPECT_EQ(unreadable.out, "can not read image" + failure);
  }
  // An empty name means there is no such file to compare. Otherwise the failed write must have
  // left the earlier content as it was.
  if (!unwritable.fullDiskFile().empty()) {
    EXPECT_EQ(readFile(unwritable.fullDiskFile()), earlier);
  }
  unwritable.expectNoScratchLeft();
}

// Headers out of range make OpenCV throw while decoding: such a mask cannot
// be read, never an abort.
TEST(Cornertally, MasksTheDecoderRefusesAreUnreadable) {
  ScratchDir dir;
  const std::string json = dir.file("result.json");
  const std::string unreadable = "{\"ErrorMessage\":\"cannot read image file\",\"Auto_NumberOfConner\":\"\"}";
  for (const std::string& bad : writeHeadersOutOfRange(dir.path())) {
    SCOPED_TRACE(bad);
    const CapturedRun run = cornertally({bad, json});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_EQ(run.out, "can not read image");
    EXPECT_EQ(readFile(json), unreadable);
  }
  // Placed after the loop so that the out-of-range headers are still checked in such a build; only
  // the memory-limit case is left out.
  if (builtWithAddressSanitizer()) {
    std::printf("memory-limit case not run: AddressSanitizer cannot run under an address-space limit\n");
    return;
  }
  // Read as grey the 16-bit PNG still needs its 30000 x 30000 grey plane; a
  // 256 MB limit leaves too little for it.
  const std::string png = dir.file("huge.png");
  // An 8-bit plane of 30000 x 30000 needs 900,000,000 bytes, against a limit of 256 x 2^20 =
  // 268,435,456.
  ASSERT_TRUE(writeBytes(png, truncatedHugePng()));
  // The loop above left this same text in the file. Without removing it, the last check would pass
  // even if the limited run wrote nothing.
  std::filesystem::remove(json);
  const auto run = runCaptured({CORNERTALLY_PROGRAM, png, json}, 256ull << 20);
  // Zero here tells a normal exit from an abort: running out of memory has to end in the program's
  // own error path.
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, kExitMinusOne);
  EXPECT_EQ(run.out.rfind("can not read image"), run.out.size() - std::string("can not read image").size()) << run.out;
  EXPECT_EQ(readFile(json), unreadable);
}

TEST(Cornertally, HelpPrintsTheUsage) {
  ScratchDir dir;
  const std::string here = std::filesystem::current_path().string();
  // Run from an empty folder, so that a file written under a relative path would show up in the
  // emptiness check at the end.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  for (const char* flag : {"--help", "-h"}) {
    const CapturedRun run = cornertally({flag});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, ct::kUsage);
  }
  ASSERT_EQ(::chdir(here.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Cornertally, UnreadableMask) {
  ScratchDir dir;
  const std::string junk = dir.file("junk.png"), json = dir.file("result.json");
  std::ofstream(junk) << "not an image";
  // One file exists but holds no image, the other does not exist; both must give the same message,
  // exit code and file.
  for (const std::string& mask : {junk, dir.file("none.png")}) {
    SCOPED_TRACE(mask);
    const CapturedRun run = cornertally({mask, json});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_EQ(run.out, "can not read image");
    EXPECT_EQ(readFile(json), "{\"ErrorMessage\":\"cannot read image file\",\"Auto_NumberOfConner\":\"\"}");
    // Makes the next mask write its own result instead of passing on this one.
    std::filesystem::remove(json);
  }
  // Without an output path nothing is written anywhere.
  const CapturedRun bare = cornertally({junk});
  EXPECT_EQ(bare.exitCode, kExitMinusOne);
  EXPECT_EQ(bare.out, "can not read image");
}

TEST(Cornertally, WithoutOutputPathTheCountIsPrintedAndTheUsageGiven) {
  ScratchDir dir;
  // cv::imwrite does not create missing folders, so this one must exist first.
  std::filesystem::create_directory(dir.file("mask"));
  cv::imwrite(dir.file("mask/1.png"), rectangleMask());
  const std::string note =
      "\nincorrect syntax: no output_path given, the result is not written to a file"
      "\nusage: cornertally [mask_path [output_path]]";
  const std::string here = std::filesystem::current_path().string();
  // The default mask path is relative, so the program finds the mask only when started from the
  // scratch folder.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const CapturedRun byDefault = cornertally({});          // reads mask//1.png
  const CapturedRun maskOnly = cornertally({"mask/1.png"});
  // Changed back before the checks; they use the captured runs and the folder's full path, not the
  // working folder.
  ASSERT_EQ(::chdir(here.c_str()), 0);
  for (const CapturedRun& run : {byDefault, maskOnly}) {
    EXPECT_EQ(run.exitCode, 0);
    // The note stands between the time and the level. A missing output path is not a failure: the
    // level is still printed and the exit code is 0.
    EXPECT_EQ(withoutTime(run.out), "\n error = 2.000000\n auto error = 3.533126\n old size = 296; new size = 4"
                                    "\nsum points = 4\n time" + note + "\nLevelOne");
  }
  // Nothing but the mask folder in the working folder.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "mask");
  }
  EXPECT_EQ(entries, 1);
}

// Takes the highest count of each level together with the next one up, so shifting a limit by one,
// or turning <= into <, fails.
TEST(CornertallyRules, LevelBoundaries) {
  const std::pair<int, const char*> cases[] = {
      {0, "\nLevelZero"},    {1, "\nLevelOne"},   {60, "\nLevelOne"},  {61, "\nLevelTwo"},
      {120, "\nLevelTwo"},   {121, "\nLevelThree"}, {200, "\nLevelThree"}, {201, "\nLevelFour"},
      {300, "\nLevelFour"},  {301, "\nLevelFive"}, {5000, "\nLevelFive"},
  };
  for (const auto& [count, level] : cases) EXPECT_STREQ(ct::levelText(count), level) << count;
}

// Areas run through pixel centres, so a w x h rectangle measures (w - 1) x (h - 1): the 6 x 6
// block gives 25 and falls below 30, the 7 x 7 block gives 36 and stays.
TEST(CornertallyRules, ContoursIncludeHolesAndDropSpecks) {
  cv::Mat mask = blank(120, 80);
  mask(cv::Rect(10, 10, 60, 40)).setTo(255);
  mask(cv::Rect(30, 20, 20, 10)).setTo(0);  // a hole
  mask(cv::Rect(90, 10, 6, 6)).setTo(255);  // area 25: a speck
  mask(cv::Rect(90, 40, 7, 7)).setTo(255);  // area 36: kept
  const auto contours = ct::findLargeContours(mask);
  ASSERT_EQ(contours.size(), 3u);
  std::vector<double> areas;
  for (const auto& c : contours) areas.push_back(cv::contourArea(c));
  // Sorted so that the test does not depend on the order of tracing.
  std::sort(areas.begin(), areas.end());
  // The hole is traced through the pixels around it, its corners cut
  // diagonally: 21 x 11 less four half pixels.
  EXPECT_EQ(areas, (std::vector<double>{36, 21 * 11 - 2, 59 * 39}));
}

// The points are sampled from a cubic at the very parameters handed to the fit, so the
// least-squares solution has no residual and must return the original control points up to
// rounding.
TEST(CornertallyRules, FitBezierRecoversAKnownCurve) {
  const ct::Segment truth{{0, 0}, {10, 30}, {40, -20}, {50, 10}};
  std::vector<cv::Point2d> points;
  std::vector<double> u;
  for (int i = 0; i <= 10; ++i) {
    u.push_back(i / 10.0);
    points.push_back(ct::bezierPoint(truth, i / 10.0));
  }
  const ct::Segment fit = ct::fitBezier(points, u, 0, 10);
  for (const auto& [a, b] : {std::pair{fit.p0, truth.p0}, {fit.p1, truth.p1}, {fit.p2, truth.p2}, {fit.p3, truth.p3}}) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
  }
  int split = -1;
  // The bound is on a squared distance: 1e-18 stands for 1e-9 in coordinates, matching the checks
  // above.
  EXPECT_NEAR(ct::maxSquaredError(points, u, 0, 10, fit, split), 0.0, 1e-18);

  // No inner point to fit: the inner control points fall on the ends.
  const std::vector<cv::Point2d> two{{1, 2}, {5, 7}};
  // With only two points the summing loop never runs, the determinant stays 0 and fitBezier takes
  // its fallback branch.
  const ct::Segment line = ct::fitBezier(two, {0.0, 1.0}, 0, 1);
  EXPECT_EQ(line.p1, line.p0);
  EXPECT_EQ(line.p2, line.p3);
}

// Evenly spaced control points make x = 3t, so parameters 1/3 and 2/3 land on x = 1 and x = 2, and
// both squared errors are 1. The >= in maxSquaredError then moves split from 1 to 2; a plain >
// would leave it at 1.
TEST(CornertallyRules, LargestErrorTiesSplitAtTheLaterPoint) {
  // The segment is the line y = 0 walked evenly; both inner points lie 1 off it.
  const ct::Segment flat{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  const std::vector<cv::Point2d> points{{0, 0}, {1, 1}, {2, -1}, {3, 0}};
  int split = -1;
  EXPECT_DOUBLE_EQ(ct::maxSquaredError(points, {0.0, 1.0 / 3, 2.0 / 3, 1.0}, 0, 3, flat, split), 1.0);
  EXPECT_EQ(split, 2);
}

// Checks what any valid fit must satisfy instead of an exact count: the chain starts and ends on
// the outline's end points, has no gaps and stays within tolerance.
TEST(CornertallyRules, SegmentsChainAlongTheOutlineWithinTolerance) {
  cv::Mat mask = blank(300, 200);
  cv::ellipse(mask, {150, 100}, {110, 60}, 20, 0, 360, 255, cv::FILLED);
  cv::rectangle(mask, {60, 90}, {140, 190}, 0, cv::FILLED);  // corners to bend round
  for (const auto& contour : ct::findLargeContours(mask)) {
    const std::vector<cv::Point2d> points(contour.begin(), contour.end());
    // The same formula countAndWrite uses, repeated because its constants are private to that
    // source.
    const double epsilon = 2.0 * std::pow(static_cast<double>(points.size()), 0.1);
    std::vector<ct::Segment> segments;
    ct::fitSegments(points, 0, static_cast<int>(points.size()) - 1, epsilon, segments);
    ASSERT_GT(segments.size(), 4u);
    EXPECT_EQ(segments.front().p0, points.front());
    EXPECT_EQ(segments.back().p3, points.back());
    // Exact equality is right here: a split point ends one stretch and starts the next, and
    // fitBezier copies end points without arithmetic.
    for (std::size_t i = 1; i < segments.size(); ++i) EXPECT_EQ(segments[i].p0, segments[i - 1].p3);
    // Every outline point lies near the segment between the points it was fitted from.
    std::size_t next = 0;
    // Segments follow the outline's order, so next only moves forward, and the search for a start
    // resumes where the last one was found.
    for (const ct::Segment& s : segments) {
      while (next < points.size() && points[next] != s.p0) ++next;
      for (std::size_t k = next; k < points.size() && points[k] != s.p3; ++k) {
        double nearest = 1e300;
        // Tries 401 evenly spaced parameters instead of the ones used in the fit, which
        // fitSegments does not return. The nearest sample can only be as close as the curve or
        // farther, so sampling never hides an excess.
        for (int i = 0; i <= 400; ++i) {
          const cv::Point2d d = ct::bezierPoint(s, i / 400.0) - points[k];
          nearest = std::min(nearest, d.dot(d));
        }
        // Both sides are squared distances, as in fitSegments, so epsilon must not be squared
        // again.
        EXPECT_LT(nearest, epsilon) << k;
      }
    }
  }
}

}  // namespace
