// The listing file of one photo: source, frame, size, encoding, one atomic write.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/paths.h"
#include "common/replace_file.h"
#include "common/temp_file.h"
#include "prepare.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace photoline::prepare {
namespace {

// A private scratch folder, removed with its contents on every path.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp replaces the X characters in place, so it needs a writable string. On failure path_
    // stays empty, which prepareListing checks before using the folder.
    std::string pattern = joinPath(tempDirectory(), "photoline-prepare-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder while the first object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string formatOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // Lower case makes .JPG and .jpg equal. The unsigned char parameter matters because tolower is
  // undefined for negative values other than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".jpg" || ext == ".jpeg") return "jpeg";
  if (ext == ".png") return "png";
  return std::string();
}

// The same file (also through a link or another name) as the photo.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // stat follows links, and equal device and inode numbers mean one file. An output that does not
  // exist yet makes stat fail, which counts as different.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Takes the result gathered so far and returns it with the reason, so facts already recorded, such
// as format or box, survive a refusal.
PrepareResult refuse(PrepareResult result, std::string why) {
  result.written = false;
  result.error = std::move(why);
  return result;
}

// The route without an alpha: choose a variant or the photo itself, clear specks, find the box by
// brightness, frame, encode and write. Unlike the cut-out route it does not decode the file again
// to check it, so checked is not set here.
PrepareResult classicListing(const cv::Mat& photo, const std::string& outPath, const PrepareOptions& options,
                             const std::string& scratchDir, PrepareResult result) {
  result.engine = options.variant == kVariantNone ? "none" : "classic";
  const cv::Mat chosen = chooseSource(photo, options.variant, scratchDir, result);
  if (chosen.empty()) return refuse(result, result.error);
  // Specks go before the box is measured: a single dust mark in a corner would otherwise stretch
  // the box to that corner and make the product small and off-centre.
  const cv::Mat source = removeSpecks(chosen);
  const cv::Rect box = productBox(source);
  if (box.empty()) return refuse(result, "no product found: the picture is white throughout");
  result.productX = box.x;
  result.productY = box.y;
  result.productWidth = box.width;
  result.productHeight = box.height;
  // Touching an edge is only recorded here, whereas the cut-out route refuses such a product.
  if (box.x == 0) result.edgesTouched.push_back("left");
  if (box.y == 0) result.edgesTouched.push_back("top");
  if (box.x + box.width == source.cols) result.edgesTouched.push_back("right");
  if (box.y + box.height == source.rows) result.edgesTouched.push_back("bottom");

  const int longer = std::max(box.width, box.height);
  const FrameSizes sizes = frameSizes(longer, options.size, options.fill, options.upscale);
  const int side = sizes.side, productSide = sizes.productSide;
  if (!sizes.sizeMet) result.sizeMet = false;
  result.upscaled = productSide > longer;
  result.downscaled = productSide < longer;
  const cv::Mat square = frameProduct(source, box, productSide, side, scratchDir);
  if (square.empty()) return refuse(result, "the product could not be resampled to " + std::to_string(productSide) + " px");
  result.side = side;
  // Measured again on the finished square, because resampling and snapBackground can turn a pale
  // rim white and leave the visible product shorter than the side asked for.
  result.productSide = std::max(productBox(square).width, productBox(square).height);

  const std::string bytes = encodeListing(square, result.format, options.quality);
  if (bytes.empty()) return refuse(result, "cannot encode the listing file");
  std::string why;
  // The output path is first touched here, so the refusals above leave an existing file as it was.
  if (!replaceFile(outPath, bytes, &why)) return refuse(result, why);
  result.written = true;
  result.output = outPath;
  return result;
}

}  // namespace

// Checks the options before any picture is read, then loads the photo and follows one of two
// routes: classicListing, or a cut-out with alpha that is framed, encoded, decoded again and
// compared before it is written. Refusals come back as a result with written false and a reason in
// error.
PrepareResult prepareListing(const std::string& photoPath, const std::string& outPath, const PrepareOptions& options) {
  PrepareResult result;
  result.format = formatOf(outPath);
  if (result.format.empty()) return refuse(result, "the output must be a .jpg, .jpeg or .png file: " + outPath);
  if (options.size < 1) return refuse(result, "the size must be at least 1 pixel");
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(options.fill > 0.0 && options.fill <= 1.0)) return refuse(result, "the fill must be above 0 and at most 1");
  if (options.quality < 1 || options.quality > 100) return refuse(result, "the JPEG quality must be 1..100");
  if (options.variant < kVariantNone || options.variant > 4) return refuse(result, "the variant must be 1..4 or none");
  // The plain comparison also catches equal paths when stat fails on them.
  if (outPath == photoPath || sameFile(outPath, photoPath))
    return refuse(result, "the output would overwrite the photo itself: " + outPath);

  const Displayed shown = readDisplayed(photoPath);
  const cv::Mat& photo = shown.bgr;
  if (photo.empty()) return refuse(result, "cannot read image: " + photoPath);
  result.orientation = shown.orientation;
  result.sourceProfile = shown.profileName;
  result.colourConverted = shown.converted;
  result.colourIntent = shown.intent;
  // Lives until the function returns, so the scratch files outlast every step that uses them and
  // are removed on refusals as well.
  ScratchFolder scratch;
  if (scratch.path().empty()) return refuse(result, "cannot make a scratch folder in " + tempDirectory());

  // A mask file takes precedence over the engine name, even over "classic".
  const bool cutOut = !options.maskPath.empty() || options.engine != "classic";
  if (!cutOut) return classicListing(photo, outPath, options, scratch.path(), std::move(result));

  std::string error;
  const Cutout cut = options.maskPath.empty() ? chooseCutout(photo, options.engine, scratch.path(), options, error)
                                              : maskCutout(photo, options.maskPath, error);
  // An empty engine name marks a failed cut-out, and error then holds the reason.
  if (cut.engine.empty()) return refuse(result, error);
  result.engine = cut.engine;
  result.variant = cut.variant;
  result.quality = cut.quality;
  result.qualityMeasure = cut.measure;
  // The box takes in the whole soft rim, every pixel with alpha above 0, so that cropping does not
  // slice it off. It is in pixels of the upright photo.
  const cv::Rect box = cv::boundingRect(cut.alpha > 0);
  if (box.empty()) return refuse(result, "no product found: the cut-out is empty");
  if (cut.touchesEdge)
    return refuse(result, "the product is cut by the photo's edges (a crop of a bigger scene): nothing is written "
                          "that would show it cut off");
  result.productX = box.x;
  result.productY = box.y;
  result.productWidth = box.width;
  result.productHeight = box.height;

  const int longer = std::max(box.width, box.height);
  const FrameSizes sizes = frameSizes(longer, options.size, options.fill, options.upscale);
  const int side = sizes.side, productSide = sizes.productSide;
  // sizeMet is only ever lowered here, when the product is too small for the wanted size and may
  // not be enlarged.
  if (!sizes.sizeMet) result.sizeMet = false;
  result.upscaled = productSide > longer;
  result.downscaled = productSide < longer;
  const Framed framed = frameCutout(cut, box, productSide, side, scratch.path());
  if (framed.square.empty())
    return refuse(result, "the product could not be resampled to " + std::to_string(productSide) + " px");
  result.side = side;
  // The placed rectangle covers the whole scaled crop, including rim pixels that frameCutout has
  // since made white.
  result.placedX = framed.placed.x;
  result.placedY = framed.placed.y;
  result.placedWidth = framed.placed.width;
  result.placedHeight = framed.placed.height;
  // Counts only alpha of 128 or more, the pixels still visible as product, so this side can come
  // out a few pixels shorter than the placed rectangle.
  const cv::Rect inSquare = cv::boundingRect(framed.alpha >= 128);
  result.productSide = std::max(inSquare.width, inSquare.height);

  const std::string bytes = encodeListing(framed.square, result.format, options.quality);
  if (bytes.empty()) return refuse(result, "cannot encode the listing file");
  // The file as a reader decodes it, against the alpha it was made with.
  const cv::Mat decoded =
      cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data())), cv::IMREAD_COLOR);
  // Bytes that do not decode give an empty picture, which the check reports as a product wholly
  // lost, and the file is refused below.
  const MaskCheck check = checkAgainstMask(decoded, framed.alpha);
  result.checked = true;
  // Both shares are stored before they are judged, so a refused result still carries the
  // measurements.
  result.productLost = check.productLost;
  result.backdropLeft = check.backdropLeft;
  // A share exactly at its limit passes. The shares are fractions, so a productLost of 0.012 is
  // over 0.01 and appears in the message as 1.2 %.
  if (check.productLost > kMaxProductLost || check.backdropLeft > kMaxBackdropLeft)
  {
    char why[200];
    std::snprintf(why, sizeof why,
                  "the file would not show the cut-out it was made from: %.1f %% of the product came out white "
                  "(at most 1 %%), %.1f %% of the backdrop stayed non-white (at most 0.5 %%)",
                  check.productLost * 100, check.backdropLeft * 100);
    return refuse(result, why);
  }
  std::string why;
  // The same bytes that were decoded and checked are written, not a second encoding.
  if (!replaceFile(outPath, bytes, &why)) return refuse(result, why);
  result.written = true;
  result.output = outPath;
  return result;
}

}  // namespace photoline::prepare
