// Shell links through the shell's own COM objects, so the shortcuts are the ones Explorer makes
// and reads. No Qt: the Windows seams built on it are compiled and tried with mingw-w64 and Wine
// on their own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
// windows.h first: the shell headers rely on what it defines.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include "platform/ShellLink_win.h"

#include <cwchar>
#include <string>

namespace {

// COM for the duration of one call. A thread already in another apartment mode still has COM.
class ComScope {
public:
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool ok() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_hr;
};

template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (m_p) m_p->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return m_p; }
    void** out() { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

}  // namespace

namespace platform::win {

bool writeShellLink(const std::wstring& linkPath, const std::wstring& target) {
    ComScope com;
    if (!com.ok()) return false;
    ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.out()))) {
        return false;
    }
    if (FAILED(link->SetPath(target.c_str()))) return false;
    // Programs started from the shortcut expect to run in their own folder, as Explorer sets it.
    const std::wstring::size_type slash = target.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        const std::wstring folder = target.substr(0, slash == 2 ? 3 : slash);  // keep "C:\"
        link->SetWorkingDirectory(folder.c_str());
    }
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return false;
    return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

std::wstring readShellLink(const std::wstring& linkPath) {
    ComScope com;
    if (!com.ok()) return {};
    ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.out()))) {
        return {};
    }
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return {};
    if (FAILED(file->Load(linkPath.c_str(), STGM_READ))) return {};
    // No Resolve(): it may search the disk or ask the user about a moved target. The stored path
    // is what the callers show and open.
    std::wstring buffer(32768, L'\0');
    WIN32_FIND_DATAW data{};
    if (link->GetPath(buffer.data(), int(buffer.size()), &data, 0) != S_OK) return {};
    buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
    return buffer;
}

}  // namespace platform::win
