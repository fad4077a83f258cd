// The command line of cornertally.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include <opencv2/imgcodecs.hpp>

#include "common/read_image.h"
#include "common/replace_file.h"
#include "corner_count.h"

namespace photoline::corner_count {
namespace {

// Relative to the working folder the program is started in. POSIX reads the doubled slash as one,
// so this names mask/1.png.
const char* const kDefaultMask = "mask//1.png";
// The tolerance of an outline of n points is kErrorScale * n^kErrorExponent.
constexpr double kErrorScale = 2.0;
// A long outline gets only a slightly larger tolerance: for n = 296, 2 x 296^0.1 is 3.533.
// fitSegments compares it with a squared distance, so that allows about 1.88 pixels.
constexpr double kErrorExponent = 0.1;
constexpr int kFailed = -1;

// Both strings are pasted in as they are, with no escaping, so error must hold no quote or
// backslash. count is raw JSON: digits make a number, while a pair of quotes makes the empty
// string used for failures.
std::string resultJson(const std::string& error, const std::string& count) {
  return "{\"ErrorMessage\":\"" + error + "\",\"Auto_NumberOfConner\":" + count + "}";
}

// Writes a result when there is a file to write it to; a file that cannot be
// written is said on standard output.
bool writeResult(const std::string& outputPath, const std::string& json) {
  // No path counts as success, so failure branches can call this without checking for one first.
  if (outputPath.empty()) return true;
  std::string why;
  if (replaceFile(outputPath, json, &why)) return true;
  std::fputs(("\n" + why).c_str(), stdout);
  return false;
}

// Declared ahead because runCornertally calls it before its definition, which sits in the reopened
// unnamed namespace below.
int countAndWrite(const std::string& maskPath, const std::string& outputPath);

}  // namespace

// A namespace-scope const has internal linkage by default; the extern declaration in the header is
// what lets other sources link to this one.
const char* const kUsage =
    "usage: cornertally [mask_path [output_path]]\n"
    "Fits cubic Bezier segments to the outlines and holes of a mask (non-zero pixels\n"
    "are the shape), prints their number and its level (LevelZero to LevelFive) and\n"
    "writes {\"ErrorMessage\":\"\",\"Auto_NumberOfConner\":N} to output_path, replaced whole.\n"
    "mask_path defaults to mask//1.png; without output_path no file is written.\n"
    "Exit code 0 when counted; -1 (255 in a shell) when the mask cannot be read (the file\n"
    "then says \"cannot read image file\") or output_path cannot be written.\n";

int runCornertally(int argc, char** argv) {
  // The flags count only as the sole argument. With a second argument, "--help" is taken as a mask
  // path.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string maskPath = argc > 1 ? argv[1] : kDefaultMask;
  const std::string outputPath = argc > 2 ? argv[2] : "";
  try {
    return countAndWrite(maskPath, outputPath);
  } catch (const std::exception& e) {
    // Out of memory in the count: no count, and no earlier result left to be read as this one.
    const bool noMemory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
                          (dynamic_cast<const cv::Exception*>(&e) != nullptr &&
                           static_cast<const cv::Exception&>(e).code == cv::Error::StsNoMem);
    std::fputs(noMemory ? "\ncan not count corners: out of memory" : ("\ncan not count corners: " + std::string(e.what())).c_str(),
               stdout);
    // The outcome is ignored because the run has failed either way; writeResult prints its own
    // reason.
    writeResult(outputPath, resultJson("cannot count corners", "\"\""));
    return kFailed;
  }
}

namespace {

int countAndWrite(const std::string& maskPath, const std::string& outputPath) {
  const cv::Mat mask = imreadOrEmpty(maskPath, cv::IMREAD_GRAYSCALE);
  if (mask.empty()) {
    std::fputs("can not read image", stdout);
    writeResult(outputPath, resultJson("cannot read image file", "\"\""));
    return kFailed;
  }

  // Started after decoding, so the time printed covers tracing, fitting and the lines printed per
  // outline, but not reading the mask.
  const double start = static_cast<double>(cv::getTickCount());
  const auto contours = findLargeContours(mask);
  std::printf("\n error = %f", kErrorScale);
  int corners = 0;
  for (const auto& contour : contours) {
    const int n = static_cast<int>(contour.size());
    const double epsilon = kErrorScale * std::pow(n, kErrorExponent);
    std::printf("\n auto error = %f", epsilon);
    std::vector<cv::Point2d> points(contour.begin(), contour.end());
    std::vector<Segment> segments;
    // The outline is fitted as an open chain from its first traced pixel to its last; the closing
    // step back to the start gets no segment.
    fitSegments(points, 0, n - 1, epsilon, segments);
    std::printf("\n old size = %d; new size = %d", n, static_cast<int>(segments.size()));
    corners += static_cast<int>(segments.size());
  }
  const double elapsedMs = (static_cast<double>(cv::getTickCount()) - start) / cv::getTickFrequency() * 1000.0;
  std::printf("\nsum points = %d", corners);
  std::fflush(stdout);
  std::cout << "\n time in milisecond = " << elapsedMs << std::flush;

  if (!outputPath.empty()) {
    // Returning here skips the level, so output without a level line marks a run whose result was
    // not stored.
    if (!writeResult(outputPath, resultJson("", std::to_string(corners)))) return kFailed;
  } else {
    // The "incorrect syntax" result has no file to go to: say so instead.
    std::fputs("\nincorrect syntax: no output_path given, the result is not written to a file"
               "\nusage: cornertally [mask_path [output_path]]",
               stdout);
  }
  std::fputs(levelText(corners), stdout);
  return 0;
}

}  // namespace

}  // namespace photoline::corner_count
