// The joystick side of Win32Core: the scan that finds system joysticks and the
// per-frame poll that turns their changes into CoreInput joystick events.
#include "ZarnCoreInput.h"
#include "ZarnPlatform.h"
#include "ZarnWin32Core.h"

namespace Zarnock {

namespace {

// Gamepad_processEvents rescans only when more than this many ticks have passed since the last
// scan, so a joystick plugged in later shows up on a following poll; exactly 3000 does not yet
// rescan.
constexpr unsigned int RESCAN_INTERVAL_MS = 3000;
// The bit mask of a joystick's buttons has room for this many.
constexpr unsigned int MAX_BUTTON_BITS = 32;

// Indices 0 to 5 mean X, Y, Z, R, U, V here, in axisRange and in axisFlag alike, so one index
// names the same axis in all three; the index must be below AXIS_COUNT.
DWORD axisPosition(const JOYINFOEX& state, int axis)
{
    const DWORD positions[GamepadPlatformRecord::AXIS_COUNT] = {
        state.dwXpos, state.dwYpos, state.dwZpos, state.dwRpos, state.dwUpos, state.dwVpos};
    return positions[axis];
}

GamepadPlatformRecord::AxisRange axisRange(const JOYCAPS& caps, int axis)
{
    const GamepadPlatformRecord::AxisRange ranges[GamepadPlatformRecord::AXIS_COUNT] = {
        {caps.wXmin, caps.wXmax}, {caps.wYmin, caps.wYmax}, {caps.wZmin, caps.wZmax},
        {caps.wRmin, caps.wRmax}, {caps.wUmin, caps.wUmax}, {caps.wVmin, caps.wVmax}};
    return ranges[axis];
}

// The capability flag that says the device has the axis; X and Y always exist.
UINT axisFlag(int axis)
{
    const UINT flags[GamepadPlatformRecord::AXIS_COUNT] = {
        0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    return flags[axis];
}

struct HatDirection {
    int horizontal = 0;
    int vertical = 0;
};

// The hat in hundredths of a degree clockwise from forward; forward is up,
// -1 on the vertical axis.
HatDirection hatDirectionOf(DWORD pov)
{
    // A default HatDirection is the centre, 0 on both axes.
    HatDirection direction;
    if (pov == JOY_POVCENTERED) {
        return direction;
    }
    // Worked values: 4500 gives horizontal 1 and vertical -1; 9000 gives 1 and 0; 0 gives 0 and
    // -1; 18000 gives 0 and 1; 27000 gives -1 and 0.
    if (pov >= 1 && pov <= 17999) {
        direction.horizontal = 1;
    } else if (pov >= 18001) {
        direction.horizontal = -1;
    }
    // Exactly 9000 or 27000 matches neither branch, so a pure sideways hat leaves vertical at 0.
    if (pov < 9000 || pov > 27000) {
        direction.vertical = -1;
    } else if (pov >= 9001 && pov <= 26999) {
        direction.vertical = 1;
    }
    return direction;
}

}  // namespace

void Win32Core::initGamepad()
{
    // IDs are only ever incremented, so a joystick that is unplugged and found again gets a new
    // device ID.
    nextDeviceID = 0;
    detectGamepads();
}

void Win32Core::detectGamepads()
{
    Platform& platform = Platform::get();
    // Stamped before the queries so the next rescan waits a full interval from this scan.
    lastGamepadDetect = getTicks();
    const UINT count = platform.joyGetNumDevs();
    for (UINT joystickID = 0; joystickID < count; ++joystickID) {
        JOYINFOEX state;
        JOYCAPS caps;
        // A joystick ID is skipped when either query fails or it is already in gamepads, so
        // repeated scans never add the same joystick twice.
        if (platform.joyGetPosEx(joystickID, &state) != JOYERR_NOERROR ||
            platform.joyGetDevCaps(joystickID, &caps) != JOYERR_NOERROR ||
            isKnownJoystick(joystickID)) {
            continue;
        }
        addGamepad(joystickID, state, caps);
    }
}

bool Win32Core::isKnownJoystick(UINT joystickID) const
{
    for (const auto& gamepad : gamepads) {
        if (gamepad->privateData->joystickID == joystickID) {
            return true;
        }
    }
    return false;
}

// Axes are numbered X 0, Y 1, then Z, R, U and V as present, then the hat's
// horizontal and vertical directions.
void Win32Core::addGamepad(UINT joystickID, const JOYINFOEX& state, const JOYCAPS& caps)
{
    const bool hasHat = (caps.wCaps & JOYCAPS_HASPOV) != 0;
    auto entry = std::make_unique<GamepadDeviceEntry>();
    entry->deviceID = nextDeviceID++;
    // Example: wNumAxes 4 with a hat gives 6 axes, the last two being the hat's directions.
    entry->numAxes = int(caps.wNumAxes) + (hasHat ? 2 : 0);
    entry->numButtons = caps.wNumButtons;
    entry->privateData = std::make_unique<GamepadPlatformRecord>();
    GamepadPlatformRecord& record = *entry->privateData;
    record.joystickID = joystickID;
    record.lastState = state;
    int nextAxis = 0;
    for (int axis = 0; axis < GamepadPlatformRecord::AXIS_COUNT; ++axis) {
        // Example: a device with Z and R but no U or V gets axisNumbers {0,1,2,3,-1,-1}, four
        // ranges in that order, and hat axes 4 and 5.
        const bool present = axisFlag(axis) == 0 || (caps.wCaps & axisFlag(axis)) != 0;
        record.axisNumbers[axis] = present ? nextAxis++ : -1;
        if (present) {
            record.ranges.push_back(axisRange(caps, axis));
        }
    }
    // Without a hat, povXAxis and povYAxis keep the record's defaults.
    if (hasHat) {
        record.povXAxis = nextAxis;
        record.povYAxis = nextAxis + 1;
    }
    // The ID is copied out first because entry is empty after the move.
    const unsigned int deviceID = entry->deviceID;
    gamepads.push_back(std::move(entry));
    input->addJoystick(deviceID);
}

void Win32Core::Gamepad_processEvents()
{
    if (getTicks() - lastGamepadDetect > RESCAN_INTERVAL_MS) {
        detectGamepads();
    }
    // The index advances only when the device stays; erase moves the next device into this slot.
    for (size_t index = 0; index < gamepads.size();) {
        GamepadDeviceEntry* device = gamepads[index].get();
        JOYINFOEX state;
        const UINT result = Platform::get().joyGetPosEx(device->privateData->joystickID, &state);
        if (result == JOYERR_UNPLUGGED) {
            input->removeJoystick(device->deviceID);
            gamepads.erase(gamepads.begin() + long(index));
            continue;
        }
        // Any other error keeps the device but reports nothing and leaves lastState as it was.
        if (result == JOYERR_NOERROR) {
            reportChanges(device, state);
        }
        ++index;
    }
}

void Win32Core::reportChanges(GamepadDeviceEntry* device, const JOYINFOEX& state)
{
    GamepadPlatformRecord& record = *device->privateData;
    for (int axis = 0; axis < GamepadPlatformRecord::AXIS_COUNT; ++axis) {
        const int number = record.axisNumbers[axis];
        const DWORD position = axisPosition(state, axis);
        // The axis number also indexes ranges, which holds present axes in the same order; absent
        // axes carry -1 and are skipped.
        if (position != axisPosition(record.lastState, axis) && number >= 0 &&
            number < device->numAxes) {
            handleAxisChange(device, number, position);
        }
    }
    if (state.dwPOV != record.lastState.dwPOV && record.povXAxis >= 0 && record.povYAxis >= 0) {
        handlePOVChange(device, record.lastState.dwPOV, state.dwPOV);
    }
    if (state.dwButtons != record.lastState.dwButtons) {
        handleButtonChange(device, record.lastState.dwButtons, state.dwButtons);
    }
    // Updated only after every handler has run, because they compare against the previous poll.
    record.lastState = state;
}

// -1 at the range's minimum, 1 at its maximum; differences are unsigned
// 32-bit as the raw positions are. An empty range reports the centre.
void Win32Core::handleAxisChange(GamepadDeviceEntry* device, int axisIndex, DWORD value)
{
    const std::vector<GamepadPlatformRecord::AxisRange>& ranges = device->privateData->ranges;
    if (axisIndex < 0 || size_t(axisIndex) >= ranges.size()) {
        return;
    }
    const GamepadPlatformRecord::AxisRange range = ranges[size_t(axisIndex)];
    // Example: range 0 to 65535 gives -1 at 0, 1 at 65535, and about 0.00002 at 32768.
    const DWORD span = range.maximum - range.minimum;
    const DWORD offset = value - range.minimum;
    const float position = span == 0 ? 0.0f : float(2.0 * double(offset) / double(span) - 1.0);
    input->joystickAxisMoved(unsigned(axisIndex), position, device->deviceID);
}

void Win32Core::handlePOVChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value)
{
    const GamepadPlatformRecord& record = *device->privateData;
    const HatDirection before = hatDirectionOf(lastValue);
    const HatDirection after = hatDirectionOf(value);
    // Only the component that changed is sent; moving from centre to 4500 changes horizontal from
    // 0 to 1 and vertical from 0 to -1, so both hat axes report.
    if (after.horizontal != before.horizontal) {
        input->joystickAxisMoved(unsigned(record.povXAxis), float(after.horizontal),
                                 device->deviceID);
    }
    if (after.vertical != before.vertical) {
        input->joystickAxisMoved(unsigned(record.povYAxis), float(after.vertical),
                                 device->deviceID);
    }
}

void Win32Core::handleButtonChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value)
{
    // The clamp keeps the shift below 32, the width of the button mask.
    const unsigned int buttons = std::min(device->numButtons, MAX_BUTTON_BITS);
    for (unsigned int button = 0; button < buttons; ++button) {
        const DWORD bit = DWORD(1) << button;
        // XOR keeps only changed bits; from 0b0101 to 0b0110, button 1 goes down and button 0 goes
        // up.
        if (((lastValue ^ value) & bit) == 0) {
            continue;
        }
        if (value & bit) {
            input->joystickButtonDown(button, device->deviceID);
        } else {
            input->joystickButtonUp(button, device->deviceID);
        }
    }
}

}  // namespace Zarnock
