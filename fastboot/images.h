// The image files a run writes, as named inside the images folder.
#pragma once

#include <string>

namespace fastboot {

inline constexpr const char* kImageResize = "u-boot_recover_partition_ver.bin";
inline constexpr const char* kImageFwbl1 = "bl\\bl1.bin";
inline constexpr const char* kImageBl2 = "bl\\bl2.bin";
inline constexpr const char* kImageTzsw = "bl\\tzsw.bin";
inline constexpr const char* kImageBootloader = "u-boot.bin";
inline constexpr const char* kImageKernel = "r58-kernel";
inline constexpr const char* kImageRamdisk = "r58-ramdisk.img";
inline constexpr const char* kImageSystem = "r58-system.img";
inline constexpr const char* kImageUserdata = "r58-userdata.img";

inline constexpr const char* kAllImages[] = {
    kImageResize, kImageFwbl1,   kImageBl2,    kImageTzsw,     kImageBootloader,
    kImageKernel, kImageRamdisk, kImageSystem, kImageUserdata,
};

// The name with "/" between its parts, as files and manifests name it: "bl/bl1.bin".
inline std::string SlashedImageName(const char* image) {
    std::string name = image;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

}  // namespace fastboot
