// Area resampling, block averaging, the 16-bit route and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Downsizer/Downsizer.h"
#include "DownsizerLib/DownsizerLib.h"
#include "common/paths.h"
#include "PictureIntake/PictureIntake.h"
#include "bad_images.h"
#include "test_support.h"

namespace {

using photoline::testkit::ScratchDir;

const zkResamplingType kArea = zkResamplingArea;
// No enumerator has this value; the cast is well defined because the enum has a fixed underlying
// type of int.
const zkResamplingType kMethod0 = static_cast<zkResamplingType>(0);

// The same seed, size and type give the same pixels on every call. RNG::fill excludes the upper
// bound, so 256 and 65536 cover the full range of 8-bit and 16-bit samples.
cv::Mat noise(int rows, int cols, int type, int seed) {
  cv::Mat m(rows, cols, type);
  cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
  return m;
}

// Size and type are compared first: cv::norm throws on arrays that do not match, and the short
// circuit keeps it from being reached.
bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Call an export with a path, capturing what it prints.
template <typename F>
int printing(std::string& printed, F call) {
  testing::internal::CaptureStdout();
  const int result = call();
  // Flushed so that text still in the stdio buffer is part of the capture before it is taken. Each
  // call replaces what printed held.
  std::fflush(stdout);
  printed = testing::internal::GetCapturedStdout();
  return result;
}

int downsize(const cv::Mat& image, const std::string& out, int maxSide, zkResamplingType method = kArea) {
  // The export takes a mutable wchar_t*, so the wide path lives in a local string that outlasts
  // the call.
  std::wstring w = photoline::widenPath(out);
  return Downsizer(image, w.data(), maxSide, method);
}

int downsizeFile(const std::string& in, const std::string& out, int maxSide, zkResamplingType method = kArea) {
  std::wstring wi = photoline::widenPath(in);
  std::wstring wo = photoline::widenPath(out);
  return Downsizer_FreeImage(wi.data(), wo.data(), maxSide, method);
}

int blocks(const cv::Mat& image, const std::string& out, int maxSide) {
  std::wstring w = photoline::widenPath(out);
  return AreaResampling(image, w.data(), maxSide);
}

// IMREAD_UNCHANGED keeps depth and channel count; the default flag would turn every picture into
// 8-bit BGR and hide a lost channel.
cv::Mat readBack(const std::string& path) { return cv::imread(path, cv::IMREAD_UNCHANGED); }

// --- area resampling (Downsizer) ---

TEST(Downsizer, HalvesByRoundedTwoByTwoMeansWithTheLastRowTruncated) {
  ScratchDir dir;
  const cv::Mat src = noise(800, 1000, CV_8UC3, 1);
  ASSERT_EQ(downsize(src, dir.file("half.png"), 500), 1);
  const cv::Mat out = readBack(dir.file("half.png"));
  ASSERT_EQ(out.size(), cv::Size(500, 400));
  int mismatches = 0;
  for (int r = 0; r < 400; ++r)
    for (int c = 0; c < 500; ++c)
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) sum += src.at<cv::Vec3b>(2 * r + dy, 2 * c + dx)[ch];
        // Steps are exactly 2, so the last row boundary is 800, which no source row reaches, and
        // row 399 is truncated. A sum of 6 (mean 1.5) gives 16 / 8 = 2 in the other rows but 6 / 4
        // = 1 in that one.
        const int expected = r == 399 ? sum / 4 : (sum * 2 + 4) / 8;  // truncated, else rounded half up
        mismatches += out.at<cv::Vec3b>(r, c)[ch] != expected;
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(Downsizer, SplitsPixelsAcrossFractionalBoundaries) {
  // 3 x 3 to 2 x 2 (steps of 1.5), worked by hand with the truncating sums:
  // the middle row and column count half into each neighbour.
  ScratchDir dir;
  const cv::Mat src = (cv::Mat_<uchar>(3, 3) << 10, 21, 30, 41, 50, 61, 70, 81, 90);
  ASSERT_EQ(downsize(src, dir.file("small.png"), 2), 1);
  // Top left: row 0 gives 10, then 21 x 0.5 + 10 = 20.5, kept as 20. Row 1 at half weight gives 41
  // x 0.5 + 20, kept as 40, then 50 x 0.25 + 40, kept as 52. 52 / 2.25 = 23.1 is written as 23;
  // without the truncated sums it would be 53.5 / 2.25 = 23.8, written as 24.
  EXPECT_TRUE(same(readBack(dir.file("small.png")), (cv::Mat_<uchar>(2, 2) << 23, 36, 63, 76)));

  // On a real-sized 300 x 300 picture every pixel stays near its exact area mean.
  const cv::Mat big = noise(300, 300, CV_8UC1, 2);
  ASSERT_EQ(downsize(big, dir.file("big.png"), 200), 1);
  const cv::Mat out = readBack(dir.file("big.png"));
  ASSERT_EQ(out.size(), cv::Size(200, 200));
  cv::Mat exact;
  cv::resize(big, exact, {200, 200}, 0, 0, cv::INTER_AREA);
  // Each target pixel takes parts of four source pixels and each addition loses less than 1, so
  // the sum is short by less than 4, or 1.8 after dividing by 2.25. The final rounding or
  // truncation adds the rest of the tolerance.
  EXPECT_LE(cv::norm(out, exact, cv::NORM_INF), 3);
}

// The resampler as one plain pass down the source with a 32-bit accumulator,
// written straight from the arithmetic, to hold the planned and row-parallel
// version to the same bytes.
cv::Mat singlePass(const cv::Mat& src, int tR, int tC) {
  const int n = src.channels();
  const double sx = static_cast<double>(src.cols) / tC, sy = static_cast<double>(src.rows) / tR;
  const double norm = 1 / (sy * sx);
  cv::Mat out = cv::Mat::zeros(tR, tC, src.type());
  // An int is wide enough here: the blocks in these cases span a few dozen samples at most, each
  // no more than 255.
  std::vector<int> acc(static_cast<std::size_t>(tC) * n, 0);
  // Spreads one source row, weighted by w, over the target columns. f is the next column boundary,
  // k the source column that crosses it and t the target column being filled.
  auto add = [&](const uchar* row, double w) {
    double f = sx;
    int k = static_cast<int>(f), t = 0;
    for (int s = 0; s < src.cols; ++s) {
      for (int c = 0; c < n; ++c) {
        const int v = row[s * n + c];
        if (s != k) {
          acc[t * n + c] = static_cast<int>(v * w + acc[t * n + c]);
        } else {
          // With f = 3.25, column 3 gives 0.25 of its value to target t and 0.75 to t + 1. The
          // products are taken in the same order as in addRow, because a different order could
          // round differently just before truncation.
          const double b = f - std::floor(f);
          acc[t * n + c] = static_cast<int>(v * b * w + acc[t * n + c]);
          // The last target column has no right neighbour; without this check the split would
          // write past the end of the sums.
          if (t + 1 < tC) acc[(t + 1) * n + c] = static_cast<int>(v * (1 - b) * w + acc[(t + 1) * n + c]);
        }
      }
      // Moves on only after all channels of the column are split, since they share t, f and k.
      if (s == k) {
        // Source columns after the last target column's boundary are not used, as with run.last in
        // planColumns.
        if (++t == tC) return;
        f += sx;
        k = static_cast<int>(f);
      }
    }
  };
  // half is 0.5 to round and 0 to truncate. Clearing the sums here is what lets the next target
  // row start from zero.
  auto emit = [&](int i, double half) {
    for (int k = 0; k < tC * n; ++k) out.ptr<uchar>(i)[k] = static_cast<uchar>(static_cast<long long>(acc[k] * norm + half));
    std::fill(acc.begin(), acc.end(), 0);
  };
  int i = 0;
  double h = sy;
  int g = static_cast<int>(h);
  for (int j = 0; j < src.rows; ++j) {
    if (j != g) {
      add(src.ptr<uchar>(j), 1);
      continue;
    }
    // The crossing row is added twice: its share a before emit closes target row i, and the
    // remaining 1 - a after emit has cleared the sums for row i + 1. Swapping these steps would
    // put the shares in the wrong rows.
    const double a = h - std::floor(h);
    if (a != 0) add(src.ptr<uchar>(j), a);
    emit(i, 0.5);
    // Stops before the remainder is added, as there is no further target row to take it.
    if (++i == tR) break;
    h += sy;
    g = static_cast<int>(h);
    if (1 - a != 0) add(src.ptr<uchar>(j), 1 - a);
  }
  // The last boundary fell on or past the end of the source, so the row still open is written
  // truncated, matching the span planRows marks with round = false.
  if (i < tR) emit(i, 0);
  return out;
}

TEST(Downsizer, MatchesASinglePassOverTheSource) {
  struct Case {
    int rows, cols, type, maxSide;
  };
  // One, three and four channels reach each version that addRowFor can pick, on wide and tall
  // pictures with mostly fractional steps.
  const Case cases[] = {{300, 1000, CV_8UC3, 300}, {555, 777, CV_8UC1, 400}, {480, 640, CV_8UC4, 479},
                        {123, 97, CV_8UC1, 50}, {1000, 700, CV_8UC3, 333}};
  ScratchDir dir;
  for (const Case& c : cases) {
    // maxSide doubles as the seed, so each case gets its own pixels.
    const cv::Mat src = noise(c.rows, c.cols, c.type, c.maxSide);
    const std::string out = dir.file("p.png");
    ASSERT_EQ(downsize(src, out, c.maxSide), 1);
    const cv::Mat written = readBack(out);
    // The reference takes its size from the written file, so this compares sample values only; the
    // target size has its own test.
    EXPECT_TRUE(same(written, singlePass(src, written.rows, written.cols))) << c.rows << "x" << c.cols;
  }
}

TEST(Downsizer, SinglePrecisionTargetSize) {
  // 2.4f makes the longer side come out one short.
  ScratchDir dir;
  // 600 / 250 is stored as a float slightly above 2.4, so 600 / x falls just under 250 and
  // truncates to 249. The shorter side is 400 / 2.4 = 166.7, truncated to 166.
  ASSERT_EQ(downsize(noise(400, 600, CV_8UC3, 3), dir.file("t.png"), 250), 1);
  EXPECT_EQ(readBack(dir.file("t.png")).size(), cv::Size(249, 166));
}

TEST(Downsizer, LongerSideAsTargetCopiesEverySample) {
  ScratchDir dir;
  for (int type : {CV_8UC1, CV_8UC3, CV_8UC4}) {
    const cv::Mat src = noise(37, 53, type, 4);
    // The longer side is 53, so both steps are 1 and each target pixel is one source pixel with
    // norm 1. Truncating the last row then loses nothing, and PNG stores the result without loss.
    ASSERT_EQ(downsize(src, dir.file("copy.png"), 53), 1);
    EXPECT_TRUE(same(readBack(dir.file("copy.png")), src)) << type;
    ASSERT_EQ(blocks(src, dir.file("copyb.png"), 53), 1);
    EXPECT_TRUE(same(readBack(dir.file("copyb.png")), src)) << type;
  }
}

// --- block averaging (AreaResampling) ---

TEST(AreaResampling, AveragesWholeBlocksAndIgnoresTheRemainder) {
  ScratchDir dir;
  // 1000 x 800 to 300: 240 x 300 of 3 x 3 blocks; columns from 900 and rows from 720 unused.
  cv::Mat src = noise(800, 1000, CV_8UC3, 5);
  ASSERT_EQ(blocks(src, dir.file("a.png"), 300), 1);
  // a.png is already written. The strips outside the 300 x 240 blocks are now set to extreme
  // values, so a block that read even one of those pixels would make b.png differ.
  src(cv::Rect(900, 0, 100, 800)).setTo(cv::Scalar::all(255));
  src(cv::Rect(0, 720, 1000, 80)).setTo(cv::Scalar::all(0));
  ASSERT_EQ(blocks(src, dir.file("b.png"), 300), 1);
  const cv::Mat out = readBack(dir.file("a.png"));
  ASSERT_EQ(out.size(), cv::Size(300, 240));
  EXPECT_TRUE(same(out, readBack(dir.file("b.png"))));
  int mismatches = 0;
  for (int r = 0; r < 240; ++r)
    for (int c = 0; c < 300; ++c)
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int dy = 0; dy < 3; ++dy)
          for (int dx = 0; dx < 3; ++dx) sum += src.at<cv::Vec3b>(3 * r + dy, 3 * c + dx)[ch];
        // The blocks end at row 720 of 800, so every row is rounded, the last included: a sum of
        // 13 gives 35 / 18 = 1, a sum of 14 gives 37 / 18 = 2.
        mismatches += out.at<cv::Vec3b>(r, c)[ch] != (2 * sum + 9) / 18;  // rounded mean of 9
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(AreaResampling, TruncatesTheLastRowOnlyWhenBlocksEndOnTheSource) {
  // Blocks of 2 x 2 holding 1, 1, 0, 0: mean 0.5, rounded to 1, truncated to 0.
  cv::Mat src(8, 8, CV_8UC1, cv::Scalar(0));
  // Rows 0, 2, 4 and 6 become 1, so each 2 x 2 block holds one row of ones and one of zeros.
  for (int r = 0; r < src.rows; r += 2) src.row(r).setTo(1);
  ScratchDir dir;
  ASSERT_EQ(blocks(src, dir.file("even.png"), 4), 1);  // 4 x 2 = 8 rows: last row truncated
  EXPECT_EQ(cv::countNonZero(readBack(dir.file("even.png")).row(3)), 0);
  // Three rows of four pixels, all rounded up to 1.
  EXPECT_EQ(cv::countNonZero(readBack(dir.file("even.png")).rowRange(0, 3)), 12);

  cv::Mat odd(9, 8, CV_8UC1, cv::Scalar(0));  // 9 rows: blocks end before the source does
  // Copies into a view of the first 8 rows, whose size and type already match, so the pixels land
  // in odd itself and row 8 stays 0.
  src.copyTo(odd.rowRange(0, 8));
  ASSERT_EQ(blocks(odd, dir.file("odd.png"), 4), 1);  // x = 9 / 4: target 4 rows x 3 columns, blocks 2 x 2
  const cv::Mat out = readBack(dir.file("odd.png"));
  ASSERT_EQ(out.size(), cv::Size(3, 4));
  EXPECT_EQ(cv::countNonZero(out), 12);  // every 2 x 2 block means 0.5 (2 of 4): all rounded up, row 8 unused
}

TEST(AreaResampling, TakesTheTopLeftBlockAtUnitStepsAsJpegQuality85) {
  // 300 x 300 to 200: 300 / 200 is 1 in integers.
  ScratchDir dir;
  const cv::Mat src = noise(300, 300, CV_8UC3, 6);
  ASSERT_EQ(blocks(src, dir.file("b.png"), 200), 1);
  // Blocks of 1 x 1 take each pixel as it is, so the result is the top left 200 x 200 crop, not a
  // scaled picture.
  EXPECT_TRUE(same(readBack(dir.file("b.png")), src(cv::Rect(0, 0, 200, 200))));
  ASSERT_EQ(blocks(src, dir.file("b.jpg"), 200), 1);
  std::vector<uchar> expected;
  // Encoding the same crop in memory at quality 85 and comparing whole files catches a different
  // quality setting, which comparing sizes would not.
  cv::imencode(".jpg", src(cv::Rect(0, 0, 200, 200)), expected, {cv::IMWRITE_JPEG_QUALITY, 85});
  EXPECT_EQ(photoline::testkit::readFile(dir.file("b.jpg")), std::string(expected.begin(), expected.end()));
}

// --- refusals: nothing is written ---

TEST(Refusals, NothingIsWrittenAndTheRefusalIsReturned) {
  struct Case {
    const char* what;
    cv::Mat image;
    int maxSide;
    const char* message;
  };
  // For "zero rows", 1000 / 50 = 20 and 10 / 20 truncates to 0 rows. For "huge target" the float
  // result reaches 2^31 and is held at INT_MAX, so it is refused as larger than the source. The
  // 16-bit case needs a valid target of 30, because canResample checks the sample depth last.
  const Case cases[] = {
      {"maxSide 0", noise(40, 60, CV_8UC3, 7), 0, "Can not resize to 0 width or height"},
      {"negative maxSide", noise(40, 60, CV_8UC3, 7), -5, "Can not resize to 0 width or height"},
      {"zero rows", noise(10, 1000, CV_8UC3, 7), 50, "Can not resize to 0 width or height"},
      {"empty image", cv::Mat(), 50, "Can not resize to 0 width or height"},
      {"larger target", noise(40, 60, CV_8UC3, 7), 120, "Only support for downsampling"},
      {"huge target", noise(40, 60, CV_8UC3, 7), 2147483647, "Only support for downsampling"},
      {"16-bit samples", noise(40, 60, CV_16UC3, 7), 30, "Only support for 8-bit samples"},
  };
  ScratchDir dir;
  const std::string out = dir.file("never.png");
  for (const Case& c : cases) {
    std::string printed;
    EXPECT_EQ(printing(printed, [&] { return downsize(c.image, out, c.maxSide); }), -2) << c.what;
    EXPECT_EQ(printed, c.message) << c.what;
    // Both exports go through canResample, so the same message is expected from each.
    EXPECT_EQ(printing(printed, [&] { return blocks(c.image, out, c.maxSide); }), -2) << c.what;
    EXPECT_EQ(printed, c.message) << c.what;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
  }
}

TEST(Refusals, OutputPathsThatCannotBeNarrowed) {
  // The narrowing buffer holds the wide length plus one byte: a non-ASCII name needs more.
  ScratchDir dir;
  const cv::Mat src = noise(20, 20, CV_8UC3, 8);
  // The file name has 8 wide characters but 9 bytes in UTF-8, as the accented letter takes two.
  // With its terminator it is one byte too long for the buffer.
  EXPECT_EQ(downsize(src, dir.file("caf\xc3\xa9.png"), 10), -2);
  EXPECT_EQ(blocks(src, dir.file("caf\xc3\xa9.png"), 10), -2);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // The null path is only noticed in writeImage, after the resampling has succeeded.
  EXPECT_EQ(Downsizer(src, nullptr, 10, kArea), -2);
  EXPECT_EQ(AreaResampling(src, nullptr, 10), -2);
}

// --- methods, and the file route ---

TEST(Methods, OnlyAreaResamplingExceptForSixteenBitFourChannelFiles) {
  ScratchDir dir;
  cv::imwrite(dir.file("eight.png"), noise(40, 60, CV_8UC3, 9));
  const cv::Mat deep = noise(40, 60, CV_16UC4, 10);
  cv::imwrite(dir.file("deep.png"), deep);
  std::string printed;

  // The exports number their results differently: an unsupported method is -1 here but 1 from
  // Downsizer_FreeImage, where 1 from Downsizer means written.
  EXPECT_EQ(printing(printed, [&] { return downsize(noise(40, 60, CV_8UC3, 9), dir.file("m.png"), 30, kMethod0); }), -1);
  EXPECT_EQ(printed, "Unsupported method !");
  EXPECT_EQ(printing(printed, [&] { return downsizeFile(dir.file("eight.png"), dir.file("m.png"), 30, kMethod0); }), 1);
  EXPECT_EQ(printed, "Unsupported method !");
  EXPECT_FALSE(std::filesystem::exists(dir.file("m.png")));

  // The 16-bit four-channel file is resized bilinearly whatever the method, also upwards.
  for (const auto& [maxSide, method] : {std::pair{30, kMethod0}, std::pair{90, kArea}}) {
    // The source is 60 x 40, so 30 gives 30 x 20 and 90 gives 90 x 60. The area route would refuse
    // both for their 16-bit samples, and the second for its size as well; this route does not call
    // canResample.
    ASSERT_EQ(downsizeFile(dir.file("deep.png"), dir.file("d.png"), maxSide, method), 0);
    const cv::Mat out = readBack(dir.file("d.png"));
    cv::Mat expected;
    cv::resize(deep, expected, {maxSide, maxSide * 2 / 3}, 0, 0, cv::INTER_LINEAR);
    EXPECT_TRUE(same(out, expected)) << maxSide;
  }
}

TEST(DownsizerFreeImage, ReadsTheFileAndAreaResamplesIt) {
  ScratchDir dir;
  const cv::Mat src = noise(80, 120, CV_8UC4, 11);
  cv::imwrite(dir.file("in.png"), src);
  ASSERT_EQ(downsizeFile(dir.file("in.png"), dir.file("out.png"), 120), 0);
  EXPECT_TRUE(same(readBack(dir.file("out.png")), src));  // all four channels kept
  ASSERT_EQ(downsizeFile(dir.file("in.png"), dir.file("half.png"), 60), 0);
  ASSERT_EQ(downsize(src, dir.file("half2.png"), 60), 1);
  // The file export and the matrix export must agree pixel for pixel, as both end in
  // resampleAndWrite; only their success codes, 0 and 1, differ.
  EXPECT_TRUE(same(readBack(dir.file("half.png")), readBack(dir.file("half2.png"))));
}

TEST(DownsizerFreeImage, RefusesUnreadableFilesAndEmptyTargets) {
  ScratchDir dir;
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is read.
  std::ofstream(dir.file("broken.png")) << "not an image";
  std::string printed;
  for (const std::string& in : {dir.file("missing.png"), dir.file("broken.png")}) {
    EXPECT_EQ(printing(printed, [&] { return downsizeFile(in, dir.file("o.png"), 10); }), 5) << in;
    EXPECT_EQ(printed, "Error when read image!");
  }
  // The input is read before the output path is used, so two null paths report an unreadable file.
  EXPECT_EQ(Downsizer_FreeImage(nullptr, nullptr, 10, kArea), 5);
  // 400 / 50 = 8, and 4 / 8 truncates to 0 rows. The bilinear route makes this check itself, with
  // the same message as canResample.
  cv::imwrite(dir.file("deep.png"), noise(4, 400, CV_16UC4, 12));
  EXPECT_EQ(printing(printed, [&] { return downsizeFile(dir.file("deep.png"), dir.file("o.png"), 50); }), -2);
  EXPECT_EQ(printed, "Can not resize to 0 width or height");
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.png")));
}

TEST(DownsizerFreeImage, HeadersOutOfRangeAreUnreadable) {
  ScratchDir dir;
  for (const std::string& bad : photoline::testkit::writeHeadersOutOfRange(dir.path())) {
    std::string printed;
    // Whether the reader throws or returns an error, the image ends up empty and the result is 5.
    EXPECT_EQ(printing(printed, [&] { return downsizeFile(bad, dir.file("o.png"), 10); }), 5) << bad;
    EXPECT_EQ(printed, "Error when read image!");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.png")));
}

// --- writing: whole files or nothing ---

// Every export on every output it cannot write: -2, the reason printed, no
// file made and an earlier file at the path unchanged, no scratch left.
TEST(Writing, AnOutputThatCannotBeWrittenIsRefused) {
  ScratchDir dir;
  const cv::Mat src = noise(40, 60, CV_8UC3, 14);
  cv::imwrite(dir.file("in.png"), src);
  cv::imwrite(dir.file("deep.png"), noise(40, 60, CV_16UC4, 15));
  struct Case {
    std::string what, out, reason;
  };
  std::vector<Case> cases = {
      {"missing folder", dir.file("missing/o.jpg"), "No such file or directory"},
      {"under a regular file", dir.file("in.png") + "/o.jpg", "Not a directory"},
      {"no encoder for the extension", dir.file("o.unknown"), ""},
  };
  const std::string device = photoline::testkit::fullDevice(dir, "full.jpg");
  if (!device.empty()) cases.push_back({"full device", device, "No space left on device"});
  photoline::testkit::TmpfsMount disk("size=64k");
  photoline::testkit::TmpfsMount readOnly("ro,size=64k");
  if (disk.available() && readOnly.available()) {
    // The earlier file has to be written before the filesystem is filled, so that there is content
    // a failed write could damage.
    ASSERT_TRUE(photoline::testkit::writeBytes(disk.file("old.jpg"), "the previous result"));
    ASSERT_TRUE(photoline::testkit::fillFilesystem(disk.path()));
    cases.push_back({"full disk", disk.file("old.jpg"), "No space left on device"});
    cases.push_back({"read-only filesystem", readOnly.file("o.jpg"), "Read-only file system"});
  } else {
    // Without both mounts these cases are left out with a note, and the others still run.
    std::printf("full and read-only disk cases not run: %s\n", disk.why().c_str());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool isDevice = c.out == device;
    // Taken before any export runs and compared after each one, so an earlier file that was
    // changed, or a new one with content, shows up. The device's content is neither read nor
    // compared.
    const std::string before = isDevice ? "" : photoline::testkit::readFile(c.out);
    const std::string message = "Can not write the image: cannot write " + c.out + ": " + c.reason;
    auto expectRefused = [&](int result, const std::string& printed) {
      EXPECT_EQ(result, -2);
      if (c.reason.empty()) {
        // With no fixed reason to expect, only the start of the message is checked; rfind with
        // position 0 matches nowhere else.
        EXPECT_EQ(printed.rfind(message, 0), 0u) << printed;
      } else {
        EXPECT_EQ(printed, message);
      }
      if (!isDevice) {
        EXPECT_EQ(photoline::testkit::readFile(c.out), before);
      }
    };
    std::string printed;
    // printed is bound by reference, so expectRefused sees the captured text whichever argument is
    // evaluated first.
    expectRefused(printing(printed, [&] { return downsize(src, c.out, 30); }), printed);
    expectRefused(printing(printed, [&] { return blocks(src, c.out, 30); }), printed);
    expectRefused(printing(printed, [&] { return downsizeFile(dir.file("in.png"), c.out, 30); }), printed);
    // The 16-bit file takes the bilinear route, which calls writeImage on its own rather than
    // through resampleAndWrite.
    expectRefused(printing(printed, [&] { return downsizeFile(dir.file("deep.png"), c.out, 30); }), printed);
  }
  // A write that failed midway must not leave its temporary file beside the target.
  for (const std::string& folder : {dir.path(), disk.path()})
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.unknown")));
}

// An image no encoder takes (two channels) is refused, not thrown at the caller.
TEST(Writing, AnImageTheEncoderRefusesIsRefused) {
  ScratchDir dir;
  const cv::Mat two = noise(40, 60, CV_8UC2, 16);
  std::string printed;
  // Resampling handles two channels through the general addRow, so the refusal comes from the
  // encoder. The text after the path is left open.
  EXPECT_EQ(printing(printed, [&] { return downsize(two, dir.file("o.png"), 30); }), -2);
  EXPECT_EQ(printed.rfind("Can not write the image: cannot write " + dir.file("o.png") + ": ", 0), 0u) << printed;
  EXPECT_EQ(printing(printed, [&] { return blocks(two, dir.file("o.png"), 30); }), -2);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ReadImageToMat, DecodesAsStoredOrLeavesTheImageEmpty) {
  ScratchDir dir;
  const cv::Mat deep = noise(5, 7, CV_16UC3, 13);
  cv::imwrite(dir.file("deep.png"), deep);
  cv::Mat image;
  std::wstring good = photoline::widenPath(dir.file("deep.png"));
  // The flag -1 is IMREAD_UNCHANGED, so 16-bit samples must come back as 16-bit.
  EXPECT_EQ(ReadImageToMat(good.data(), image, -1), 0);
  EXPECT_TRUE(same(image, deep));
  std::wstring missing = photoline::widenPath(dir.file("missing.png"));
  EXPECT_NE(ReadImageToMat(missing.data(), image, -1), 0);
  EXPECT_TRUE(image.empty());  // an earlier image does not survive a failed read
  EXPECT_NE(ReadImageToMat(nullptr, image, -1), 0);
  EXPECT_TRUE(image.empty());
  // A header out of range: refused like any file that cannot be decoded, not thrown.
  ASSERT_TRUE(photoline::testkit::writeBytes(dir.file("huge.bmp"), photoline::testkit::hugeHeaderBmp()));
  std::wstring huge = photoline::widenPath(dir.file("huge.bmp"));
  // Filled again because the failed reads above left it empty; only then does an empty result show
  // that this read cleared it.
  image = deep.clone();
  EXPECT_EQ(ReadImageToMat(huge.data(), image, -1), 1);
  EXPECT_TRUE(image.empty());
}

}  // namespace
