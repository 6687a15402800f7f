// Prints what a user reads in the visible top-level windows with the given title (trailing
// spaces aside): each
// window's visible controls, one text a line (a check box's with "[x] " or "[ ] " before it,
// an edit field's with "edit: "), after a line "window:". Test scripts under Wine read the
// pages of a dialog through it, as the X server shows only the pictures.
// Usage: windowtexts TITLE
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

void print(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    std::printf("%s\n", utf8.c_str());
}

// Asked for with a message: GetWindowTextW does not ask a window of another process, and an
// edit field keeps its text to itself.
std::wstring textOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    text.resize(copied);
    return text;
}

BOOL CALLBACK printControl(HWND control, LPARAM)
{
    if (!IsWindowVisible(control))
        return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    const std::wstring text = textOf(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const LONG kind = style & BS_TYPEMASK;
    if (lstrcmpiW(className, L"Button") == 0 &&
        (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
         kind == BS_AUTORADIOBUTTON)) {
        const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
        print((checked ? L"[x] " : L"[ ] ") + text);
    } else if (lstrcmpiW(className, L"Edit") == 0) {
        print(L"edit: " + text);
    } else if (lstrcmpiW(className, L"Static") == 0 &&
               ((style & SS_TYPEMASK) == SS_BITMAP || (style & SS_TYPEMASK) == SS_ICON)) {
        // A picture; its text is a resource name.
    } else if (!text.empty()) {
        print(text);
    }
    return TRUE;
}

struct Search {
    const wchar_t *title;
    int found;
};

BOOL CALLBACK printWindow(HWND window, LPARAM parameter)
{
    auto *search = reinterpret_cast<Search *>(parameter);
    std::wstring title = textOf(window);
    // Some pages add a space to the title.
    title.erase(title.find_last_not_of(L' ') + 1);
    if (IsWindowVisible(window) && title == search->title) {
        ++search->found;
        std::printf("window:\n");
        EnumChildWindows(window, printControl, 0);
    }
    return TRUE;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        std::fprintf(stderr, "usage: windowtexts TITLE\n");
        return 2;
    }
    Search search{argv[1], 0};
    EnumWindows(printWindow, reinterpret_cast<LPARAM>(&search));
    return search.found > 0 ? 0 : 1;
}
