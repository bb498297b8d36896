// The lifetime of SMALL images, as far as the rest of the library decides it.
#pragma once

#include "kvxcdm.h"

namespace cdm {

struct cdm_global_data;
struct small_image;

// Whether a slot holds an image with changes that its file lacks.
bool is_unwritten(const small_image* image);

// Takes the image from the id's slot, and releases it unless another id shares it.
void discard_image(cdm_global_data& global, u32 id);

}  // namespace cdm
