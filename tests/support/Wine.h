#pragma once

#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Whether the Windows build runs under Wine, whose Win32 differs from Windows' in a few places;
// the tests that meet one skip there and name it.
inline bool underWine() {
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

#define SKIP_UNDER_WINE(why) \
    if (underWine()) QSKIP("Wine: " why)
