#include "ZarnockTemplateApp.h"

#include <cstdlib>
#include <ctime>

#include "ZarnCoreServices.h"
#include "ZarnPlatform.h"
#include "ZarnWin32Core.h"

namespace Zarnock {

Win32Core* cor = nullptr;
ZarnockView* appView = nullptr;

ZarnockTemplateApp::ZarnockTemplateApp(ZarnockView* view) {
    appView = view;
    std::srand(unsigned(std::time(nullptr)));
    int desktopWidth = 0;
    int desktopHeight = 0;
    CoreServices::getInstance()->getScreenInfo(&desktopWidth, &desktopHeight, nullptr);
    core = new Win32Core(view, desktopWidth, desktopHeight, true, true, 0, 0, 60);
    cor = core;
}

bool ZarnockTemplateApp::Update() { return core->Update(); }

void Quit() {
    if (appView) {
        Platform::get().postMessage(appView->hwnd, WM_CLOSE, 0, 0);
    }
}

}  // namespace Zarnock
