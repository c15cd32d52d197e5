// Room drawings: the SVG reader onto a screen, with the room's own loader so
// the room-script attributes are read too.
#include "FuzzInput.h"
#include "ZarnScreen.h"
#include "room.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FakeServices services;
    room_auto room("", "", true);
    auto* screen = new Screen();
    room.owned.push_back(screen);
    roomloader(&room, screen).load(fuzz::writeInput("input.svg", data, size));
    room.die();
    return 0;
}
