/*
 * Runs a loaded model on a photo and returns its single mask plane as floats in 0..1, at the
 * network's output size. Every failure, exceptions included, ends in an empty Mat with the reason
 * in why, if given.
 */
#include <cmath>
#include <exception>

#include "learned_cutout.h"

namespace photoline::learned_cutout {

namespace {

cv::Mat fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return cv::Mat();
}

}  // namespace

cv::Mat networkMask(const LearnedModel& model, const cv::Mat& photo, std::string* why) {
  try {
    if (!model.net) return fail(why, model.message.empty() ? "no model loaded" : model.message);
    const cv::Mat blob = networkInput(model.recipe, photo);
    if (blob.empty()) return fail(why, "not an 8-bit photo with 1, 3 or 4 channels");
    cv::Mat out;
    {
      // The input set here is state of the shared net, so setInput and forward stay under one
      // lock.
      const std::lock_guard<std::mutex> hold(model.net->lock);
      model.net->net.setInput(blob);
      out = model.net->net.forward(model.net->output);
    }
    if (out.dims < 2 || out.depth() != CV_32F) return fail(why, "the network gave no mask");
    const int h = out.size[out.dims - 2], w = out.size[out.dims - 1];
    // Leading dimensions must multiply to 1: 1 x 1 x 320 x 320 passes, 1 x 3 x 320 x 320 does not.
    if (static_cast<std::size_t>(h) * static_cast<std::size_t>(w) != out.total())
      return fail(why, "the network gave more than one mask plane");
    // The inner Mat only borrows out's memory; clone lets the mask outlive it.
    cv::Mat mask = cv::Mat(h, w, CV_32F, out.ptr<float>()).clone();
    if (model.recipe.activation == Activation::Sigmoid) {
      for (int y = 0; y < h; ++y) {
        float* row = mask.ptr<float>(y);
        for (int x = 0; x < w; ++x) row[x] = 1.0f / (1.0f + std::exp(-row[x]));
      }
    }
    if (model.recipe.stretch) {
      double lo = 0, hi = 0;
      cv::minMaxLoc(mask, &lo, &hi);
      // For lo 0.2 and hi 0.7 the scale is 2 and the shift -0.4. A nearly flat mask is left
      // unstretched, avoiding division by almost zero.
      if (hi - lo > 1e-6) mask.convertTo(mask, CV_32F, 1.0 / (hi - lo), -lo / (hi - lo));
    }
    cv::min(cv::max(mask, 0.0), 1.0, mask);
    return mask;
  } catch (const cv::Exception& e) {
    return fail(why, "the network failed on the photo: " + e.err);
  } catch (const std::exception& e) {
    return fail(why, std::string("the network failed on the photo: ") + e.what());
  }
}

}  // namespace photoline::learned_cutout
