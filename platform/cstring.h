// CString: the program's 8-bit text, a thin value type over std::string.
// Carries exactly the operations the program uses; bytes are never reinterpreted.
#pragma once

#include <cstddef>
#include <string>

class CString {
  public:
    CString() = default;
    CString(const char* psz) : m_str(psz ? psz : "") {}  // NOLINT: implicit, like the framework's
    CString(const char* pch, std::size_t nLength) : m_str(pch, nLength) {}
    CString(std::string str) : m_str(std::move(str)) {}  // NOLINT

    // Loads a text of the program's string table; false (and empty) for an unknown id.
    // Defined beside the table, in ui/string_table.cpp.
    bool LoadString(unsigned int nID);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    void Append(const char* pch, std::size_t nLength) { m_str.append(pch, nLength); }
    CString& operator+=(const CString& other) {
        m_str += other.m_str;
        return *this;
    }
    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }

    // Index of the first occurrence of strSub at or after nStart, or -1.
    int Find(const CString& strSub, int nStart = 0) const;
    void Delete(int nIndex, int nCount);
    void TrimLeft();   // drops leading space, \t, \n, \v, \f, \r
    void TrimRight();  // drops trailing space, \t, \n, \v, \f, \r

  private:
    std::string m_str;
};
