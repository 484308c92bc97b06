// The image seam: what a run learns of its images before it sends anything to the device, and
// before and after each step that sends one.
#pragma once

#include <string>
#include <vector>

namespace ui {

class ImageCheck {
  public:
    virtual ~ImageCheck() = default;
    // False when nothing says what the images must be: they are then only checked to be there.
    virtual bool HasManifest() = 0;
    // Checks the images against their manifest, or without one that each is there, a regular
    // file, readable and not empty: each problem as one line of plain words, none when all
    // pass. Blocks for as long as the images take to read.
    virtual std::vector<std::string> Problems() = 0;
    // What the log shows while Problems() works, and once the images passed: either may be
    // empty.
    virtual std::string Underway() = 0;
    virtual std::string Passed() = 0;
    // Just before the step that sends pszImage (as fastboot's commands name it, "bl\\bl1.bin"):
    // false when it is no longer what the check verified. A file that changed since is read
    // again and still passes when it matches. True for an image that nothing verified.
    virtual bool StillVerified(const char* pszImage) = 0;
    // Once that step is over: false when the image changed at all since the step began.
    virtual bool UnchangedByItsStep(const char* pszImage) = 0;
    // The run is over: what it verified is let go of.
    virtual void RunEnded() = 0;
};

}  // namespace ui
