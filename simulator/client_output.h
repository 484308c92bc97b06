// The console texts of the two fastboot client generations the simulator reproduces.
// Each text is a printf format, written exactly as that client writes it.
#pragma once

#include <string>

#include "simulator/scenario.h"

namespace simulator {

struct ClientOutput {
    const char* pszBegin;           // an operation starts: "%s" is one of the messages below
    const char* pszOkay;            // the device accepted; "%7.3f" seconds
    const char* pszRefused;         // the device refused; "%s" is its reason
    const char* pszFinished;        // the closing line; "%.3f" seconds in all
    const char* pszRefusedClosing;  // the closing line after a refusal; null: pszFinished
    const char* pszRebooted;        // what follows the reboot message
    const char* pszCannotLoad;      // "%s" path, "%s" the system's reason
    const char* pszSending;         // "%s" partition, "%u" KB
    const char* pszSendingSparse;   // "%s" partition, "%u/%u" chunk, "%u" KB
    const char* pszWriting;         // "%s" partition
    const char* pszErasing;         // "%s" partition
    const char* pszRebooting;
};

const ClientOutput& OutputOf(ClientStyle style);

// printf into a std::string.
std::string Format(const char* pszFormat, ...);

}  // namespace simulator
