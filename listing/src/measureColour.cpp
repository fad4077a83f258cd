// The embedded colour profile judged by what it does, not by its name: an RGB
// profile is sRGB when it takes a set of colours to the same CIELAB values as
// Little CMS's built-in sRGB, within a small colour difference.
#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

#include <lcms2.h>

#include "icc/profile_description.h"
#include "listing.h"

namespace photoline::listing {
namespace {

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
struct ContextDeleter {
  void operator()(cmsContext c) const { cmsDeleteContext(c); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;
using TransformPtr = std::unique_ptr<void, TransformDeleter>;
using ContextPtr = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;

// Little CMS reports a profile it cannot use through this handler; the
// measure only needs the null it returns.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

// Profiles made in code for the encodings a photo is commonly tagged with
// besides sRGB, to say which one a profile renders as.
struct KnownSpace {
  const char* name;
  cmsCIExyY white;
  cmsCIExyYTRIPLE primaries;
  double gamma;  // 0: the sRGB tone curve
};

const KnownSpace kKnownSpaces[] = {
    {"Adobe RGB", {0.3127, 0.3290, 1}, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 563.0 / 256.0},
    {"Display P3", {0.3127, 0.3290, 1}, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, 0},
    {"ROMM", {0.3457, 0.3585, 1}, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, 1.8},
};

ProfilePtr knownProfile(cmsContext context, const KnownSpace& space) {
  cmsToneCurve* curve = nullptr;
  if (space.gamma > 0) {
    curve = cmsBuildGamma(context, space.gamma);
  } else {
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    curve = cmsBuildParametricToneCurve(context, 4, srgb);
  }
  if (curve == nullptr) return ProfilePtr();
  cmsToneCurve* curves[3] = {curve, curve, curve};
  ProfilePtr profile(cmsCreateRGBProfileTHR(context, &space.white, &space.primaries, curves));
  cmsFreeToneCurve(curve);
  return profile;
}

// Every 8-bit RGB colour of a 6-step grid with the 16 greys between: the
// primaries, secondaries, tone scale and the colours between them.
std::vector<std::array<unsigned char, 3>> probeColours() {
  std::vector<std::array<unsigned char, 3>> colours;
  for (int r = 0; r <= 255; r += 51)
    for (int g = 0; g <= 255; g += 51)
      for (int b = 0; b <= 255; b += 51)
        colours.push_back({static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)});
  for (int v = 8; v < 255; v += 16) {
    const auto u = static_cast<unsigned char>(v);
    colours.push_back({u, u, u});
  }
  return colours;
}

// CIELAB (D50) of the colours through an RGB profile; empty when Little CMS
// cannot build the transform.
std::vector<cmsCIELab> labOf(cmsContext context, cmsHPROFILE rgb,
                             const std::vector<std::array<unsigned char, 3>>& colours) {
  const ProfilePtr lab(cmsCreateLab4ProfileTHR(context, nullptr));
  if (!lab) return {};
  const TransformPtr transform(cmsCreateTransformTHR(context, rgb, TYPE_RGB_8, lab.get(), TYPE_Lab_DBL,
                                                  INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE));
  if (!transform) return {};
  std::vector<cmsCIELab> out(colours.size());
  cmsDoTransform(transform.get(), colours.data(), out.data(), static_cast<cmsUInt32Number>(colours.size()));
  return out;
}

std::string narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x110000) {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace

ColourFacts judgeProfile(const std::vector<unsigned char>& icc) {
  ColourFacts facts;
  facts.measured = true;
  if (icc.empty()) {
    facts.kind = "none";
    facts.srgb = true;  // untagged colours are taken as sRGB
    return facts;
  }
  facts.embedded = true;
  facts.description = narrow(photoline::profileDescription(icc.data(), icc.size()));
  const ContextPtr context(cmsCreateContext(nullptr, nullptr));
  if (!context) {
    facts.kind = "unreadable";
    return facts;
  }
  cmsSetLogErrorHandlerTHR(context.get(), quiet);
  const ProfilePtr profile(
      cmsOpenProfileFromMemTHR(context.get(), icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!profile) {
    facts.kind = "unreadable";
    return facts;
  }
  switch (cmsGetColorSpace(profile.get())) {
    case cmsSigRgbData: break;
    case cmsSigCmykData: facts.kind = "CMYK"; return facts;
    case cmsSigGrayData: facts.kind = "grey"; return facts;
    default: facts.kind = "other"; return facts;
  }
  const auto colours = probeColours();
  const ProfilePtr srgb(cmsCreate_sRGBProfileTHR(context.get()));
  const std::vector<cmsCIELab> theirs = labOf(context.get(), profile.get(), colours);
  const std::vector<cmsCIELab> ours = srgb ? labOf(context.get(), srgb.get(), colours) : std::vector<cmsCIELab>();
  if (theirs.empty() || ours.empty()) {
    facts.kind = "unreadable";
    return facts;
  }
  // The largest CIEDE2000 difference over the colours.
  const auto worstDifference = [&](const std::vector<cmsCIELab>& reference) {
    double worst = 0;
    for (std::size_t i = 0; i < colours.size(); ++i)
      worst = std::max(worst, cmsCIE2000DeltaE(&theirs[i], &reference[i], 1, 1, 1));
    return worst;
  };
  facts.deltaE = worstDifference(ours);
  facts.srgb = facts.deltaE <= kSrgbDeltaE;
  if (facts.srgb) {
    facts.kind = "sRGB";
    return facts;
  }
  facts.kind = "other RGB";
  double closest = kSrgbDeltaE * 4;  // a named encoding is said only when the profile is close to it
  for (const KnownSpace& space : kKnownSpaces) {
    const ProfilePtr known = knownProfile(context.get(), space);
    if (!known) continue;
    const std::vector<cmsCIELab> reference = labOf(context.get(), known.get(), colours);
    if (reference.empty()) continue;
    const double difference = worstDifference(reference);
    if (difference < closest) {
      closest = difference;
      facts.kind = space.name;
    }
  }
  return facts;
}

ColourFacts measureColour(const ListingInput& input) {
  if (input.path.empty()) return {};
  const FileLayout layout = readFileLayout(input.path, true);
  if (layout.format.empty()) return {};  // only JPEG and PNG are walked
  return judgeProfile(layout.icc);
}

}  // namespace photoline::listing
