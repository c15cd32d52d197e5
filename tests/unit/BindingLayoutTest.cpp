// Scripts hand objects around as raw addresses that a row reads as its own
// class, so a class's script-visible base must start at the object's address.
// A base list declared in another order would break scripts silently. A
// base's delete_ row deletes through that base, so the base's destructor
// must be virtual.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "ZarnCamera.h"
#include "ZarnCollisionScene.h"
#include "ZarnCollisionSceneEntity.h"
#include "ZarnCore.h"
#include "ZarnCoreInput.h"
#include "ZarnCoreServices.h"
#include "ZarnCubemap.h"
#include "ZarnInputEvent.h"
#include "ZarnLabel.h"
#include "ZarnLuaEventHandler.h"
#include "ZarnMaterial.h"
#include "ZarnModule.h"
#include "ZarnParticleEmitter.h"
#include "ZarnPhysicsSceneEntity.h"
#include "ZarnRenderer.h"
#include "ZarnScene.h"
#include "ZarnSceneEntity.h"
#include "ZarnSceneLight.h"
#include "ZarnSceneMesh.h"
#include "ZarnSceneSound.h"
#include "ZarnScreen.h"
#include "ZarnScreenCurve.h"
#include "ZarnScreenEntity.h"
#include "ZarnScreenEvent.h"
#include "ZarnScreenImage.h"
#include "ZarnScreenLabel.h"
#include "ZarnScreenLine.h"
#include "ZarnScreenSound.h"
#include "ZarnScreenMesh.h"
#include "ZarnScreenShape.h"
#include "ZarnScreenSprite.h"
#include "ZarnShader.h"
#include "ZarnShaderBinding.h"
#include "ZarnTexture.h"
#include "ZarnTimer.h"
#include "ZarnTween.h"
#include "ZarnWin32Core.h"
#include "ZarnockView.h"

using namespace Zarnock;

namespace {

// Where the Base part of a Derived object starts. The conversion of a
// pointer only adds the base's fixed offset (no virtual bases), so storage
// that holds no object serves.
template <typename Derived, typename Base>
std::ptrdiff_t baseOffset()
{
    alignas(Derived) static unsigned char storage[sizeof(Derived)];
    auto* derived = reinterpret_cast<Derived*>(storage);
    return reinterpret_cast<unsigned char*>(static_cast<Base*>(derived)) - storage;
}

struct LayoutCase {
    const char* pair;
    std::ptrdiff_t offset;
};

template <typename Derived, typename Base>
LayoutCase layout(const char* pair)
{
    return {pair, baseOffset<Derived, Base>()};
}

TEST(BindingLayoutTest, ScriptVisibleBasesStartAtTheObjectsAddress)
{
    const LayoutCase cases[] = {
        layout<EventDispatcher, EventHandler>("EventDispatcher > EventHandler"),
        layout<LuaEventHandler, EventHandler>("LuaEventHandler > EventHandler"),
        layout<Core, EventDispatcher>("Core > EventDispatcher"),
        layout<Win32Core, Core>("Win32Core > Core"),
        layout<CoreServices, EventDispatcher>("CoreServices > EventDispatcher"),
        layout<CoreInput, EventDispatcher>("CoreInput > EventDispatcher"),
        layout<Timer, EventDispatcher>("Timer > EventDispatcher"),
        layout<Tween, EventDispatcher>("Tween > EventDispatcher"),
        layout<QuaternionTween, Tween>("QuaternionTween > Tween"),
        layout<BezierPathTween, Tween>("BezierPathTween > Tween"),
        layout<InputEvent, Event>("InputEvent > Event"),
        layout<ScreenEvent, Event>("ScreenEvent > Event"),
        layout<ZarnockView, ZarnockViewBase>("ZarnockView > ZarnockViewBase"),
        layout<ZarnockShaderModule, ZarnockModule>("ZarnockShaderModule > ZarnockModule"),
        layout<Texture, Resource>("Texture > Resource"),
        layout<Cubemap, Resource>("Cubemap > Resource"),
        layout<Material, Resource>("Material > Resource"),
        layout<Shader, Resource>("Shader > Resource"),
        layout<Label, Image>("Label > Image"),
        layout<SceneEntity, Entity>("SceneEntity > Entity"),
        layout<SceneMesh, SceneEntity>("SceneMesh > SceneEntity"),
        layout<Camera, SceneEntity>("Camera > SceneEntity"),
        layout<SceneLight, SceneEntity>("SceneLight > SceneEntity"),
        layout<SceneSound, SceneEntity>("SceneSound > SceneEntity"),
        layout<SceneSoundListener, SceneEntity>("SceneSoundListener > SceneEntity"),
        layout<Scene, EventDispatcher>("Scene > EventDispatcher"),
        layout<ScreenEntity, Entity>("ScreenEntity > Entity"),
        layout<ScreenMesh, ScreenEntity>("ScreenMesh > ScreenEntity"),
        layout<ScreenShape, ScreenMesh>("ScreenShape > ScreenMesh"),
        layout<ScreenLine, ScreenMesh>("ScreenLine > ScreenMesh"),
        layout<ScreenImage, ScreenShape>("ScreenImage > ScreenShape"),
        layout<ScreenCurve, ScreenShape>("ScreenCurve > ScreenShape"),
        layout<ScreenSprite, ScreenShape>("ScreenSprite > ScreenShape"),
        layout<ScreenLabel, ScreenShape>("ScreenLabel > ScreenShape"),
        layout<ScreenSound, ScreenEntity>("ScreenSound > ScreenEntity"),
        layout<ScreenSoundListener, ScreenEntity>("ScreenSoundListener > ScreenEntity"),
        layout<Screen, EventDispatcher>("Screen > EventDispatcher"),
        layout<SceneParticleEmitter, SceneEntity>("SceneParticleEmitter > SceneEntity"),
        layout<ScreenParticleEmitter, ScreenEntity>("ScreenParticleEmitter > ScreenEntity"),
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(c.offset, 0) << c.pair;
}

// Entities are Entity first: their dispatcher part, which an event they send
// names as its dispatcher, is not their handle; nor is an emitter's emitter
// part, which getEmitter hands out.
TEST(BindingLayoutTest, AnEntitysDispatcherPartFollowsItsEntityPart)
{
    const LayoutCase cases[] = {
        layout<SceneEntity, EventDispatcher>("SceneEntity > EventDispatcher"),
        layout<ScreenEntity, EventDispatcher>("ScreenEntity > EventDispatcher"),
        layout<SceneParticleEmitter, ParticleEmitter>("SceneParticleEmitter > ParticleEmitter"),
        layout<ScreenParticleEmitter, ParticleEmitter>("ScreenParticleEmitter > ParticleEmitter"),
    };
    for (const LayoutCase& c : cases)
        EXPECT_GT(c.offset, 0) << c.pair;
}

struct DeletionCase {
    const char* base;
    bool virtualDestructor;
};

template <typename Base>
DeletionCase deletion(const char* base)
{
    return {base, std::has_virtual_destructor_v<Base>};
}

// Each class that a derived class's handle serves, and whose delete_ row a
// script may hand that handle, frees the whole object: delete_ScreenEntity of
// a label runs the label's destructor.
TEST(BindingLayoutTest, ABasesDeleteRowFreesTheWholeDerivedObject)
{
    const DeletionCase cases[] = {
        deletion<EventHandler>("EventHandler"),
        deletion<EventDispatcher>("EventDispatcher"),
        deletion<Core>("Core"),
        deletion<Event>("Event"),
        deletion<ZarnockViewBase>("ZarnockViewBase"),
        deletion<ZarnockModule>("ZarnockModule"),
        deletion<Tween>("Tween"),
        deletion<Resource>("Resource"),
        deletion<Texture>("Texture"),
        deletion<Cubemap>("Cubemap"),
        deletion<Shader>("Shader"),
        deletion<ShaderBinding>("ShaderBinding"),
        deletion<Renderer>("Renderer"),
        deletion<Image>("Image"),
        deletion<Entity>("Entity"),
        deletion<SceneEntity>("SceneEntity"),
        deletion<SceneMesh>("SceneMesh"),
        deletion<Scene>("Scene"),
        deletion<CollisionScene>("CollisionScene"),
        deletion<CollisionSceneEntity>("CollisionSceneEntity"),
        deletion<PhysicsSceneEntity>("PhysicsSceneEntity"),
        deletion<ScreenEntity>("ScreenEntity"),
        deletion<ScreenMesh>("ScreenMesh"),
        deletion<ScreenShape>("ScreenShape"),
    };
    for (const DeletionCase& c : cases)
        EXPECT_TRUE(c.virtualDestructor) << c.base;
}

}  // namespace
