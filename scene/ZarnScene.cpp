/*
 * Implements Scene's lists, its links with the entities it holds, and drawing. Each entity put in
 * a list is linked to the scene, so that its death reaches forgetLink and takes it out of every
 * list; unlinkIfUnlisted cuts the link only once no list holds the entity, and the scene does not
 * keep it. Render first runs updates over the entity list, then hands the enabled lights to the
 * renderer, with spot-light depth maps, then sets camera and fog and draws the entities the camera
 * can see. visitList lets entities, and even the scene itself, die while a list is walked. The
 * destructor deletes what the scene owns, then unlinks whatever survives.
 */
#include "ZarnScene.h"

#include <algorithm>

#include "ZarnCamera.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnMaskRun.h"
#include "ZarnRenderer.h"
#include "ZarnSceneFile.h"
#include "ZarnSceneLight.h"
#include "ZarnSceneManager.h"
#include "ZarnSceneMesh.h"

namespace Zarnock {

namespace {

Renderer* servicesRenderer()
{
    return CoreServices::getInstance()->getRenderer();
}

// Lists hold entities of derived types; a dying entity is matched by address
// alone, since its derived part is already gone.
template <typename T>
bool sameEntity(const T* listed, const SceneEntity* entity)
{
    return static_cast<const void*>(listed) == static_cast<const void*>(entity);
}

template <typename T>
void eraseDying(std::vector<T*>& list, const DyingSet& dying)
{
    std::erase_if(list, [&dying](const T* listed) { return dying.has(listed); });
}

template <typename T>
void eraseFirst(std::vector<T*>& list, const SceneEntity* entity)
{
    // Only the first match goes, by address alone: an entity added twice stays listed once after
    // one call, and an absent one leaves the list as it was.
    const auto found = std::find_if(
        list.begin(), list.end(), [entity](const T* listed) { return sameEntity(listed, entity); });
    if (found != list.end())
        list.erase(found);
}

template <typename T>
T* entryAt(const std::vector<T*>& list, int index)
{
    // The sign test comes before the size_t cast, so -1 answers null instead of wrapping to a huge
    // index; with 3 entries, index 3 also answers null.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[index] : nullptr;
}

// The light-space matrix maps clip coordinates -1..1 to texture space 0..1.
Matrix4 shadowBiasMatrix()
{
    Matrix4 bias;
    // Each axis becomes v * 0.5 + 0.5: -1 goes to 0, 0 to 0.5 and 1 to 1.
    for (int i = 0; i < 3; ++i) {
        bias[i][i] = 0.5;
        bias[3][i] = 0.5;
    }
    return bias;
}

}  // namespace

Scene::Scene() : Scene(false)
{
    // Delegation has already made the default camera and set white ambient; the registering scene
    // resets ambient to black.
    ambientColor = Color(0.0, 0.0, 0.0, 1.0);
    CoreServices::getInstance()->getSceneManager()->addScene(this);
}

Scene::Scene(bool newVirtualScene) : ambientColor(1.0, 1.0, 1.0, 1.0), virtualScene(newVirtualScene)
{
    defaultCamera = new Camera(this);
    activeCamera = defaultCamera;
}

Scene::~Scene()
{
    Logger::log("Cleaning scene...\n");
    // Ended first, so that a visitList further up the stack sees the scene as dead after its visit
    // and stops touching the lists.
    endLifetime();
    if (ownsChildren)
        deleteOwnedEntities();
    deleteAdoptedEntities();
    CoreServices::getInstance()->getSceneManager()->removeScene(this);
    backLinks.tellHolders(this);
    // forgetLink unlinks the camera first, so its destructor does not call back into this scene.
    if (ownsCamera && defaultCamera) {
        forgetLink(defaultCamera);
        delete defaultCamera;
    }
    // What is left lives on and must not call back into this scene.
    for (auto* list : {&entities, &customEntities}) {
        for (SceneEntity* entity : *list)
            entity->unlinkScene(this);
    }
    for (SceneLight* light : sceneLights)
        light->unlinkScene(this);
    for (SceneMesh* mesh : staticGeometry)
        mesh->unlinkScene(this);
}

// Each distinct entity once, even when listed twice or also a light; the
// default camera is left to ownsCamera.
void Scene::deleteOwnedEntities()
{
    const Camera* ownedCamera = ownsCamera ? defaultCamera : nullptr;
    // A copy, since forgetLink erases from entities while this loop runs.
    std::vector<SceneEntity*> pending = entities;
    for (SceneEntity* entity : pending) {
        // isListed compares addresses only, so an entity listed twice is deleted on its first
        // occurrence and skipped on the second; one deleted by an earlier entity's destructor has
        // left the lists and is skipped too.
        if (!isListed(entity) || sameEntity(ownedCamera, entity))
            continue;
        forgetLink(entity);
        delete entity;
    }
}

// Those that died or were taken out have left the list already; the rest
// die together, so none walks the lists on its own.
void Scene::deleteAdoptedEntities()
{
    std::vector<SceneEntity*> dying;
    // The list is emptied before anything dies, so nothing found there is deleted twice;
    // forgetEntities then takes each entity out of the other lists and unlinks it before the
    // deletes.
    dying.swap(adoptedEntities);
    forgetEntities(dying);
    for (SceneEntity* entity : dying)
        delete entity;
}

void Scene::removeEntity(SceneEntity* entity)
{
    // Leaving adoptedEntities hands ownership back to the caller; the link is cut only if no other
    // list, such as sceneLights, still holds the entity.
    eraseFirst(entities, entity);
    eraseFirst(adoptedEntities, entity);
    unlinkIfUnlisted(entity);
}

void Scene::addEntity(SceneEntity* entity)
{
    if (!entity)
        return;
    entity->setRenderer(servicesRenderer());
    entities.push_back(entity);
    entity->linkScene(this);
}

void Scene::addLight(SceneLight* light)
{
    if (!light)
        return;
    sceneLights.push_back(light);
    light->setRenderer(servicesRenderer());
    // A light sits in both sceneLights and entities, so it is updated and drawn like any entity.
    entities.push_back(light);
    light->linkScene(this);
}

void Scene::removeLight(SceneLight* light)
{
    if (!light)
        return;
    removeEntity(light);
    // removeEntity's own unlink check still found the light in sceneLights, so the check runs
    // again once it has gone from there.
    eraseFirst(sceneLights, light);
    unlinkIfUnlisted(light);
}

void Scene::addStaticGeometry(SceneMesh* mesh)
{
    if (!mesh)
        return;
    staticGeometry.push_back(mesh);
    mesh->linkScene(this);
}

void Scene::addCustomEntity(SceneEntity* entity)
{
    if (!entity)
        return;
    customEntities.push_back(entity);
    entity->linkScene(this);
}

void Scene::adoptEntity(SceneEntity* entity)
{
    if (!entity)
        return;
    adoptedEntities.push_back(entity);
    entity->linkScene(this);
}

SceneLight* Scene::getLight(int index) const
{
    return entryAt(sceneLights, index);
}

SceneLight* Scene::getNearestLight(const Vector3&) const
{
    return sceneLights.empty() ? nullptr : sceneLights.front();
}

SceneMesh* Scene::getStaticGeometry(int index) const
{
    return entryAt(staticGeometry, index);
}

SceneEntity* Scene::getEntity(int index) const
{
    return entryAt(entities, index);
}

SceneEntity* Scene::getCustomEntityByType(const String& type) const
{
    for (SceneEntity* entity : customEntities) {
        if (entity->custEntityType == type)
            return entity;
    }
    return nullptr;
}

std::vector<SceneEntity*> Scene::getCustomEntitiesByType(const String& type) const
{
    std::vector<SceneEntity*> found;
    for (SceneEntity* entity : customEntities) {
        if (entity->custEntityType == type)
            found.push_back(entity);
    }
    return found;
}

SceneEntity* Scene::getEntityAtScreenPosition(Number x, Number y) const
{
    for (SceneEntity* entity : entities) {
        // The first hit in list order wins; distance from the camera plays no part.
        if (entity->testMouseCollision(x, y))
            return entity;
    }
    return nullptr;
}

void Scene::setFogProperties(int newFogMode, Color newFogColor, Number density, Number startDepth,
                             Number endDepth)
{
    this->fogMode = newFogMode;
    this->fogColor = newFogColor;
    fogDensity = density;
    fogStartDepth = startDepth;
    fogEndDepth = endDepth;
}

void Scene::enableLighting(bool on)
{
    lightingEnabled = on;
    servicesRenderer()->enableLighting(on);
}

void Scene::setActiveCamera(Camera* camera)
{
    activeCamera = camera;
}

void Scene::forgetLink(SceneEntity* dying)
{
    // Derived scenes drop what they keep for the entity through removeEntity,
    // and what outlasts its listings through dropKeptEntity.
    const auto listed = std::count(entities.begin(), entities.end(), dying);
    for (auto i = 0; i < listed; ++i)
        removeEntity(dying);
    dropEntities(DyingSet(dying));
    dropKeptEntity(dying);
    // Unlinked last, after dropKeptEntity has freed what a derived scene kept for the entity.
    dying->unlinkScene(this);
}

void Scene::forgetEntities(const std::vector<SceneEntity*>& dying)
{
    std::vector<SceneEntity*> plain;
    for (SceneEntity* entity : dying) {
        // Entities a derived scene keeps need dropKeptEntity, so they go one at a time; the rest
        // are handed to forgetTogether with dropEntities in one batch.
        if (keepsEntity(entity))
            forgetLink(entity);
        else
            plain.push_back(entity);
    }
    forgetTogether(this, plain, &SceneEntity::sceneLinks, &Scene::dropEntities);
}

void Scene::dropEntities(const DyingSet& dying)
{
    eraseDying(entities, dying);
    eraseDying(sceneLights, dying);
    eraseDying(staticGeometry, dying);
    eraseDying(customEntities, dying);
    eraseDying(adoptedEntities, dying);
}

bool Scene::isListed(const SceneEntity* entity) const
{
    const auto in = [entity](const auto& list) {
        return std::any_of(list.begin(), list.end(),
                           [entity](const auto* listed) { return sameEntity(listed, entity); });
    };
    return in(entities) || in(sceneLights) || in(staticGeometry) || in(customEntities) ||
           in(adoptedEntities);
}

void Scene::unlinkIfUnlisted(SceneEntity* entity)
{
    // An entity the derived scene keeps stays linked, so that its later death still reaches
    // dropKeptEntity.
    if (entity && !isListed(entity) && !keepsEntity(entity))
        entity->unlinkScene(this);
}

// Runs visit on every entry while entries may die or leave the list (an
// entry that left is not visited again, its successor is), then, for an
// entry still in its place, stayed. False when this scene died meanwhile.
template <typename T, typename Visit, typename Stayed>
bool Scene::visitList(std::vector<T*>& list, Visit visit, Stayed stayed)
{
    const LifetimeWatch self = watch();
    // The size is read on every pass, so entries appended during a visit are visited too.
    for (size_t i = 0; i < list.size();) {
        T* entry = list[i];
        visit(entry);
        if (!self.alive())
            return false;
        // For [A, B, C], if visiting A removes it, list[0] is now B: i stays at 0, stayed is
        // skipped for A, and B is visited next.
        if (i < list.size() && list[i] == entry) {
            stayed(entry);
            ++i;
        }
    }
    return true;
}

void Scene::Render(Camera* camera)
{
    if (!camera && !activeCamera)
        return;
    // Every entity runs its updates before its matrix is rebuilt, and only one still in its place
    // gets the rebuild.
    const bool updated = visitList(
        entities, [](SceneEntity* entity) { entity->doUpdates(); },
        [](SceneEntity* entity) { entity->updateEntityMatrix(); });
    if (!updated)
        return;
    // An update may have changed or dropped the active camera.
    if (!camera)
        camera = activeCamera;
    if (!camera)
        return;

    Renderer* renderer = servicesRenderer();
    if (useClearColor)
        renderer->setClearColor(clearColor.r, clearColor.g, clearColor.b);
    renderer->setAmbientColor(ambientColor.r, ambientColor.g, ambientColor.b);
    // Cleared so that lights from the previous frame, or since disabled, do not carry over.
    renderer->clearLights();
    const auto handOver = [this](SceneLight* light) {
        if (light->enabled)
            handLightToRenderer(light);
    };
    if (!visitList(sceneLights, handOver, [](SceneLight*) {}))
        return;

    camera->doCameraTransform();
    camera->buildFrustrumPlanes();
    if (camera->getOrthoMode())
        renderer->_setOrthoMode();
    renderer->enableFog(fogEnabled);
    renderer->setFogProperties(fogMode, fogColor, fogEnabled ? fogDensity : 0, fogStartDepth,
                               fogEndDepth);
    // Perspective is restored only after an ortho camera drew and the scene is still alive.
    if (drawEntities(camera, false) && camera->getOrthoMode())
        renderer->setPerspectiveMode();
}

void Scene::handLightToRenderer(SceneLight* light)
{
    const Matrix4 world = light->getWorldMatrix();
    // A light shines along its local -Z, rotated into world space, normalized since the world
    // matrix may scale.
    Vector3 direction = world.rotateVector(Vector3(0, 0, -1));
    direction.Normalize();

    Matrix4 textureMatrix;
    const Matrix4* shadowMatrix = nullptr;
    Texture* shadowTexture = nullptr;
    // Only spot lights with shadows enabled get a depth map and a light-space matrix; for other
    // lights both pointers stay null.
    if (light->areShadowsEnabled() && light->getType() == SPOT_LIGHT) {
        light->renderDepthMap(this);
        textureMatrix = light->getLightViewMatrix() * shadowBiasMatrix();
        // Points at a local, so it is valid only for the addLight call below.
        shadowMatrix = &textureMatrix;
        shadowTexture = light->getZBufferTexture();
    }
    servicesRenderer()->addLight(light->getLightImportance(), world.getPosition(), direction,
                                 light->getType(), light->lightColor, light->specularLightColor,
                                 light->constantAttenuation, light->linearAttenuation,
                                 light->quadraticAttenuation, light->getIntensity(),
                                 light->spotlightCutoff, light->spotlightExponent,
                                 light->areShadowsEnabled(), shadowMatrix, shadowTexture);
}

// Only top-level entities are culled (Camera::canSee), where their matrices
// place them; children go with their parent.
bool Scene::drawEntities(Camera* camera, bool shadowCastersOnly)
{
    const auto draw = [camera, shadowCastersOnly](SceneEntity* entity) {
        // In the depth pass, entities that do not cast shadows are skipped before the visibility
        // test.
        if (shadowCastersOnly && !entity->castShadows)
            return;
        if (camera->canSee(entity))
            entity->transformAndRender();
    };
    // Held for the whole drawing pass and released when the function returns.
    const MaskRunLoop loop(servicesRenderer());
    return visitList(entities, draw, [](SceneEntity*) {});
}

void Scene::RenderDepthOnly(Camera* camera)
{
    if (!camera)
        return;
    Renderer* renderer = servicesRenderer();
    // Front faces are culled and shaders and textures are off for the depth pass; culling and
    // shaders return to normal after drawing, when the scene is still alive.
    renderer->cullFrontFaces(true);
    camera->doCameraTransform();
    camera->buildFrustrumPlanes();
    renderer->setTexture(nullptr);
    renderer->enableShaders(false);
    if (!drawEntities(camera, true))
        return;
    renderer->enableShaders(true);
    renderer->cullFrontFaces(false);
}

void Scene::loadScene(const String& fileName)
{
    SceneFile::loadScene(this, fileName);
}

void Scene::saveScene(const String& fileName)
{
    SceneFile::saveScene(this, fileName);
}

}  // namespace Zarnock
