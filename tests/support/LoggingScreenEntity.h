// A screen entity that writes each mouse, key-down and focus hook it runs into
// a log shared by a test's entities, as "<name>.<hook> x,y". Tests derive from
// it to log further hooks; placeBox makes any screen entity a box that takes mouse input.
#pragma once

#include <string>
#include <vector>

#include "FakeRenderer.h"
#include "ZarnScreenEntity.h"

namespace Zarnock {

class LoggingScreenEntity : public ScreenEntity {
public:
    LoggingScreenEntity(std::vector<std::string>* newLog, std::string newName)
        : log(newLog), name(std::move(newName))
    {
    }

    void onMouseDown(Number x, Number y) override { note("down", x, y); }
    void onMouseUp(Number x, Number y) override { note("up", x, y); }
    void onMouseMove(Number x, Number y) override { note("move", x, y); }
    void onMouseWheelUp(Number x, Number y) override { note("wheelup", x, y); }
    void onMouseWheelDown(Number x, Number y) override { note("wheeldown", x, y); }
    void onKeyDown(ZarnKEY key, wchar16) override { write("keydown " + std::to_string(key)); }
    void onGainFocus() override { write("gain"); }
    void onLoseFocus() override { write("lose"); }

    std::vector<std::string>* log;
    std::string name;

protected:
    void write(const std::string& what) { log->push_back(name + "." + what); }

private:
    void note(const char* what, Number x, Number y)
    {
        write(std::string(what) + " " + FakeRenderer::text(x) + "," + FakeRenderer::text(y));
    }
};

// A 100 x 100 box centred at (cx, cy), taking mouse input.
inline void placeBox(ScreenEntity& entity, Number cx, Number cy)
{
    entity.setPositionMode(ScreenEntity::POSITION_MIDDLE);
    entity.setWidth(100);
    entity.setHeight(100);
    entity.setPosition(cx, cy);
    entity.rebuildTransformMatrix();
    entity.processInputEvents = true;
}

}  // namespace Zarnock
