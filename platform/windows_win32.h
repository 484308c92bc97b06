// <windows.h> for code that also uses our own classes: without the A/W renaming macros that
// would turn a framework member such as CString::LoadString into a different name.
#pragma once

#include <windows.h>

#undef LoadString
