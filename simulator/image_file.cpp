// Image files are read with the C library, whose errno texts the real client prints.
// A path the library cannot open or read gives the reason instead of the bytes.
#include "simulator/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "simulator/host.h"

namespace simulator {

ImageFile ReadImageFile(const std::string& strPath) {
    ImageFile image;
    errno = 0;
    std::FILE* file = std::fopen(HostPath(strPath).c_str(), "rb");
    if (!file) {
        image.strReason = std::strerror(errno);
        return image;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) image.bytes.append(buffer, n);
    image.bLoaded = !std::ferror(file);
    if (!image.bLoaded) image.strReason = std::strerror(errno);
    std::fclose(file);
    return image;
}

}  // namespace simulator
