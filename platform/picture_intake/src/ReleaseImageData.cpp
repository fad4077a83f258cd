/*
 * Frees the pixel array before the record that holds its pointer.
 */
#include "PictureIntake/PictureIntake.h"

void ReleaseImageData(ImageData* image) {
  if (!image) return;
  delete[] image->pixels;
  delete image;
}
