// The sound of a service bench: one player for every device, each device's cues through a
// sound of its own. A device ending its busy cue stops the player only while its own cue is the
// one playing, so it never cuts another device's cue; a device given up falls silent.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sound.h"

namespace cli {

class BenchSound {
  public:
    explicit BenchSound(std::shared_ptr<platform::Sound> player) : m_player(std::move(player)) {}

    class DeviceSound final : public platform::Sound {
      public:
        DeviceSound(std::shared_ptr<BenchSound> bench, std::uint64_t id)
            : m_bench(std::move(bench)), m_id(id) {}
        void Play(const CString& strPath) override;
        void StopAll() override;
        // Nothing more from this device, and its cue, if it is the one playing, stops.
        void Mute();

      private:
        const std::shared_ptr<BenchSound> m_bench;
        const std::uint64_t m_id;
        bool m_muted = false;  // under the bench's lock
    };

    static std::shared_ptr<DeviceSound> ForDevice(const std::shared_ptr<BenchSound>& bench);

  private:
    const std::shared_ptr<platform::Sound> m_player;
    std::mutex m_lock;  // one request to the player at a time
    std::uint64_t m_nextId = 1;
    std::uint64_t m_playing = 0;  // the device whose cue was started last
};

}  // namespace cli
