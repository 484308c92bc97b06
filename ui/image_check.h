// The image seam: what a run learns of its images before it sends anything to the device.
#pragma once

#include <string>
#include <vector>

namespace ui {

class ImageCheck {
  public:
    virtual ~ImageCheck() = default;
    // False when nothing says what the images must be: the run then goes on unchecked.
    virtual bool HasManifest() = 0;
    // Checks the images against their manifest: each problem as one line of plain words, none
    // when all match. Blocks for as long as the images take to read.
    virtual std::vector<std::string> Problems() = 0;
};

}  // namespace ui
