// Sharing one sound player among a bench's devices.
#include "cli/bench_sound.h"

namespace cli {

std::shared_ptr<BenchSound::DeviceSound> BenchSound::ForDevice(
    const std::shared_ptr<BenchSound>& bench) {
    std::lock_guard<std::mutex> lock(bench->m_lock);
    // Ids start at 1, which leaves 0 in m_playing to mean that no device's cue is playing.
    return std::make_shared<DeviceSound>(bench, bench->m_nextId++);
}

void BenchSound::DeviceSound::Play(const CString& strPath) {
    std::lock_guard<std::mutex> lock(m_bench->m_lock);
    if (m_muted) return;
    m_bench->m_playing = m_id;
    m_bench->m_player->Play(strPath);
}

void BenchSound::DeviceSound::StopAll() {
    std::lock_guard<std::mutex> lock(m_bench->m_lock);
    // Another device may have started its cue since, and that one must go on.
    if (m_bench->m_playing != m_id) return;
    m_bench->m_playing = 0;
    m_bench->m_player->StopAll();
}

void BenchSound::DeviceSound::Mute() {
    {
        // The lock is given back before StopAll takes it again: std::mutex is not recursive, so
        // holding it across the call would deadlock.
        std::lock_guard<std::mutex> lock(m_bench->m_lock);
        m_muted = true;
    }
    StopAll();
}

}  // namespace cli
