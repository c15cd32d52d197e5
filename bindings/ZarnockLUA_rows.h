// The row tables of the "Zarncore" library, one per family of classes, each
// ended by a null pair; the opener registers them all.
#pragma once

#include "ZarnLuaRow.h"

namespace Zarnock::zarncore {

// Core, CoreServices, CoreInput, InputEvent, ZarnockModule, ZarnockViewBase.
extern const Row coreRows[];
// Event, EventDispatcher, EventHandler, Logger.
extern const Row eventRows[];
// Vector2, Vector3, Quaternion, Matrix4, Color, Rectangle.
extern const Row mathRows[];
// BezierCurve, QuaternionCurve, Perlin.
extern const Row curveRows[];
// Timer, TimerManager, Tween, QuaternionTween, BezierPathTween, TweenManager.
extern const Row timerRows[];
// String.
extern const Row stringRows[];
// OSBasics, OSFILE, OSFileEntry, Data.
extern const Row fileRows[];
// ObjectEntry, Config.
extern const Row configRows[];
// Resource, ResourceManager.
extern const Row resourceRows[];
// Texture, Cubemap, Image, Material, MaterialManager, Shader, ShaderBinding,
// FixedShader, FixedShaderBinding.
extern const Row materialRows[];
// Renderer.
extern const Row rendererRows[];
// Mesh, Polygon, Vertex, VertexBuffer, Font, FontManager, Label.
extern const Row meshRows[];
// Entity, SceneEntity.
extern const Row entityRows[];
// Scene, Camera, SceneLight, SceneManager, SceneRenderTexture, SceneMesh,
// ScenePrimitive, SceneLabel, SceneLine, Bone.
extern const Row sceneRows[];
// BoneTrack, Skeleton, SkeletonAnimation.
extern const Row skeletonRows[];
// Screen, ScreenCurve, ScreenEntity, ScreenEvent, ScreenImage, ScreenLabel,
// ScreenLine, ScreenManager, ScreenMesh, ScreenShape, ScreenSprite.
extern const Row screenRows[];
// Sound, SoundManager, SceneSound, SceneSoundListener, ScreenSound,
// ScreenSoundListener.
extern const Row soundRows[];
// Particle, SceneParticleEmitter, ScreenParticleEmitter.
extern const Row particleRows[];

}  // namespace Zarnock::zarncore
