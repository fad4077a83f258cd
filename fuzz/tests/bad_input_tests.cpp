// Every export that has a result code for failure, given images it cannot
// use: it returns that code, and no exception reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bad_images.h"
#include "common/paths.h"
#include "test_support.h"

#ifdef PHOTOLINE_HAS_IntricacyGauge
#include "IntricacyGauge/IntricacyGauge.h"
#endif
#ifdef PHOTOLINE_HAS_LightMeter
#include "LightMeter/LightMeter.h"
#endif
#ifdef PHOTOLINE_HAS_PersonaFinder
#include "PersonaFinder/PersonaFinder.h"
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
#include "BagPlacer/BagPlacer.h"
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
#include "OverlaySpotter/OverlaySpotter.h"
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
#include "libPairCompare/libPairCompare.h"
#endif
#ifdef PHOTOLINE_HAS_SurroundScore
#include "SurroundScore/SurroundScore.h"
#endif
#ifdef PHOTOLINE_HAS_Downsizer
#include "Downsizer/Downsizer.h"
#include "DownsizerLib/DownsizerLib.h"
#endif

// A header claiming a huge picture makes FreeImage ask for tens of gigabytes:
// under AddressSanitizer the allocator refuses it, as the normal one does,
// instead of ending the test.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using photoline::testkit::ScratchDir;

// The name goes into the failure trace. Copying a cv::Mat copies its header and shares its pixels,
// so an export takes the image by value without duplicating the data.
struct BadImage {
  const char* name;
  cv::Mat image;
};

// A black frame with a brighter rectangle starting a quarter of the way in and half as large: 60
// rows by 80 columns gives 40 x 30 pixels at (20, 15). With one row, 1 / 4 and 1 / 2 are both 0,
// so the rectangle is empty and the frame stays black.
cv::Mat filled(int rows, int cols, int type) {
  cv::Mat m(rows, cols, type, cv::Scalar::all(0));
  // 50000 would saturate to 255 in 8-bit samples, hence the smaller value for that depth.
  m(cv::Rect(cols / 4, rows / 4, cols / 2, rows / 2)).setTo(cv::Scalar::all(CV_MAT_DEPTH(type) == CV_8U ? 200 : 50000));
  return m;
}

// Some of these layouts are usable by some exports, grey by make3channels for example, so the
// lists in matExports also hold success codes. The "zero rows" image keeps a valid type and 40
// columns, which catches an export that looks at those alone.
std::vector<BadImage> badImages() {
  return {
      {"empty", cv::Mat()},
      {"zero rows", cv::Mat(0, 40, CV_8UC3)},
      {"grey", filled(60, 80, CV_8UC1)},
      {"two channels", filled(60, 80, CV_8UC2)},
      {"16-bit", filled(60, 80, CV_16UC3)},
      {"float", filled(60, 80, CV_32FC3)},
      {"four channels", filled(60, 80, CV_8UC4)},
      {"16-bit four channels", filled(60, 80, CV_16UC4)},
      {"one row", filled(1, 80, CV_8UC3)},
  };
}

// The result of a call, or the exception that escaped it.
struct Outcome {
  bool threw = false;
  std::string what;
  int result = 0;
};

// Turns an escaped exception into data, so the test can report it and go on to the next image.
// After a throw, result is still its initial 0, so threw must be looked at first.
Outcome call(const std::function<int()>& f) {
  Outcome o;
  // GoogleTest allows one stdout capture at a time. Both handlers below swallow the exception so
  // that each path reaches the call that ends the capture; otherwise the next call would start a
  // second one.
  testing::internal::CaptureStdout();
  try {
    o.result = f();
  } catch (const std::exception& e) {
    o.threw = true;
    o.what = e.what();
  } catch (...) {
    o.threw = true;
    o.what = "unknown exception";
  }
  // Buffered text is pushed out while the capture is still on, then dropped with the rest.
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  return o;
}

// Adapts exports with different signatures to one shape: an image in, a number out. Output
// parameters live inside the lambdas and are discarded.
struct MatExport {
  const char* name;
  std::function<int(const cv::Mat&)> run;
  // The result an image it cannot use gives; any defined result is accepted
  // for the layouts the export handles.
  std::vector<int> allowed;
};

// An export joins the list only when its library's macro is defined, so a build with none of them
// gives an empty list.
std::vector<MatExport> matExports() {
  std::vector<MatExport> exports;
#ifdef PHOTOLINE_HAS_IntricacyGauge
  exports.push_back({"IntricacyGauge", [](const cv::Mat& m) { int score = 0; return IntricacyGauge(m, score); }, {0, 2}});
#endif
#ifdef PHOTOLINE_HAS_LightMeter
  exports.push_back({"exprosureLevel", [](const cv::Mat& m) { int o = 0, u = 0; return exprosureLevel(m, nullptr, o, u); }, {0, 1}});
#endif
#ifdef PHOTOLINE_HAS_PersonaFinder
  exports.push_back({"HaveSkin", [](const cv::Mat& m) { bool s = false; int p = 0; return HaveSkin(m, s, p); }, {0, 2}});
  exports.push_back({"HumanModelDll", [](const cv::Mat& m) { int r = 0; return HumanModelDll(m, r); }, {0}});
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
  exports.push_back({"AligmentForBags", [](const cv::Mat& m) { RECT r{}; return AligmentForBags(m, nullptr, -1, 500, r); }, {0, 1, -2}});
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
  // The method is captured by value because the lambdas run after this loop has ended. Their empty
  // allowed lists mean that only an escaping exception fails.
  for (const auto method : {METHOD_AKAZE, METHOD_ORB, METHOD_FAST_ORB}) {
    exports.push_back({"overlaySpotter (as photo)",
                       [method](const cv::Mat& m) { return overlaySpotter(m, filled(20, 20, CV_8UC3), method); }, {}});
    // The image under test moves to the second argument, with a usable photo as the first, so each
    // side is tried alone.
    exports.push_back({"overlaySpotter (as mark)",
                       [method](const cv::Mat& m) { return overlaySpotter(filled(60, 80, CV_8UC3), m, method); }, {}});
  }
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
  exports.push_back({"findDifferences", [](const cv::Mat& m) { cv::Mat r; return findDifferences(m, filled(60, 80, CV_8UC3), r, 10); }, {0, 1}});
  // The bool exports are cast to int, so 1 means success here, while for findDifferences above it
  // means failure.
  exports.push_back({"diffImages", [](const cv::Mat& m) { cv::Mat r; return int(diffImages(m, filled(60, 80, CV_8UC3), r, 10)); }, {0, 1}});
  exports.push_back({"convert4channels", [](const cv::Mat& m) { cv::Mat r; return int(convert4channels(m, r)); }, {0, 1}});
  // make3channels changes its argument through a reference, so it gets a copy of the const image.
  exports.push_back({"make3channels", [](const cv::Mat& m) { cv::Mat c = m.clone(); return int(make3channels(c)); }, {0, 1}});
#endif
#ifdef PHOTOLINE_HAS_Downsizer
  exports.push_back({"Downsizer", [](const cv::Mat& m) {
                       ScratchDir dir;
                       // The path is kept in a named string because the export takes a pointer to
                       // writable characters, which must stay valid during the call.
                       std::wstring out = photoline::widenPath(dir.file("o.png"));
                       return Downsizer(m, out.data(), 20, zkResamplingArea);
                     }, {1, -2}});
  exports.push_back({"AreaResampling", [](const cv::Mat& m) {
                       ScratchDir dir;
                       std::wstring out = photoline::widenPath(dir.file("o.jpg"));
                       return AreaResampling(m, out.data(), 20);
                     }, {1, -2}});
#endif
  return exports;
}

TEST(BadInput, MatExportsReturnTheirFailureCode) {
  for (const MatExport& e : matExports()) {
    // The list is built anew for each export, so pixels changed by one cannot reach the next.
    for (const BadImage& b : badImages()) {
      SCOPED_TRACE(std::string(e.name) + " on " + b.name);
      const Outcome o = call([&] { return e.run(b.image); });
      EXPECT_FALSE(o.threw) << o.what;
      // A thrown call has no result to judge, and an empty list accepts whatever number came back.
      if (!o.threw && !e.allowed.empty()) {
        EXPECT_NE(std::find(e.allowed.begin(), e.allowed.end(), o.result), e.allowed.end()) << o.result;
      }
    }
  }
}

// The exports that read a file, on files whose header is out of range.
TEST(BadInput, FileExportsReportUnreadableFiles) {
  ScratchDir dir;
  const std::pair<const char*, std::string> files[] = {
      {"huge.bmp", photoline::testkit::hugeHeaderBmp()},
      {"zero-width.pfm", photoline::testkit::zeroWidthPfm()},
      {"junk.png", "not an image"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    // Stops the test if the file was not written, since the checks below would then be about a
    // missing file.
    ASSERT_TRUE(photoline::testkit::writeBytes(dir.file(name), bytes));
    std::wstring path = photoline::widenPath(dir.file(name));
#ifdef PHOTOLINE_HAS_SurroundScore
    BgGraderInfo info{};
    // call carries only an int, so the struct is filled through the captured reference and the
    // returned 0 is a dummy. The struct starts zeroed, so the grade of -1 expected below must come
    // from getBgInfo.
    const Outcome grade = call([&] { info = getBgInfo(path.data()); return 0; });
    EXPECT_FALSE(grade.threw) << grade.what;
    EXPECT_EQ(info.found, 0);
    EXPECT_EQ(info.grade, -1);
#endif
#ifdef PHOTOLINE_HAS_Downsizer
    std::wstring out = photoline::widenPath(dir.file("o.png"));
    const Outcome down = call([&] { return Downsizer_FreeImage(path.data(), out.data(), 10, zkResamplingArea); });
    EXPECT_FALSE(down.threw) << down.what;
    EXPECT_EQ(down.result, 5);
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
    // The same unreadable file serves as both arguments; no particular result is required.
    const Outcome spot = call([&] { return overlaySpotters(path.data(), path.data(), METHOD_AKAZE); });
    EXPECT_FALSE(spot.threw) << spot.what;
#endif
  }
}

}  // namespace
