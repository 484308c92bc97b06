// Ids of the program's string table; the texts live in string_table.def.
#pragma once

#include "platform/cstring.h"

enum StringId : unsigned int {
#define STRING_ENTRY(id, name, text) name = id,
#include "ui/string_table.def"
#undef STRING_ENTRY
};

// Text nID of the table, as CString::LoadString gives it.
inline CString LoadText(unsigned int nID) {
    CString str;
    str.LoadString(nID);
    return str;
}
