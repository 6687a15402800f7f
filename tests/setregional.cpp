// Changes the user's number separators as the control panel does: writes them into the user's
// regional settings and announces the change to every top-level window, waiting until each
// has taken the notice.
// Usage: setregional DECIMAL THOUSANDS
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(const char *text)
{
    std::wstring result;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length > 0) {
        result.resize(size_t(length));
        MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
        result.resize(size_t(length - 1));
    }
    return result;
}

bool setValue(const wchar_t *name, const std::wstring &value)
{
    const auto bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\International", name, REG_SZ,
                           value.c_str(), bytes) == ERROR_SUCCESS;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: setregional DECIMAL THOUSANDS\n");
        return 2;
    }
    if (!setValue(L"sDecimal", wide(argv[1])) || !setValue(L"sThousand", wide(argv[2]))) {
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
