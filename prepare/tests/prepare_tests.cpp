// Listing files from drawn scenes: fill and centring to the pixel, exact white
// after JPEG encoding, products at the edge, small sources, and every refusal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ReadyFrame/ReadyFrame.h"
#include "prepare.h"
#include "product_shots.h"
#include "test_support.h"

namespace photoline::prepare {
namespace {

using testkit::ScratchDir;

// A dark product box of w x h at (x, y) on a white photo.
cv::Mat boxOnWhite(int cols, int rows, cv::Rect product) {
  // cv::Mat takes rows before columns, the reverse of this function's order; boxOnWhite(1200, 900,
  // ...) gives a photo 1200 wide and 900 high.
  cv::Mat photo(rows, cols, CV_8UC3, cv::Scalar(255, 255, 255));
  // A filled cv::Rect covers exactly its own pixels: {300, 200, 600, 400} paints columns 300 to
  // 899 and rows 200 to 599, which lets the tests expect exact product sizes.
  cv::rectangle(photo, product, cv::Scalar(40, 60, 150), cv::FILLED);
  return photo;
}

// The extension in the name picks the encoder. EXPECT is used because gtest's ASSERT macros need a
// function that returns void.
std::string writePhoto(const ScratchDir& dir, const std::string& name, const cv::Mat& image) {
  const std::string path = dir.file(name);
  EXPECT_TRUE(cv::imwrite(path, image));
  return path;
}

// kVariantNone keeps the cut-out step out of the test, so sizes follow from the drawn box alone;
// options built without this helper leave the variant at its default.
PrepareOptions onWhite(int size, double fill) {
  PrepareOptions o;
  o.size = size;
  o.fill = fill;
  o.variant = kVariantNone;
  return o;
}

// Every 8 x 8 block that was exact white before encoding (in the lossless
// square) is exact white in the decoded JPEG.
void expectWhiteBlocksStayWhite(const cv::Mat& square, const cv::Mat& decoded) {
  // Equal sizes make each block rectangle valid in both images. A failed ASSERT leaves this helper
  // only, not the test that called it.
  ASSERT_EQ(square.size(), decoded.size());
  int checked = 0;
  // JPEG codes 8 x 8 blocks counted from the top left corner, so the loops step on that same grid
  // and leave out a partial block at the right or bottom. An 800 x 800 image gives 100 x 100
  // blocks.
  for (int by = 0; by + 8 <= decoded.rows; by += 8)
    for (int bx = 0; bx + 8 <= decoded.cols; bx += 8) {
      const cv::Mat block = decoded(cv::Rect(bx, by, 8, 8));
      // reshape(1) lays the three channels side by side, 8 rows of 24 values, so one channel below
      // 255 is enough to skip the block. Blocks with product in them may change under JPEG.
      if (cv::countNonZero(square(cv::Rect(bx, by, 8, 8)).reshape(1) != 255) > 0) continue;
      cv::Mat notWhite;
      // The mask is set where all three channels are 255, so a block that stayed white counts 8 x
      // 8 = 64.
      cv::inRange(block, cv::Scalar(255, 255, 255), cv::Scalar(255, 255, 255), notWhite);
      ASSERT_EQ(cv::countNonZero(notWhite), 64) << "block at " << bx << "," << by;
      ++checked;
    }
  // Without this the check would pass on a square that has no white block at all.
  EXPECT_GT(checked, 0);
}

TEST(PrepareListing, FillsAndCentresToThePixel) {
  ScratchDir dir;
  const std::string photo = writePhoto(dir, "shot.png", boxOnWhite(1200, 900, {300, 200, 600, 400}));
  // The longer side, 600, must become 0.8 x 500 = 400, a scale of 2/3; the height 400 then becomes
  // 266.7, hence 267 give or take one below.
  const PrepareResult r = prepareListing(photo, dir.file("out.png"), onWhite(500, 0.8));
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_EQ(r.variant, kVariantNone);
  EXPECT_TRUE(r.downscaled);
  EXPECT_TRUE(r.sizeMet);
  EXPECT_EQ(r.productWidth, 600);
  EXPECT_TRUE(r.edgesTouched.empty());
  const cv::Mat out = cv::imread(dir.file("out.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(out.size(), cv::Size(500, 500));
  const cv::Rect box = productBox(out);
  EXPECT_EQ(box.width, 400);  // 0.8 of 500
  EXPECT_EQ(r.productSide, 400);
  // Left margin against right margin. An odd remainder cannot be split evenly: 500 - 267 = 233
  // leaves 116 and 117, so a difference of one is allowed.
  EXPECT_LE(std::abs(box.x - (500 - box.x - box.width)), 1);
  EXPECT_LE(std::abs(box.y - (500 - box.y - box.height)), 1);
  EXPECT_NEAR(box.height, 267, 1);
  // PNG is lossless: everything outside the product is exact white.
  cv::Mat outside = out.clone();
  // Painting the product over with white leaves just the surroundings to count.
  outside(box).setTo(cv::Scalar(255, 255, 255));
  EXPECT_EQ(cv::countNonZero(outside.reshape(1) != 255), 0);
}

TEST(PrepareListing, JpegBackgroundIsExactWhiteAfterEncoding) {
  ScratchDir dir;
  // Studio white that is not quite white, with noise, around a product.
  cv::Mat photo(1000, 1400, CV_8UC3);
  // The upper bound of randu is exclusive, so the noise runs from 246 to 255.
  cv::randu(photo, cv::Scalar(246, 246, 246), cv::Scalar(256, 256, 256));
  cv::circle(photo, {700, 500}, 380, cv::Scalar(20, 120, 200), cv::FILLED);
  const std::string path = writePhoto(dir, "studio.png", photo);
  for (int quality : {92, 75, 100}) {
    PrepareOptions o = onWhite(800, 0.9);
    o.quality = quality;
    const PrepareResult r = prepareListing(path, dir.file("out.jpg"), o);
    ASSERT_TRUE(r.written) << r.error;
    EXPECT_EQ(r.format, "jpeg");
    const cv::Mat out = cv::imread(dir.file("out.jpg"), cv::IMREAD_COLOR);
    ASSERT_EQ(out.size(), cv::Size(800, 800));
    // The same photo and options with a .png name give the square without JPEG loss, the reference
    // for which blocks were white before encoding.
    ASSERT_TRUE(prepareListing(path, dir.file("square.png"), o).written);
    expectWhiteBlocksStayWhite(cv::imread(dir.file("square.png")), out);
    // The disc fills 0.9 x 800 = 720 pixels, which leaves about 40 above it, so the top row is
    // pure background.
    EXPECT_EQ(cv::countNonZero(out.row(0).reshape(1) != 255), 0) << "quality " << quality;
  }
  // Each round overwrites out.jpg, so these are the bytes of the last one, quality 100.
  // ICC_PROFILE is the tag that opens an embedded colour profile in a JPEG.
  const std::string bytes = testkit::readFile(dir.file("out.jpg"));
  EXPECT_NE(bytes.find("ICC_PROFILE"), std::string::npos);
}

TEST(PrepareListing, ProductAtTheEdgeIsReportedAndPaddedWithWhite) {
  ScratchDir dir;
  // The box starts at column 0 but ends at column 299 of 800 and spans rows 150 to 449 of 600, so
  // the left edge is the one it touches.
  const std::string photo = writePhoto(dir, "edge.png", boxOnWhite(800, 600, {0, 150, 300, 300}));
  const PrepareResult r = prepareListing(photo, dir.file("out.png"), onWhite(300, 0.9));
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_EQ(r.edgesTouched, std::vector<std::string>{"left"});
  const cv::Mat out = cv::imread(dir.file("out.png"));
  EXPECT_EQ(productBox(out).width, 270);
  // The product is 270 of 300 wide and centred, which leaves 15 pixels on each side; row 200,
  // column 5 lies beside the product, in that margin.
  EXPECT_EQ(out.at<cv::Vec3b>(200, 5), cv::Vec3b(255, 255, 255));  // padding, not invented product
}

TEST(PrepareListing, SmallSourceKeepsItsSizeUnlessUpscaleIsAsked) {
  ScratchDir dir;
  const std::string photo = writePhoto(dir, "small.png", boxOnWhite(400, 300, {50, 50, 300, 200}));
  // A fill of 0.9 at size 2000 asks for a product of 1800 pixels, and the source has 300. The
  // square shrinks to fit the product instead.
  PrepareResult r = prepareListing(photo, dir.file("keep.png"), onWhite(2000, 0.9));
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_FALSE(r.sizeMet);
  EXPECT_FALSE(r.upscaled);
  EXPECT_EQ(r.side, 333);  // 300 / 0.9
  EXPECT_EQ(r.productSide, 300);
  PrepareOptions up = onWhite(2000, 0.9);
  up.upscale = true;
  r = prepareListing(photo, dir.file("up.png"), up);
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_TRUE(r.sizeMet);
  EXPECT_TRUE(r.upscaled);
  EXPECT_EQ(r.side, 2000);
  EXPECT_EQ(cv::imread(dir.file("up.png")).cols, 2000);
}

TEST(PrepareListing, CutOutVariantOfADrawnBag) {
  ScratchDir dir;
  testkit::ProductShot shot;
  shot.width = 800;
  shot.height = 640;
  shot.fill = 0.6;
  shot.background = cv::Scalar(200, 200, 200);
  const std::string photo = writePhoto(dir, "bag.jpg", testkit::drawProductShot(shot));
  // The variant stays at its default here, so the listing goes through the cut-out step and must
  // report a variant of 1 or more.
  PrepareOptions o;
  o.size = 400;
  const PrepareResult r = prepareListing(photo, dir.file("bag_listing.jpg"), o);
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_GE(r.variant, 1);
  EXPECT_TRUE(r.sizeMet);
  const cv::Mat out = cv::imread(dir.file("bag_listing.jpg"));
  ASSERT_EQ(out.size(), cv::Size(400, 400));
  // The drawn background is grey 200, so a white corner shows that it was replaced, not carried
  // over.
  EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(cv::countNonZero(out.row(399).reshape(1) != 255), 0);
}

TEST(PrepareListing, RefusalsWriteNothing) {
  ScratchDir dir;
  const std::string white = writePhoto(dir, "white.png", cv::Mat(300, 300, CV_8UC3, cv::Scalar(255, 255, 255)));
  const std::string photo = writePhoto(dir, "shot.png", boxOnWhite(300, 300, {50, 50, 100, 100}));
  std::filesystem::create_directory(dir.file("sub"));
  // A second name for the same file: comparing the two path strings would not reveal that the
  // output is the photo.
  std::filesystem::create_symlink(photo, dir.file("alias.png"));
  struct Case {
    std::string in, out;
    PrepareOptions options;
    std::string words;
  } cases[] = {
      {dir.file("missing.png"), dir.file("a.png"), onWhite(100, 0.9), "cannot read image"},
      {white, dir.file("a.png"), onWhite(100, 0.9), "no product found"},
      {white, dir.file("a.png"), PrepareOptions{}, "every cut-out variant is blank"},
      {photo, photo, onWhite(100, 0.9), "overwrite the photo"},
      {photo, dir.file("alias.png"), onWhite(100, 0.9), "overwrite the photo"},
      {photo, dir.file("a.tif"), onWhite(100, 0.9), ".jpg, .jpeg or .png"},
      {photo, dir.file("a.png"), onWhite(100, 1.5), "fill"},
      {photo, dir.file("a.png"), onWhite(0, 0.9), "size"},
      {photo, dir.file("no/such/folder/a.png"), onWhite(100, 0.9), "cannot write"},
  };
  for (const Case& c : cases) {
    const PrepareResult r = prepareListing(c.in, c.out, c.options);
    EXPECT_FALSE(r.written) << c.words;
    EXPECT_NE(r.error.find(c.words), std::string::npos) << r.error;
    // The photo and its alias exist before the call, so absence can be asked of the other outputs
    // only. Several cases share a.png, so a file left by one would also fail those after it.
    if (c.out != photo && c.out != dir.file("alias.png")) {
      EXPECT_FALSE(std::filesystem::exists(c.out)) << c.out;
    }
  }
  // Pixel (60, 60) lies in the box, which covers 50 to 149 both ways, and must still have the
  // drawn colour after the two overwrite cases.
  EXPECT_EQ(cv::imread(photo).at<cv::Vec3b>(60, 60), cv::Vec3b(40, 60, 150));  // the photo is untouched
}

}  // namespace
}  // namespace photoline::prepare

namespace photoline::prepare {

// The written bytes depend on the photo and the options only: the embedded
// profile carries no time stamp of its making.
TEST(PrepareListing, SameBytesEveryTime) {
  ScratchDir dir;
  const std::string photo = writePhoto(dir, "box.png", boxOnWhite(400, 300, {50, 50, 300, 200}));
  for (const char* name : {"a.jpg", "a.png"}) {
    // The prefixes 1 and 2 keep both results on disk for the comparison, as 1a.jpg and 2a.jpg.
    ASSERT_TRUE(prepareListing(photo, dir.file(std::string("1") + name), onWhite(200, 0.9)).written);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // into another second
    ASSERT_TRUE(prepareListing(photo, dir.file(std::string("2") + name), onWhite(200, 0.9)).written);
    EXPECT_EQ(testkit::readFile(dir.file(std::string("1") + name)), testkit::readFile(dir.file(std::string("2") + name)))
        << name;
  }
}

}  // namespace photoline::prepare
