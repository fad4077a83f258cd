// photoline prepare: the file it writes passes check --profile, or its line
// says which rule cannot be met and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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
  if (line.contains("error")) {
    EXPECT_EQ(prepared.exitCode, 1) << photo;
    EXPECT_FALSE(std::filesystem::exists(out));
    return;
  }
  const auto checked = runCli({"check", "--profile", "marketplace-main", out});
  const Json verdict = checked.json()["verdict"];
  // The verdict the prepare line gives is the one check gives.
  EXPECT_EQ(line["verdict"].dump(), verdict.dump()) << photo;
  EXPECT_EQ(prepared.exitCode, verdict["pass"].get<bool>() ? 0 : 3);
  for (const auto& failed : verdict["failed"]) {
    bool explained = false;
    for (const auto& why : line["unmet"])
      explained = explained || why.get<std::string>().rfind(failed["rule"].get<std::string>(), 0) == 0;
    EXPECT_TRUE(explained) << photo << ": " << failed["rule"].get<std::string>() << " fails without a word in " << line.dump();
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
    ASSERT_FALSE(line.contains("error")) << name << ": " << prepared.out;
    EXPECT_TRUE(line["verdict"]["pass"].get<bool>()) << name << ": " << line.dump();
    EXPECT_EQ(prepared.exitCode, 0);
    const cv::Mat written = cv::imread(out);
    EXPECT_EQ(written.size(), cv::Size(1000, 1000));
    EXPECT_EQ(runCli({"profile", out}).json()["name"].get<std::string>(), "sRGB built-in");
  }
  // A frame drawn into the photo is cut out with the product: the line says the border rule fails and why.
  ProductShot framed = good;
  framed.framed = true;
  ASSERT_TRUE(cv::imwrite(dir.file("framed.png"), drawProductShot(framed)));
  expectPassOrExplained(dir.file("framed.png"), dir, {"--size", "1000"});
}

// Real photos may or may not meet the profile, so no verdict is fixed per sample; the helper
// checks that prepare and check agree and that failures are explained.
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
  EXPECT_EQ(lines[0]["output"].get<std::string>(), dir.file("out") + "/a.jpg");
  EXPECT_TRUE(lines[0]["sizeMet"].get<bool>());
  EXPECT_FALSE(lines[1]["sizeMet"].get<bool>());
  EXPECT_TRUE(lines[2].contains("error"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(cv::imread(dir.file("out/a.jpg")).cols, 1000);
}

TEST(CliPrepare, UsageErrors) {
  ScratchDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"prepare", "a.jpg"}, {"prepare", "a.jpg", "b.jpg", "--fill", "1.5"},
        {"prepare", "a.jpg", "b.jpg", "--fill", "+0.5"}, {"prepare", "a.jpg", "b.jpg", "--variant", "7"},
        {"prepare", "a.jpg", "b.jpg", "--quality", "0"}, {"prepare", "a.jpg", "b.jpg", "--profile", "no-such"},
        {"prepare", "a.jpg", "b.jpg", "--engine", "magic"}, {"prepare", "a.jpg", "b.jpg", "--engine", "studio", "--variant", "2"},
        {"prepare", "a.jpg", "b.jpg", "--mask", "m.png", "--engine", "classic"}}) {
    EXPECT_EQ(runCli(args).exitCode, 2) << args.back();
  }
}


// A shot on light grey: the bag over a grey backdrop, 1000 x 800.
cv::Mat greyShot(double fill = 0.6) {
  ProductShot shot;
  shot.width = 1000;
  shot.height = 800;
  shot.fill = fill;
  shot.background = cv::Scalar(225, 225, 225);
  return drawProductShot(shot);
}

// The product's alpha of a grey shot: every pixel that is not backdrop.
cv::Mat maskOf(const cv::Mat& shot) {
  cv::Mat grey;
  cv::absdiff(shot, cv::Scalar(225, 225, 225), grey);
  cv::Mat channels[3];
  cv::split(grey, channels);
  return cv::max(cv::max(channels[0], channels[1]), channels[2]) > 0;
}

// auto takes the studio cut-out on a plain backdrop; a mask file or a folder
// of masks gives the product's alpha; no product, a product cut by the
// photo's edges and a mask that does not fit are refused with the reason,
// and told from a photo that cannot be read.
TEST(CliPrepare, EnginesMasksAndRefusals) {
  ScratchDir dir;
  const std::string photo = dir.file("bag.png");
  ASSERT_TRUE(cv::imwrite(photo, greyShot()));
  const auto studio = runCli({"prepare", photo, dir.file("studio.jpg"), "--size", "600"});
  ASSERT_EQ(studio.exitCode, 0) << studio.out << studio.err;
  Json line = studio.json();
  EXPECT_EQ(line["engine"].get<std::string>(), "studio");
  EXPECT_EQ(line["quality"]["measure"].get<std::string>(), "backdrop fit");
  EXPECT_TRUE(line["variant"].is_null());
  EXPECT_LE(line["maskCheck"]["productLost"].get<double>(), 0.01);
  EXPECT_LE(line["maskCheck"]["backdropLeft"].get<double>(), 0.005);
  EXPECT_EQ(cv::imread(dir.file("studio.jpg")).at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));

  std::filesystem::create_directory(dir.file("masks"));
  ASSERT_TRUE(cv::imwrite(dir.file("masks/bag.png"), maskOf(greyShot())));
  for (const std::string& mask : {dir.file("masks/bag.png"), dir.file("masks")}) {
    const auto given = runCli({"prepare", photo, dir.file("given.jpg"), "--size", "600", "--mask", mask});
    ASSERT_EQ(given.exitCode, 0) << given.out;
    EXPECT_EQ(given.json()["engine"].get<std::string>(), "mask");
    EXPECT_EQ(given.json()["quality"]["measure"].get<std::string>(), "given");
  }

  const std::string plain = dir.file("plain.png"), cropped = dir.file("cropped.png"), small = dir.file("small.png");
  ASSERT_TRUE(cv::imwrite(plain, cv::Mat(600, 800, CV_8UC3, cv::Scalar(225, 225, 225))));
  cv::Mat crop(600, 800, CV_8UC3, cv::Scalar(225, 225, 225));
  cv::rectangle(crop, cv::Rect(400, 100, 400, 400), cv::Scalar(40, 60, 150), cv::FILLED);  // runs off the right edge
  ASSERT_TRUE(cv::imwrite(cropped, crop));
  ASSERT_TRUE(cv::imwrite(small, cv::Mat(10, 10, CV_8UC1, cv::Scalar(255))));
  struct Refusal {
    std::vector<std::string> args;
    const char* words;
  } refusals[] = {
      {{"prepare", plain, dir.file("a.jpg")}, "no product found"},
      {{"prepare", cropped, dir.file("a.jpg")}, "cut by the photo's edges"},
      {{"prepare", photo, dir.file("a.jpg"), "--mask", small}, "the mask"},
      {{"prepare", cropped, dir.file("a.jpg"), "--mask", dir.file("masks")}, "no mask for cropped.png"},
  };
  for (const Refusal& r : refusals) {
    const auto run = runCli(r.args);
    EXPECT_EQ(run.exitCode, 1) << r.words;
    EXPECT_NE(run.json()["error"].get<std::string>().find(r.words), std::string::npos) << run.out;
    EXPECT_TRUE(run.json()["refused"].get<bool>()) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.jpg")));
  }
  const auto missing = runCli({"prepare", dir.file("missing.png"), dir.file("a.jpg")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(missing.json().contains("refused")) << missing.out;
}

// With -r the output folder mirrors the photos' folders below their common
// root; names that meet get the photo's extension, then a number; the
// summary counts refusals apart from unreadable photos.
TEST(CliPrepare, BatchKeepsEveryOutput) {
  ScratchDir dir;
  for (const char* sub : {"in", "in/a", "in/b"}) std::filesystem::create_directory(dir.file(sub));
  cv::Mat shot = greyShot(0.5);
  cv::resize(shot, shot, cv::Size(500, 400));
  for (const char* name : {"in/a/x.jpg", "in/a/x.png", "in/b/x.jpg"}) ASSERT_TRUE(cv::imwrite(dir.file(name), shot));
  ASSERT_TRUE(cv::imwrite(dir.file("in/b/empty.png"), cv::Mat(300, 300, CV_8UC3, cv::Scalar(225, 225, 225))));
  {
    std::ofstream broken(dir.file("in/b/broken.jpg"));
    broken << "not a photo";
  }
  const auto mirrored = runCli({"prepare", "-r", dir.file("in"), "-o", dir.file("out"), "--size", "300", "-j", "2"});
  std::vector<std::string> outputs;
  for (const auto& l : mirrored.lines())
    if (l.contains("output")) outputs.push_back(l["output"].get<std::string>());
  EXPECT_EQ(outputs, (std::vector<std::string>{dir.file("out/a/x_jpg.jpg"), dir.file("out/a/x_png.jpg"),
                                               dir.file("out/b/x.jpg")}))
      << mirrored.out;
  for (const auto& o : outputs) EXPECT_TRUE(std::filesystem::exists(o)) << o;
  EXPECT_EQ(mirrored.exitCode, 1);
  EXPECT_NE(mirrored.err.find("5 photos, 1 unreadable, 1 not prepared"), std::string::npos) << mirrored.err;

  const auto flat = runCli({"prepare", dir.file("in/a/x.jpg"), dir.file("in/a/x.png"), dir.file("in/b/x.jpg"), "-o",
                            dir.file("flat"), "--size", "300"});
  std::vector<std::string> flatOutputs;
  for (const auto& l : flat.lines()) flatOutputs.push_back(l["output"].get<std::string>());
  EXPECT_EQ(flatOutputs, (std::vector<std::string>{dir.file("flat/x_jpg.jpg"), dir.file("flat/x_png.jpg"),
                                                   dir.file("flat/x_jpg_2.jpg")}))
      << flat.out;
}

// A profile can ask for --upscale.
TEST(CliPrepare, ProfileAsksForUpscale) {
  ScratchDir dir;
  const std::string photo = dir.file("small.png");
  cv::Mat shot = greyShot(0.5);
  cv::resize(shot, shot, cv::Size(400, 320));
  ASSERT_TRUE(cv::imwrite(photo, shot));
  const std::string profile = dir.file("mine.json");
  {
    std::ofstream out(profile);
    out << R"({"name": "mine", "options": {"prepare": {"size": 1200, "upscale": true}}, "rules": [{"rule": "format", "measure": "format", "compare": "in", "limit": ["jpeg", "png"], "reason": "format"}]})";
  }
  const auto run = runCli({"prepare", photo, dir.file("out.jpg"), "--profile", profile});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(run.json()["sizeMet"].get<bool>());
  EXPECT_EQ(cv::imread(dir.file("out.jpg")).cols, 1200);
  EXPECT_NE(runCli({"profiles", profile}).out.find("\"upscale\": true"), std::string::npos);
}

}  // namespace

// Laid on exact white, a cut-out product gets a crisp outline whatever its
// focus: the prepared file's focus is the photo's, so a soft photo is not
// passed on as sharp.
TEST(CliPrepare, ASoftPhotoStaysSoftWhenPrepared) {
  ScratchDir dir;
  ProductShot shot;
  shot.width = 1250;
  shot.height = 1000;
  const cv::Mat sharp = drawProductShot(shot);
  cv::Mat soft;
  cv::GaussianBlur(sharp, soft, cv::Size(), 3.0);
  ASSERT_TRUE(cv::imwrite(dir.file("sharp.png"), sharp));
  ASSERT_TRUE(cv::imwrite(dir.file("soft.png"), soft));
  const auto failsFocus = [](const Json& verdict) {
    for (const auto& failed : verdict["failed"])
      if (failed["rule"] == "sharp focus") return true;
    return false;
  };
  for (const auto& [name, soft] : {std::pair{"sharp", false}, std::pair{"soft", true}}) {
    const std::string photo = dir.file(std::string(name) + ".png");
    const std::string out = dir.file(std::string(name) + "_listing.jpg");
    const auto prepared = runCli({"prepare", photo, out, "--profile", "marketplace-main", "--size", "1000"});
    const Json line = prepared.json();
    ASSERT_FALSE(line.contains("error")) << name << ": " << prepared.out;
    // The photo's own check and its prepared file's verdict agree on its focus.
    EXPECT_EQ(failsFocus(runCli({"check", "--profile", "marketplace-main", photo}).json()["verdict"]), soft) << name;
    EXPECT_EQ(failsFocus(line["verdict"]), soft) << name << ": " << line.dump();
    bool explained = false;
    for (const auto& why : line["unmet"]) explained = explained || why.get<std::string>().rfind("sharp focus", 0) == 0;
    EXPECT_EQ(explained, soft) << name;
  }
}
