#include "foundation/window/BaseDlg.h"

#include "foundation/window/MessageGuard.h"

INT_PTR CALLBACK BaseDlg::StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* object = reinterpret_cast<BaseDlg*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    bool bound = false;
    if (message == WM_INITDIALOG) {
        auto* init = reinterpret_cast<InitParam*>(lParam);
        if (init && init->object) {
            object = init->object;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
            object->SetHwnd(hwnd);
            lParam = init->param;
            bound = true;
        }
    }
    if (!object) return 0;
    if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return WINDOW::GuardedDialogMessage(L"BaseDlg::StaticDialogProc", hwnd, message, [&] {
        if (bound) object->CenterOnMonitor();
        return object->DialogProc(hwnd, message, wParam, lParam);
    });
}

INT_PTR BaseDlg::DoModal(HINSTANCE instance, int templateId, HWND owner, LPARAM param) {
    _instance = instance;
    _owner = owner;
    InitParam init{this, param};
    _modalResult = DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, &BaseDlg::StaticDialogProc,
                                   reinterpret_cast<LPARAM>(&init));
    return _modalResult;
}

HWND BaseDlg::CreateModeless(HINSTANCE instance, int templateId, HWND owner, LPARAM param) {
    _instance = instance;
    _owner = owner;
    InitParam init{this, param};
    return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), owner, &BaseDlg::StaticDialogProc,
                              reinterpret_cast<LPARAM>(&init));
}
