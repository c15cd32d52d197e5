// The row tables of the "Zarncore" library, one per family of classes, each
// ended by a null pair; the opener registers them all.
#pragma once

#include <lua.hpp>

namespace Zarnock::zarncore {

// Core, CoreServices, CoreInput, InputEvent, ZarnockModule, ZarnockViewBase.
extern const luaL_Reg coreRows[];
// Event, EventDispatcher, EventHandler, Logger.
extern const luaL_Reg eventRows[];
// Vector2, Vector3, Quaternion, Matrix4, Color, Rectangle.
extern const luaL_Reg mathRows[];
// BezierCurve, QuaternionCurve, Perlin.
extern const luaL_Reg curveRows[];
// Timer, TimerManager, Tween, QuaternionTween, BezierPathTween, TweenManager.
extern const luaL_Reg timerRows[];
// String.
extern const luaL_Reg stringRows[];
// OSBasics, OSFILE, OSFileEntry, Data.
extern const luaL_Reg fileRows[];
// ObjectEntry, Config.
extern const luaL_Reg configRows[];
// Resource, ResourceManager.
extern const luaL_Reg resourceRows[];
// Texture, Cubemap, Image, Material, MaterialManager, Shader, ShaderBinding,
// FixedShader, FixedShaderBinding.
extern const luaL_Reg materialRows[];
// Renderer.
extern const luaL_Reg rendererRows[];
// Mesh, Polygon, Vertex, VertexBuffer, Font, FontManager, Label.
extern const luaL_Reg meshRows[];
// Entity, SceneEntity.
extern const luaL_Reg entityRows[];
// Scene, Camera, SceneLight, SceneManager, SceneRenderTexture, SceneMesh,
// ScenePrimitive, SceneLabel, SceneLine, Bone.
extern const luaL_Reg sceneRows[];
// BoneTrack, Skeleton, SkeletonAnimation.
extern const luaL_Reg skeletonRows[];
// Screen, ScreenCurve, ScreenEntity, ScreenEvent, ScreenImage, ScreenLabel,
// ScreenLine, ScreenManager, ScreenMesh, ScreenShape, ScreenSprite.
extern const luaL_Reg screenRows[];
// Sound, SoundManager, SceneSound, SceneSoundListener, ScreenSound,
// ScreenSoundListener.
extern const luaL_Reg soundRows[];
// Particle, SceneParticleEmitter, ScreenParticleEmitter.
extern const luaL_Reg particleRows[];

}  // namespace Zarnock::zarncore
