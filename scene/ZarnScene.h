// One 3D world: an ordered list of top-level scene entities updated and drawn
// through a camera, the lights among them, ambient, clear and fog settings,
// and the lists a scene file fills. It owns its default camera (ownsCamera),
// the entities its scene files made (until taken out with removeEntity) and,
// when ownsChildren, its top-level entities; entities that die leave its
// lists. Draws through the services' renderer. Main thread.
#pragma once

#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnColor.h"
#include "ZarnEventDispatcher.h"
#include "ZarnString.h"
#include "ZarnVector3.h"

namespace Zarnock {

class Camera;
class SceneEntity;
class SceneLight;
class SceneMesh;

class Scene : public EventDispatcher {
public:
    // Registers with the services' scene manager.
    Scene();
    // Never registers, whatever the flag; the ambient colour starts white.
    explicit Scene(bool virtualScene);
    ~Scene() override;

    void handleEvent(Event*) override {}
    // The first occurrence leaves the list; the entity lives on, and one that
    // a scene file made is the caller's from then on.
    virtual void removeEntity(SceneEntity* entity);
    // Per-frame hook, run by the scene manager before drawing.
    virtual void Update() {}
    // Hook for scene-file meshes marked for collision.
    virtual void loadCollisionChild(SceneEntity*, bool, int) {}

    // Appends again when already listed; the parent is not touched.
    void addEntity(SceneEntity* entity);
    void addLight(SceneLight* light);
    void removeLight(SceneLight* light);

    // Index getters answer null outside 0 .. count - 1.
    int getNumLights() const { return static_cast<int>(sceneLights.size()); }
    SceneLight* getLight(int index) const;
    // The first light; the position is not consulted.
    SceneLight* getNearestLight(const Vector3& position) const;
    int getNumStaticGeometry() const { return static_cast<int>(staticGeometry.size()); }
    SceneMesh* getStaticGeometry(int index) const;
    int getNumEntities() const { return static_cast<int>(entities.size()); }
    SceneEntity* getEntity(int index) const;
    SceneEntity* getCustomEntityByType(const String& type) const;
    std::vector<SceneEntity*> getCustomEntitiesByType(const String& type) const;
    SceneEntity* getEntityAtScreenPosition(Number x, Number y) const;

    // Appended by the scene-file reader; not drawn (custom entities) or drawn
    // through the entity list (static meshes, added there as well).
    void addStaticGeometry(SceneMesh* mesh);
    void addCustomEntity(SceneEntity* entity);
    // For each entity the scene-file reader makes, once: the scene deletes it
    // as it dies, unless the entity died first or was taken out with
    // removeEntity.
    void adoptEntity(SceneEntity* entity);

    // Null once that camera has died.
    void setActiveCamera(Camera* camera);
    Camera* getActiveCamera() const { return activeCamera; }
    Camera* getDefaultCamera() const { return defaultCamera; }
    void setVirtual(bool on) { virtualScene = on; }
    bool isVirtual() const { return virtualScene; }
    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }
    void enableFog(bool on) { fogEnabled = on; }
    void setFogProperties(int fogMode, Color fogColor, Number density, Number startDepth,
                          Number endDepth);
    // Stored and handed to the renderer at once.
    void enableLighting(bool on);
    bool isLightingEnabled() const { return lightingEnabled; }
    void generateLightmaps(Number, Number, int) {}

    // Null means the active camera; without either nothing is drawn.
    void Render(Camera* camera);
    // The shadow-map pass of a spot light's camera.
    void RenderDepthOnly(Camera* camera);

    // The scene file (see SceneFile): reading adds to this scene.
    void loadScene(const String& fileName);
    void saveScene(const String& fileName);

    // What a dying entity's destructor would make this scene forget, for
    // many entities about to die together, in one pass over each list; what
    // a derived scene keeps for one goes the way of a single death.
    void forgetEntities(const std::vector<SceneEntity*>& dying);

    // What points at this scene (render textures), told when it dies.
    BackLinks<Scene>& getBackLinks() { return backLinks; }

    Color clearColor = Color(0.13f, 0.13f, 0.13f, 1.0f);
    bool useClearColor = false;
    Color ambientColor = Color(0.0, 0.0, 0.0, 1.0);
    Color fogColor;
    bool enabled = true;
    bool ownsChildren = false;
    bool ownsCamera = true;
    bool hasLightmaps = false;

protected:
    std::vector<SceneLight*> sceneLights;
    std::vector<SceneMesh*> staticGeometry;
    std::vector<SceneEntity*> customEntities;
    bool virtualScene = false;
    Camera* defaultCamera = nullptr;
    Link<Camera> activeCamera;
    std::vector<SceneEntity*> entities;
    bool lightingEnabled = false;
    bool fogEnabled = false;
    // Linear fog over the renderer's depth range until set otherwise.
    int fogMode = 0;
    Number fogDensity = 0;
    Number fogStartDepth = 0;
    Number fogEndDepth = 100;

    // For what a derived scene keeps for an entity beside these lists (the
    // collision scene's collision entities): an entity it keeps stays linked
    // to this scene, so that its death reaches dropKeptEntity, which frees
    // whatever is still kept for it.
    virtual bool keepsEntity(const SceneEntity*) const { return false; }
    virtual void dropKeptEntity(SceneEntity*) {}
    void unlinkIfUnlisted(SceneEntity* entity);

private:
    friend class BackLinks<SceneEntity, Scene>;

    // Called by a dying entity, and for entities that this scene deletes:
    // every occurrence leaves every list.
    void forgetLink(SceneEntity* dying);
    void dropEntities(const DyingSet& dying);
    void handLightToRenderer(SceneLight* light);
    // False when the scene died while drawing.
    bool drawEntities(Camera* camera, bool shadowCastersOnly);
    template <typename T, typename Visit, typename Stayed>
    bool visitList(std::vector<T*>& list, Visit visit, Stayed stayed);
    bool isListed(const SceneEntity* entity) const;
    void deleteOwnedEntities();
    void deleteAdoptedEntities();

    // Deleted with the scene (adoptEntity).
    std::vector<SceneEntity*> adoptedEntities;
    BackLinks<Scene> backLinks;
};

}  // namespace Zarnock
