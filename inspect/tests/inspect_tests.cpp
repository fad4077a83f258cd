// The pipeline as a library sees it: a key registered from outside, a value
// shared by several keys of one photo, lines made elsewhere.
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PhotoInspect/PhotoInspect.h"
#include "common/json.h"
#include "test_support.h"

namespace inspect = photoline::inspect;
using photoline::inspect::Json;

namespace {

// A key as another library adds it: registered at namespace scope, placed
// after every key of the pipeline by its order key.
std::atomic<int> gMeasured{0};

int measure(inspect::Photo& photo) {
  ++gMeasured;
  return photo.color().cols;
}

Json widthJson(inspect::Photo& photo, const inspect::BatchOptions&) {
  return Json{{"width", photo.shared<int>("measure", measure)}};
}
Json halfJson(inspect::Photo& photo, const inspect::BatchOptions&) {
  return Json{{"half", photo.shared<int>("measure", measure) / 2}};
}
inspect::BatchCheck widthCheck() { return {"probeWidth", widthJson}; }
inspect::BatchCheck halfCheck() { return {"probeHalf", halfJson}; }
const inspect::CheckRegistration kWidthCheck{10001, widthCheck};
const inspect::CheckRegistration kHalfCheck{10002, halfCheck};

std::string writePhoto(const photoline::testkit::ScratchDir& dir, const std::string& name, int width) {
  const std::string path = dir.file(name);
  cv::imwrite(path, cv::Mat(8, width, CV_8UC3, cv::Scalar(200, 200, 200)));
  return path;
}

}  // namespace

TEST(InspectKeys, RegisteredKeysComeLastAndShareOneMeasurementPerPhoto) {
  photoline::testkit::ScratchDir dir;
  const std::vector<std::string> photos = {writePhoto(dir, "a.png", 40), writePhoto(dir, "b.png", 64)};
  inspect::CheckBatch batch;
  batch.jobs = 4;
  gMeasured = 0;
  std::vector<Json> lines;
  inspect::checkPhotos(photos, batch, [&](std::size_t, Json& line, bool) { lines.push_back(line); });
  ASSERT_EQ(lines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    std::vector<std::string> keys;
    for (const auto& member : lines[i].items()) keys.push_back(member.key());
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[keys.size() - 2], "probeWidth");
    EXPECT_EQ(keys.back(), "probeHalf");
  }
  EXPECT_EQ(lines[1]["probeWidth"]["width"].get<long long>(), 64);
  EXPECT_EQ(lines[1]["probeHalf"]["half"].get<long long>(), 32);
  EXPECT_EQ(gMeasured.load(), 2);  // once per photo, not once per key
  EXPECT_NE(inspect::findCheck("probeHalf"), nullptr);
  EXPECT_EQ(inspect::findCheck("nonsense"), nullptr);
}

TEST(InspectKeys, SharedValueErrorReachesEveryCaller) {
  photoline::testkit::ScratchDir dir;
  inspect::Photo photo(dir.file("missing.png"));
  int made = 0;
  static int* counter = nullptr;
  counter = &made;
  auto fail = [](inspect::Photo& p) -> int {
    ++*counter;
    return p.color().cols;  // throws: the file does not exist
  };
  std::vector<std::thread> threads;
  std::atomic<int> errors{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      try {
        photo.shared<int>("m", +fail);
      } catch (const photoline::InputError&) {
        ++errors;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(errors.load(), 4);
  EXPECT_EQ(made, 1);
}

// A batch whose lines come from elsewhere (a worker process, say): in input
// order, positions counted from firstIndex, a thrown error becomes the
// photo's error, a top-level error counts as unreadable.
TEST(InspectBatch, LinesFromElsewhereKeepOrderAndErrors) {
  std::vector<std::string> photos;
  for (int i = 0; i < 12; ++i) photos.push_back("p" + std::to_string(i));
  inspect::CheckBatch batch;
  batch.jobs = 4;
  batch.firstIndex = 100;
  batch.photoLine = [](const std::string& path, std::size_t index, const inspect::BatchOptions&) {
    if (index == 103) throw std::runtime_error("worker died");
    if (index == 105) return Json{{"path", path}, {"error", "cannot read " + path}};
    std::this_thread::sleep_for(std::chrono::milliseconds(index % 3));
    return Json{{"path", path}, {"index", static_cast<int>(index)}};
  };
  std::vector<std::string> order;
  std::vector<bool> unreadable;
  inspect::checkPhotos(photos, batch, [&](std::size_t i, Json& line, bool bad) {
    order.push_back(line["path"].get<std::string>());
    unreadable.push_back(bad);
    if (i == 3) {
      EXPECT_EQ(photoline::jsonText(line), "{\"path\": \"p3\", \"error\": \"worker died\"}");
    }
    if (i == 0) {
      EXPECT_EQ(line["index"].get<long long>(), 100);
    }
  });
  EXPECT_EQ(order, photos);
  for (std::size_t i = 0; i < unreadable.size(); ++i) EXPECT_EQ(unreadable[i], i == 3 || i == 5) << i;
}

namespace {

// A profile's listing options reach the listing measures: a box on white
// with a soft shadow under it keeps the shadow out of the backdrop only where
// the profile allows one.
TEST(InspectListing, AProfileDecidesWhetherAContactShadowIsBackdrop) {
  photoline::testkit::ScratchDir dir;
  const cv::Rect box(400, 300, 800, 600);
  cv::Mat shade(1200, 1600, CV_32F, cv::Scalar(0));
  cv::ellipse(shade, {box.x + box.width / 2, box.br().y}, {box.width * 6 / 10, box.width / 12 + 2}, 0, 0, 360,
              cv::Scalar(0.35), cv::FILLED);
  cv::GaussianBlur(shade, shade, cv::Size(0, 0), box.width / 25.0 + 2);
  cv::Mat level = (1 - shade) * 255, shot;
  level.convertTo(level, CV_8U);
  cv::cvtColor(level, shot, cv::COLOR_GRAY2BGR);
  cv::rectangle(shot, box, cv::Scalar(60, 90, 180), cv::FILLED);
  const std::string path = dir.file("shadow.png");
  ASSERT_TRUE(cv::imwrite(path, shot));
  const inspect::BatchCheck* listing = inspect::findCheck("listing");
  ASSERT_NE(listing, nullptr);
  auto shadowShare = [&](std::optional<bool> allow) {
    inspect::Photo photo(path);
    inspect::BatchOptions options;
    options.listingAllowShadow = allow;
    return inspect::checkOnPhoto(*listing, photo, options)["backdrop"]["shadow"].get<double>();
  };
  EXPECT_GT(shadowShare(std::nullopt), 0.005);
  EXPECT_GT(shadowShare(true), 0.005);
  EXPECT_EQ(shadowShare(false), 0);
}

}  // namespace
