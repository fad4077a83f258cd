// File names that are not UTF-8: every route opens the file its bytes name,
// and the JSON that names it stays UTF-8 and gives the bytes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"
#include "common/paths.h"

using photoline::Json;
using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

namespace fs = std::filesystem;

bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = photoline::utf8CharLength(text.data() + i, text.size() - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

#ifdef PHOTOLINE_HAS_PictureFacts
// photo\377.png beside photo<U+FFFD>.png, the name a lossy widening would give
// it: each command must read the first, a 160 x 120 product on white.
struct Namesakes {
  ScratchDir dir;
  std::string odd = dir.file("photo\xff.png");
  std::string namesake = dir.file("photo\xef\xbf\xbd.png");
  std::string ascii = dir.file("photo.png");  // the odd one's twin under a plain name
  Namesakes() {
    cv::Mat photo(120, 160, CV_8UC3, cv::Scalar::all(255));
    cv::rectangle(photo, {40, 30}, {120, 90}, cv::Scalar(30, 60, 180), cv::FILLED);
    cv::imwrite(odd, photo);
    cv::imwrite(ascii, photo);
    cv::Mat other(20, 50, CV_8UC3, cv::Scalar(20, 240, 20));
    cv::imwrite(namesake, other);
  }
};

TEST(CliNames, EveryCommandReadsTheFileItsBytesName) {
  Namesakes n;
  const auto info = runCli({"info", n.odd});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.json()["width"].get<long long>(), 160);
  EXPECT_EQ(info.json()["height"].get<long long>(), 120);
  EXPECT_EQ(info.json()["status"].get<long long>(), runCli({"info", n.ascii}).json()["status"].get<long long>());

#ifdef PHOTOLINE_HAS_SurroundScore
  const auto grade = runCli({"grade", n.odd});
  ASSERT_EQ(grade.exitCode, 0) << grade.err;
  EXPECT_EQ(grade.json()["found"].get<long long>(), 1);
  EXPECT_EQ(grade.out, runCli({"grade", n.ascii}).out);
  EXPECT_NE(grade.out, runCli({"grade", n.namesake}).out);
#endif

#ifdef PHOTOLINE_HAS_photoline_contours
  const std::string maps = n.dir.file("maps\xff");
  const auto edges = runCli({"edges", n.odd, maps});
  ASSERT_EQ(edges.exitCode, 0) << edges.err;
  EXPECT_EQ(edges.json()["width"].get<long long>(), 160);
  EXPECT_TRUE(fs::exists(maps + "/strongMask.png"));
  EXPECT_FALSE(fs::exists(n.dir.file("maps\xef\xbf\xbd")));
#endif

  // In a batch: the line names the photo in UTF-8 with the byte escaped, and
  // the facts are the odd photo's, not its namesake's.
  const auto check = runCli({"check", n.odd, n.namesake});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_TRUE(isUtf8(check.out));
  EXPECT_NE(check.out.find("photo\\udcff.png"), std::string::npos);
  const auto lines = check.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["path"].get<std::string>(), n.odd);
  EXPECT_EQ(lines[0]["info"]["width"].get<long long>(), 160);
  EXPECT_EQ(lines[1]["path"].get<std::string>(), n.namesake);
  EXPECT_EQ(lines[1]["info"]["width"].get<long long>(), 50);
}

#ifdef PHOTOLINE_HAS_SceneLift
TEST(CliNames, CutoutReadsAndWritesTheNamedFiles) {
  Namesakes n;
  const std::string out = n.dir.file("out\xff");
  const auto odd = runCli({"cutout", n.odd, out});
  ASSERT_EQ(odd.exitCode, 0) << odd.err;
  const auto plain = runCli({"cutout", n.ascii, n.dir.file("plain")});
  const Json results = odd.json()["results"];
  ASSERT_GT(results.size(), 0u) << odd.out;
  EXPECT_EQ(results.size(), plain.json()["results"].size());
  for (const auto& r : results) {
    EXPECT_EQ(r.get<std::string>().rfind(out + "/result", 0), 0u) << r.get<std::string>();
    EXPECT_TRUE(fs::exists(r.get<std::string>()));
  }
  EXPECT_FALSE(fs::exists(n.dir.file("out\xef\xbf\xbd")));
}
#endif
#endif  // PHOTOLINE_HAS_PictureFacts

}  // namespace
