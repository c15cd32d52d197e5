// Writes docs/scripting.md, the reference of the script interface, from the
// row tables the three libraries register (each row describes its own
// arguments and result), the number codes of the engine's headers, the
// engine's key map and two files beside this one:
//   zarn_scriptdoc <head.md> <notes.txt> <out.md>
//       writes the reference;
//   zarn_scriptdoc --check <head.md> <notes.txt> <scripting.md>
//       fails, saying where, when the file differs from what it would write.
// head.md opens the reference as it stands. notes.txt holds one-line
// meanings: "<row>: <text>" for a row, "class <Class>: <text>" for a class,
// "#" starts a comment line. A note for a row or class that is not registered
// is an error, and so is a row written by hand (one without a description)
// that has no note. Exit status 0 on success, 1 with a message otherwise.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ZarnCollisionSceneEntity.h"
#include "ZarnImage.h"
#include "ZarnInputEvent.h"
#include "ZarnKeyMap.h"
#include "ZarnLabel.h"
#include "ZarnLightInfo.h"
#include "ZarnMesh.h"
#include "ZarnModule.h"
#include "ZarnObject.h"
#include "ZarnParticle.h"
#include "ZarnParticleEmitter.h"
#include "ZarnPhysicsScene.h"
#include "ZarnRenderer.h"
#include "ZarnResource.h"
#include "ZarnScenePrimitive.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenEvent.h"
#include "ZarnScreenShape.h"
#include "ZarnShader.h"
#include "ZarnSystemKeys.h"
#include "ZarnTimer.h"
#include "ZarnTween.h"
#include "ZarnockLUA.h"
#include "OSBasics.h"

using namespace Zarnock;

namespace {

// The Key codes section, written from the engine's own key map: each
// virtual key the map gives a code gets its name here, and the tool fails on
// one that has none, so a new entry cannot go undocumented.
enum class KeyGroup {
    // The enumerator order is the order namedKeys sorts entries into, and keysOf reads each group
    // back by value. Only the groups listed in KEY_GROUP_TITLES get a table row, so bySide and
    // unreached keys never appear as rows. They still count as named, which lets checkKeyMap
    // accept their map entries, and unreached ones are quoted in the prose of keySidesText.
    letters,
    digits,
    text,
    arrows,
    navigation,
    function,
    keypad,
    modifiers,
    locks,
    punctuation,
    other,
    systemKeys,  // the keys that arrive as system keys unless Control is held
    bySide,      // Control's and Alt's sides, listed under the generic key
    unreached,   // entries that no key message carries
};

// Pairs a group with the heading of its row in the Key codes table.
struct KeyGroupTitle {
    KeyGroup group;
    const char* title;
};

// The table's rows, in order.
constexpr KeyGroupTitle KEY_GROUP_TITLES[] = {
    {KeyGroup::letters, "Letters"},
    {KeyGroup::digits, "Digits"},
    {KeyGroup::text, "Text keys"},
    {KeyGroup::arrows, "Arrows"},
    {KeyGroup::navigation, "Navigation block"},
    {KeyGroup::function, "Function keys"},
    {KeyGroup::keypad, "Keypad"},
    {KeyGroup::modifiers, "Modifiers"},
    {KeyGroup::locks, "Locks"},
    {KeyGroup::punctuation, "Punctuation (US layout)"},
    {KeyGroup::other, "Other keys"},
    {KeyGroup::systemKeys, "Only while Control is held"},
};

// One key outside the numbered runs. Its name is printed as it stands, after markdownName, and its
// group is the one it has before listedGroup may move it to systemKeys.
struct KeyName {
    UINT virtualKey;
    const char* name;
    KeyGroup group;
};

// The keys outside the runs, in the order the table lists them.
constexpr KeyName KEY_NAMES[] = {
    {VK_SPACE, "Space", KeyGroup::text},
    {VK_RETURN, "Enter", KeyGroup::text},
    {VK_ESCAPE, "Escape", KeyGroup::text},
    {VK_TAB, "Tab", KeyGroup::text},
    {VK_BACK, "Backspace", KeyGroup::text},
    {VK_UP, "Up", KeyGroup::arrows},
    {VK_DOWN, "Down", KeyGroup::arrows},
    {VK_LEFT, "Left", KeyGroup::arrows},
    {VK_RIGHT, "Right", KeyGroup::arrows},
    {VK_INSERT, "Insert", KeyGroup::navigation},
    {VK_DELETE, "Delete", KeyGroup::navigation},
    {VK_HOME, "Home", KeyGroup::navigation},
    {VK_END, "End", KeyGroup::navigation},
    {VK_PRIOR, "Page Up", KeyGroup::navigation},
    {VK_NEXT, "Page Down", KeyGroup::navigation},
    {VK_DECIMAL, "Keypad .", KeyGroup::keypad},
    {VK_DIVIDE, "Keypad /", KeyGroup::keypad},
    {VK_MULTIPLY, "Keypad *", KeyGroup::keypad},
    {VK_SUBTRACT, "Keypad -", KeyGroup::keypad},
    {VK_ADD, "Keypad +", KeyGroup::keypad},
    {VK_CONTROL, "Control", KeyGroup::modifiers},
    {VK_MENU, "Alt", KeyGroup::modifiers},
    {VK_SHIFT, "Shift", KeyGroup::modifiers},
    {VK_LWIN, "Left Windows", KeyGroup::modifiers},
    {VK_RWIN, "Right Windows", KeyGroup::modifiers},
    {VK_LCONTROL, "Left Control", KeyGroup::bySide},
    {VK_RCONTROL, "Right Control", KeyGroup::bySide},
    {VK_LMENU, "Left Alt", KeyGroup::bySide},
    {VK_RMENU, "Right Alt", KeyGroup::bySide},
    {VK_CAPITAL, "Caps Lock", KeyGroup::locks},
    {VK_NUMLOCK, "Num Lock", KeyGroup::locks},
    {VK_SCROLL, "Scroll Lock", KeyGroup::locks},
    {VK_OEM_1, ";", KeyGroup::punctuation},
    {VK_OEM_PLUS, "=", KeyGroup::punctuation},
    {VK_OEM_COMMA, ",", KeyGroup::punctuation},
    {VK_OEM_MINUS, "-", KeyGroup::punctuation},
    {VK_OEM_PERIOD, ".", KeyGroup::punctuation},
    {VK_OEM_2, "/", KeyGroup::punctuation},
    {VK_OEM_3, "`", KeyGroup::punctuation},
    {VK_OEM_4, "[", KeyGroup::punctuation},
    {VK_OEM_5, "\\", KeyGroup::punctuation},
    {VK_OEM_6, "]", KeyGroup::punctuation},
    {VK_OEM_7, "'", KeyGroup::punctuation},
    {VK_OEM_102, "102nd key (beside Left Shift)", KeyGroup::other},
    {VK_PAUSE, "Pause", KeyGroup::other},
    {VK_CANCEL, "Break", KeyGroup::other},
    {VK_SNAPSHOT, "Print Screen", KeyGroup::other},
    {VK_CLEAR, "Clear", KeyGroup::other},
    {VK_HELP, "Help", KeyGroup::other},
    {VK_APPS, "Menu", KeyGroup::other},
    {VK_LSHIFT, "Left Shift", KeyGroup::unreached},
    {VK_RSHIFT, "Right Shift", KeyGroup::unreached},
    {VK_OEM_8, "OEM 8", KeyGroup::unreached},
};

// Virtual keys that Windows numbers in runs, named by their place in the run.
struct KeyNameRun {
    // firstVirtualKey and count give the virtual keys firstVirtualKey to firstVirtualKey + count -
    // 1. A run's keys must be numbered one after another for the offsets in namedKeys to name them
    // right.
    UINT firstVirtualKey;
    UINT count;
    const char* prefix;
    // A nonzero symbol names the key at offset n by firstSymbol + n, so 'A' + 6 gives G. Zero
    // names it by n + 1, so the F run at offset 11 gives F12.
    char firstSymbol;  // 0 for keys numbered from 1
    KeyGroup group;
};

// Unlike KEY_NAMES, a run key the map gives code 0 is skipped, so a run may list more keys than
// the map covers. F1 to F24 is one example.
constexpr KeyNameRun KEY_NAME_RUNS[] = {
    {VK_A, 26, "", 'A', KeyGroup::letters},
    {VK_0, 10, "", '0', KeyGroup::digits},
    {VK_F1, 24, "F", 0, KeyGroup::function},
    {VK_NUMPAD0, 10, "Keypad ", '0', KeyGroup::keypad},
};

// One named key and the codes a key message gives it, without and with the
// extended flag.
struct KeyEntry {
    // group holds the listed group after listedGroup, so a key can sit in systemKeys instead of
    // the group its table gave it.
    std::string name;
    KeyGroup group;
    UINT virtualKey;
    // code is the map's code without the extended flag. extendedCode is the code with it. The two
    // differ only for keys the core tells apart by side.
    ZarnKEY code;
    ZarnKEY extendedCode;
    // Only run keys can merge into one "first to last" item in keyListText. Named keys are always
    // printed one by one.
    bool inRun;
};

// Whether key messages carry the keys of the group as they are named.
bool carriedByMessages(KeyGroup group)
{
    // The bySide and unreached entries are never checked against the system-key rule. They also
    // never move to systemKeys, because no key message carries their virtual keys as named.
    return group != KeyGroup::bySide && group != KeyGroup::unreached;
}

// A key that key messages carry is listed by what scripts get of it: one the
// platform sends as a system key by itself reaches them only with Control.
KeyGroup listedGroup(KeyGroup group, UINT virtualKey)
{
    // The false, false call asks about the key with neither Control nor Alt held. A carried key
    // the platform holds back even then is listed in the "Only while Control is held" row.
    return carriedByMessages(group) && isSystemKey(virtualKey, false, false) ? KeyGroup::systemKeys
                                                                             : group;
}

// Both codes come from the same map: one lookup without and one with the extended flag. keyText
// then prints either a single code or a Left/Right pair.
KeyEntry keyEntry(const KeyMap& keyMap, std::string name, KeyGroup group, UINT virtualKey,
                  bool inRun)
{
    return {std::move(name),
            listedGroup(group, virtualKey),
            virtualKey,
            mapVirtualKey(keyMap, virtualKey, false),
            mapVirtualKey(keyMap, virtualKey, true),
            inRun};
}

// The named keys by group, in the table's order; the run keys the map gives
// no code are left out.
std::vector<KeyEntry> namedKeys(const KeyMap& keyMap)
{
    // Runs are pushed before KEY_NAMES. Within a group, run keys therefore come first, as in the
    // keypad row: Keypad 0 to 9, then Keypad . and the rest.
    std::vector<KeyEntry> keys;
    for (const KeyNameRun& run : KEY_NAME_RUNS) {
        for (UINT offset = 0; offset < run.count; ++offset) {
            const UINT virtualKey = run.firstVirtualKey + offset;
            // For VK_0 at offset 3 this gives "3". For the keypad run the prefix makes "Keypad 3".
            const std::string place = run.firstSymbol
                                          ? std::string(1, char(run.firstSymbol + offset))
                                          : std::to_string(offset + 1);
            if (keyMap[virtualKey] != 0)
                keys.push_back(keyEntry(keyMap, run.prefix + place, run.group, virtualKey, true));
        }
    }
    // Every KEY_NAMES entry is added whatever its code. VK_SHIFT is therefore always present for
    // the keyNamed lookups in checkKeyMap and keySidesText.
    for (const KeyName& key : KEY_NAMES)
        keys.push_back(keyEntry(keyMap, key.name, key.group, key.virtualKey, false));
    // A stable sort keeps the table order inside each group while grouping by enumerator value.
    // keysOf and keyListText rely on that order to find consecutive runs.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const KeyEntry& a, const KeyEntry& b) { return a.group < b.group; });
    return keys;
}

// The key's entry, or null when it has no name or the map gives it no code.
const KeyEntry* keyNamed(const std::vector<KeyEntry>& keys, UINT virtualKey)
{
    // This is a linear search that returns the first entry with the virtual key. Each virtual key
    // appears at most once only if the runs and KEY_NAMES do not overlap.
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const KeyEntry& key) {
        return key.virtualKey == virtualKey;
    });
    return found == keys.end() ? nullptr : &*found;
}

// These are the groups whose one-character names checkKeyMap holds to their lower-case ASCII
// codes.
bool isPrintable(KeyGroup group)
{
    return group == KeyGroup::letters || group == KeyGroup::digits ||
           group == KeyGroup::punctuation;
}

// A punctuation key's symbol in a code span; a backtick needs a wider one.
std::string markdownName(const std::string& name)
{
    // Names longer than one character, and single letters or digits, pass unchanged. A single
    // punctuation symbol goes in a code span, so "[" becomes `[`. A backtick cannot sit in a
    // one-backtick span, since it would close the span, so it gets a double-backtick span padded
    // with spaces.
    if (name.size() != 1 || std::isalnum(static_cast<unsigned char>(name[0])))
        return name;
    return name == "`" ? "`` ` ``" : "`" + name + "`";
}

// If both codes are equal the key prints once, as "Enter" and its code. Otherwise it prints the
// left code from the plain message and the right code from the extended one.
std::string keyText(const KeyEntry& key)
{
    const std::string name = markdownName(key.name);
    if (key.code == key.extendedCode)
        return name + " " + std::to_string(key.code);
    return "Left " + name + " " + std::to_string(key.code) + ", Right " + name + " " +
           std::to_string(key.extendedCode);
}

// Both keys must come from runs, and their virtual keys and engine codes must each rise by exactly
// one. A gap in either breaks the item. For letters, checkKeyMap forces the codes 97 to 122, so A
// to Z merge.
bool continuesRun(const KeyEntry& previous, const KeyEntry& next)
{
    return previous.inRun && next.inRun && next.virtualKey == previous.virtualKey + 1 &&
           next.code == previous.code + 1;
}

// A group's keys, consecutive runs (A to Z) as one item.
std::string keyListText(const std::vector<const KeyEntry*>& keys)
{
    std::string list;
    // Each pass extends last while the next key continues the run, then prints one item and jumps
    // past it. With digits 0 to 9 at codes 48 to 57 this gives "0 to 9: 48 to 57". A lone key, or
    // a key that breaks the run, goes through keyText instead.
    for (std::size_t first = 0; first < keys.size();) {
        std::size_t last = first;
        while (last + 1 < keys.size() && continuesRun(*keys[last], *keys[last + 1]))
            ++last;
        list += list.empty() ? "" : ", ";
        if (last == first)
            list += keyText(*keys[first]);
        else
            list += keys[first]->name + " to " + keys[last]->name + ": " +
                    std::to_string(keys[first]->code) + " to " + std::to_string(keys[last]->code);
        first = last + 1;
    }
    return list;
}

// The returned pointers point into keys, so keys must outlive the list and stay unmodified while
// it is used.
std::vector<const KeyEntry*> keysOf(const std::vector<KeyEntry>& keys, KeyGroup group)
{
    std::vector<const KeyEntry*> found;
    for (const KeyEntry& key : keys) {
        if (key.group == group)
            found.push_back(&key);
    }
    return found;
}

// The few codes the number codes table quotes beside the input events.
std::string keyCodeExamples()
{
    // VK_A + ('G' - 'A') is G's virtual key, because the letter run names keys by their offset
    // from VK_A. Keys missing from the entries are dropped silently. The text becomes part of a
    // usedBy string that namesRegisteredRows scans. A punctuation key here would add a backticked
    // symbol that it rejects as an unregistered row.
    const std::vector<KeyEntry> keys = namedKeys(createKeyMap());
    std::vector<const KeyEntry*> examples;
    for (const UINT virtualKey : {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_A + UINT('G' - 'A')}) {
        if (const KeyEntry* key = keyNamed(keys, virtualKey))
            examples.push_back(key);
    }
    return keyListText(examples);
}

// The number codes scripts pass or receive, by the rows that take them.
struct Code {
    // name is the enumerator's source text, possibly with a class scope such as Tween::TWEEN_DONE.
    // writeCodes strips the scope before printing. value is the enumerator's compiled value, so
    // the table follows the headers.
    std::string_view name;
    int value;
};
// usedBy is Markdown written into the "Used by" cell. Every backticked span in it must be a
// registered row name, or writeCodes fails.
struct CodeGroup {
    const char* title;
    std::string usedBy;
    std::vector<Code> codes;
};

// The enumerator's own name, so that a renamed one cannot be listed under
// its old name.
#define CODE(enumerator) (Code{#enumerator, enumerator})

// Groups print in this order. The table's values come from the enumerators, while the numbers
// quoted in the prose, such as 15 to 19 or 3 to 6, are written out by hand.
std::vector<CodeGroup> codeGroups()
{
    return {
        {"Input events",
         "the core's input object (`Core_getInput`) and screen entities; but no row turns a "
         "screen entity's handle into the dispatcher its listeners listen to, so a script "
         "hears a click on a shape from the core's input, and finds the shape at the event's "
         "position with `ScreenEntity_hitTest` or `Screen_getEntityAt` (\"A click on a "
         "shape\" in [README.md](../README.md#a-click-on-a-shape)); "
         "`InputEvent_keyCode` gives the key's engine code (see [Key codes](#key-codes)): " +
             keyCodeExamples() +
             "; the core's input sends the joystick events (15 to 19) for the joysticks it "
             "finds (`CoreInput_getNumJoysticks` counts them; those there at start-up are "
             "found before any room's script runs), but no row is made to tell a script which "
             "joystick, button or axis, or the axis value: the event's joystick rows "
             "(`InputEvent_get_joystickButton` and its kin) give addresses that no row is made "
             "to read, and a JoystickInfo has no rows. "
             "The table Zarnock of API/Zarnock.lua holds every code the core's input sends "
             "as its fields, such as Zarnock.INPUT_KEY_DOWN: all but 3 to 6, which only "
             "screen entities send",
         {CODE(INPUT_MOUSE_DOWN), CODE(INPUT_MOUSE_UP), CODE(INPUT_MOUSE_MOVE),
          CODE(INPUT_MOUSE_OVER), CODE(INPUT_MOUSE_OUT), CODE(INPUT_DOUBLE_CLICK),
          CODE(INPUT_MOUSE_UP_OUTSIDE), CODE(INPUT_WHEEL_UP), CODE(INPUT_WHEEL_DOWN),
          CODE(INPUT_KEY_DOWN), CODE(INPUT_KEY_UP), CODE(INPUT_JOY_BUTTON_DOWN),
          CODE(INPUT_JOY_BUTTON_UP), CODE(INPUT_JOY_AXIS_MOVED), CODE(INPUT_JOY_ATTACHED),
          CODE(INPUT_JOY_DETACHED)}},
        {"Mouse buttons",
         "`InputEvent_getMouseButton`, `CoreInput_getMouseButtonState`",
         {CODE(MOUSE_BUTTON_LEFT), CODE(MOUSE_BUTTON_RIGHT), CODE(MOUSE_BUTTON_MIDDLE)}},
        {"Other events",
         "the events that timers, tweens and physics scenes send, all three of code 0: a "
         "script listens to them with 0. Of the three names only PHYSICS_CONTACT is "
         "defined in Lua, as a global of the start-up module Physics3D/PhysicsScene.lua; "
         "TIMER_ELAPSED and TWEEN_DONE read nil there",
         {CODE(Timer::TIMER_ELAPSED), CODE(Tween::TWEEN_DONE), CODE(PHYSICS_CONTACT)}},
        {"Screen shape types",
         "`ScreenShape`",
         {CODE(SHAPE_BOX), CODE(SHAPE_ELLIPSE), CODE(SHAPE_POLYGON)}},
        {"Mesh types",
         "`Mesh`, `Mesh_setMeshType`, `Mesh_getMeshType`",
         {CODE(MESH_QUADS), CODE(MESH_TRIANGLES), CODE(MESH_TRIANGLE_FAN),
          CODE(MESH_VERTEX_TRIANGLES), CODE(MESH_LINES), CODE(MESH_POINTS)}},
        {"Scene primitive types",
         "`ScenePrimitive`",
         {CODE(PRIMITIVE_BOX), CODE(PRIMITIVE_PLANE), CODE(PRIMITIVE_SPHERE),
          CODE(PRIMITIVE_CYLINDER), CODE(PRIMITIVE_CONE), CODE(PRIMITIVE_VPLANE),
          CODE(PRIMITIVE_TORUS)}},
        {"Particle types",
         "`Particle`, `SceneParticleEmitter`, `ScreenParticleEmitter`",
         {CODE(PARTICLE_BILLBOARD), CODE(PARTICLE_MESH)}},
        {"Emitter types",
         "`SceneParticleEmitter`, `ScreenParticleEmitter`",
         {CODE(EMITTER_CONTINUOUS), CODE(EMITTER_TRIGGERED)}},
        {"Blending modes",
         "`Entity_set_blendingMode`, `ScreenEntity_setBlendingMode`, "
         "`Renderer_setBlendingMode`; any other value blends as normal",
         {CODE(BLENDING_NORMAL), CODE(BLENDING_ADDITIVE), CODE(BLENDING_SATURATE)}},
        {"Position modes",
         "`ScreenEntity_setPositionMode`",
         {CODE(ScreenEntity::POSITION_CORNER), CODE(ScreenEntity::POSITION_MIDDLE)}},
        {"Collision shapes",
         "`CollisionSceneEntity`, `CollisionScene_addCollisionChild`, "
         "`CollisionScene_trackCollision`, `PhysicsScene_addPhysicsChild`, "
         "`PhysicsScene_trackPhysicsChild`, `PhysicsSceneEntity`",
         {CODE(COLLISION_SHAPE_BOX), CODE(COLLISION_SHAPE_NONE), CODE(COLLISION_SHAPE_SPHERE),
          CODE(COLLISION_SHAPE_MESH), CODE(COLLISION_SHAPE_CHARACTER),
          CODE(COLLISION_SHAPE_CAPSULE), CODE(COLLISION_SHAPE_PLANE), CODE(COLLISION_SHAPE_CONE),
          CODE(COLLISION_SHAPE_CYLINDER)}},
        {"Label anti-aliasing",
         "`Label`, `ScreenLabel`, `SceneLabel`",
         {CODE(ANTIALIAS_LIGHT), CODE(ANTIALIAS_NONE)}},
        {"Light types", "`SceneLight`", {CODE(AREA_LIGHT), CODE(SPOT_LIGHT)}},
        {"Tween easing",
         "`Tween`, `QuaternionTween`, `BezierPathTween`; any other value is linear",
         {CODE(Tween::TWEEN_LINEAR),       CODE(Tween::TWEEN_QUAD_IN),
          CODE(Tween::TWEEN_QUAD_OUT),     CODE(Tween::TWEEN_QUAD_IN_OUT),
          CODE(Tween::TWEEN_CUBIC_IN),     CODE(Tween::TWEEN_CUBIC_OUT),
          CODE(Tween::TWEEN_CUBIC_IN_OUT), CODE(Tween::TWEEN_QUART_IN),
          CODE(Tween::TWEEN_QUART_OUT),    CODE(Tween::TWEEN_QUART_IN_OUT),
          CODE(Tween::TWEEN_QUINT_IN),     CODE(Tween::TWEEN_QUINT_OUT),
          CODE(Tween::TWEEN_QUINT_IN_OUT), CODE(Tween::TWEEN_SINE_IN),
          CODE(Tween::TWEEN_SINE_OUT),     CODE(Tween::TWEEN_SINE_IN_OUT),
          CODE(Tween::TWEEN_EXPO_IN),      CODE(Tween::TWEEN_EXPO_OUT),
          CODE(Tween::TWEEN_EXPO_IN_OUT),  CODE(Tween::TWEEN_CIRC_IN),
          CODE(Tween::TWEEN_CIRC_OUT),     CODE(Tween::TWEEN_CIRC_IN_OUT),
          CODE(Tween::TWEEN_BOUNCE_IN),    CODE(Tween::TWEEN_BOUNCE_OUT),
          CODE(Tween::TWEEN_BOUNCE_IN_OUT)}},
        {"Screen z-order events",
         "`ScreenEvent`",
         {CODE(ZORDER_FRONT), CODE(ZORDER_BACK), CODE(ZORDER_UP), CODE(ZORDER_DOWN)}},
        {"Render modes", "`Renderer_setRenderMode`", {CODE(RENDER_FILLED), CODE(RENDER_WIREFRAME)}},
        {"Texture filtering",
         "`Renderer_setTextureFilteringMode`",
         {CODE(FILTERING_NEAREST), CODE(FILTERING_LINEAR)}},
        {"Depth functions",
         "`Renderer_setDepthFunction`",
         {CODE(DEPTH_GREATER), CODE(DEPTH_LESS_EQUAL)}},
        {"Fog modes",
         "`Renderer_setFogProperties`, `Scene_setFogProperties`",
         {CODE(FOG_LINEAR), CODE(FOG_EXP), CODE(FOG_EXP2)}},
        {"Image pixel types", "`Image`", {CODE(PIXEL_RGB), CODE(PIXEL_RGBA)}},
        {"Resource types",
         "`Resource`, `ResourceManager_getResource`",
         {CODE(RES_TEXTURE), CODE(RES_MATERIAL), CODE(RES_SHADER), CODE(RES_PROGRAM),
          CODE(RES_CUBEMAP)}},
        {"Shader types", "`Shader_getType`", {CODE(SHADER_TYPE_FIXED), CODE(SHADER_TYPE_GLSL)}},
        {"Module types", "`ZarnockModule_getType`", {CODE(MODULE_SHADER)}},
        {"Object entry types",
         "`ObjectEntry_get_type`",
         {CODE(ENTRY_NUMBER), CODE(ENTRY_INT), CODE(ENTRY_BOOL), CODE(ENTRY_ARRAY),
          CODE(ENTRY_STRING), CODE(ENTRY_CONTAINER)}},
        {"File kinds",
         "`OSFILE`, `OSFileEntry`",
         {CODE(OSFILE_NATIVE), CODE(OSFILE_ARCHIVE), CODE(FSENTRY_FILE), CODE(FSENTRY_FOLDER)}},
    };
}

#undef CODE

// Always returns false, so callers can write return fail(...) or chain it after ||, as run does
// with out.good().
bool fail(const std::string& message)
{
    std::fprintf(stderr, "zarn_scriptdoc: %s\n", message.c_str());
    return false;
}

// Binary mode keeps bytes such as carriage returns as they are, so --check compares exactly what
// the writer produced. A file that cannot be opened yields empty text, so callers must test found
// and not the text.
std::string readFile(const std::string& path, bool& found)
{
    std::ifstream file(path, std::ios::binary);
    found = file.is_open();
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Notes: meanings of rows and of classes, by name.
struct Notes {
    // rows maps a row name to its note. classes maps a class name, without the "class " prefix, to
    // its note.
    std::map<std::string, std::string> rows;
    std::map<std::string, std::string> classes;
};

// Stops at the first bad line and reports its number. Numbers count every line, comments and blank
// ones included, so they match an editor's numbering.
bool readNotes(const std::string& text, Notes& notes)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first ": " splits, so the note text may hold further colons. "class Tween:
        // eases: values" stores "eases: values" under Tween.
        const std::size_t colon = line.find(": ");
        // Notes are written into Markdown table cells, where a '|' would end the cell.
        if (colon == std::string::npos || line.find('|') != std::string::npos)
            return fail("notes line " + std::to_string(number) + " is not \"<name>: <text>\"");
        const std::string name = line.substr(0, colon);
        // rfind from position 0 tests whether the name starts with "class ".
        const bool isClass = name.rfind("class ", 0) == 0;
        auto& table = isClass ? notes.classes : notes.rows;
        // emplace refuses a key already present, so a second note for the same row or class fails
        // instead of replacing the first.
        if (!table.emplace(isClass ? name.substr(6) : name, line.substr(colon + 2)).second)
            return fail("two notes for " + name);
    }
    return true;
}

// A library's rows grouped by class, in registration order.
struct ClassRows {
    // The row pointers point into the library's row tables, which outlive the run of the tool.
    std::string name;
    std::vector<const Row*> rows;
};
struct Library {
    std::string name;
    std::vector<ClassRows> classes;
};

// A row belongs to a class if its name is the class name itself, "delete_" plus the class name, or
// the class name followed by an underscore. For class Tween, "Tween_start" matches but
// "TweenManager_start" does not, because the character after "Tween" is not '_'.
bool belongsTo(const std::string& row, const std::string& className)
{
    return row == className || row == "delete_" + className || row.rfind(className + "_", 0) == 0;
}

// Every class has its delete row; a row belongs to the longest class name
// it is made from (ScreenEntity_setPosition to ScreenEntity, not Screen).
bool groupRows(const ScriptLibrary& source, Library& library)
{
    // Two passes are needed: the class names come only from delete rows anywhere in the tables, so
    // all rows must be seen before any can be assigned.
    library.name = source.name;
    std::vector<const Row*> rows;
    std::vector<std::string> classNames;
    for (RowTable table : source.tables) {
        // Each row table ends with a row whose name is null.
        for (const Row* row = table; row->name; ++row) {
            rows.push_back(row);
            const std::string name = row->name;
            if (name.rfind("delete_", 0) == 0)
                classNames.push_back(name.substr(7));
        }
    }
    for (const Row* row : rows) {
        const std::string* owner = nullptr;
        for (const std::string& className : classNames) {
            // The strict > keeps the first of two equally long matches. Only a longer class name
            // can take a row over.
            if (belongsTo(row->name, className) && (!owner || className.size() > owner->size()))
                owner = &className;
        }
        if (!owner)
            return fail(std::string(row->name) + " belongs to no class of " + source.name);
        // A new group starts whenever the owner differs from the last row's owner. A class's rows
        // stay in one section only if they are registered together. A class recurring after
        // another class opens a second section under the same name.
        if (library.classes.empty() || library.classes.back().name != *owner)
            library.classes.push_back({*owner, {}});
        library.classes.back().rows.push_back(row);
    }
    return true;
}

// Type names as scripts know them: the class a delete row deletes goes by
// that row's class name (a container alias by the alias); any other type by
// its C++ name without the engine's namespace, spelled alike by GCC and clang.
class TypeNames {
public:
    // Only destructor rows feed the map. Every class has a delete row, so each scripted class has
    // one entry, keyed by the normalised C++ spelling of the type its delete row frees.
    explicit TypeNames(const std::vector<Library>& libraries)
    {
        for (const Library& library : libraries) {
            for (const ClassRows& c : library.classes) {
                for (const Row* row : c.rows) {
                    const RowDoc* doc = row->function.doc;
                    if (doc && doc->form == RowForm::destructor)
                        scriptNames[plain(doc->deletes)] = c.name;
                }
            }
        }
    }

    // A type a delete row frees is named by its class. Any other type is normalised and stripped
    // of namespace prefixes, so a spelling such as "Zarnock::T *" becomes "T*".
    std::string operator()(std::string_view spelled) const
    {
        std::string name = plain(spelled);
        const auto known = scriptNames.find(name);
        if (known != scriptNames.end())
            return known->second;
        // Both spellings of the anonymous namespace are stripped, so GCC and clang give the same
        // output.
        for (const std::string_view prefix :
             {"Zarnock::", "(anonymous namespace)::", "{anonymous}::"})
            replaceAll(name, prefix, "");
        return name;
    }

    // Whether a delete row frees objects of the type.
    bool isDeletable(std::string_view spelled) const
    {
        // resultText uses this to mark new objects that no delete row frees as "never freed".
        return scriptNames.count(plain(spelled)) != 0;
    }

private:
    static void replaceAll(std::string& text, std::string_view what, std::string_view with)
    {
        // The search resumes after the inserted text, so a replacement is never scanned again.
        for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
            text.replace(at, what.size(), with);
    }

    static std::string plain(std::string_view spelled)
    {
        // The steps undo spelling differences between compilers and standard libraries: a space
        // before '*', a space between closing angle brackets, libstdc++'s __cxx11 namespace, and
        // basic_string<char>. __cxx11 is removed first, so "std::__cxx11::basic_string<char>" ends
        // as "std::string".
        std::string name(spelled);
        replaceAll(name, " *", "*");
        replaceAll(name, "> >", ">>");
        replaceAll(name, "std::__cxx11::", "std::");
        replaceAll(name, "std::basic_string<char>", "std::string");
        return name;
    }

    // The keys are plain() spellings of deleted C++ types, and the values are script class names.
    std::map<std::string, std::string> scriptNames;
};

// std::to_chars with no format writes the shortest text that reads back as the same value. A
// default of 1 prints as "1", not with the trailing zeros a fixed printf format adds. 32
// characters hold any such text.
std::string numberText(Number value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A boolean default is stored as a number, where any nonzero value is true. Text defaults are
// shown in double quotes, as Lua writes a string literal. The required form never reaches here,
// because slotText tests for it first, and it falls to the default case.
std::string defaultText(const DefaultDoc& fallback)
{
    switch (fallback.form) {
    case DefaultDoc::Form::number:
        return numberText(fallback.number);
    case DefaultDoc::Form::boolean:
        return fallback.number != 0 ? "true" : "false";
    case DefaultDoc::Form::text:
        return std::string("\"") + fallback.text + "\"";
    case DefaultDoc::Form::nil:
        return "nil";
    default:
        return "";
    }
}

// Gives " (T, 16 bytes)" for type T and 16 bytes, and nothing when there is neither a type nor a
// size. The parenthesis is appended to "handle" or "value".
std::string heldText(const TypeNames& names, std::string_view type, int bytes)
{
    std::string text = type.empty() ? "" : names(type);
    if (bytes > 0)
        text += ", " + std::to_string(bytes) + " bytes";
    return text.empty() ? "" : " (" + text + ")";
}

// An optional slot gets " = default". An integer argument defaulting to 0 prints as "integer = 0".
// A handle to a scripted class prints as "handle (ClassName)".
std::string slotText(const TypeNames& names, const SlotDoc& slot)
{
    std::string text;
    switch (slot.kind) {
    case bind::Kind::number:
        text = "number";
        break;
    case bind::Kind::integer:
        text = "integer";
        break;
    case bind::Kind::boolean:
        text = "boolean";
        break;
    case bind::Kind::text:
        text = "string";
        break;
    case bind::Kind::handle:
        text = "handle" + heldText(names, slot.type, 0);
        break;
    case bind::Kind::cell:
    case bind::Kind::value:
        text = "value" + heldText(names, slot.type, slot.bytes);
        break;
    }
    if (slot.fallback.form != DefaultDoc::Form::required)
        text += " = " + defaultText(slot.fallback);
    return text;
}

// Static methods take a placeholder first argument, shown as "_". Constructors take no receiver,
// and every other form takes self. A method with one number argument reads "self, number", and a
// constructor without arguments reads "none".
std::string argumentsText(const TypeNames& names, const RowDoc& doc)
{
    std::vector<std::string> slots;
    if (doc.form == RowForm::staticMethod)
        slots.push_back("_");
    else if (doc.form != RowForm::constructor)
        slots.push_back("self");
    for (const SlotDoc& slot : doc.args)
        slots.push_back(slotText(names, slot));
    std::string text;
    for (const std::string& slot : slots)
        text += (text.empty() ? "" : ", ") + slot;
    return text.empty() ? "none" : text;
}

// newObject results are marked "never freed" unless some delete row frees their type. newCell
// results are always marked so.
std::string resultText(const TypeNames& names, const ResultDoc& result)
{
    switch (result.form) {
    case ResultForm::none:
        return "none";
    case ResultForm::number:
        return "number";
    case ResultForm::integer:
        return "integer";
    case ResultForm::boolean:
        return "boolean";
    case ResultForm::scriptString:
        return "string";
    case ResultForm::newString:
        return "new String";
    case ResultForm::handle:
        return "handle" + heldText(names, result.type, 0);
    case ResultForm::newObject:
        return "new " + names(result.type) +
               (names.isDeletable(result.type) ? "" : ", never freed");
    case ResultForm::newCell:
        return "new value" + heldText(names, result.type, result.bytes) + ", never freed";
    case ResultForm::fieldAddress:
        return "address of the field" + heldText(names, result.type, 0);
    }
    // Reached only if the form holds a value outside the listed enumerators.
    return "";
}

// This builds the link target of a class's "###" heading. The heading's id is taken to be its
// lower-cased name.
std::string anchorOf(const std::string& className)
{
    std::string anchor;
    for (const char c : className)
        anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return anchor;
}

// The rows a text names in backticks: a text that names a row that is gone
// is stale.
bool namesRegisteredRows(std::string_view text, const std::set<std::string>& rowNames)
{
    // Backticks pair up in order: the first opens a span and the next closes it. Each span's text
    // must be a registered row. "`Shader_getType`" passes only if a library registers
    // Shader_getType.
    for (std::size_t open = text.find('`'); open != std::string_view::npos;) {
        const std::size_t close = text.find('`', open + 1);
        const std::string name(text.substr(open + 1, close - open - 1));
        if (!rowNames.count(name))
            return fail("the reference names " + name + ", which is no registered row");
        open = text.find('`', close + 1);
    }
    return true;
}

// The opening prose quotes Lua code in backticks, so it is not passed to namesRegisteredRows. Only
// each group's usedBy cell is checked, and a failing group stops the output with the table half
// written.
bool writeCodes(std::ostream& out, const std::set<std::string>& rowNames)
{
    out << "## Number codes\n\n"
           "Scripts pass these as plain numbers. The names are the engine's own, and most "
           "are defined nowhere in Lua, where such a name is an undefined global that reads "
           "nil: `Zarnock.listen(timer, TIMER_ELAPSED, f)` passes nil for the code, an "
           "argument error, so write `Zarnock.listen(timer, 0, f)`. Only these names are "
           "defined: the codes the core's input sends, as fields of the table `Zarnock` of "
           "API/Zarnock.lua (`Zarnock.INPUT_KEY_DOWN` is 13, while `INPUT_KEY_DOWN` alone "
           "is nil), and the globals `PHYSICS_CONTACT` and `COLLISION_SHAPE_BOX` to "
           "`COLLISION_SHAPE_CYLINDER`, which the start-up modules Physics3D/PhysicsScene.lua "
           "and Physics3D/CollisionSceneEntity.lua set.\n\n"
           "| Codes | Used by | Names and values |\n|---|---|---|\n";
    for (const CodeGroup& group : codeGroups()) {
        if (!namesRegisteredRows(group.usedBy, rowNames))
            return false;
        out << "| " << group.title << " | " << group.usedBy << " | ";
        std::string list;
        for (const Code& code : group.codes) {
            // The class scope is stripped, so Tween::TWEEN_DONE is listed as TWEEN_DONE, the name
            // the surrounding text uses.
            const std::size_t scope = code.name.rfind("::");
            const std::string_view name =
                scope == std::string_view::npos ? code.name : code.name.substr(scope + 2);
            list += (list.empty() ? "" : ", ") + std::string("`") + std::string(name) + "` " +
                    std::to_string(code.value);
        }
        out << list << " |\n";
    }
    out << "\n";
    return true;
}

// What the text around the table promises: every mapped key has a name,
// a printable key's code is the lower-case ASCII code of its symbol, and
// Shift has one code for both sides.
bool checkKeyMap(const KeyMap& keyMap, const std::vector<KeyEntry>& keys)
{
    // Each slot of the map is checked, so a virtual key newly given a code makes the tool fail
    // until the key gets a name in KEY_NAMES or a run.
    for (UINT virtualKey = 0; virtualKey < KEY_MAP_SIZE; ++virtualKey) {
        if (keyMap[virtualKey] != 0 && !keyNamed(keys, virtualKey)) {
            char hex[16];
            // The virtual key is printed in hexadecimal, the form the Windows VK_ constants are
            // written in.
            std::snprintf(hex, sizeof hex, "0x%02X", virtualKey);
            return fail(std::string("the key map gives virtual key ") + hex + " the code " +
                        std::to_string(keyMap[virtualKey]) +
                        ", but the Key codes section has no name for it");
        }
    }
    // Only one-character names in the printable groups are checked. G must have code 103, 'g', and
    // "[" must have its own code, 91, since tolower leaves it unchanged.
    for (const KeyEntry& key : keys) {
        const bool symbol = key.name.size() == 1;
        if (isPrintable(key.group) && symbol &&
            key.code != std::tolower(static_cast<unsigned char>(key.name[0])))
            return fail("the key map gives " + key.name + " the code " + std::to_string(key.code) +
                        ", not its lower-case ASCII code");
    }
    // The entry is always found, because namedKeys adds every KEY_NAMES entry and VK_SHIFT is
    // among them.
    const KeyEntry* shift = keyNamed(keys, VK_SHIFT);
    if (shift->code != shift->extendedCode)
        return fail("the key map now tells the Shift keys apart; the Key codes text says not");
    return true;
}

// What the text on system keys says of the platform's rule beyond the keys
// it holds back by themselves: with Alt alone held every key is a system
// key, and with Control held none is.
bool checkSystemKeyRule(const std::vector<KeyEntry>& keys)
{
    // The calls' flags read in the order the messages give: false, true is Alt held alone, and any
    // call with the first flag true has Control held. Keys that no message carries are skipped,
    // because the rule is never applied to them.
    for (const KeyEntry& key : keys) {
        if (!carriedByMessages(key.group))
            continue;
        if (!isSystemKey(key.virtualKey, false, true))
            return fail("the platform no longer sends " + key.name +
                        " as a system key while Alt is held; the Key codes text says it does");
        if (isSystemKey(key.virtualKey, true, false) || isSystemKey(key.virtualKey, true, true))
            return fail("the platform sends " + key.name +
                        " as a system key while Control is held; the Key codes text says not");
    }
    return true;
}

// "A", "A and B", "A, B and C".
std::string namesText(const std::vector<const KeyEntry*>& keys)
{
    // One name takes no separator. The last of two or more is joined with " and ", and the rest
    // with ", ".
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i]->name;
    return text;
}

// Why the table's last row is apart, in the words of the platform's rule
// (isSystemKey). Its first sentence is the one README.md gives.
std::string systemKeysText(const std::vector<KeyEntry>& keys)
{
    // With no system keys the text speaks only of Alt. Otherwise it names them first, and a later
    // sentence says Control lets them through with the codes in the table's last row.
    const std::string names = namesText(keysOf(keys, KeyGroup::systemKeys));
    const std::string withAlt = "pressed while Alt is held without Control";
    std::string text = names.empty() ? "Keys " + withAlt + " never reach a script"
                                     : names + " never reach a script, nor do keys " + withAlt;
    text +=
        ": as on Windows, the platform layer sends them as system keys, which the window "
        "procedure leaves to the system. No key event tells of them, and "
        "`CoreInput_getKeyState` does not report them. ";
    if (!names.empty())
        text += "While Control is held they arrive as other keys do, " + names +
                " with the codes of the last row. ";
    return text +
           "A key pressed with Alt and let go after Alt gives its key-up without a key-down.";
}

// What the table cannot show: how Control, Alt and Shift resolve, the
// entries no key message reaches and what the platform layer sends for the
// keypad.
std::string keySidesText(const std::vector<KeyEntry>& keys)
{
    // Sided keys are collected from every group whose two codes differ, whatever their group.
    // Their count decides whether the side sentence is written at all.
    std::vector<const KeyEntry*> sided;
    for (const KeyEntry& key : keys) {
        if (key.code != key.extendedCode)
            sided.push_back(&key);
    }
    std::string text;
    if (!sided.empty())
        text += namesText(sided) +
                " arrive as one virtual key each; the core tells left from right by the "
                "key message's extended flag. ";
    // keyNamed cannot return null here, since VK_SHIFT is always among the entries, and
    // checkKeyMap has already required Shift's two codes to be equal.
    text += "Either Shift gives " + std::to_string(keyNamed(keys, VK_SHIFT)->code) +
            ": key messages carry both as the generic Shift key, as on Windows. ";
    // Unreached keys come from KEY_NAMES, not runs, so each prints separately through keyText.
    const std::string unreached = keyListText(keysOf(keys, KeyGroup::unreached));
    if (!unreached.empty())
        text += "The map's entries for " + unreached +
                " are never reached: no key message carries their virtual keys. ";
    return text +
           "The keypad's Enter gives Enter's code; with Num Lock off, the keypad's digits and "
           "point give the codes of the arrows, the navigation block and Clear (keypad 5).";
}

// The checks run before anything is written, so a key map that no longer matches the prose fails
// the tool instead of producing a wrong reference.
bool writeKeyCodes(std::ostream& out, const std::set<std::string>& rowNames)
{
    const std::string rows =
        "`InputEvent_keyCode` gives a key event's key as the engine's key code, which the "
        "Windows core's key map makes of the key's Windows virtual key; "
        "`CoreInput_getKeyState` takes the same codes, in a cell as `InputEvent_getKey` "
        "gives. The code names the key, not the character: Shift and Caps Lock leave it as "
        "it is. The character typed is the key-down event's charCode field, whose address "
        "`InputEvent_get_charCode` gives. A key not listed here gives 0.";
    const KeyMap keyMap = createKeyMap();
    const std::vector<KeyEntry> keys = namedKeys(keyMap);
    // The || chain stops at the first failure, so only one message is printed.
    if (!namesRegisteredRows(rows, rowNames) || !checkKeyMap(keyMap, keys) ||
        !checkSystemKeyRule(keys))
        return false;
    out << "## Key codes\n\n"
        << rows
        << "\n\nA printable key's code is the ASCII code of what it types without Shift: "
           "letters in lower case as the keyboard's layout places them, digits and "
           "punctuation as a US layout has them at that place. So `string.byte(\"g\")` is "
           "G's code, 103.\n\n| Keys | Codes |\n|---|---|\n";
    // Rows follow KEY_GROUP_TITLES, not the enumerator order, and a group with no keys still gets
    // a row with an empty cell.
    for (const KeyGroupTitle& title : KEY_GROUP_TITLES)
        out << "| " << title.title << " | " << keyListText(keysOf(keys, title.group)) << " |\n";
    out << "\n" << systemKeysText(keys) << "\n\n" << keySidesText(keys) << "\n\n";
    return true;
}

// noted gains every note used, as a row name or as "class " plus the class name. generate later
// checks it to reject notes for rows or classes that no library registers.
bool writeLibrary(std::ostream& out, const Library& library, const Notes& notes,
                  const TypeNames& names, std::set<std::string>& noted)
{
    out << "## " << library.name << "\n\nClasses:";
    for (std::size_t i = 0; i < library.classes.size(); ++i) {
        const std::string& name = library.classes[i].name;
        out << (i ? ", " : " ") << "[" << name << "](#" << anchorOf(name) << ")";
    }
    out << ".\n\n";
    for (const ClassRows& c : library.classes) {
        out << "### " << c.name << "\n\n";
        // Class notes are optional. A class without a note gets only its table.
        if (const auto note = notes.classes.find(c.name); note != notes.classes.end()) {
            out << note->second << "\n\n";
            noted.insert("class " + c.name);
        }
        out << "| Row | Arguments | Result | Meaning |\n|---|---|---|---|\n";
        for (const Row* row : c.rows) {
            const auto note = notes.rows.find(row->name);
            const std::string meaning = note == notes.rows.end() ? "" : note->second;
            // An empty note text counts as no note. It is neither recorded in noted nor shown.
            if (!meaning.empty())
                noted.insert(row->name);
            const RowDoc* doc = row->function.doc;
            // A row without a generated description depends on its note for all three cells.
            if (!doc && meaning.empty())
                return fail(std::string(row->name) + " is written by hand and has no note");
            out << "| `" << row->name << "` | "
                << (doc ? argumentsText(names, *doc) : "see meaning") << " | "
                << (doc ? resultText(names, doc->result) : "see meaning") << " | " << meaning
                << " |\n";
        }
        out << "\n";
    }
    return true;
}

// All libraries are grouped before anything is written, for two reasons: writeCodes and
// writeKeyCodes check backticked names against rows of every library, and TypeNames needs every
// library's delete rows, since a result may be of a type another library frees.
bool generate(const std::string& head, const Notes& notes, std::string& reference)
{
    // The vector has one slot per entry of sources, and the loop runs over its size.
    std::vector<Library> libraries(3);
    const ScriptLibrary sources[] = {zarncoreLibrary(), physics3dLibrary(), projectLibrary()};
    std::set<std::string> rowNames;
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        if (!groupRows(sources[i], libraries[i]))
            return false;
        for (const ClassRows& c : libraries[i].classes) {
            for (const Row* row : c.rows)
                rowNames.insert(row->name);
        }
    }
    std::ostringstream out;
    // The head file is copied byte for byte, followed by one newline that separates it from the
    // first section.
    out << head << "\n";
    if (!writeCodes(out, rowNames) || !writeKeyCodes(out, rowNames))
        return false;
    const TypeNames names(libraries);
    std::set<std::string> noted;
    for (const Library& library : libraries) {
        if (!writeLibrary(out, library, notes, names, noted))
            return false;
    }
    // Unused notes are checked only after every library is written, since a note is marked used
    // only when its row or class is printed.
    for (const auto& [name, text] : notes.rows) {
        if (!noted.count(name))
            return fail("the note for " + name + " names no registered row");
    }
    for (const auto& [name, text] : notes.classes) {
        if (!noted.count("class " + name))
            return fail("the note for class " + name + " names no registered class");
    }
    reference = out.str();
    // Every section ends with an empty line, so the text ends in two newlines. Dropping one leaves
    // a single final newline, and the text is never empty because it holds at least the head and a
    // newline.
    reference.pop_back();  // one newline at the end
    return true;
}

// The first line where the two texts differ, counted from 1.
int firstDifferentLine(const std::string& a, const std::string& b)
{
    // Returns 0 when every line matches and both texts end together. Comparing "a\nb" with "a\nc"
    // returns 2, and a text with an extra last line returns that line's number.
    std::istringstream left(a), right(b);
    std::string lineA, lineB;
    for (int number = 1;; ++number) {
        // A failed getline leaves its string empty, so once one text runs out the counts differ
        // and its number is returned.
        const bool moreA = static_cast<bool>(std::getline(left, lineA));
        const bool moreB = static_cast<bool>(std::getline(right, lineB));
        if (moreA != moreB || lineA != lineB)
            return number;
        if (!moreA)
            return 0;
    }
}

bool run(int argc, char** argv)
{
    // --check counts only as the first argument with exactly four arguments after the program
    // name. The plain form takes exactly three.
    const bool check = argc == 5 && std::string_view(argv[1]) == "--check";
    if (argc != 4 && !check)
        return fail("usage: zarn_scriptdoc [--check] <head.md> <notes.txt> <scripting.md>");
    // The three paths start after "--check" when it is given, so paths[0] to paths[2] are always
    // head, notes and reference.
    char** paths = argv + (check ? 2 : 1);
    bool found = false;
    const std::string head = readFile(paths[0], found);
    if (!found)
        return fail(std::string("cannot read ") + paths[0]);
    Notes notes;
    const std::string notesText = readFile(paths[1], found);
    if (!found)
        return fail(std::string("cannot read ") + paths[1]);
    std::string reference;
    if (!readNotes(notesText, notes) || !generate(head, notes, reference))
        return false;
    // The reference is built and validated in both modes before the existing file is read or
    // written. A bad note or key map therefore fails either way and never overwrites the file.
    if (check) {
        const std::string current = readFile(paths[2], found);
        if (current == reference)
            return true;
        return fail(std::string(paths[2]) + " is stale (from line " +
                    std::to_string(firstDifferentLine(current, reference)) +
                    "): it differs from what the row tables and tools/scripting_*.* "
                    "give; ./scripts/docs writes it afresh");
    }
    // Binary mode writes newlines unchanged, so a later --check, which reads in binary too, sees
    // the same bytes.
    std::ofstream out(paths[2], std::ios::binary);
    out << reference;
    // good() turns false if the file could not be opened or the write failed. fail then prints the
    // message and makes run return false.
    return out.good() || fail(std::string("cannot write ") + paths[2]);
}

}  // namespace

// Maps run's result to the exit status: 0 on success, and 1 after a message on stderr.
int main(int argc, char** argv)
{
    return run(argc, argv) ? 0 : 1;
}
