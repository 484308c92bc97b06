// Reading an image file named on a fastboot command line, whole, as the client does
// before it sends anything to the device.
#pragma once

#include <string>

namespace simulator {

struct ImageFile {
    bool bLoaded = false;
    std::string bytes;
    std::string strReason;  // the system's text for why it could not be read
};

// strPath as received, relative to the current directory, with either separator.
ImageFile ReadImageFile(const std::string& strPath);

}  // namespace simulator
