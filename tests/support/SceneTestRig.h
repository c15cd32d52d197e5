// Doubles for tests of scenes, cameras, lights and the scene manager: an
// entity and a scene that count their calls and can run a hook from inside
// them (to delete things mid-pass), and a fixture with core services drawing
// through a recording renderer of 64 x 64, whose resource manager takes
// materials by name.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "FakeRenderer.h"
#include "TestEngine.h"
#include "ZarnMaterial.h"
#include "ZarnResourceManager.h"
#include "ZarnScene.h"
#include "ZarnSceneEntity.h"
#include "ZarnShader.h"

namespace Zarnock {

// The position of the first call recorded exactly so, or -1.
inline int indexOfCall(const FakeRenderer& renderer, const std::string& call, size_t from = 0)
{
    for (size_t i = from; i < renderer.calls.size(); ++i) {
        if (renderer.calls[i] == call)
            return static_cast<int>(i);
    }
    return -1;
}

// "name(pointer)" as the renderer records a call with one pointer argument.
inline std::string callWith(const char* name, const void* pointer)
{
    return std::string(name) + "(" + FakeRenderer::text(pointer) + ")";
}

class CountingEntity : public SceneEntity {
public:
    explicit CountingEntity(Number radius = 0) { setBBoxRadius(radius); }
    ~CountingEntity() override
    {
        if (deletions)
            ++*deletions;
    }

    void Render() override { ++renders; }
    void Update() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
    }

    int renders = 0;
    int updates = 0;
    int* deletions = nullptr;
    std::function<void()> onUpdate;
};

class CountingScene : public Scene {
public:
    CountingScene() = default;
    explicit CountingScene(bool newVirtualScene) : Scene(newVirtualScene) {}
    ~CountingScene() override
    {
        if (deletions)
            ++*deletions;
    }

    void Update() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
    }

    int updates = 0;
    int* deletions = nullptr;
    std::function<void()> onUpdate;
};

class SceneTestRig : public ::testing::Test {
protected:
    // A one-pass material in the services' registry, which owns it, found
    // by its name as scene files name materials.
    Material* registerMaterial(const char* name)
    {
        auto* material = new Material(name);
        material->setResourceName(name);
        auto* shader = new FixedShader();
        material->addShader(shader, shader->createBinding(), true);
        services->getResourceManager()->addResource(material);
        return material;
    }

    TestEngine services{{.width = 64, .height = 64}};
    FakeRenderer& renderer = services.fakeRenderer();
};

}  // namespace Zarnock
