// Which devices the bench's table shows: the one the bench took last at each port, while the
// port is in use or held.
#include "cli/bench_table.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using cli::BenchDevice;
using cli::Outcome;

// std::list never moves its elements, so the returned reference stays valid while later calls
// append more devices. Tests rely on that to compare addresses and to set the run afterwards.
BenchDevice& Ended(std::list<BenchDevice>& devices, const std::string& path, Outcome outcome) {
    BenchDevice& device = devices.emplace_back();
    device.path = path;
    device.outcome = outcome;
    return device;
}

std::vector<std::string> Paths(const std::vector<const BenchDevice*>& shown) {
    std::vector<std::string> paths;
    for (const BenchDevice* device : shown) paths.push_back(device->path);
    return paths;
}

TEST(BenchTableRowsTest, OnlyTheNewestDeviceAtAPortHasARow) {
    std::list<BenchDevice> devices;
    Ended(devices, "usb:1-1", Outcome::kCompleted);
    Ended(devices, "usb:1-2", Outcome::kFailed);
    const BenchDevice& newest = Ended(devices, "usb:1-1", Outcome::kFailed);
    const std::vector<const BenchDevice*> shown =
        cli::ShownDevices(devices, {"usb:1-1", "usb:1-2"});
    // The surviving rows keep the order of the list, not of the held ports: the older usb:1-1
    // drops out, and its successor was appended after usb:1-2.
    EXPECT_EQ(Paths(shown), (std::vector<std::string>{"usb:1-2", "usb:1-1"}));
    EXPECT_EQ(shown.back(), &newest);
}

TEST(BenchTableRowsTest, ARunUnderWayHasARow) {
    std::list<BenchDevice> devices;
    // The outcome is set and no port is held, so the run pointer alone has to keep the row.
    Ended(devices, "usb:1-1", Outcome::kCompleted).run = std::make_unique<cli::DeviceRun>();
    EXPECT_EQ(Paths(cli::ShownDevices(devices, {})), std::vector<std::string>{"usb:1-1"});
}

TEST(BenchTableRowsTest, AnEndedDeviceLeavesTheTableWithItsPort) {
    std::list<BenchDevice> devices;
    Ended(devices, "usb:1-1", Outcome::kCompleted);
    // Its port is missing from the held ports passed below and it has no run, so nothing keeps its
    // row.
    Ended(devices, "usb:1-2", Outcome::kNotBack);
    EXPECT_EQ(Paths(cli::ShownDevices(devices, {"usb:1-1"})), std::vector<std::string>{"usb:1-1"});
}

TEST(BenchTableRowsTest, ADeviceLeftAloneHasNoRow) {
    std::list<BenchDevice> devices;
    Ended(devices, "usb:1-1", Outcome::kCompleted);
    // Back after its completed run: its port's row stays the completed one's.
    Ended(devices, "usb:1-1", Outcome::kNotFlashed);
    Ended(devices, "usb:1-2", Outcome::kNotFlashed);
    const std::vector<const BenchDevice*> shown = cli::ShownDevices(devices, {"usb:1-1"});
    ASSERT_EQ(shown.size(), 1u);
    // Both devices at usb:1-1 have the same path, so only the address tells which of them got the
    // row.
    EXPECT_EQ(shown.front(), &devices.front());
}

}  // namespace
