#pragma once
// The report around the grader: how far the picture is reduced and where the
// product's margins lie.

namespace photoline::background_grading {

// The factor a w x h picture is reduced by to about 500 pixels on its longer side.
float reductionFactor(int width, int height);

struct Margins {
  int top = -1, bottom = -1, left = -1, right = -1;
};

// The margins on the reduced picture (w x h pixels of red, green, blue) around
// a background of the given mean colour: top and left where the luminance first
// differs from the background's, bottom and right from the segmentation `seg`
// (its first byte of `segChannels` per pixel).
Margins measureMargins(const unsigned char* rgb, int w, int h, const unsigned char* seg, int segChannels, int red,
                       int green, int blue);

// A margin measured on the reduced picture in pixels of the original (-1 stays -1).
int scaleMargin(int margin, float factor);

}  // namespace photoline::background_grading
