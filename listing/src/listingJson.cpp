#include "ListingMeasures/ListingMeasures.h"

#include <cmath>

namespace photoline::listing {

namespace {

// Rounded to a decimal step (0.001, 0.5, 1): the nearest double to the decimal, so it prints short.
double rounded(double value, double step) {
  if (step >= 1) return std::round(value / step) * step;
  const double per = std::round(1 / step);
  return std::round(value * per) / per;
}

// R, G, B as an object.
Json triple(const double v[3], double step) {
  return Json{{"R", rounded(v[0], step)}, {"G", rounded(v[1], step)}, {"B", rounded(v[2], step)}};
}

}  // namespace

Json listingJson(const ListingFacts& f) {
  Json line = Json::object();
  const ProductFacts& p = f.product;
  line["product"] = {{"found", p.found},
                     {"whole", p.found && !p.touchesEdge},
                     {"touchesEdge", p.touchesEdge},
                     {"x", p.box.x},
                     {"y", p.box.y},
                     {"width", p.box.width},
                     {"height", p.box.height},
                     {"fill", p.found ? Json(rounded(p.fill, 0.001)) : Json()},
                     {"area", p.found ? Json(rounded(p.area, 0.001)) : Json()},
                     {"source", p.source},
                     {"quality", rounded(p.quality, 0.001)}};
  const BackdropFacts& b = f.backdrop;
  if (b.measured) {
    line["backdrop"] = {{"median", triple(b.median, 0.5)},
                        {"spread", triple(b.spread, 0.5)},
                        {"pureWhite", rounded(b.pureWhite, 0.0001)},
                        {"nearWhite", rounded(b.nearWhite, 0.0001)},
                        {"atLeast253", rounded(b.atLeast253, 0.0001)},
                        {"shadow", rounded(b.shadow, 0.0001)},
                        {"summary", b.summary}};
  } else {
    line["backdrop"] = {{"median", nullptr}, {"spread", nullptr}, {"pureWhite", nullptr},
                        {"nearWhite", nullptr}, {"atLeast253", nullptr}, {"shadow", nullptr}, {"summary", "no backdrop"}};
  }
  const FrameFacts& fr = f.frame;
  line["frame"] = {{"found", fr.found},
                   {"width", fr.width},
                   {"colour", fr.found ? triple(fr.colour, 1) : Json()},
                   {"sides", fr.sides}};
  const SharpnessFacts& s = f.sharpness;
  line["sharpness"] = {{"value", s.measured ? Json(rounded(s.value, 0.01)) : Json()},
                       {"scale", s.measured ? Json(rounded(s.scale, 0.0001)) : Json()}};
  const EdgeWidthFacts& e = f.edgeWidth;
  line["sharpness"]["edgeWidth"] = e.measured ? Json(rounded(e.width, 0.01)) : Json();
  line["sharpness"]["edgeScale"] = e.measured ? Json(rounded(e.scale, 0.0001)) : Json();
  line["sharpness"]["edges"] = e.edges;
  const OverlayFacts& o = f.overlays;
  line["overlays"] = {{"found", o.measured ? Json(o.found) : Json()},
                      {"logo", o.measured ? Json(o.logo) : Json()},
                      {"words", o.words},
                      {"candidates", o.measured ? Json(o.candidates) : Json()}};
  const ColourFacts& c = f.colour;
  line["colour"] = {{"embedded", c.measured ? Json(c.embedded) : Json()},
                    {"srgb", c.measured ? Json(c.srgb) : Json()},
                    {"kind", c.measured ? Json(c.kind) : Json()},
                    {"description", c.measured ? Json(c.description) : Json()},
                    {"deltaE", c.measured && c.deltaE >= 0 ? Json(rounded(c.deltaE, 0.001)) : Json()}};
  const DecodeFacts& d = f.decode;
  line["decode"] = {{"complete", d.measured ? Json(d.complete) : Json()}, {"warning", d.warning}};
  return line;
}

}  // namespace photoline::listing
