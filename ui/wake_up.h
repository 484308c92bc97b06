// A wake-up that any thread raises and the dialog's event loop watches as a readable handle.
// It carries no data: what to do is handed over under a lock of the caller's own.
#pragma once

namespace ui {

class WakeUp {
  public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    // Readable while raised and not yet cleared; -1 when none could be made.
    int Handle() const { return m_nHandle; }
    void Raise() const;
    void Clear() const;

  private:
    int m_nHandle;
};

}  // namespace ui
