// Changes the user's number separators as the control panel does: writes them into the user's
// regional settings and announces the change to every top-level window, waiting until each
// has taken the notice.
// Usage: setregional DECIMAL THOUSANDS
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

bool setValue(const wchar_t *name, const std::wstring &value)
{
    const auto bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\International", name, REG_SZ,
                           value.c_str(), bytes) == ERROR_SUCCESS;
}

} // namespace

int main()
{
    // The separators as given, in UTF-16: a narrow argument would pass the code page.
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        std::fprintf(stderr, "usage: setregional DECIMAL THOUSANDS\n");
        return 2;
    }
    if (!setValue(L"sDecimal", argv[1]) || !setValue(L"sThousand", argv[2])) {
        std::fprintf(stderr, "setregional: cannot write the regional settings\n");
        return 1;
    }
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"),
                             SMTO_ABORTIFHUNG, 10000, &ignored)) {
        std::fprintf(stderr, "setregional: the notice did not go out\n");
        return 1;
    }
    return 0;
}
