// The learned cut-out with small networks written by the tests: finding and
// loading a model, the input each recipe makes, the mask's activation, the
// guided upsampling and the cut-out composed on white.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "LearnedLift/LearnedLift.h"
#include "learned_cutout.h"
#include "onnx_writer.h"
#include "test_support.h"

namespace {

using namespace photoline::learned_cutout;
using photoline::testkit::OnnxLayer;
using photoline::testkit::ScopedEnv;
using photoline::testkit::ScratchDir;
using photoline::testkit::writeOnnxNetwork;
namespace fs = std::filesystem;

// 1 x 1 convolution: out = sum of weights[c] * plane c + bias.
OnnxLayer pointConv(std::vector<float> weights, float bias, int outChannels = 1) {
  OnnxLayer layer;
  layer.outChannels = outChannels;
  layer.kernel = 1;
  layer.weights = std::move(weights);
  layer.bias.assign(outChannels, bias);
  return layer;
}

OnnxLayer activation(OnnxLayer::Kind kind) {
  OnnxLayer layer;
  layer.kind = kind;
  return layer;
}

// Sees dark things: high where the photo is dark, low on white.
std::vector<OnnxLayer> darkFinder() {
  return {pointConv({-0.7f, -0.7f, -0.7f}, 0.4f), activation(OnnxLayer::Sigmoid)};
}

const ModelRecipe& recipe(const std::string& name) {
  const ModelRecipe* r = findRecipe(name);
  EXPECT_NE(r, nullptr) << name;
  static const ModelRecipe none;
  return r ? *r : none;
}

// A grey product (a disc with a stem) on a white, lightly textured backdrop,
// and its true mask.
void drawnProduct(cv::Mat& photo, cv::Mat& truth, cv::Size size = {900, 700}) {
  photo.create(size, CV_8UC3);
  cv::randu(photo, cv::Scalar::all(236), cv::Scalar::all(255));
  truth = cv::Mat::zeros(size, CV_8UC1);
  const cv::Point centre(size.width / 2, size.height / 2);
  cv::circle(truth, centre, size.height / 4, 255, cv::FILLED, cv::LINE_8);
  cv::rectangle(truth, cv::Rect(centre.x - 6, centre.y, 12, size.height / 3), 255, cv::FILLED);
  photo.setTo(cv::Scalar(60, 90, 120), truth);
}

float at4(const cv::Mat& blob, int plane, int y, int x) {
  const int index[] = {0, plane, y, x};
  return blob.at<float>(index);
}

double iou(const cv::Mat& a, const cv::Mat& b) {
  const double both = cv::countNonZero(a & b), either = cv::countNonZero(a | b);
  return either > 0 ? both / either : 1.0;
}

TEST(ModelRecipes, KnownModelsHaveSaneRecipes) {
  const std::vector<ModelRecipe> all = modelRecipes();
  ASSERT_FALSE(all.empty());
  for (const ModelRecipe& r : all) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(findRecipe(r.name)->file, r.file);
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
    for (int c = 0; c < 3; ++c) EXPECT_GT(r.deviation[c], 0);
    EXPECT_TRUE(r.licence == "Apache-2.0" || r.licence == "MIT" || r.licence.rfind("BSD", 0) == 0);
    EXPECT_EQ(fetchCommand(r, "/m"), "hf download " + r.repo + " " + r.file + " --local-dir /m");
  }
  EXPECT_EQ(findRecipe("rmbg-1.4"), nullptr);
}

// What each recipe feeds its network: the photo at the input size, planes in
// the recipe's order, (value / 255 - mean) / deviation, checked on a photo of
// one colour (so resizing cannot blur it) and on a real photo's resized planes.
TEST(NetworkInput, EachRecipeScalesAndOrdersThePlanes) {
  const cv::Mat real = cv::imread(photoline::testkit::samplePath("plant.jpg"), cv::IMREAD_COLOR);
  ASSERT_FALSE(real.empty());
  for (const ModelRecipe& r : modelRecipes()) {
    SCOPED_TRACE(r.name);
    const cv::Mat flat(37, 53, CV_8UC3, cv::Scalar(10, 128, 250));  // B, G, R
    const cv::Mat blob = networkInput(r, flat);
    ASSERT_EQ(blob.dims, 4);
    EXPECT_EQ(blob.size[0], 1);
    EXPECT_EQ(blob.size[1], 3);
    EXPECT_EQ(blob.size[2], r.height);
    EXPECT_EQ(blob.size[3], r.width);
    const double rgb[3] = {250, 128, 10};
    for (int plane = 0; plane < 3; ++plane) {
      const double value = r.rgb ? rgb[plane] : rgb[2 - plane];
      const double expected = (value / 255 - r.mean[plane]) / r.deviation[plane];
      EXPECT_NEAR(at4(blob, plane, r.height / 2, r.width / 3), expected, 1e-5) << "plane " << plane;
    }

    cv::Mat resized;
    const bool shrinks = real.total() > static_cast<std::size_t>(r.width) * r.height;
    cv::resize(real, resized, cv::Size(r.width, r.height), 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
    const cv::Mat blobReal = networkInput(r, real);
    for (int plane = 0; plane < 3; ++plane) {
      const int channel = r.rgb ? 2 - plane : plane;
      for (cv::Point p : {cv::Point(0, 0), cv::Point(r.width / 2, r.height / 3), cv::Point(r.width - 1, r.height - 1)}) {
        const double expected = (resized.at<cv::Vec3b>(p)[channel] / 255.0 - r.mean[plane]) / r.deviation[plane];
        EXPECT_NEAR(at4(blobReal, plane, p.y, p.x), expected, 1e-5);
      }
    }
  }
  EXPECT_TRUE(networkInput(recipe("u2netp"), cv::Mat()).empty());
  EXPECT_TRUE(networkInput(recipe("u2netp"), cv::Mat(8, 8, CV_16UC3)).empty());
}

// Through a network that hands back one input plane, the mask is that plane
// after the recipe's activation and stretch: a sigmoid on logits, min..max to 0..1.
TEST(NetworkMask, ActivationAndStretchFollowTheRecipe) {
  ScratchDir dir;
  const cv::Mat photo = cv::imread(photoline::testkit::samplePath("plant.jpg"), cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  struct Case {
    Activation activation;
    bool stretch;
  };
  for (const Case& c : {Case{Activation::Probability, false}, Case{Activation::Sigmoid, false},
                        Case{Activation::Probability, true}, Case{Activation::Sigmoid, true}}) {
    ModelRecipe r = recipe("u2netp");
    r.width = 64;
    r.height = 48;
    r.activation = c.activation;
    r.stretch = c.stretch;
    SCOPED_TRACE(std::to_string(static_cast<int>(c.activation)) + (c.stretch ? " stretched" : ""));
    const std::string path = dir.file("green.onnx");
    ASSERT_TRUE(writeOnnxNetwork(path, 3, r.height, r.width, {pointConv({0, 1, 0}, 0)}));
    const LearnedModel model = loadModel(path, r);
    ASSERT_EQ(model.error, ModelError::None) << model.message;
    const cv::Mat mask = networkMask(model, photo);
    ASSERT_EQ(mask.size(), cv::Size(r.width, r.height));

    const cv::Mat blob = networkInput(r, photo);
    cv::Mat expected(r.height, r.width, CV_32F, const_cast<float*>(blob.ptr<float>(0, 1)));
    expected = expected.clone();
    if (c.activation == Activation::Sigmoid) {
      cv::exp(-expected, expected);
      expected = 1.0 / (1.0 + expected);
    }
    if (c.stretch) cv::normalize(expected, expected, 0, 1, cv::NORM_MINMAX);
    cv::min(cv::max(expected, 0.0), 1.0, expected);
    EXPECT_LT(cv::norm(mask, expected, cv::NORM_INF), 1e-4);
  }
}

// A broken, missing or misshapen model is a clear error, never a crash.
TEST(LoadModel, RefusesWhatIsNotAMaskNetwork) {
  ScratchDir dir;
  const ModelRecipe& r = recipe("u2netp");
  const std::string good = dir.file("good.onnx");
  ASSERT_TRUE(writeOnnxNetwork(good, 3, r.height, r.width, darkFinder()));
  const std::string garbage = dir.file("garbage.onnx");
  std::ofstream(garbage) << "not a network at all";
  const std::string truncated = dir.file("truncated.onnx");
  {
    const std::string whole = photoline::testkit::readFile(good);
    std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
  }
  const std::string empty = dir.file("empty.onnx");
  std::ofstream{empty};
  const std::string oneChannel = dir.file("grey.onnx");
  ASSERT_TRUE(writeOnnxNetwork(oneChannel, 1, r.height, r.width, {pointConv({1}, 0)}));
  const std::string threePlanes = dir.file("three.onnx");
  ASSERT_TRUE(writeOnnxNetwork(threePlanes, 3, r.height, r.width, {pointConv(std::vector<float>(9, 0.5f), 0, 3)}));

  struct Case {
    std::string path;
    ModelError error;
    std::string says;
  };
  for (const Case& c : {Case{good, ModelError::None, ""}, Case{dir.file("absent.onnx"), ModelError::Unreadable, "absent"},
                        Case{garbage, ModelError::Unreadable, "not an ONNX network"},
                        Case{truncated, ModelError::Unreadable, "not an ONNX network"},
                        Case{empty, ModelError::Unreadable, "not an ONNX network"},
                        Case{oneChannel, ModelError::WrongShape, "1 x 3 x 320 x 320"},
                        Case{threePlanes, ModelError::WrongShape, "not one mask plane"}}) {
    SCOPED_TRACE(c.path);
    const LearnedModel model = loadModel(c.path, r);
    EXPECT_EQ(model.error, c.error) << model.message;
    EXPECT_EQ(model.net != nullptr, c.error == ModelError::None);
    EXPECT_NE(model.message.find(c.says), std::string::npos) << model.message;
    if (c.error != ModelError::None) {
      std::string why;
      EXPECT_TRUE(networkMask(model, cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(9)), &why).empty());
      EXPECT_EQ(why, model.message);
      EXPECT_FALSE(cutOutLearned(model, cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(9))).found);
    }
  }
}

// A name is looked up in the model folder, then in the hub's cache (the
// snapshot refs/main names); a file keeps the recipe its name tells or the one
// given. Nothing is fetched: a missing name says the command that fetches it.
TEST(FindModel, FolderThenHubCacheThenTheFetchCommand) {
  ScratchDir dir;
  const ModelRecipe& r = recipe("u2netp");
  const fs::path folder = fs::path(dir.path()) / "models";
  const fs::path cache = fs::path(dir.path()) / "hf" / "hub";
  std::string repoFolder = "models--";
  for (char ch : r.repo) repoFolder += ch == '/' ? std::string("--") : std::string(1, ch);
  const fs::path snapshots = cache / repoFolder / "snapshots";
  fs::create_directories(folder);
  fs::create_directories(snapshots / "old");
  fs::create_directories(snapshots / "abc123");
  fs::create_directories(cache / repoFolder / "refs");
  std::ofstream(cache / repoFolder / "refs" / "main") << "abc123";
  for (const fs::path& p : {snapshots / "old" / r.file, snapshots / "abc123" / r.file}) std::ofstream(p) << "x";

  const ScopedEnv noHubCache("HF_HUB_CACHE", nullptr), noOldCache("HUGGINGFACE_HUB_CACHE", nullptr);
  {
    const ScopedEnv home("HF_HOME", (fs::path(dir.path()) / "hf").string());
    ModelLocation found = findModel("u2netp", folder.string());
    EXPECT_EQ(found.error, ModelError::None) << found.message;
    EXPECT_EQ(found.path, (snapshots / "abc123" / r.file).string());
    EXPECT_EQ(found.recipe.name, "u2netp");

    std::ofstream(folder / r.file) << "x";  // the user's folder comes first
    found = findModel("u2netp", folder.string());
    EXPECT_EQ(found.path, (folder / r.file).string());
  }
  {
    const ScopedEnv home("HF_HOME", (fs::path(dir.path()) / "nothing").string());
    const ModelLocation missing = findModel("isnet-general-use", folder.string());
    EXPECT_EQ(missing.error, ModelError::NotFound);
    const ModelRecipe& isnet = recipe("isnet-general-use");
    EXPECT_NE(missing.message.find("fetch it with: hf download " + isnet.repo + " " + isnet.file + " --local-dir " +
                                   folder.string()),
              std::string::npos)
        << missing.message;
    EXPECT_NE(missing.message.find((fs::path(dir.path()) / "nothing" / "hub").string()), std::string::npos);
    const ModelLocation noFolder = findModel("isnet-general-use");
    EXPECT_NE(noFolder.message.find("fetch it with: hf download " + isnet.repo + " " + isnet.file),
              std::string::npos);
    EXPECT_EQ(noFolder.message.find("--local-dir"), std::string::npos);
  }

  // Files: the recipe from the file's name, or the one given.
  const std::string own = dir.file("my-net.onnx");
  std::ofstream(own) << "x";
  struct Case {
    std::string model, recipe;
    ModelError error;
    std::string recipeName;
  };
  for (const Case& c : {Case{(folder / r.file).string(), "", ModelError::None, "u2netp"},
                        Case{own, "", ModelError::UnknownRecipe, ""}, Case{own, "u2net", ModelError::None, "u2net"},
                        Case{own, "rmbg", ModelError::UnknownRecipe, ""},
                        Case{dir.file("gone.onnx"), "", ModelError::NotFound, ""},
                        Case{"no-such-model", "", ModelError::NotFound, ""}, Case{"", "", ModelError::NotFound, ""}}) {
    SCOPED_TRACE(c.model + " / " + c.recipe);
    const ModelLocation found = findModel(c.model, "", c.recipe);
    EXPECT_EQ(found.error, c.error) << found.message;
    if (c.error == ModelError::None) EXPECT_EQ(found.recipe.name, c.recipeName);
    else EXPECT_FALSE(found.message.empty());
  }
}

// The hub's client's rules for where its cache is.
TEST(FindModel, HubCacheFolderFollowsTheClientsVariables) {
  struct Case {
    const char *hubCache, *home, *xdg;
    std::string expected;
  };
  for (const Case& c : {Case{"/a", "/b", "/c", "/a"}, Case{nullptr, "/b", "/c", "/b/hub"},
                        Case{nullptr, nullptr, "/c", "/c/huggingface/hub"}}) {
    const ScopedEnv a("HF_HUB_CACHE", c.hubCache), old("HUGGINGFACE_HUB_CACHE", nullptr), b("HF_HOME", c.home),
        x("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(hubCacheFolder(), c.expected);
  }
  const ScopedEnv a("HF_HUB_CACHE", nullptr), old("HUGGINGFACE_HUB_CACHE", nullptr), b("HF_HOME", nullptr),
      x("XDG_CACHE_HOME", nullptr), home("HOME", "/home/u");
  EXPECT_EQ(hubCacheFolder(), "/home/u/.cache/huggingface/hub");
}

// The guided filter fits the mask as a linear function of the photo's colour
// in each window: a mask that is such a function everywhere comes back as it
// was (at the photo's own size, with almost no regularisation).
TEST(GuidedUpsample, KeepsAMaskThatIsLinearInTheColour) {
  cv::Mat photo(240, 300, CV_8UC3);
  cv::randu(photo, cv::Scalar::all(0), cv::Scalar::all(256));
  cv::Mat mask(photo.size(), CV_32F);
  for (int y = 0; y < photo.rows; ++y)
    for (int x = 0; x < photo.cols; ++x) {
      const cv::Vec3b p = photo.at<cv::Vec3b>(y, x);
      mask.at<float>(y, x) = static_cast<float>(0.05 + (0.2 * p[0] + 0.4 * p[1] + 0.3 * p[2]) / 255);
    }
  UpsampleOptions options;
  options.workingSide = 4096;
  options.radius = 4.0 / 300;
  options.eps = 1e-9;
  const cv::Mat kept = guidedUpsample(photo, mask, options);
  ASSERT_EQ(kept.size(), photo.size());
  EXPECT_LT(cv::norm(kept, mask, cv::NORM_INF), 1e-3);

  // On a photo of one colour the mask is only smoothed: its mean stays.
  const cv::Mat flat(240, 300, CV_8UC3, cv::Scalar(40, 90, 200));
  cv::Mat noise(flat.size(), CV_32F);
  cv::randu(noise, 0.0, 1.0);
  const cv::Mat smooth = guidedUpsample(flat, noise, options);
  EXPECT_NEAR(cv::mean(smooth)[0], cv::mean(noise)[0], 0.01);
  double lo = 0, hi = 0;
  cv::minMaxLoc(smooth, &lo, &hi);
  EXPECT_LT(hi - lo, 0.5);
}

// A coarse, blurred mask brought to full size follows the photo's edges: it
// is closer to the true outline than the same mask stretched bilinearly.
TEST(GuidedUpsample, EdgesFollowThePhoto) {
  cv::Mat photo, truth;
  drawnProduct(photo, truth, {1600, 1200});
  cv::Mat coarse;
  cv::resize(truth, coarse, cv::Size(80, 60), 0, 0, cv::INTER_AREA);
  cv::GaussianBlur(coarse, coarse, cv::Size(5, 5), 1.5);

  const cv::Mat guided = guidedUpsample(photo, coarse);
  ASSERT_EQ(guided.size(), photo.size());
  ASSERT_EQ(guided.type(), CV_32FC1);
  cv::Mat stretched;
  cv::resize(coarse, stretched, photo.size(), 0, 0, cv::INTER_LINEAR);
  const double guidedIou = iou(guided >= 0.5, truth > 0), plainIou = iou(stretched >= 128, truth > 0);
  EXPECT_GT(guidedIou, plainIou) << guidedIou << " " << plainIou;
  EXPECT_GT(guidedIou, 0.97);
  EXPECT_TRUE(guidedUpsample(cv::Mat(), coarse).empty());
  EXPECT_TRUE(guidedUpsample(photo, cv::Mat()).empty());
}

// From photo to cut-out on white, with a network that sees dark things; every
// kind of 8-bit photo the other engines take.
TEST(CutOutLearned, FindsTheProductAndComposesItOnWhite) {
  ScratchDir dir;
  const std::string path = dir.file("u2netp.onnx");
  ASSERT_TRUE(writeOnnxNetwork(path, 3, 320, 320, darkFinder()));
  const ModelLocation location = findModel(path);
  ASSERT_EQ(location.error, ModelError::None) << location.message;
  const LearnedModel model = loadModel(location);
  ASSERT_EQ(model.error, ModelError::None) << model.message;

  cv::Mat photo, truth;
  drawnProduct(photo, truth);
  cv::Mat grey, bgra;
  cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(photo, bgra, cv::COLOR_BGR2BGRA);
  for (const cv::Mat& input : {photo, grey, bgra}) {
    SCOPED_TRACE(input.channels());
    const LearnedCutout cut = cutOutLearned(model, input);
    ASSERT_TRUE(cut.found) << cut.reason;
    ASSERT_EQ(cut.alpha.size(), photo.size());
    ASSERT_EQ(cut.alpha.type(), CV_8UC1);
    EXPECT_EQ(cut.mask.size(), cv::Size(320, 320));
    EXPECT_GT(iou(cut.alpha >= 128, truth > 0), 0.97);
    const cv::Rect trueBox = cv::boundingRect(truth);
    EXPECT_LT(std::abs(cut.box.x - trueBox.x) + std::abs(cut.box.y - trueBox.y) +
                  std::abs(cut.box.width - trueBox.width) + std::abs(cut.box.height - trueBox.height),
              24);

    const cv::Mat white = composeOnWhite(input, cut);
    ASSERT_EQ(white.type(), CV_8UC3);
    cv::Mat outside = cut.alpha == 0, inside = cut.alpha == 255;
    ASSERT_GT(cv::countNonZero(outside), 0);
    ASSERT_GT(cv::countNonZero(inside), 0);
    cv::Mat offWhite;
    cv::absdiff(white, cv::Scalar::all(255), offWhite);
    EXPECT_EQ(cv::norm(offWhite, cv::NORM_INF, outside), 0);
    cv::Mat bgr = input.channels() == 1 ? cv::Mat() : photo;
    if (input.channels() == 1) cv::cvtColor(input, bgr, cv::COLOR_GRAY2BGR);
    cv::Mat differs;
    cv::compare(white, bgr, differs, cv::CMP_NE);
    cv::Mat anyDiffers;
    cv::cvtColor(differs, anyDiffers, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(anyDiffers & inside), 0);
  }

  // Nothing dark: no product, and the composed picture is white all over.
  const cv::Mat blank(300, 400, CV_8UC3, cv::Scalar::all(250));
  const LearnedCutout none = cutOutLearned(model, blank);
  EXPECT_FALSE(none.found);
  EXPECT_FALSE(none.reason.empty());
  EXPECT_EQ(cv::countNonZero(composeOnWhite(blank, none).reshape(1) != 255), 0);
  const LearnedCutout bad = cutOutLearned(model, cv::Mat(10, 10, CV_32FC3));
  EXPECT_FALSE(bad.found);
  EXPECT_FALSE(bad.reason.empty());
}

}  // namespace
