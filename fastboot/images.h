// The image files a run writes, as named inside the images folder, in the run's order.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "fastboot/run_catalogue.h"

namespace fastboot {

consteval std::size_t ImageCount() {
    std::size_t count = 0;
    for (const StepRow& row : kRunSteps) count += row.image != nullptr;
    return count;
}

inline constexpr std::array<const char*, ImageCount()> kAllImages = [] {
    std::array<const char*, ImageCount()> images{};
    std::size_t next = 0;
    for (const StepRow& row : kRunSteps) {
        if (row.image) images[next++] = row.image;
    }
    return images;
}();

// The name with "/" between its parts, as files and manifests name it: "bl/bl1.bin".
inline std::string SlashedImageName(const char* image) {
    std::string name = image;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return name;
}

}  // namespace fastboot
