// The report site: its files, the data of each card, and nothing that could
// leave the disk or run as markup.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>

#include "BatchReport/BatchReport.h"
#include "bad_images.h"
#include "product_shots.h"
#include "test_support.h"

namespace photoline::report {
namespace {

using Json = nlohmann::ordered_json;

// A line with an "output" gets a "prepared" entry whether or not that file can be read: the first
// line names a real listing, the second one that does not exist. Only the thumbnail differs; the
// path is kept both times.
TEST(Report, PreparedFileBesideItsPhoto) {
  testkit::ScratchDir dir;
  testkit::ProductShot shot;
  shot.width = 400;
  shot.height = 300;
  const std::string photo = dir.file("shot.png"), listing = dir.file("shot_listing.jpg");
  cv::imwrite(photo, testkit::drawProductShot(shot));
  // 500 x 500 differs from the 400 x 300 photo in shape and is larger than the thumbnail side, so
  // the file has to be scaled down rather than copied.
  cv::imwrite(listing, cv::Mat(500, 500, CV_8UC3, cv::Scalar(255, 255, 255)));
  const std::vector<Json> lines = {
      Json::parse(R"({"path": ")" + photo + R"(", "output": ")" + listing + R"(", "variant": 1,
        "verdict": {"profile": "marketplace-main", "pass": true, "failed": []}})"),
      Json::parse(R"({"path": ")" + photo + R"(", "output": "gone.jpg"})")};
  const ReportResult r = writeReport(lines, dir.file("site"), {});
  ASSERT_TRUE(r.ok) << r.error;
  const std::string js = testkit::readFile(dir.file("site/data.js"));
  const std::string prefix = "window.PHOTOLINE_REPORT = ";
  // data.js is a script, not JSON: cut the assignment off the front and the closing semicolon off
  // the end. The last semicolon is the right one even if a string in the data holds others.
  const Json data = Json::parse(js.substr(prefix.size(), js.rfind(';') - prefix.size()));
  EXPECT_EQ(data["photos"][0]["prepared"]["thumb"], "thumbs/00001_prepared.jpg");
  EXPECT_EQ(data["photos"][0]["prepared"]["path"], listing);
  EXPECT_EQ(cv::imread(dir.file("site/thumbs/00001_prepared.jpg")).cols, 320);
  EXPECT_TRUE(data["photos"][1]["prepared"]["thumb"].is_null());  // a file that is not there: named, no picture
  // A text search only, the script is not run: it ties the page to the key photoData writes, so
  // renaming "prepared" on one side fails here.
  EXPECT_NE(testkit::readFile(dir.file("site/report.js")).find("p.prepared"), std::string::npos);
}

// One line with everything a card can show and one that carries only an error, so both the filled
// and the null form of each value are checked.
TEST(Report, WritesThePageDataAndThumbnails) {
  testkit::ScratchDir dir;
  const std::string photo = dir.file("shot.png");
  testkit::ProductShot shot;
  shot.width = 800;
  shot.height = 600;
  cv::imwrite(photo, testkit::drawProductShot(shot));
  // The name decides the slot: variantFiles reads the digit after "result", so result1_ lands in
  // slot 0 and result2_ in slot 1, whatever their order in the list.
  const std::string first = dir.file("result1_shot.png");
  cv::imwrite(first, testkit::drawProductShot(shot));
  const std::string blank = dir.file("result2_shot.png");
  // All white, so its thumbnail is written but flagged blank.
  cv::imwrite(blank, cv::Mat(600, 800, CV_8UC3, cv::Scalar(255, 255, 255)));
  const std::vector<Json> lines = {
      Json::parse(R"({"path": ")" + photo + R"(", "bagMargins": {"result": 0, "left": 40, "top": 90, "right": 35, "bottom": 60},
        "cutout": {"result": 0, "results": [")" + first + R"(", ")" + blank + R"("]},
        "verdict": {"profile": "marketplace-main", "pass": false, "failed": [{"rule": "<b>x</b>", "value": "</script><img src=x>", "limit": 1, "reason": "r"}]}})"),
      Json::parse(R"({"path": "missing.jpg", "error": "cannot read image: missing.jpg"})")};
  const ReportResult r = writeReport(lines, dir.file("site"), {});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.photos, 2u);
  EXPECT_EQ(r.indexPath, dir.file("site") + "/index.html");

  const cv::Mat thumb = cv::imread(dir.file("site/thumbs/00001.jpg"));
  ASSERT_FALSE(thumb.empty());
  // The longest side becomes 320 and the shape is kept: 800 x 600 scaled by 0.4 is 320 x 240.
  EXPECT_EQ(thumb.cols, 320);
  EXPECT_EQ(thumb.rows, 240);
  EXPECT_FALSE(cv::imread(dir.file("site/thumbs/00001_2.jpg")).empty());
  // A line with an error never reaches makeThumbnail, so its number is used up but no file is
  // there; imread then gives an empty image.
  EXPECT_TRUE(cv::imread(dir.file("site/thumbs/00002.jpg")).empty());

  const std::string js = testkit::readFile(dir.file("site/data.js"));
  const std::string prefix = "window.PHOTOLINE_REPORT = ";
  // Starts-with test: rfind from position 0 can only match at the front. It must hold before the
  // prefix is cut off by length below.
  ASSERT_EQ(js.rfind(prefix, 0), 0u);
  // Plain ASCII, and the markup-looking strings stay data.
  for (const unsigned char c : js) ASSERT_LT(c, 0x80);
  const Json data = Json::parse(js.substr(prefix.size(), js.rfind(';') - prefix.size()));
  // The page has one profile, taken from the first line whose verdict names one; the error line
  // has no verdict and does not disturb it.
  EXPECT_EQ(data["profile"], "marketplace-main");
  const Json& p = data["photos"][0];
  EXPECT_EQ(p["thumb"], "thumbs/00001.jpg");
  // The box holds four margins in the order left, top, right, bottom, not a corner with a width
  // and height.
  EXPECT_EQ(p["box"], Json::parse("[40, 90, 35, 60]"));
  // Width of the source photo, not of its 320-pixel thumbnail.
  EXPECT_EQ(p["w"], 800);
  EXPECT_EQ(p["cut"][0]["thumb"], "thumbs/00001_1.jpg");
  EXPECT_EQ(p["cut"][0]["blank"], false);
  EXPECT_EQ(p["cut"][1]["blank"], true);
  // A line with a cutout has four slots, one per variant; those without a file are null, so a
  // slot's position still tells the variant.
  EXPECT_TRUE(p["cut"][2].is_null());
  EXPECT_EQ(p["verdict"]["failed"][0]["value"], "</script><img src=x>");
  EXPECT_TRUE(data["photos"][1]["thumb"].is_null());
  EXPECT_EQ(data["photos"][1]["error"], "cannot read image: missing.jpg");

  // No address outside the folder, and a policy that forbids any.
  const std::string html = testkit::readFile(dir.file("site/index.html"));
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
  for (const char* f : {"index.html", "report.js", "report.css"}) {
    const std::string text = testkit::readFile(dir.file(std::string("site/") + f));
    EXPECT_EQ(text.find("http:"), std::string::npos) << f;
    EXPECT_EQ(text.find("https:"), std::string::npos) << f;
    EXPECT_EQ(text.find("innerHTML"), std::string::npos) << f;
  }
}

TEST(Report, ReadsALineFileAndNamesABadLine) {
  testkit::ScratchDir dir;
  // A photo whose name is not UTF-8, as the check prints it: its bytes.
  const std::string odd = dir.file("shot\xff.png");
  cv::imwrite(odd, cv::Mat(40, 60, CV_8UC3, cv::Scalar(20, 200, 20)));
  std::ofstream(dir.file("ok.jsonl")) << R"({"path": "a.jpg", "error": "cannot read image: a.jpg"})" << "\n\n"
                                      << R"({"path": ")" << odd << "\"}\n";
  const ReportResult ok = writeReportFromFile(dir.file("ok.jsonl"), dir.file("site"), {});
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.photos, 2u);
  // The thumbnail exists only if the raw byte 0xFF came through parsing and the file was opened by
  // its real name.
  EXPECT_FALSE(cv::imread(dir.file("site/thumbs/00002.jpg")).empty());
  // The page shows the name with a replacement character.
  EXPECT_NE(testkit::readFile(dir.file("site/data.js")).find("shot\\ufffd.png"), std::string::npos);
  // [1] is valid JSON but no object. That stops the whole report, unlike an object with a value of
  // the wrong type, which is only left out.
  std::ofstream(dir.file("bad.jsonl")) << R"({"path": "a.jpg"})" << "\n[1]\n";
  const ReportResult bad = writeReportFromFile(dir.file("bad.jsonl"), dir.file("site2"), {});
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find(dir.file("bad.jsonl") + ": line 2"), std::string::npos) << bad.error;
  EXPECT_FALSE(writeReportFromFile(dir.file("none.jsonl"), dir.file("site3"), {}).ok);
}

TEST(Report, AReadLineNamingABytePathThumbsThatFile) {
  // check writes the byte 0xFF of photo\377.png as \udcff; the namesake
  // photo<U+FFFD>.png beside it must not be the one shown.
  testkit::ScratchDir dir;
  testkit::ProductShot shot;
  shot.width = 400;
  shot.height = 200;
  cv::imwrite(dir.file("photo\xff.png"), testkit::drawProductShot(shot));
  // The two photos are told apart by size: 400 x 200 gives 320 x 160, while this 100 x 100 one
  // would give a square.
  cv::imwrite(dir.file("photo\xef\xbf\xbd.png"), cv::Mat(100, 100, CV_8UC3, cv::Scalar::all(90)));
  std::ofstream(dir.file("lines.jsonl")) << R"({"path": ")" + dir.file("photo\\udcff.png") + R"("})" << "\n";
  const ReportResult r = writeReportFromFile(dir.file("lines.jsonl"), dir.file("site"), {});
  ASSERT_TRUE(r.ok) << r.error;
  const cv::Mat thumb = cv::imread(dir.file("site/thumbs/00001.jpg"));
  EXPECT_EQ(thumb.size(), cv::Size(320, 160));
}

// Lines from a file can hold anything: a value of the wrong type, or nesting
// without end, leaves that line out (named, with its key path) and the rest
// of the report is written. Each of these once took the process down.
TEST(Report, LinesOfTheWrongTypesOrTooDeepAreLeftOutAndNamed) {
  testkit::ScratchDir dir;
  cv::imwrite(dir.file("a.png"), cv::Mat(40, 60, CV_8UC3, cv::Scalar(20, 200, 20)));
  const std::string good = R"({"path": ")" + dir.file("a.png") + R"(", "verdict": {"pass": true, "failed": []}})";
  const struct {
    std::string line;
    const char* said;
  } bad[] = {
      {R"({"path": "x.png", "verdict": {"pass": "yes"}})", "verdict.pass: expected true or false, got a string"},
      {R"({"path": "x.png", "grade": {"found": "1"}})", "grade.found: expected a number, got a string"},
      {R"({"path": "x.png", "grade": {"found": 1, "left": [2]}})", "grade.left: expected a number or null, got a list"},
      {R"({"path": 7})", "path: expected a string, got a number"},
      {R"({"path": "x.png", "verdict": [true]})", "verdict: expected an object, got a list"},
      {R"({"path": "x.png", "cutout": {"results": "result1_x.png"}})", "cutout.results: expected a list, got a string"},
      {R"({"path": "x.png", "deep": )" + std::string(60000, '[') + std::string(60000, ']') + "}",
       "nested deeper than 100 levels"},
  };
  std::string text = good + "\n";
  for (const auto& b : bad) text += b.line + "\n" + good + "\n";
  ASSERT_TRUE(testkit::writeBytes(dir.file("lines.jsonl"), text));
  const ReportResult r = writeReportFromFile(dir.file("lines.jsonl"), dir.file("site"), {});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.photos, std::size(bad) + 1);
  // The too-deep line is noted while reading, the others later by the type check, so the list is
  // in line order only because it is sorted before it is returned. The count must match before the
  // loop indexes it.
  ASSERT_EQ(r.skipped.size(), std::size(bad));
  for (std::size_t i = 0; i < std::size(bad); ++i)
    EXPECT_EQ(r.skipped[i], "line " + std::to_string(2 * i + 2) + ": " + bad[i].said);
  // The good lines' cards are as they are without the bad ones beside them.
  std::string goodOnly;
  // One more good line than there are bad ones, as in the mixed file: 8 for 7.
  for (std::size_t i = 0; i <= std::size(bad); ++i) goodOnly += good + "\n";
  ASSERT_TRUE(testkit::writeBytes(dir.file("good.jsonl"), goodOnly));
  ASSERT_TRUE(writeReportFromFile(dir.file("good.jsonl"), dir.file("clean"), {}).ok);
  // Byte for byte equal because cards and thumbnails are numbered by position among the lines
  // shown, not by line in the file, and thumbnail paths are relative to the site folder.
  EXPECT_EQ(testkit::readFile(dir.file("site/data.js")), testkit::readFile(dir.file("clean/data.js")));
}

// A link planted at DIR/thumbs is refused, never written through; so is a
// FIFO named as the file of lines.
TEST(Report, APlantedThumbsLinkIsRefusedAndItsTargetKept) {
  testkit::ScratchDir dir;
  cv::imwrite(dir.file("a.png"), cv::Mat(40, 60, CV_8UC3, cv::Scalar(20, 200, 20)));
  std::filesystem::create_directories(dir.file("victim"));
  std::filesystem::create_directories(dir.file("site"));
  // 00001.jpg is the name the first thumbnail would take, so following the link would overwrite
  // this file.
  ASSERT_TRUE(testkit::writeBytes(dir.file("victim/00001.jpg"), "precious"));
  // The relative target is resolved from the folder holding the link, so it leads from site to the
  // victim folder beside it.
  std::filesystem::create_directory_symlink("../victim", dir.file("site/thumbs"));
  const std::vector<Json> lines = {Json{{"path", dir.file("a.png")}}};
  const ReportResult r = writeReport(lines, dir.file("site"), {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, dir.file("site/thumbs") + " is a symbolic link; refusing to write through it");
  EXPECT_EQ(testkit::readFile(dir.file("victim/00001.jpg")), "precious");
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait for good.
  ASSERT_EQ(::mkfifo(dir.file("lines.jsonl").c_str(), 0600), 0);
  ::alarm(60);  // a regression blocks in open: end the test instead of the suite
  const ReportResult fifo = writeReportFromFile(dir.file("lines.jsonl"), dir.file("site2"), {});
  ::alarm(0);
  EXPECT_FALSE(fifo.ok);
  // The suffix shows that the file was turned down for its kind, not because it was missing.
  EXPECT_EQ(fifo.error, "cannot read " + dir.file("lines.jsonl") + ": not a regular file");
}

}  // namespace
}  // namespace photoline::report
