// The learned cut-out with a real model: the smallest one, fetched into the
// build folder by the LearnedLift.fetch_model step. Skipped, saying why, when
// that step could not reach the model hub.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "LearnedLift/LearnedLift.h"
#include "test_support.h"

namespace {

using namespace photoline::learned_cutout;
namespace fs = std::filesystem;

std::string modelFolder() {
  const char* build = std::getenv("PHOTOLINE_BUILD_DIR");
  return build ? std::string(build) + "/models" : std::string();
}

TEST(RealModel, SmallestModelCutsThePlantOut) {
  const ModelRecipe* recipe = findRecipe("u2netp");
  ASSERT_NE(recipe, nullptr);
  const std::string folder = modelFolder();
  if (folder.empty() || !fs::is_regular_file(fs::path(folder) / recipe->file))
    GTEST_SKIP() << "no " << recipe->file << " in " << folder
                 << ": the fetch step could not get it from the model hub (see the output of LearnedLift.fetch_model)";

  const ModelLocation location = findModel(recipe->name, folder);
  ASSERT_EQ(location.error, ModelError::None) << location.message;
  const LearnedModel model = loadModel(location);
  ASSERT_EQ(model.error, ModelError::None) << model.message;

  const cv::Mat photo = cv::imread(photoline::testkit::samplePath("plant.jpg"), cv::IMREAD_COLOR);
  const cv::Mat matte = cv::imread(photoline::testkit::samplePath("plant_matte.png"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(photo.empty());
  ASSERT_EQ(matte.size(), photo.size());
  const LearnedCutout cut = cutOutLearned(model, photo);
  ASSERT_TRUE(cut.found) << cut.reason;
  EXPECT_EQ(cut.mask.size(), cv::Size(recipe->width, recipe->height));

  // The stored mask of this model on this photo, where one has been kept.
  const fs::path stored = fs::path(LEARNED_TEST_DATA) / (recipe->name + "_plant_mask.png");
  if (fs::is_regular_file(stored)) {
    cv::Mat expected = cv::imread(stored.string(), cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(expected.size(), cut.mask.size());
    cv::Mat ours;
    cut.mask.convertTo(ours, CV_8U, 255.0);
    EXPECT_LE(cv::norm(ours, expected, cv::NORM_L1) / ours.total(), 1.0);  // mean difference, in 0..255
  }
  const cv::Mat product = cut.alpha >= 128, truth = matte >= 128;
  const double iou = static_cast<double>(cv::countNonZero(product & truth)) / cv::countNonZero(product | truth);
  EXPECT_GT(iou, 0.75);  // a wrong input scaling or channel order gives far less
}

}  // namespace
