// The lifetime of SMALL images, as far as the rest of the library decides it.
#pragma once

namespace cdm {

struct small_image;

// Whether a slot holds an image with changes that its file lacks.
bool is_unwritten(const small_image* image);

// Releases the image in a slot, if there is one.
void discard_image(small_image*& slot);

}  // namespace cdm
