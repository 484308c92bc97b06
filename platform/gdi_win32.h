// CFont and CPaintDC: a font the object owns, and a paint context for one WM_PAINT.
// Both release their system object when they go.
#pragma once

#include "platform/windows_win32.h"
#include "platform/wnd_win32.h"

class CFont {
  public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    ~CFont();

    // CreateFontA with these parameters; false, and no font, when it fails.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                    LPCSTR lpszFacename);

    operator HFONT() const { return m_hFont; }  // NOLINT: used where a handle is expected

  private:
    HFONT m_hFont = nullptr;
};

class CPaintDC {
  public:
    explicit CPaintDC(CWnd* pWnd);
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    ~CPaintDC();

    HDC GetSafeHdc() const { return m_ps.hdc; }

  private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
};
