// CString operations that need more than one line.
#include "platform/cstring.h"

namespace {
// Searches and cuts the text in place; int positions are checked before the casts, which would
// turn a negative one into a huge index.
constexpr const char* kWhiteSpace = " \t\n\v\f\r";
}

int CString::Find(const CString& strSub, int nStart) const {
    if (nStart < 0 || static_cast<std::size_t>(nStart) > m_str.size()) return -1;
    const std::size_t at = m_str.find(strSub.m_str, static_cast<std::size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::Delete(int nIndex, int nCount) {
    // A count past the end is cut short by erase: Delete(1, 10) on "abc" leaves "a".
    if (nIndex < 0 || nCount <= 0 || static_cast<std::size_t>(nIndex) >= m_str.size()) return;
    m_str.erase(static_cast<std::size_t>(nIndex), static_cast<std::size_t>(nCount));
}

void CString::TrimLeft() { m_str.erase(0, m_str.find_first_not_of(kWhiteSpace)); }

void CString::TrimRight() {
    const std::size_t last = m_str.find_last_not_of(kWhiteSpace);
    m_str.erase(last == std::string::npos ? 0 : last + 1);
}
