// The skin key: skin share of a photo and its skin blobs.
#include "DermaPatch/DermaPatch.h"
#include "PersonaFinder/PersonaFinder.h"
#include "human_model.h"
#include "inspect.h"

namespace photoline::inspect {

// The share always comes from the three-rule search. Without the HSV rule its
// blobs are also the ones listed, so the search runs once: an image it cannot
// search ends in its error, as it did when the share was asked of HaveSkin first.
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
    list.push_back(
        Json{{"area", blob.Area()}, {"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}});
  }
  return Json{{"result", result},
              {"hasSkin", share.hasSkin},
              {"skinPercent", share.percent},
              {"blobs", std::move(list)}};
}

namespace {

Json skinOnPhoto(Photo& photo, const BatchOptions&) { return skinJson(photo.color(), false); }

BatchCheck skinCheck() { return {"skin", skinOnPhoto}; }

}  // namespace

const CheckRegistration kSkinCheck{90, skinCheck};

}  // namespace photoline::inspect
