#include "ZarnockTemplateApp.h"

#include <cstdlib>
#include <ctime>

#include "ZarnCoreServices.h"
#include "ZarnFontManager.h"
#include "ZarnLogger.h"
#include "ZarnPlatform.h"
#include "ZarnResourceManager.h"
#include "ZarnSoundManager.h"
#include "ZarnWin32Core.h"
#include "ZarnockView.h"
#include "program.h"
#include "room.h"
#include "save_file.h"
#include "terminal.h"

namespace Zarnock {

Win32Core* cor = nullptr;
ZarnockView* appView = nullptr;
int fullscreen_width = 0;
int fullscreen_height = 0;

ZarnockTemplateApp::ZarnockTemplateApp(ZarnockView* view)
{
    appView = view;
    std::srand(unsigned(std::time(nullptr)));
    CoreServices* services = CoreServices::getInstance();
    services->getScreenInfo(&fullscreen_width, &fullscreen_height, nullptr);
    surface_width = fullscreen_width;
    surface_height = fullscreen_height;
    core = new Win32Core(view, surface_width, surface_height, true, true, 0, 0, 60);
    cor = core;
    // Textures, fonts and labels need a current context; without one the
    // core does not run, so the first frame ends the loop.
    if (!core->hasGLContext()) {
        Logger::log("The game cannot start without an OpenGL context\n");
        return;
    }
    mountContent();
    save.load();
    (new terminal_auto)->insert();
    publishScreenMetrics();
    services->getFontManager()->registerFont("Wide", "media/PrintChar21.ttf");
    // It becomes the current room and runs its "onLoad" while ticks is 0.
    (new room_auto("media/title.svg", "media/overlay/title", false))->insert();
    started = true;
}

// The "default" folder is read while only its own archive is mounted.
void ZarnockTemplateApp::mountContent()
{
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    resources->addArchive("Internal/default.pak");
    resources->addDirResource("default", true);
    resources->addArchive("Internal/api.pak");
    resources->addArchive("Internal/project.pak");
    resources->addArchive("Internal/physics3d.pak");
    resources->addArchive("Internal/media.pak");
    resources->addDirResource("media/material", false);
}

void ZarnockTemplateApp::publishScreenMetrics()
{
    terminal_auto* host = terminal_auto::singleton();
    host->inject_global("surface_height", surface_height);
    host->inject_global("surface_width", surface_width);
    host->inject_global("scale", surface_height / 800.0);
    host->inject_global("line_height", host->line_height);
    host->inject_global("max_width", host->max_width);
    host->inject_global("max_height", host->max_height);
}

bool ZarnockTemplateApp::Update()
{
    ++ticks;
    tickAutomata();
    reapAutomata();
    if (core->Update())
        return true;
    // The loop ends here. A room that died in the core's frame (a timer, key
    // or contact handler changed the room) waits for the next pass to be
    // reaped, and there is none: it goes now. Nothing else is torn down, but
    // the sound device is closed, as OpenAL expects of every device before
    // the program exits.
    reapAutomata();
    CoreServices::getInstance()->getSoundManager()->closeOutput();
    return false;
}

void Quit()
{
    if (appView)
        Platform::get().postMessage(appView->hwnd, WM_CLOSE, 0, 0);
}

}  // namespace Zarnock
