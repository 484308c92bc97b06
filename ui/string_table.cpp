// The string table, and the loading of its texts by id.
#include "ui/string_table.h"

namespace {

struct Entry {
    unsigned int id;
    const char* text;
};

constexpr Entry kTable[] = {
#define STRING_ENTRY(id, name, text) {id, text},
#include "ui/string_table.def"
#undef STRING_ENTRY
};

}  // namespace

bool CString::LoadString(unsigned int nID) {
    for (const Entry& entry : kTable) {
        if (entry.id == nID) {
            m_str = entry.text;
            return true;
        }
    }
    m_str.clear();
    return false;
}
