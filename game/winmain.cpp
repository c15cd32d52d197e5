// The program entry: main hands over to WinMain, which makes the view and the
// game's application object and runs the frame loop until the core stops.
// Nothing is torn down afterwards; the globals keep what was made.
#include <cstdio>

#include "ZarnockTemplateApp.h"
#include "ZarnockView.h"

namespace Zarnock {

namespace {

ZarnockTemplateApp* application = nullptr;

}  // namespace

// The command line is ignored.
int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    auto* view = new ZarnockView(instance, showCommand, u"Harrowmede");
    if (!view->hwnd) {
        std::fputs("The game window could not be made.\n", stderr);
        delete view;
        return 1;
    }
    application = new ZarnockTemplateApp(view);
    const int result = runFrameLoop([] { return application->Update(); });
    // A start-up that had to stop early ran no game: that is a failure.
    return application->startedUp() ? result : 1;
}

}  // namespace Zarnock

int main()
{
    // Captured output stays complete and in order, also when it is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    char noCommandLine[] = "";
    return Zarnock::WinMain(nullptr, nullptr, noCommandLine, Zarnock::SW_SHOWNORMAL);
}
