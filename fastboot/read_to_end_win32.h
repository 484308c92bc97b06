// The read loop that both ways of running a command share on Windows.
#pragma once

#include <windows.h>

#include "platform/cstring.h"

namespace fastboot {

// Reads until no process holds the write end any more, then closes the read end.
CString ReadToEnd(HANDLE hRead);

}  // namespace fastboot
