// photoline prepare: the file it writes passes check --profile, or its line
// says which rule cannot be met and why.
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "cli_test_support.h"
#include "product_shots.h"

using photoline::Json;
using photoline::testkit::drawProductShot;
using photoline::testkit::ProductShot;
using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

namespace {

// Every rule the written file fails is explained in the prepare line.
void expectPassOrExplained(const std::string& photo, const ScratchDir& dir, const std::vector<std::string>& extra) {
  const std::string out = dir.file(std::filesystem::path(photo).stem().string() + "_listing.jpg");
  std::vector<std::string> args{"prepare", photo, out, "--profile", "marketplace-main"};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto prepared = runCli(args);
  const Json line = prepared.json();
  if (line.has("error")) {
    EXPECT_EQ(prepared.exitCode, 1) << photo;
    EXPECT_FALSE(std::filesystem::exists(out));
    return;
  }
  const auto checked = runCli({"check", "--profile", "marketplace-main", out});
  const Json verdict = checked.json()["verdict"];
  // The verdict the prepare line gives is the one check gives.
  EXPECT_EQ(line["verdict"].dump(), verdict.dump()) << photo;
  EXPECT_EQ(prepared.exitCode, verdict["pass"].asBool() ? 0 : 3);
  for (const auto& failed : verdict["failed"].items()) {
    bool explained = false;
    for (const auto& why : line["unmet"].items())
      explained = explained || why.asString().rfind(failed["rule"].asString(), 0) == 0;
    EXPECT_TRUE(explained) << photo << ": " << failed["rule"].asString() << " fails without a word in " << line.dump();
  }
}

TEST(CliPrepare, ComposedShotsPassTheirProfile) {
  ScratchDir dir;
  struct Shot {
    const char* name;
    ProductShot shot;
  };
  // Smaller than a studio's frames, so that the cut-outs stay quick.
  ProductShot good;
  good.width = 1250;
  good.height = 1000;
  ProductShot grey = good;
  grey.background = cv::Scalar(235, 235, 235);
  ProductShot wide = good;
  wide.fill = 0.8;
  for (const auto& [name, shot] : {Shot{"good.png", good}, Shot{"grey.png", grey}, Shot{"wide.jpg", wide}}) {
    const std::string photo = dir.file(name);
    ASSERT_TRUE(cv::imwrite(photo, drawProductShot(shot)));
    const std::string out = dir.file(std::string("listing_") + name + ".jpg");
    const auto prepared = runCli({"prepare", photo, out, "--profile", "marketplace-main", "--size", "1000"});
    const Json line = prepared.json();
    ASSERT_FALSE(line.has("error")) << name << ": " << prepared.out;
    EXPECT_TRUE(line["verdict"]["pass"].asBool()) << name << ": " << line.dump();
    EXPECT_EQ(prepared.exitCode, 0);
    const cv::Mat written = cv::imread(out);
    EXPECT_EQ(written.size(), cv::Size(1000, 1000));
    EXPECT_EQ(runCli({"profile", out}).json()["name"].asString(), "sRGB built-in");
  }
  // A frame drawn into the photo is cut out with the product: the line says the border rule fails and why.
  ProductShot framed = good;
  framed.framed = true;
  ASSERT_TRUE(cv::imwrite(dir.file("framed.png"), drawProductShot(framed)));
  expectPassOrExplained(dir.file("framed.png"), dir, {"--size", "1000"});
}

TEST(CliPrepare, EverySamplePassesOrSaysWhy) {
  ScratchDir dir;
  for (const char* name : {"plant.jpg", "rocket.jpg", "text_defocus.jpg", "astronaut.png", "smarties.png",
                           "skimage_logo.png", "yellow_rose.png", "go-turns-two-280x360.jpeg"})
    expectPassOrExplained(samplePath(name), dir, {"--upscale"});
  // Too small for the size rule without --upscale: the line says so.
  for (const char* name : {"plant.jpg", "smarties.png"}) expectPassOrExplained(samplePath(name), dir, {});
}

TEST(CliPrepare, BatchWritesOneFilePerPhotoInOrder) {
  ScratchDir dir;
  const std::string a = dir.file("a.png"), b = dir.file("b.png");
  ASSERT_TRUE(cv::imwrite(a, drawProductShot({})));
  ProductShot small;
  small.width = 600;
  small.height = 480;
  ASSERT_TRUE(cv::imwrite(b, drawProductShot(small)));
  const auto run = runCli({"prepare", a, b, dir.file("missing.png"), "--out", dir.file("out"), "--variant", "none",
                           "--size", "1000", "--jobs", "2"});
  const auto lines = run.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["output"].asString(), dir.file("out") + "/a.jpg");
  EXPECT_TRUE(lines[0]["sizeMet"].asBool());
  EXPECT_FALSE(lines[1]["sizeMet"].asBool());
  EXPECT_TRUE(lines[2].has("error"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(cv::imread(dir.file("out/a.jpg")).cols, 1000);
}

TEST(CliPrepare, UsageErrors) {
  ScratchDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"prepare", "a.jpg"}, {"prepare", "a.jpg", "b.jpg", "--fill", "1.5"},
        {"prepare", "a.jpg", "b.jpg", "--fill", "+0.5"}, {"prepare", "a.jpg", "b.jpg", "--variant", "7"},
        {"prepare", "a.jpg", "b.jpg", "--quality", "0"}, {"prepare", "a.jpg", "b.jpg", "--profile", "no-such"}}) {
    EXPECT_EQ(runCli(args).exitCode, 2) << args.back();
  }
}

}  // namespace
