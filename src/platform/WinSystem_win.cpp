// Plain Win32 and COM; see WinSystem.h for why there is no Qt here.
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
// windows.h first: the shell headers rely on what it defines.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <knownfolders.h>
// clang-format on

#include <cwchar>
#include <string>

#include "platform/WinSystem.h"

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

bool writeLink(const std::wstring& linkPath, const std::wstring& target) {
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

std::wstring readLink(const std::wstring& linkPath) {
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


constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

namespace winsys {

bool writeShellLink(const std::wstring& linkPath, const std::wstring& target) {
    return writeLink(linkPath, target);
}

std::wstring readShellLink(const std::wstring& linkPath) {
    return readLink(linkPath);
}

std::wstring startupFolder() {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &path)) && path)
        out = path;
    CoTaskMemFree(path);
    return out;
}

bool hasRunValue(const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool removeRunValue(const std::wstring& name) {
    HKEY key = nullptr;
    const LONG open = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (open == ERROR_FILE_NOT_FOUND) return true;
    if (open != ERROR_SUCCESS) return false;
    const LONG rc = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool isFileLocked(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0 /* no sharing */, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // Only another program's open handle counts. A missing file is not locked, and a read-only
    // file or a denied access would otherwise keep a wait going for ever.
    const DWORD err = GetLastError();
    return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

bool registerCtrlQ(int id) {
    return RegisterHotKey(nullptr, id, MOD_CONTROL | MOD_NOREPEAT, 'Q') != FALSE;
}

void unregisterHotKey(int id) {
    UnregisterHotKey(nullptr, id);
}

}  // namespace winsys
