// photoline skin: skin share of a photo and its skin blobs.
#ifdef PHOTOLINE_HAS_PersonaFinder
#include "DermaPatch/DermaPatch.h"
#include "PersonaFinder/PersonaFinder.h"
#include "cli.h"
#include "commands.h"
#include "human_model.h"

namespace photoline::cli {
namespace {

// The share always comes from the three-rule search. Without --hsv its blobs
// are also the ones listed, so the search runs once: an image it cannot search
// ends in its error, as it did when the share was asked of HaveSkin first.
Json skinJson(const cv::Mat& image, bool hsvRule) {
  int result = 0;
  human_model::SkinShare share;
  CBlobResult blobs;
  if (hsvRule) {
    result = HaveSkin(image, share.hasSkin, share.percent);
    IplImage header = cvIplImage(image);
    blobs = GetSkinBlock(&header, false);
  } else {
    blobs = GetSkinBlockFromMat(image);
    share = human_model::skinShare(blobs, image);
  }
  Json list = Json::array();
  for (int i = 0; i < blobs.GetNumBlobs(); ++i) {
    const CBlob& blob = blobs.GetBlob(i);
    const cv::Rect& box = blob.GetBoundingBox();
    list.push(Json::object()
                  .set("area", blob.Area())
                  .set("x", box.x)
                  .set("y", box.y)
                  .set("width", box.width)
                  .set("height", box.height));
  }
  return Json::object()
      .set("result", result)
      .set("hasSkin", share.hasSkin)
      .set("skinPercent", share.percent)
      .set("blobs", std::move(list));
}

int runSkin(const Args& args) {
  Photo photo(args.positional[0]);
  emit(skinJson(photo.color(), args.flag("hsv")));
  return kExitOk;
}

Json skinOnPhoto(Photo& photo, const BatchOptions&) { return skinJson(photo.color(), false); }

}  // namespace

Command skinCommand() {
  return {"skin",
          "PHOTO [--hsv]",
          "skin share and skin blobs of a photo",
          {{"hsv", false, 0, "", "find the blobs by the hue/saturation/value rule instead of the combined rule"}},
          1,
          1,
          runSkin,
          {{"result", "integer", "0 done; 2 the photo holds no pixels"},
           {"hasSkin", "boolean", "true when at least one skin blob was found"},
           {"skinPercent", "integer", "percent of the frame covered by skin, 0..100 (0 without skin)"},
           {"blobs", "array", "skin regions of at least 1600 pixels, each wider and taller than 20 pixels",
            {{"area", "number", "pixels in the blob"},
             {"x", "integer", "left edge of its bounding box, pixels"},
             {"y", "integer", "top edge of its bounding box, pixels"},
             {"width", "integer", "bounding box width, pixels"},
             {"height", "integer", "bounding box height, pixels"}}}},
          "The photo is read in colour.",
          "  $ photoline skin model.jpg\n  {\"result\": 0, \"hasSkin\": true, \"skinPercent\": 12, \"blobs\": "
          "[{\"area\": 5120.0, \"x\": 40, \"y\": 12, \"width\": 64, \"height\": 80}]}"};
}

BatchCheck skinCheck() { return {"skin", skinOnPhoto}; }

const CommandRegistration kSkinCommand{140, skinCommand};
const CheckRegistration kSkinCheck{90, skinCheck};

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_PersonaFinder
