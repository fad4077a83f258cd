// The cutout command (with the classic engine's library) carries the learned engine.
#if defined(PHOTOLINE_HAS_LearnedLift) && defined(PHOTOLINE_HAS_SceneLift)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"
#include "onnx_writer.h"

using photoline::testkit::OnnxLayer;
using photoline::testkit::runCli;
using photoline::testkit::RunSetup;
using photoline::testkit::ScratchDir;

namespace {

// A network that sees dark things, under the smallest model's name.
std::string darkFinder(const ScratchDir& dir, const std::string& name = "u2netp.onnx") {
  // One weight per colour channel and one bias: the output is sigmoid(0.4 - 0.7 * sum of the
  // channels), so it falls as a pixel gets brighter. A channel sum of -3 gives sigmoid(2.5), about
  // 0.92; a sum of 3 gives sigmoid(-1.7), about 0.15.
  OnnxLayer conv;
  conv.weights = {-0.7f, -0.7f, -0.7f};
  conv.bias = {0.4f};
  OnnxLayer sigmoid;
  sigmoid.kind = OnnxLayer::Sigmoid;
  const std::string path = dir.file(name);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
  // compile in a function that returns a string.
  EXPECT_TRUE(photoline::testkit::writeOnnxNetwork(path, 3, 320, 320, {conv, sigmoid}));
  return path;
}

// The ellipse has its centre at (200, 150) and half axes 90 and 70, so it covers columns 110..290,
// 181 of them. The background is 250, not 255, so that a pixel made white can be told from one
// left as it was.
std::string drawProduct(const ScratchDir& dir, const std::string& name) {
  cv::Mat img(300, 400, CV_8UC3, cv::Scalar(250, 250, 250));
  cv::ellipse(img, {200, 150}, {90, 70}, 0, 0, 360, cv::Scalar(30, 60, 90), cv::FILLED);
  const std::string path = dir.file(name);
  cv::imwrite(path, img);
  return path;
}

// An empty hub cache: no test sees the user's own models.
RunSetup noHubCache(const ScratchDir& dir) {
  // The setting reaches only runs that are given this setup; runCli without it keeps the cache
  // location it would otherwise have.
  RunSetup setup;
  setup.environment = {{"HF_HUB_CACHE", dir.file("hub")}};
  return setup;
}

}  // namespace

// Both ways of naming the model must give the same report and files. The second pass writes to the
// same output names as the first.
TEST(CutoutLearned, WritesThePhotoOnWhiteAndItsAlpha) {
  ScratchDir dir;
  const std::string photo = drawProduct(dir, "toy.png");
  const std::string models = dir.file("models");
  // Made before darkFinder is called, which writes its network inside this folder.
  std::filesystem::create_directories(models);
  darkFinder(dir, "models/u2netp.onnx");
  const std::string out = dir.file("cut");
  // By file, and by name in the user's folder.
  for (const std::vector<std::string>& how : {std::vector<std::string>{"--model", models + "/u2netp.onnx"},
                                              std::vector<std::string>{"--model", "u2netp", "--model-dir", models}}) {
    std::vector<std::string> args = {"cutout", photo, out, "--engine", "learned"};
    args.insert(args.end(), how.begin(), how.end());
    const auto run = runCli(args, noHubCache(dir));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto j = run.json();
    EXPECT_EQ(j["result"].get<int>(), 0);
    EXPECT_EQ(j["engine"].get<std::string>(), "learned");
    // Holds for the run by path too: the file name alone identifies the model, so no --recipe is
    // needed here.
    EXPECT_EQ(j["model"].get<std::string>(), "u2netp");
    EXPECT_TRUE(j["found"].get<bool>());
    ASSERT_EQ(j["results"].size(), 1u);
    EXPECT_EQ(j["results"][0].get<std::string>(), out + "/learned_toy.png");
    EXPECT_EQ(j["alpha"].get<std::string>(), out + "/learned_alpha_toy.png");
    const cv::Mat white = cv::imread(j["results"][0].get<std::string>(), cv::IMREAD_UNCHANGED);
    const cv::Mat alpha = cv::imread(j["alpha"].get<std::string>(), cv::IMREAD_UNCHANGED);
    // The result is read unchanged, so three channels mean that the transparency is kept out of it
    // and lives only in the one-channel alpha file.
    ASSERT_EQ(white.type(), CV_8UC3);
    ASSERT_EQ(alpha.type(), CV_8UC1);
    // Mat::at takes the row first: (10, 10) is background that was 250 in the photo, and (150,
    // 200) is the centre of the ellipse, whose colour must survive exactly.
    EXPECT_EQ(white.at<cv::Vec3b>(10, 10), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(white.at<cv::Vec3b>(150, 200), cv::Vec3b(30, 60, 90));
    EXPECT_EQ(alpha.at<uchar>(150, 200), 255);
    EXPECT_EQ(alpha.at<uchar>(10, 10), 0);
    const auto product = j["product"];
    // Expected from the drawing: left edge 200 - 90 = 110, width 2 * 90 + 1 = 181. The slack is
    // there because the network works at 320 x 320 while the photo is 400 x 300.
    EXPECT_LE(std::abs(product["x"].get<int>() - 110), 3);
    EXPECT_LE(std::abs(product["width"].get<int>() - 181), 6);
    EXPECT_TRUE(j["reason"].is_null());
  }
  // Nothing dark in the photo: no product, and no files.
  const std::string blank = dir.file("blank.png");
  cv::imwrite(blank, cv::Mat(120, 160, CV_8UC3, cv::Scalar::all(250)));
  const auto none = runCli({"cutout", blank, out, "--engine", "learned", "--model", models + "/u2netp.onnx"});
  // A photo without a product is an answer, not a failure: exit 0, with the reason given in the
  // JSON.
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_FALSE(none.json()["found"].get<bool>());
  EXPECT_EQ(none.json()["results"].size(), 0u);
  EXPECT_TRUE(none.json()["alpha"].is_null());
  EXPECT_FALSE(none.json()["reason"].get<std::string>().empty());
  // Only this photo's name is checked, as the folder already holds the files of the runs above.
  EXPECT_FALSE(std::filesystem::exists(out + "/learned_blank.png"));
}

// What cannot be had is exit 2 with a message that says what to do.
TEST(CutoutLearned, MissingOrBrokenModelsAreUsageErrors) {
  ScratchDir dir;
  const std::string photo = drawProduct(dir, "toy.png");
  const std::string broken = dir.file("u2net.onnx");
  { std::ofstream(broken) << "not a network"; }
  // A well-formed network with one input channel instead of three. It serves two cases: without
  // --recipe its name says nothing about how to feed it, and with the u2netp recipe its input has
  // the wrong shape.
  const std::string grey = dir.file("grey.onnx");
  OnnxLayer conv;
  conv.weights = {1};
  conv.bias = {0};
  ASSERT_TRUE(photoline::testkit::writeOnnxNetwork(grey, 1, 320, 320, {conv}));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Named but never created, so the lookup by name finds nothing and the message must repeat this
  // folder as the download target.
  const std::string folder = dir.file("empty");
  // Each case adds its arguments to the same command. The one with no arguments covers the default
  // model, which is also looked up and missed.
  for (const Case& c : {
           Case{{"--model", "u2netp", "--model-dir", folder},
                "fetch it with: hf download tomjackson2023/rembg u2netp.onnx --local-dir " + folder},
           Case{{}, "fetch it with: hf download tomjackson2023/rembg isnet-general-use.onnx"},
           Case{{"--model", dir.file("absent.onnx")}, "no model file"},
           Case{{"--model", broken}, "not an ONNX network"},
           Case{{"--model", grey}, "recipe"},
           Case{{"--model", grey, "--recipe", "u2netp"}, "does not take a 1 x 3 x 320 x 320 input"},
           Case{{"--model", "rmbg"}, "no model named rmbg"},
       }) {
    std::vector<std::string> args = {"cutout", photo, dir.file("out"), "--engine", "learned"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Names the failing case by its last argument; for the case without arguments that is
    // "learned".
    SCOPED_TRACE(args.back());
    // With the user's own hub cache in reach, a model fetched earlier could be found and the
    // missing-model cases would not fail as expected.
    const auto run = runCli(args, noHubCache(dir));
    EXPECT_EQ(run.exitCode, 2);
    // Unlike an unreadable photo, which is exit 1 with an error object on standard output, a usage
    // error writes only to standard error.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  const auto unknown = runCli({"cutout", photo, dir.file("out"), "--engine", "magic"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("--engine must be classic, studio or learned"), std::string::npos) << unknown.err;
}

// prepare takes the product from the learned cut-out too; its model is found
// before the first photo, so a batch without it never starts.
TEST(PrepareLearned, FramesTheNetworksProductAndRefusesAMissingModel) {
  // Three parts: one photo to a named file, two photos to a folder, then the refusals.
  ScratchDir dir;
  const std::string models = dir.file("models");
  std::filesystem::create_directories(models);
  darkFinder(dir, "models/u2netp.onnx");
  const std::string first = drawProduct(dir, "first.png"), second = drawProduct(dir, "second.png");
  const auto one = runCli({"prepare", first, dir.file("one.jpg"), "--engine", "learned", "--model", "u2netp",
                           "--model-dir", models, "--size", "400"},
                          noHubCache(dir));
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const auto j = one.json();
  EXPECT_EQ(j["engine"].get<std::string>(), "learned");
  EXPECT_TRUE(j["variant"].is_null());
  EXPECT_EQ(j["quality"]["measure"].get<std::string>(), "edge support");
  EXPECT_GT(j["quality"]["value"].get<double>(), 0.9);
  // The width is that of the ellipse as drawn, 181 pixels, whatever --size asks for.
  EXPECT_LE(std::abs(j["product"]["width"].get<int>() - 181), 6);
  EXPECT_NE(j["done"][0].get<std::string>().find("the learned cut-out"), std::string::npos);
  // The side is taken from the report and compared with the file actually written, so the two
  // cannot drift apart.
  EXPECT_EQ(cv::imread(dir.file("one.jpg")).cols, j["side"].get<int>());

  // The model is given by path here, so this run needs no hub cache setting.
  const auto batch = runCli({"prepare", "-o", dir.file("out"), "-j", "2", "-q", first, second, "--engine", "learned",
                             "--model", models + "/u2netp.onnx"});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  for (const auto& line : batch.lines()) EXPECT_EQ(line["engine"].get<std::string>(), "learned") << line.dump();

  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The last case names a model without choosing the learned engine, which must be refused rather
  // than ignored.
  for (const Case& c : {Case{{"--engine", "learned", "--model", "u2netp", "--model-dir", dir.file("none")},
                             "fetch it with: hf download"},
                        Case{{"--engine", "learned", "--model", dir.file("absent.onnx")}, "no model file"},
                        Case{{"--model", "u2netp"}, "give them with --engine learned"}}) {
    // The cases can share one output folder because none of them may write a photo into it.
    std::vector<std::string> args = {"prepare", "-o", dir.file("refused"), first, second};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = runCli(args, noHubCache(dir));
    EXPECT_EQ(run.exitCode, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("refused/first.jpg")));
  }
}

#endif
