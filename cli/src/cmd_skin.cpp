// photoline skin: skin share of a photo and its skin blobs.
#ifdef PHOTOLINE_HAS_PersonaFinder
#include "DermaPatch/DermaPatch.h"
#include "PersonaFinder/PersonaFinder.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

Json skinJson(const cv::Mat& image, bool hsvRule) {
  bool hasSkin = false;
  int skinPercent = 0;
  const int result = HaveSkin(image, hasSkin, skinPercent);
  CBlobResult blobs;
  if (hsvRule) {
    IplImage header = cvIplImage(image);
    blobs = GetSkinBlock(&header, false);
  } else {
    blobs = GetSkinBlockFromMat(image);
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
      .set("hasSkin", hasSkin)
      .set("skinPercent", skinPercent)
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
          "skin share and skin blobs of a photo (--hsv: blobs by the hue/saturation/value rule)",
          {{"hsv", false}},
          1,
          1,
          runSkin};
}

BatchCheck skinCheck() { return {"skin", skinOnPhoto}; }

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_PersonaFinder
