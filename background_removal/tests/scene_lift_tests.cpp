// The export end to end, with the real potrace and ImageMagick.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "SceneLift/SceneLift.h"
#include "common/paths.h"
#include "common/run_program.h"
#include "contours/edge_repair.h"
#include "contours/work_image.h"
#include "background_removal.h"
#include "test_support.h"

namespace fs = std::filesystem;
using photoline::testkit::samplePath;
using photoline::testkit::ScopedEnv;
using photoline::testkit::ScratchDir;

namespace {

int sceneLift(const std::string& source, const std::string& folder, int keepGreyPatches = 0, int borderMode = 0) {
  std::wstring s = photoline::widenPath(source);
  std::wstring f = photoline::widenPath(folder);
  return SceneLift(s.data(), f.data(), keepGreyPatches, borderMode);
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const cv::Scalar kObjectColour(40, 90, 200);

// An object on a white background: a rounded product with a dark band.
cv::Mat productPhoto(int w, int h) {
  cv::Mat img(h, w, CV_8UC3, cv::Scalar(255, 255, 255));
  const cv::Point centre(w / 2, h / 2);
  cv::ellipse(img, centre, cv::Size(w / 4, h / 3), 0, 0, 360, kObjectColour, cv::FILLED);
  cv::rectangle(img, cv::Rect(w / 2 - w / 8, h / 2 - h / 20, w / 4, h / 10), cv::Scalar(20, 20, 20), cv::FILLED);
  return img;
}

bool nearColour(const cv::Vec3b& px, const cv::Scalar& c, int tolerance) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(px[k] - static_cast<int>(c[k])) > tolerance) return false;
  return true;
}

// The cut-out as it ran when every variant worked alone, one after the other:
// each decodes and segments the photo itself and writes straight into the
// output folder.
void sequentialSceneLift(const std::string& source, const std::string& folder, int keepGreyPatches, int borderMode) {
  using namespace photoline::background_removal;
  const std::vector<std::string> results = resultPaths(folder, photoline::fileNameOf(source));
  for (int v = 0; v < 4; ++v) {
    const cv::Mat photo = cv::imread(source, cv::IMREAD_COLOR);
    if (photo.empty()) continue;
    const cv::Mat work = photoline::contours::reduceToWorkImage(photo, photoline::contours::kCutoutMaxSide);
    const auto maps = photoline::contours::buildEdgeMaps(work, borderMode);
    const auto polygon = findObjectPolygon(maps.edgeMap, work, borderMode);
    if (!polygon) continue;
    const cv::Mat regions = watershedRegions(work, *polygon, kVariants[v].nearInset, borderMode);
    const cv::Mat fg = foregroundMask(regions, maps.edgeMap, maps.strongMask, kVariants[v].mergeEdges);
    cv::Mat outlinePicture;
    const cv::Mat silhouette = makeSilhouette(work, fg, keepGreyPatches, *polygon, outlinePicture);
    if (!cv::imwrite(scratchPath(folder, kSilhouetteFile), silhouette)) continue;
    if (!traceOutline(photo.cols, photo.rows, folder)) continue;
    compositeResult(photo, results[v], folder, keepGreyPatches, outlinePicture);
  }
}

// Every entry of a folder with its kind and, for files, its bytes.
std::map<std::string, std::string> folderState(const std::string& dir) {
  std::map<std::string, std::string> state;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink()) {
      state[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      state[name] = photoline::testkit::readFile(e.path().string());
    } else {
      state[name] = "other";
    }
  }
  return state;
}

// What a run leaves: the folder, what it printed, where it left the
// process-wide generator, and whether it ended with an error.
struct RunOutcome {
  std::map<std::string, std::string> files;
  std::string printed;
  std::uint64_t rngState = 0;
  bool threw = false;
};

template <typename Run>
RunOutcome outcomeOf(const std::string& folder, Run run) {
  RunOutcome o;
  cv::theRNG().state = 0x2545F4914F6CDD1DULL;
  testing::internal::CaptureStdout();
  try {
    run();
  } catch (const cv::Exception&) {
    o.threw = true;
  }
  o.printed = testing::internal::GetCapturedStdout();
  o.rngState = cv::theRNG().state;
  o.files = folderState(folder);
  return o;
}

void expectSameOutcome(const RunOutcome& got, const RunOutcome& want) {
  EXPECT_EQ(got.printed, want.printed);
  EXPECT_EQ(got.rngState, want.rngState);
  EXPECT_EQ(got.threw, want.threw);
  std::vector<std::string> gotNames, wantNames;
  for (const auto& [name, bytes] : got.files) gotNames.push_back(name);
  for (const auto& [name, bytes] : want.files) wantNames.push_back(name);
  ASSERT_EQ(gotNames, wantNames);
  for (const auto& [name, bytes] : want.files) EXPECT_TRUE(got.files.at(name) == bytes) << name << " differs";
}

}  // namespace

TEST(SceneLift, DrawnProductGivesFourCutOutsOnWhite) {
  ScratchDir dir;
  const cv::Mat photo = productPhoto(640, 480);
  const std::string source = dir.file("product.png");
  ASSERT_TRUE(cv::imwrite(source, photo));
  const std::string out = dir.file("out");
  fs::create_directory(out);

  EXPECT_EQ(sceneLift(source, out), 0);
  const std::vector<std::string> expected{"result1_product.png", "result2_product.png", "result3_product.png",
                                          "result4_product.png", "zukOut.bmp",          "zukOut.eps",
                                          "zukOut.png",          "zukOut1.png"};
  EXPECT_EQ(filesIn(out), expected);
  for (int v = 1; v <= 4; ++v) {
    const cv::Mat r = cv::imread(out + "/result" + std::to_string(v) + "_product.png", cv::IMREAD_COLOR);
    ASSERT_EQ(r.size(), photo.size()) << v;
    EXPECT_EQ(r.at<cv::Vec3b>(10, 10), cv::Vec3b(255, 255, 255)) << v;
    EXPECT_EQ(r.at<cv::Vec3b>(470, 630), cv::Vec3b(255, 255, 255)) << v;
    EXPECT_TRUE(nearColour(r.at<cv::Vec3b>(150, 320), kObjectColour, 3)) << v << " " << r.at<cv::Vec3b>(150, 320);
    EXPECT_TRUE(nearColour(r.at<cv::Vec3b>(240, 320), cv::Scalar(20, 20, 20), 3)) << v;
    // White around the object, its colours inside: most pixels agree with the photo.
    cv::Mat diff;
    cv::absdiff(r, photo, diff);
    EXPECT_LT(cv::countNonZero(cv::Mat(diff.reshape(1) > 40)), 640 * 480 * 3 / 100) << v;
  }

  // zukOut.bmp holds variant 4's silhouette, zukOut.png its composite.
  using namespace photoline::background_removal;
  const cv::Mat work = photoline::contours::reduceToWorkImage(photo, photoline::contours::kCutoutMaxSide);
  const auto maps = photoline::contours::buildEdgeMaps(work, 0);
  const auto polygon = findObjectPolygon(maps.edgeMap, work, 0);
  ASSERT_TRUE(polygon);
  const cv::Mat regions = watershedRegions(work, *polygon, kVariants[3].nearInset, 0);
  cv::Mat unused;
  const cv::Mat silhouette = makeSilhouette(
      work, foregroundMask(regions, maps.edgeMap, maps.strongMask, kVariants[3].mergeEdges), 0, *polygon, unused);
  const cv::Mat written = cv::imread(out + "/zukOut.bmp", cv::IMREAD_UNCHANGED);
  ASSERT_EQ(written.size(), silhouette.size());
  EXPECT_EQ(cv::norm(written, silhouette, cv::NORM_INF), 0);
  const cv::Mat composite = cv::imread(out + "/zukOut.png", cv::IMREAD_UNCHANGED);
  EXPECT_EQ(composite.type(), CV_8UC4);
  EXPECT_EQ(composite.size(), photo.size());
}

TEST(SceneLift, LargePhotoIsSegmentedReducedAndCutOutAtFullSize) {
  ScratchDir dir;
  const cv::Mat photo = productPhoto(1500, 1100);
  const std::string source = dir.file("large.jpg");
  ASSERT_TRUE(cv::imwrite(source, photo));
  EXPECT_EQ(sceneLift(source, dir.path()), 0);
  EXPECT_EQ(cv::imread(dir.file("zukOut.bmp")).size(), cv::Size(1000, 733));
  const cv::Mat r = cv::imread(dir.file("result3_large.jpg"), cv::IMREAD_COLOR);
  ASSERT_EQ(r.size(), photo.size());
  EXPECT_TRUE(nearColour(r.at<cv::Vec3b>(20, 20), cv::Scalar(255, 255, 255), 3));
  EXPECT_TRUE(nearColour(r.at<cv::Vec3b>(300, 750), kObjectColour, 8)) << r.at<cv::Vec3b>(300, 750);
}

TEST(SceneLift, RealProductPhoto) {
  ScratchDir dir;
  const std::string source = samplePath("go-turns-two-280x360.jpeg");
  const cv::Mat photo = cv::imread(source, cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  EXPECT_EQ(sceneLift(source, dir.path()), 0);
  for (int v = 1; v <= 4; ++v) {
    const cv::Mat r = cv::imread(dir.file("result" + std::to_string(v) + "_go-turns-two-280x360.jpeg"));
    ASSERT_EQ(r.size(), photo.size()) << v;
    // The wall above the toy is white; its blue fur keeps its colour.
    EXPECT_TRUE(nearColour(r.at<cv::Vec3b>(5, 5), cv::Scalar(255, 255, 255), 6)) << v << r.at<cv::Vec3b>(5, 5);
    const cv::Vec3b fur = r.at<cv::Vec3b>(150, 60);
    EXPECT_GT(fur[0], fur[2] + 40) << v << fur;
  }
}

TEST(SceneLift, GreyPatchesAndBorderModeStillGiveFullSizeResults) {
  ScratchDir dir;
  cv::Mat photo = productPhoto(480, 360);
  // A soft grey shadow beside the product.
  cv::Mat shadow(photo.size(), CV_8UC3, cv::Scalar(255, 255, 255));
  cv::ellipse(shadow, cv::Point(380, 250), cv::Size(40, 25), 0, 0, 360, cv::Scalar(140, 140, 140), cv::FILLED);
  cv::GaussianBlur(shadow, shadow, cv::Size(0, 0), 6);
  cv::min(photo, shadow, photo);
  const std::string source = dir.file("shadow.png");
  ASSERT_TRUE(cv::imwrite(source, photo));
  for (const int borderMode : {0, 1}) {
    const std::string out = dir.file("b" + std::to_string(borderMode));
    fs::create_directory(out);
    EXPECT_EQ(sceneLift(source, out, 1, borderMode), 0);
    for (int v = 1; v <= 4; ++v) {
      const cv::Mat r = cv::imread(out + "/result" + std::to_string(v) + "_shadow.png", cv::IMREAD_COLOR);
      ASSERT_EQ(r.size(), photo.size()) << borderMode << " " << v;
      EXPECT_TRUE(nearColour(r.at<cv::Vec3b>(180, 240), cv::Scalar(20, 20, 20), 3)) << v;
    }
  }
}

TEST(SceneLift, BadInputWritesNothing) {
  ScratchDir dir;
  const std::string out = dir.file("out");
  fs::create_directory(out);
  const std::string good = dir.file("good.png");
  ASSERT_TRUE(cv::imwrite(good, productPhoto(200, 150)));
  const std::string notImage = dir.file("broken.jpg");
  std::ofstream(notImage) << "not an image";
  const std::string blank = dir.file("blank.png");
  ASSERT_TRUE(cv::imwrite(blank, cv::Mat(150, 200, CV_8UC3, cv::Scalar(255, 255, 255))));

  EXPECT_EQ(sceneLift(dir.file("missing.jpg"), out), 0);
  EXPECT_EQ(sceneLift(notImage, out), 0);
  EXPECT_EQ(sceneLift(dir.path() + "/", out), 0);  // names would be "result1_" ..; a folder is no photo
  EXPECT_EQ(sceneLift(blank, out), 0);             // no foreground in any variant
  // Paths that do not fit are refused, never truncated.
  EXPECT_EQ(sceneLift(dir.path() + "/" + std::string(260, 'a') + ".png", out), 0);
  EXPECT_EQ(sceneLift(good, out + "/" + std::string(250, 'b')), 0);
  // A folder of 245 bytes fits, but its result paths (+ "/result1_good.png") do not.
  const std::string longFolder = dir.path() + "/" + std::string(245 - dir.path().size() - 1, 'c');
  fs::create_directory(longFolder);
  EXPECT_EQ(sceneLift(good, longFolder), 0);
  EXPECT_TRUE(filesIn(longFolder).empty());
  EXPECT_EQ(sceneLift(good, ""), 0);
  EXPECT_EQ(SceneLift(nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(filesIn(out).empty());
}

TEST(SceneLift, TracingProgramsThatCannotRunLeaveNoResult) {
  ScratchDir dir;
  const std::string out = dir.file("out");
  fs::create_directory(out);
  const std::string first = dir.file("first.png");
  const std::string second = dir.file("second.png");
  ASSERT_TRUE(cv::imwrite(first, productPhoto(240, 180)));
  ASSERT_TRUE(cv::imwrite(second, productPhoto(300, 200)));
  ASSERT_EQ(sceneLift(first, out), 0);  // leaves scratch files behind
  ASSERT_TRUE(fs::exists(out + "/zukOut.png"));

  // Programs that are not there at all, then programs that fail.
  const std::string empty = dir.file("nothing");
  fs::create_directory(empty);
  const std::string failing = dir.file("failing");
  fs::create_directory(failing);
  for (const char* name : {"potrace", "convert"}) {
    const std::string p = failing + "/" + name;
    std::ofstream(p) << "#!/bin/sh\nexit 1\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  for (const std::string& path : {empty, failing}) {
    ScopedEnv scoped("PATH", path);
    EXPECT_EQ(sceneLift(second, out), 0);
    for (int v = 1; v <= 4; ++v)
      EXPECT_FALSE(fs::exists(out + "/result" + std::to_string(v) + "_second.png")) << path << " " << v;
    // The silhouette was written before tracing.
    EXPECT_EQ(cv::imread(out + "/zukOut.bmp").size(), cv::Size(300, 200));
    // and the private folder the variants worked in is gone.
    for (const std::string& name : filesIn(out)) EXPECT_NE(name.rfind("zukWork-", 0), 0u) << name;
  }
}

namespace {

// ImageMagick stamps the PNGs it writes with the time; with this set it leaves
// the stamps out, so two runs can be compared byte for byte.
constexpr const char* kNoTimeStamps = "SOURCE_DATE_EPOCH";

cv::Mat shadowedProduct(int w, int h) {
  cv::Mat photo = productPhoto(w, h);
  // A soft grey shadow beside the product: grey-patch material.
  cv::Mat shadow(photo.size(), CV_8UC3, cv::Scalar(255, 255, 255));
  cv::ellipse(shadow, cv::Point(w * 79 / 100, h * 69 / 100), cv::Size(w / 12, h / 14), 0, 0, 360,
              cv::Scalar(140, 140, 140), cv::FILLED);
  cv::GaussianBlur(shadow, shadow, cv::Size(0, 0), w / 80.0);
  cv::min(photo, shadow, photo);
  return photo;
}

struct SameAsOneAfterTheOther {
  const char* label;
  const char* sample;  // a shipped photo, or nullptr for a drawn one
  int width, height;   // size of the drawn photo
  const char* name;    // file name the photo is saved under
  int keepGreyPatches;
  int borderMode;
  const char* threads;  // PHOTOLINE_CUTOUT_THREADS, or nullptr
  bool endsWithError = false;
};

void PrintTo(const SameAsOneAfterTheOther& c, std::ostream* os) { *os << c.label; }

class SceneLiftConcurrent : public testing::TestWithParam<SameAsOneAfterTheOther> {};

}  // namespace

// The variants share one decode and outline and run at once in private
// folders; the output folder, what is printed and the generator must end
// exactly as when they ran one after the other in the folder itself.
TEST_P(SceneLiftConcurrent, LeavesWhatOneVariantAfterTheOtherLeaves) {
  const SameAsOneAfterTheOther& c = GetParam();
  ScratchDir dir;
  std::string source;
  if (c.sample != nullptr) {
    source = samplePath(c.sample);
  } else {
    // Saved as PNG whatever the name says: the photo is read by its content.
    ASSERT_TRUE(cv::imwrite(dir.file("drawn.png"), shadowedProduct(c.width, c.height)));
    source = dir.file(c.name);
    fs::rename(dir.file("drawn.png"), source);
  }
  const std::string seqOut = dir.file("sequential"), out = dir.file("concurrent");
  fs::create_directory(seqOut);
  fs::create_directory(out);
  ScopedEnv stamps(kNoTimeStamps, "0");
  ScopedEnv threads("PHOTOLINE_CUTOUT_THREADS", c.threads);

  const RunOutcome want =
      outcomeOf(seqOut, [&] { sequentialSceneLift(source, seqOut, c.keepGreyPatches, c.borderMode); });
  const RunOutcome got = outcomeOf(out, [&] { sceneLift(source, out, c.keepGreyPatches, c.borderMode); });
  ASSERT_FALSE(want.files.empty());
  EXPECT_EQ(want.threw, c.endsWithError);
  expectSameOutcome(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    DrawnAndRealPhotos, SceneLiftConcurrent,
    testing::Values(SameAsOneAfterTheOther{"drawn", nullptr, 480, 360, "shadow.png", 0, 0, nullptr},
                    SameAsOneAfterTheOther{"drawnGrey", nullptr, 480, 360, "shadow.png", 1, 0, nullptr},
                    SameAsOneAfterTheOther{"drawnBorder", nullptr, 480, 360, "shadow.png", 0, 1, nullptr},
                    SameAsOneAfterTheOther{"drawnGreyBorder", nullptr, 480, 360, "shadow.png", 1, 1, nullptr},
                    // Reduced to the working size; the softening gate read proportionally.
                    SameAsOneAfterTheOther{"drawnLargeGrey", nullptr, 1200, 900, "large.jpg", 1, 0, nullptr},
                    SameAsOneAfterTheOther{"drawnOneThread", nullptr, 480, 360, "shadow.png", 1, 0, "1"},
                    SameAsOneAfterTheOther{"toy", "go-turns-two-280x360.jpeg", 0, 0, "", 0, 0, nullptr},
                    SameAsOneAfterTheOther{"toyGreyBorder", "go-turns-two-280x360.jpeg", 0, 0, "", 1, 1, nullptr},
                    SameAsOneAfterTheOther{"sweetsGrey", "smarties.png", 0, 0, "", 1, 0, nullptr},
                    SameAsOneAfterTheOther{"roseBorder", "yellow_rose.png", 0, 0, "", 0, 1, nullptr},
                    // OpenCV has no GIF writer: softening the first result ends the call with its error.
                    SameAsOneAfterTheOther{"noWriterForTheResult", nullptr, 240, 180, "shadow.gif", 1, 0, nullptr, true}),
    [](const testing::TestParamInfo<SameAsOneAfterTheOther>& info) { return std::string(info.param.label); });

// Links planted at every fixed name and at the result names (one of them
// dangling) are replaced by the call's files; what they point to is never
// written, and the folder ends as a clean folder does.
TEST(SceneLift, PlantedLinksAreReplacedNeverWrittenThrough) {
  ScratchDir dir;
  const std::string source = dir.file("product.png");
  ASSERT_TRUE(cv::imwrite(source, shadowedProduct(320, 240)));
  const std::string clean = dir.file("clean"), out = dir.file("shared"), victims = dir.file("victims");
  for (const std::string& d : {clean, out, victims}) fs::create_directory(d);
  std::vector<std::string> names{"zukOut.bmp", "zukOut.eps", "zukOut1.png", "zukOut.png"};
  for (int v = 1; v <= 4; ++v) names.push_back("result" + std::to_string(v) + "_product.png");
  for (const std::string& name : names) {
    if (name != "zukOut.eps") std::ofstream(victims + "/" + name) << "victim " << name;
    fs::create_symlink(victims + "/" + name, out + "/" + name);  // zukOut.eps: a link to nowhere
  }
  const auto victimsBefore = folderState(victims);

  ScopedEnv stamps(kNoTimeStamps, "0");
  const RunOutcome want = outcomeOf(clean, [&] { sceneLift(source, clean, 1, 0); });
  const RunOutcome got = outcomeOf(out, [&] { sceneLift(source, out, 1, 0); });
  EXPECT_EQ(folderState(victims), victimsBefore);
  EXPECT_EQ(want.files.size(), names.size());
  expectSameOutcome(got, want);
}

namespace {

// Whether this account's ImageMagick may read EPS (a policy of its own allows it).
bool imageMagickReadsEps(const ScratchDir& dir) {
  const std::string eps = dir.file("probe.eps");
  std::ofstream(eps) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 4 4\n%%EndComments\n0 0 4 4 rectfill\n";
  return photoline::runProgram({"convert", eps, dir.file("probe.png")}).succeeded();
}

// A random black-on-white silhouette, as the cut-out's trace step gets it.
cv::Mat randomSilhouette(cv::RNG& rng, int w, int h) {
  cv::Mat s(h, w, CV_8UC1, cv::Scalar(255));
  for (int k = rng.uniform(1, 6); k > 0; --k) {
    std::vector<cv::Point> poly;
    for (int n = rng.uniform(3, 12); n > 0; --n) poly.emplace_back(rng.uniform(0, w), rng.uniform(0, h));
    cv::fillPoly(s, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(0));
  }
  cv::circle(s, {rng.uniform(0, w), rng.uniform(0, h)}, rng.uniform(1, w / 3 + 2), cv::Scalar(0), cv::FILLED);
  return s;
}

}  // namespace

// Ghostscript started directly, then ImageMagick on the page it wrote, leave
// exactly the files ImageMagick's own EPS reading left (byte for byte, with
// time stamps off), on silhouettes of random shapes, sizes and enlargements.
// Needs an account whose ImageMagick reads EPS, for the old route.
TEST(TraceOutline, SameFilesAsImageMagickReadingTheEpsItself) {
  using namespace photoline::background_removal;
  ScratchDir dir;
  if (!imageMagickReadsEps(dir)) GTEST_SKIP() << "this account's ImageMagick policy refuses EPS";
  ScopedEnv stamps(kNoTimeStamps, "0");
  cv::RNG rng(20270104);
  const std::string fresh = dir.file("direct"), literal = dir.file("literal");
  fs::create_directory(fresh);
  fs::create_directory(literal);
  const cv::Size sizes[] = {{1, 1}, {7, 3}, {240, 180}, {333, 517}, {1000, 750}};
  const double scales[] = {1.0, 2.37, 4.0};
  for (const cv::Size& size : sizes)
    for (double scale : scales) {
      const cv::Mat silhouette = randomSilhouette(rng, size.width, size.height);
      const int w = std::max(1, static_cast<int>(size.width * scale)), h = std::max(1, static_cast<int>(size.height * scale));
      for (const std::string& folder : {fresh, literal})
        ASSERT_TRUE(cv::imwrite(scratchPath(folder, kSilhouetteFile), silhouette));
      std::string failure;
      ASSERT_TRUE(traceOutline(w, h, fresh, &failure)) << failure;
      // The route as it was: ImageMagick reads the EPS through its own coder.
      const auto in = [&](const char* name) { return scratchPath(literal, name); };
      ASSERT_TRUE(photoline::runProgram({"potrace", in(kSilhouetteFile), "-e", "-O", "1.0"}).succeeded());
      ASSERT_TRUE(photoline::runProgram({"convert", "-resize", std::to_string(w) + "x" + std::to_string(h),
                                         in(kTraceFile), in(kRasterFile)})
                      .succeeded());
      ASSERT_TRUE(photoline::runProgram({"convert", in(kRasterFile), "-type", "TrueColorMatte", "-define",
                                         "png:color-type=6", in(kCompositeFile)})
                      .succeeded());
      EXPECT_EQ(folderState(fresh), folderState(literal)) << size << " x" << scale;
    }
}

// Run under a home without any ImageMagick policy of its own (Debian's
// system policy refuses EPS), the cut-out still writes its four results.
TEST(SceneLift, NeedsNoImageMagickPolicyOfTheUsersOwn) {
  ScratchDir dir;
  const std::string home = dir.file("home");
  fs::create_directory(home);
  ScopedEnv homeEnv("HOME", home);
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv magick("MAGICK_CONFIGURE_PATH", nullptr);
  const std::string source = dir.file("product.png"), out = dir.file("out");
  fs::create_directory(out);
  ASSERT_TRUE(cv::imwrite(source, productPhoto(240, 180)));
  std::wstring s = photoline::widenPath(source), f = photoline::widenPath(out);
  std::string failure;
  EXPECT_EQ(photoline::background_removal::SceneLiftChecked(s.data(), f.data(), 0, 0, failure), 0);
  EXPECT_EQ(failure, "");
  for (int v = 1; v <= 4; ++v)
    EXPECT_EQ(cv::imread(out + "/result" + std::to_string(v) + "_product.png").size(), cv::Size(240, 180)) << v;
}

// A helper that is missing, fails or is stopped is named with what happened;
// the variant writes no result.
TEST(SceneLift, TellsWhichHelperFailedAndWhy) {
  ScratchDir dir;
  const std::string source = dir.file("product.png");
  ASSERT_TRUE(cv::imwrite(source, productPhoto(240, 180)));
  struct Case {
    const char* program;  // replaced by a failing script; nullptr: removed
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"potrace", nullptr, "variant 1: cannot start potrace"},
      {"gs", nullptr, "variant 1: cannot start gs"},
      {"gs", "#!/bin/sh\necho 'Error: /ioerror in --showpage--' >&2\nexit 1\n",
       "variant 1: gs failed (exit status 1): Error: /ioerror in --showpage--"},
      {"convert", "#!/bin/sh\nexit 3\n", "variant 1: convert failed (exit status 3)"},
      {"convert", "#!/bin/sh\nkill -9 $$\n", "variant 1: convert ended by signal 9"},
  };
  // The helpers as this machine's PATH finds them.
  const auto found = [](const std::string& name) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (std::size_t from = 0; from <= path.size();) {
      const std::size_t to = std::min(path.find(':', from), path.size());
      const fs::path candidate = fs::path(path.substr(from, to - from)) / name;
      if (to > from && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      from = to + 1;
    }
    return fs::path("/usr/bin") / name;
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string bin = dir.file("bin" + std::to_string(++n));
    fs::create_directory(bin);
    for (const char* name : {"potrace", "gs", "convert"}) {
      if (std::string(name) != c.program) {
        fs::create_symlink(found(name), bin + "/" + name);
      } else if (c.script != nullptr) {
        std::ofstream(bin + "/" + name) << c.script;
        fs::permissions(bin + "/" + name, fs::perms::owner_all);
      }
    }
    const std::string out = bin + "-out";
    fs::create_directory(out);
    std::string failure;
    {
      ScopedEnv path("PATH", bin);
      std::wstring s = photoline::widenPath(source), f = photoline::widenPath(out);
      photoline::background_removal::SceneLiftChecked(s.data(), f.data(), 0, 0, failure);
    }
    EXPECT_EQ(failure.substr(0, std::string(c.says).size()), c.says) << failure;
    for (int v = 1; v <= 4; ++v) EXPECT_FALSE(fs::exists(out + "/result" + std::to_string(v) + "_product.png"));
  }
}
