/*
 * Tests the CoreServices singleton and what it does for a core. It covers the instance that
 * getInstance creates or setInstance installs, the input events it re-sends as its own, and its
 * per-frame Update of timers, tweens and the renderer. It also covers module installation, screen
 * info and the scene manager's lists. Most tests use a fixture that builds a TestCore first, which
 * hands itself to the singleton, so getInstance then returns the services tied to that core.
 * Recorder listeners append what each dispatch delivered to one shared log, so the order of
 * entries shows which listener heard an event first and whether it was the same Event object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "FakeRenderer.h"
#include "ZarnCore.h"
#include "ZarnCoreInput.h"
#include "ZarnCoreServices.h"
#include "ZarnModule.h"
#include "ZarnResourceManager.h"
#include "ZarnSceneManager.h"
#include "ZarnScreenManager.h"
#include "ZarnTimer.h"
#include "ZarnTimerManager.h"
#include "ZarnTween.h"
#include "ZarnTweenManager.h"
#include "fixtures/files/FileFixtures.h"

using namespace Zarnock;

namespace {

// A core with no platform behind it: a settable clock and counted mutexes.
class TestCore : public Core {
public:
    TestCore() : Core(640, 480, false, false, 0, 0, 60) {}

    bool Update() override { return true; }
    void setCursor(int) override {}
    void createThread(Threaded*) override {}
    void lockMutex(CoreMutex*) override {}
    void unlockMutex(CoreMutex*) override {}
    CoreMutex* createMutex() override
    {
        // Counted so RenderMutexIsMadeOnceByTheCore can see how many mutexes the services asked
        // this core for.
        ++mutexesMade;
        return new CoreMutex();
    }
    void copyStringToClipboard(const String&) override {}
    String getClipboardString() override { return String(); }
    std::vector<Rectangle> getVideoModes() override { return {}; }
    void createFolder(const String&) override {}
    void copyDiskItem(const String&, const String&) override {}
    void moveDiskItem(const String&, const String&) override {}
    void removeDiskItem(const String&) override {}
    String openFolderPicker() override { return String(); }
    std::vector<String> openFilePicker(std::vector<CoreFileExtension>, bool) override { return {}; }
    void setVideoMode(int, int, bool, bool, int, int) override {}
    void resizeTo(int, int) override {}
    // Tests advance time only by changing ticks; TimersRunOnTheCoresClock shows the services'
    // timers read this value, not the argument given to Update.
    unsigned int getTicks() override { return ticks; }

    // Starting value of the clock; TimersRunOnTheCoresClock's first frame repeats it, so no time
    // passes in that frame.
    unsigned int ticks = 5000;
    int mutexesMade = 0;

protected:
    void platformSleep(int) override {}
};

// The search resumes one character after each hit, so overlapping matches count too, and an empty
// line would match at every position. It proves a log message was written exactly once even when
// other output surrounds it.
int countOf(const std::string& text, const std::string& line)
{
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

// With no instance yet, getInstance builds one, logs the creation once and builds every manager,
// but has no core or renderer until one is given. Deleting it at the end lets later tests start
// without an instance.
TEST(CoreServicesSingletonTest, FirstUseCreatesTheInstanceOnce)
{
    testing::internal::CaptureStderr();
    CoreServices* first = CoreServices::getInstance();
    CoreServices* second = CoreServices::getInstance();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, second);
    EXPECT_EQ(countOf(log, "Creating new core services instance...\n"), 1);
    EXPECT_NE(first->getTimerManager(), nullptr);
    EXPECT_NE(first->getTweenManager(), nullptr);
    EXPECT_NE(first->getConfig(), nullptr);
    EXPECT_NE(first->getResourceManager(), nullptr);
    EXPECT_NE(first->getScreenManager(), nullptr);
    EXPECT_NE(first->getSceneManager(), nullptr);
    EXPECT_NE(first->getSoundManager(), nullptr);
    EXPECT_EQ(first->getCore(), nullptr);
    EXPECT_EQ(first->getRenderer(), nullptr);
    delete first;
}

// The captured log must be exactly the override line, which proves that getInstance afterwards
// created nothing and returned the caller's object.
TEST(CoreServicesSingletonTest, OverridingInstanceCreatesNothing)
{
    CoreServices* own = new CoreServices();
    testing::internal::CaptureStderr();
    CoreServices::setInstance(own);
    CoreServices* found = CoreServices::getInstance();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(found, own);
    EXPECT_EQ(log, "Overriding core instance...\n");
    delete own;
}

TEST(CoreServicesSingletonTest, DeletingTheInstanceLetsTheNextUseCreateAnother)
{
    // A second, non-singleton CoreServices is made and deleted; the singleton pointer must survive
    // that, because only deleting the instance itself clears it.
    CoreServices* replaced = CoreServices::getInstance();
    CoreServices* bystander = new CoreServices();
    delete bystander;
    EXPECT_EQ(CoreServices::getInstance(), replaced) << "only the singleton clears the pointer";

    delete replaced;
    // Once the singleton is deleted, the next getInstance must build a fresh one and log the
    // creation again.
    testing::internal::CaptureStderr();
    CoreServices* next = CoreServices::getInstance();
    EXPECT_EQ(
        countOf(testing::internal::GetCapturedStderr(), "Creating new core services instance...\n"),
        1);
    delete next;
}

// What a listener saw of one event, in the order of delivery.
struct Seen {
    std::string who;
    int code = -1;
    // Tells forwarded events (dispatched by the services) from the originals (dispatched by the
    // input).
    EventDispatcher* dispatcher = nullptr;
    // Compared between entries to prove the services send a new object rather than the one they
    // received; it is never dereferenced after delivery.
    const Event* address = nullptr;
    std::string type;
    // These input fields keep their defaults for events that are not InputEvents.
    ZarnKEY key = 0;
    wchar16 charCode = 0;
    int timestamp = 0;
    int mouseButton = 0;
    Vector2 position;
};

class Recorder : public EventHandler {
public:
    Recorder(std::string newWho, std::vector<Seen>& newLog) : who(std::move(newWho)), log(&newLog)
    {
    }

    // Registers this recorder with the sender once per code.
    void listenTo(EventDispatcher* sender, std::initializer_list<int> codes)
    {
        for (int code : codes)
            sender->addEventListener(this, code);
    }

    // Only an InputEvent carries key, character, timestamp, button and position; for any other
    // event the dynamic_cast yields null and those fields stay at their defaults.
    void handleEvent(Event* event) override
    {
        Seen seen;
        seen.who = who;
        seen.code = event->getEventCode();
        seen.dispatcher = event->getDispatcher();
        seen.address = event;
        // Copied into a std::string so the entry outlives the event.
        seen.type = event->getEventType().c_str();
        if (const auto* input = dynamic_cast<const InputEvent*>(event)) {
            seen.key = input->key;
            seen.charCode = input->charCode;
            seen.timestamp = input->timestamp;
            seen.mouseButton = input->mouseButton;
            seen.position = input->mousePosition;
        }
        log->push_back(seen);
    }

private:
    std::string who;
    std::vector<Seen>* log;
};

// The seven input codes the services re-send; joystick codes are left out, as
// JoystickEventsAreNotPassedOn requires.
const std::initializer_list<int> forwardedCodes = {
    INPUT_MOUSE_DOWN, INPUT_MOUSE_UP, INPUT_MOUSE_MOVE, INPUT_WHEEL_UP,
    INPUT_WHEEL_DOWN, INPUT_KEY_DOWN, INPUT_KEY_UP};

class CoreServicesTest : public ::testing::Test {
protected:
    // The core must be made before getInstance is called, because making it hands the core to the
    // singleton (TheCoreHandsItselfToTheServices).
    void SetUp() override
    {
        core = new TestCore();
        services = CoreServices::getInstance();
        // The core's own input object, whose events the services listen to.
        input = core->getInput();
    }

    // The core deletes the services with itself.
    void TearDown() override { delete core; }

    TestCore* core = nullptr;
    CoreServices* services = nullptr;
    CoreInput* input = nullptr;
    std::vector<Seen> log;
};

TEST_F(CoreServicesTest, TheCoreHandsItselfToTheServices)
{
    EXPECT_EQ(services->getCore(), core);
    EXPECT_EQ(core->getServices(), services);
}

// One input call and the InputEvent fields that the services' copy must carry; send is a plain
// function pointer, so only capture-free lambdas fit.
struct ForwardCase {
    const char* name;
    void (*send)(CoreInput*);
    int code;
    ZarnKEY key;
    wchar16 charCode;
    int timestamp;
    int mouseButton;
    Vector2 position;
};

TEST_F(CoreServicesTest, InputEventsArePassedOnAsNewEventsOfTheServices)
{
    // Key events carry no mouse position, so their expected position is the default vector. Mouse
    // and wheel events carry the (30, 40) set before each case, except the move, which carries its
    // own.
    const ForwardCase cases[] = {
        {"key down", [](CoreInput* in) { in->setKeyState(97, u'\u00e5', true, 1234); },
         INPUT_KEY_DOWN, 97, u'\u00e5', 1234, 0, Vector2()},
        {"key up", [](CoreInput* in) { in->setKeyState(27, 0, false, 9); }, INPUT_KEY_UP, 27, 0, 9,
         0, Vector2()},
        {"mouse down", [](CoreInput* in) { in->setMouseButtonState(2, true, 77); },
         INPUT_MOUSE_DOWN, 0, 0, 77, 2, Vector2(30, 40)},
        {"mouse up", [](CoreInput* in) { in->setMouseButtonState(1, false, 78); }, INPUT_MOUSE_UP,
         0, 0, 78, 1, Vector2(30, 40)},
        {"mouse move", [](CoreInput* in) { in->setMousePosition(-5, 6, 79); }, INPUT_MOUSE_MOVE, 0,
         0, 79, 0, Vector2(-5, 6)},
        {"wheel up", [](CoreInput* in) { in->mouseWheelUp(80); }, INPUT_WHEEL_UP, 0, 0, 80, 0,
         Vector2(30, 40)},
        {"wheel down", [](CoreInput* in) { in->mouseWheelDown(81); }, INPUT_WHEEL_DOWN, 0, 0, 81, 0,
         Vector2(30, 40)},
    };
    Recorder original("input", log);
    Recorder forwarded("services", log);
    // The input listener is added after the core had the services listen, so the services hear
    // each event first; both recorders write into the same log.
    original.listenTo(input, forwardedCodes);
    forwarded.listenTo(services, forwardedCodes);

    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This reset itself fires a move event, which the clear just below discards.
        input->setMousePosition(30, 40, 1);
        log.clear();

        c.send(input);

        // Exactly two entries are expected: the services' copy first, then the input's own event.
        ASSERT_EQ(log.size(), 2u);
        const Seen& got = log[0];
        EXPECT_EQ(got.who, "services") << "the services listen before anyone else";
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.dispatcher, services);
        EXPECT_NE(got.address, log[1].address) << "a new event, not the input's own";
        EXPECT_EQ(got.type, "InputEvent");
        EXPECT_EQ(got.key, c.key);
        EXPECT_EQ(got.charCode, c.charCode);
        EXPECT_EQ(got.timestamp, c.timestamp);
        EXPECT_EQ(got.mouseButton, c.mouseButton);
        EXPECT_EQ(got.position.x, c.position.x);
        EXPECT_EQ(got.position.y, c.position.y);
        EXPECT_EQ(log[1].who, "input");
        EXPECT_EQ(log[1].dispatcher, input);
    }
}

// Given its own core again, the services still pass each event on once.
TEST_F(CoreServicesTest, TheCoreGivenAgainIsHeardOnce)
{
    // Setting the same core a second time must not add a second listener to its input, or each key
    // would arrive twice.
    services->setCore(core);
    Recorder forwarded("services", log);
    forwarded.listenTo(services, {INPUT_KEY_DOWN});
    input->setKeyState(97, 0, true, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(CoreServicesTest, JoystickEventsAreNotPassedOn)
{
    Recorder forwarded("services", log);
    forwarded.listenTo(services, {INPUT_JOY_ATTACHED, INPUT_JOY_BUTTON_DOWN, INPUT_JOY_AXIS_MOVED,
                                  INPUT_JOY_DETACHED});
    // Attach, button, axis and detach events reach the input, but the services re-send none of
    // them.
    input->addJoystick(1);
    input->joystickButtonDown(0, 1);
    input->joystickAxisMoved(0, 0.5f, 1);
    input->removeJoystick(1);
    EXPECT_TRUE(log.empty());
}

TEST_F(CoreServicesTest, EventsFromOtherSendersAreNotPassedOn)
{
    Recorder forwarded("services", log);
    forwarded.listenTo(services, forwardedCodes);
    // This dispatcher delivers a KEY_DOWN InputEvent straight to the services; it must be ignored
    // because its dispatcher is not the core's input.
    EventDispatcher other;
    other.addEventListener(services, INPUT_KEY_DOWN);

    other.dispatchEvent(new InputEvent(97, u'a', 1), INPUT_KEY_DOWN);
    // Dispatching on the services themselves reaches their listeners directly; this is the only
    // entry expected.
    services->dispatchEvent(new InputEvent(98, u'b', 2), INPUT_KEY_UP);
    // Scripts can send anything through the input object.
    input->dispatchEvent(new Event(), INPUT_KEY_DOWN);

    // The plain Event from the input carries a forwarded code but is not an InputEvent, so it is
    // not re-sent either.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].key, 98) << "only the services' own dispatch arrives";
}

TEST_F(CoreServicesTest, UpdateRunsTimersBeforeTweens)
{
    // A tween of no time completes at its first tick; retired in the same
    // update, its TWEEN_DONE shows that the tweens ran after the timers.
    Tween tween(nullptr, Tween::TWEEN_LINEAR, 0, 1, 0);
    Recorder done("done", log);
    done.listenTo(&tween, {Tween::TWEEN_DONE});

    // The core's clock is moved 16 ms between the two updates so that the tween's timer can elapse
    // in the second one.
    services->Update(16);
    EXPECT_TRUE(log.empty()) << "the first update only starts the tween's timer";
    core->ticks += 16;
    services->Update(16);

    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].dispatcher, &tween);
}

TEST_F(CoreServicesTest, TimersRunOnTheCoresClock)
{
    // Each Update is given only 1 ms, yet the timer's ticks end at 5101, the core's clock; across
    // 5000, 5100 and 5101 it fires exactly once.
    Timer timer(true, 100);
    Recorder fired("timer", log);
    fired.listenTo(&timer, {Timer::TIMER_ELAPSED});
    for (unsigned int ticks : {5000u, 5100u, 5101u}) {
        core->ticks = ticks;
        services->Update(1);
    }
    EXPECT_EQ(timer.getTicks(), 5101u);
    EXPECT_EQ(log.size(), 1u);
}

// desktop is what the platform reports; askRefresh decides whether a refresh pointer is passed.
// Outputs start at -1, so an expected -1 means the value was left untouched.
struct ScreenInfoCase {
    const char* name;
    DisplayMode desktop;
    bool askRefresh;
    int width, height, refresh;
};

TEST_F(CoreServicesTest, ScreenInfoWritesOnlyWhatIsAskedFor)
{
    const ScreenInfoCase cases[] = {
        {"size only", {1920, 1080, 60}, false, 1920, 1080, -1},
        {"size and refresh", {1280, 720, 75}, true, 1280, 720, 75},
        {"failed query writes 0", {0, 0, 0}, true, 0, 0, 0},
    };
    // The services query this platform's desktop mode, which is changed for each case.
    FakePlatform platform;
    for (const ScreenInfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform.desktop = c.desktop;
        int width = -1, height = -1, refresh = -1;
        services->getScreenInfo(&width, &height, c.askRefresh ? &refresh : nullptr);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(refresh, c.refresh);
    }
    // All three outputs are null: the call must simply return.
    services->getScreenInfo(nullptr, nullptr, nullptr);
}

class PlainModule : public ZarnockModule {
public:
    // The test treats the type given to the base here as one that installModule only lists.
    PlainModule() : ZarnockModule(5) {}
};

TEST_F(CoreServicesTest, ModulesOfOtherTypesAreOnlyListed)
{
    PlainModule first, second;
    services->installModule(&first);
    services->installModule(&second);
    // Modules are listed in installation order.
    EXPECT_EQ(services->getModules(), (std::vector<ZarnockModule*>{&first, &second}));
}

// The renderer's shader modules, which only the renderer itself reads.
class ModuleListingRenderer : public FakeRenderer {
public:
    using Renderer::shaderModules;
};

// A shader module that notes which extensions it was asked about.
class AskedShaderModule : public ZarnockShaderModule {
public:
    // Records each extension it is asked about and declines it, so parsePrograms creates no
    // program from the file.
    bool acceptsExtension(const String& extension) override
    {
        asked.push_back(extension.getSTLString());
        return false;
    }
    Resource* createProgramFromFile(const String&, const String&) override { return nullptr; }
    String getShaderType() override { return "asked"; }
    Shader* createShader(TiXmlNode*) override { return nullptr; }
    bool applyShaderMaterial(Renderer*, Material*, ShaderBinding*, unsigned int) override
    {
        return false;
    }
    void clearShader() override {}
    void reloadPrograms() override {}

    std::vector<std::string> asked;
};

TEST_F(CoreServicesTest, ShaderModulesReachTheResourceManagerAndTheRenderer)
{
    FileFixtures::ScratchFolder scratch;
    scratch.write("shaders/lit.vert", "void main() {}");
    ModuleListingRenderer renderer;
    services->setRenderer(&renderer);
    AskedShaderModule shaderModule;
    // Scripts can make a bare module of the shader type.
    ZarnockModule bareModule;
    // A default module reports MODULE_SHADER without being a ZarnockShaderModule, so the services
    // must tell the two apart by more than the type.
    ASSERT_EQ(bareModule.getType(), MODULE_SHADER);

    services->installModule(&shaderModule);
    services->installModule(&bareModule);
    // Scanning the scratch shaders folder offers lit.vert's extension, without the dot, to the
    // shader module.
    services->getResourceManager()->parsePrograms("shaders", false);

    EXPECT_EQ(services->getModules(), (std::vector<ZarnockModule*>{&shaderModule, &bareModule}));
    // Only the real shader module reaches the renderer; the bare one is listed but handed on
    // nowhere.
    EXPECT_EQ(renderer.shaderModules, (std::vector<ZarnockShaderModule*>{&shaderModule}));
    EXPECT_EQ(shaderModule.asked, (std::vector<std::string>{"vert"}));
    // The renderer is a local, so it is taken back from the services before it is destroyed.
    services->setRenderer(nullptr);
}

TEST_F(CoreServicesTest, EachFrameClearsBetweenTheRenderTexturesAndTheScenes)
{
    FakeRenderer renderer;
    // 320 by 200 is the full size that resetViewport must restore.
    renderer.Resize(320, 200);
    services->setRenderer(&renderer);
    // A render texture pass of an earlier frame left a small viewport.
    renderer.setViewportSize(16, 8);

    // Two frames show that the clear happens every frame, not only the first.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        renderer.clearCalls();
        services->Update(16);
        // Each frame sets perspective mode, then resets the viewport to full size, then clears, so
        // the clear is made with the full 320 by 200 viewport rather than the 16 by 8 one left
        // over.
        EXPECT_EQ(renderer.calls, (std::vector<std::string>{"setPerspectiveMode()",
                                                            "resetViewport()", "clearScreen()"}));
        EXPECT_EQ(renderer.getViewportWidth(), 320);
        EXPECT_EQ(renderer.getViewportHeight(), 200);
    }
    services->setRenderer(nullptr);
}

// Scenes, render textures and screens are only listed here, never touched, so
// stand-in addresses serve; each case leaves the services' lists empty again,
// as the scene manager deletes the scenes still listed when it goes.
struct ListCase {
    const char* name;
    std::vector<int> added;  // indexes of stand-ins
    // Removed once from both lists, whether or not it is listed.
    int removed;
    std::vector<int> remaining;
};

// Traced: removing 0 from {0, 1, 0, 0} leaves {1}, so every copy goes. Removing 0 from {2, 0, 1,
// 2} leaves {2, 1, 2} in order. Removing 2 from {0, 1}, or 1 from an empty list, leaves the list
// as it was.
const ListCase listCases[] = {
    {"every occurrence goes", {0, 1, 0, 0}, 0, {1}},
    {"the others keep their order", {2, 0, 1, 2}, 0, {2, 1, 2}},
    {"an unlisted one changes nothing", {0, 1}, 2, {0, 1}},
    {"from an empty list", {}, 1, {}},
};

// Gives three distinct pointers of type T, one per index 0 to 2, each the same on every call; the
// lists only compare them by address.
template <typename T>
struct StandIns {
    T* operator[](int index) { return reinterpret_cast<T*>(&storage[index]); }
    std::vector<T*> of(const std::vector<int>& indexes)
    {
        std::vector<T*> items;
        for (int index : indexes)
            items.push_back((*this)[index]);
        return items;
    }
    int storage[3] = {};
};

TEST_F(CoreServicesTest, TheSceneManagerListsScenesAndRenderTextures)
{
    SceneManager* scenes = services->getSceneManager();
    StandIns<Scene> scene;
    StandIns<SceneRenderTexture> target;
    for (const ListCase& c : listCases) {
        SCOPED_TRACE(c.name);
        // The same indexes fill both lists, so one expected list checks both.
        for (int index : c.added)
            scenes->addScene(scene[index]);
        for (int index : c.added)
            scenes->registerRenderTexture(target[index]);

        testing::internal::CaptureStderr();
        // removeScene logs its line even when the scene is not listed or the list is empty.
        scenes->removeScene(scene[c.removed]);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Removing scene\n");
        scenes->unregisterRenderTexture(target[c.removed]);

        EXPECT_EQ(scenes->getScenes(), scene.of(c.remaining));
        EXPECT_EQ(scenes->getRenderTextures(), target.of(c.remaining));
        // Every index is removed so the next case starts from empty lists; the log lines this
        // writes are captured and dropped.
        testing::internal::CaptureStderr();
        for (int index : {0, 1, 2})
            scenes->removeScene(scene[index]);
        testing::internal::GetCapturedStderr();
        for (int index : {0, 1, 2})
            scenes->unregisterRenderTexture(target[index]);
    }
}

// getRenderMutex is static. Its first call asks the fixture's core for a mutex and its second
// returns the same one, so the core's count is 1 and the creation is logged once.
TEST_F(CoreServicesTest, RenderMutexIsMadeOnceByTheCore)
{
    testing::internal::CaptureStderr();
    CoreMutex* first = CoreServices::getRenderMutex();
    CoreMutex* second = CoreServices::getRenderMutex();
    const std::string captured = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, second);
    EXPECT_EQ(core->mutexesMade, 1);
    EXPECT_EQ(countOf(captured, "Creating render mutex...\n"), 1);
}

}  // namespace
