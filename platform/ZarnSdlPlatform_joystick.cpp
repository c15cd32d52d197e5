// SDL joysticks read like Windows joysticks: each opened device keeps a slot
// number until it is unplugged; axes are unsigned from 0 to 65535, the first
// hat is in hundredths of a degree and the first 32 buttons form a bit mask.
#include <SDL.h>

#include <algorithm>

#include "ZarnSdlPlatform.h"

namespace Zarnock {

namespace {

// SDL axes beyond these six have no JOYINFOEX field and are never read.
constexpr int MAX_AXES = 6;  // X, Y, Z, R, U, V
constexpr int MAX_BUTTONS = 32;
// The top of the range that axisPosition produces, reported for every axis in caps.
constexpr UINT AXIS_MAX = 65535;

// Returns hundredths of a degree clockwise from up; centred and any state not listed give
// JOY_POVCENTERED.
DWORD povOf(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return JOY_POVCENTERED;
    }
}

DWORD axisPosition(SDL_Joystick* joystick, int axis)
{
    // Adding 32768 shifts SDL's signed reading: -32768 becomes 0, 0 becomes 32768 and 32767
    // becomes 65535.
    return DWORD(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

}  // namespace

// Slots are filled here, when a scan starts by counting the joysticks, so
// that the scan's first poll of a new slot already finds its device.
UINT SdlPlatform::joyGetNumDevs()
{
    openNewJoysticks();
    return JOYSTICK_SLOTS;
}

void SdlPlatform::openNewJoysticks()
{
    // Slots stay unchanged while the joystick subsystem is not initialised.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
        return;
    }
    SDL_JoystickUpdate();
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        // A device already open in some slot is matched by instance ID, so it keeps its slot and
        // is not opened twice.
        const bool slotted = std::any_of(std::begin(slots), std::end(slots), [id](SDL_Joystick* j) {
            return j && SDL_JoystickInstanceID(j) == id;
        });
        // The lowest empty slot takes a new device; with all slots full it stays unopened and is
        // tried again on the next scan.
        SDL_Joystick** freeSlot = std::find(std::begin(slots), std::end(slots), nullptr);
        if (!slotted && freeSlot != std::end(slots)) {
            *freeSlot = SDL_JoystickOpen(device);
        }
    }
}

SDL_Joystick* SdlPlatform::attachedJoystick(UINT slot)
{
    if (slot >= JOYSTICK_SLOTS || !slots[slot]) {
        return nullptr;
    }
    // An unplugged device is closed here and its slot is emptied for openNewJoysticks to reuse.
    if (!SDL_JoystickGetAttached(slots[slot])) {
        SDL_JoystickClose(slots[slot]);
        slots[slot] = nullptr;
    }
    return slots[slot];
}

UINT SdlPlatform::joyGetPosEx(UINT joystick, JOYINFOEX* info)
{
    if (joystick >= JOYSTICK_SLOTS || !info) {
        return JOYERR_PARMS;
    }
    // Axis, hat and button readings come from SDL's state, so that state is updated before
    // reading.
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
        SDL_JoystickUpdate();
    }
    SDL_Joystick* device = attachedJoystick(joystick);
    if (!device) {
        return JOYERR_UNPLUGGED;
    }
    DWORD* positions[MAX_AXES] = {&info->dwXpos, &info->dwYpos, &info->dwZpos,
                                  &info->dwRpos, &info->dwUpos, &info->dwVpos};
    const int axes = std::min(SDL_JoystickNumAxes(device), MAX_AXES);
    // Axes the device lacks are written as 0; a two-axis pad reports Z through V as 0.
    for (int axis = 0; axis < MAX_AXES; ++axis) {
        *positions[axis] = axis < axes ? axisPosition(device, axis) : 0;
    }
    info->dwPOV =
        SDL_JoystickNumHats(device) > 0 ? povOf(SDL_JoystickGetHat(device, 0)) : JOY_POVCENTERED;
    info->dwButtons = 0;
    info->dwButtonNumber = 0;
    // Only the first 32 buttons fit the mask; dwButtonNumber counts the pressed ones among them.
    const int buttons = std::min(SDL_JoystickNumButtons(device), MAX_BUTTONS);
    for (int button = 0; button < buttons; ++button) {
        if (SDL_JoystickGetButton(device, button)) {
            info->dwButtons |= DWORD(1) << button;
            ++info->dwButtonNumber;
        }
    }
    return JOYERR_NOERROR;
}

UINT SdlPlatform::joyGetDevCaps(UINT joystick, JOYCAPS* caps)
{
    if (joystick >= JOYSTICK_SLOTS || !caps) {
        return JOYERR_PARMS;
    }
    SDL_Joystick* device = attachedJoystick(joystick);
    if (!device) {
        return JOYERR_UNPLUGGED;
    }
    // A negative count, which SDL returns on error, becomes 0 axes.
    const int axes = std::clamp(SDL_JoystickNumAxes(device), 0, MAX_AXES);
    *caps = JOYCAPS();
    caps->wNumAxes = UINT(axes);
    caps->wNumButtons = UINT(std::clamp(SDL_JoystickNumButtons(device), 0, MAX_BUTTONS));
    // X and Y have no flag; four axes, for example, set HASZ and HASR.
    const UINT axisFlags[MAX_AXES] = {0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    for (int axis = 0; axis < axes; ++axis) {
        caps->wCaps |= axisFlags[axis];
    }
    if (SDL_JoystickNumHats(device) > 0) {
        caps->wCaps |= JOYCAPS_HASPOV;
    }
    // Each axis reports the 0 to 65535 range, including axes the device lacks.
    caps->wXmax = caps->wYmax = caps->wZmax = AXIS_MAX;
    caps->wRmax = caps->wUmax = caps->wVmax = AXIS_MAX;
    return JOYERR_NOERROR;
}

}  // namespace Zarnock
