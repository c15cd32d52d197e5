// The core services' factory of drawing resources: the live textures it made
// (scrolled every frame), the installed shader modules, and the builders of
// shaders, cube maps and materials from "mat" definition elements. It owns
// nothing: what it builds belongs to the caller, and a listed texture that
// dies leaves the list. A PNG file's texture is made once and handed to every
// caller of the file. It counts the holders that draw with each texture
// (TextureUse), so a texture is deleted only once none does. Main thread;
// texture and render-target calls need the renderer's context.
#pragma once

#include <vector>

#include "ZarnBackLinks.h"
#include "ZarnString.h"

class TiXmlNode;

namespace Zarnock {

class Cubemap;
class Image;
class Material;
class Renderer;
class ResourceManager;
class Shader;
class Texture;
class ZarnockShaderModule;

class MaterialManager {
public:
    MaterialManager();
    ~MaterialManager();
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    // Every texture made here is listed; a refused one (null) is not.
    Texture* createTexture(int width, int height, const char* pixels, bool clamp,
                           bool createMipmaps, int imageType);
    Texture* createTextureFromImage(Image* image, bool clamp, bool createMipmaps);
    // Opaque white.
    Texture* createNewTexture(int width, int height, bool clamp, bool createMipmaps, int imageType);
    // A listed texture whose resource path is the whole given path, else the
    // texture an earlier call made of the same path with the same clamp and
    // mipmaps, else the PNG at the path, stored under the path's last "/"
    // piece. A file that does not load gives the "default.png" texture, or
    // null. Each call is one claim on a file's texture (see deleteTexture).
    Texture* createTextureFromFile(const String& path, bool clamp, bool createMipmaps);
    // Not listed: it neither scrolls nor re-uploads. The type is unused.
    Texture* createFramebufferTexture(int width, int height, int type);
    Texture* getTextureByResourcePath(const String& path) const;
    // Destroys a listed texture through the renderer; while a holder still
    // draws with it, the last holder to let it go destroys it. An unlisted
    // texture, or one the resource registry owns, is left alone. A file's
    // texture that other calls of createTextureFromFile got too only loses
    // this claim: every caller may delete what it asked for.
    void deleteTexture(Texture* texture);
    void reloadTextures();
    // Scrolls every listed texture.
    void Update(int elapsedMs);
    const std::vector<Texture*>& getTextures() const { return textures; }

    // A holder's use of a live texture begins and ends (TextureUse); null
    // does nothing. The end of the last use finishes a deletion that waited.
    static void takeTextureUse(Texture* texture);
    static void dropTextureUse(Texture* texture);

    void addShaderModule(ZarnockShaderModule* module);
    void reloadPrograms();
    void reloadProgramsAndTextures();

    // Builders over one definition element; the caller owns the result.
    // Null for a null node or a definition that gives nothing.
    Shader* createShaderFromXMLNode(TiXmlNode* node);
    Cubemap* cubemapFromXMLNode(TiXmlNode* node);
    // Null only for a null or non-element node.
    Material* materialFromXMLNode(TiXmlNode* node);
    // A material pass's "shader" element: a registered shader by name, or a
    // new FixedShader (the caller's) for "fixed".
    Shader* setShaderFromXMLNode(TiXmlNode* node);

    void loadMaterialsFromFile(const String&) {}

private:
    friend class BackLinks<Texture, MaterialManager>;

    // The core services' renderer and resource registry, which must exist.
    static Renderer* renderer();
    static ResourceManager* registry();

    // A PNG file's texture, made once for all callers that ask for it with
    // the same clamp and mipmaps; claims counts the calls that got it.
    struct FileTexture {
        String path;
        bool clamp = false;
        bool createMipmaps = false;
        Texture* texture = nullptr;
        int claims = 0;
    };

    Texture* listTexture(Texture* texture);
    void forgetLink(Texture* dying);
    bool isRegistryTexture(const Texture* texture) const;
    Texture* findFileTexture(const String& path, bool clamp, bool createMipmaps) const;
    std::vector<FileTexture>::iterator fileOf(const Texture* texture);
    // Counts one more claim when the texture is a file's; answers it.
    Texture* claim(Texture* texture);
    // False when the texture is no file's or this was its last claim, which
    // ends its sharing: later callers of the file get a texture of their own.
    bool dropClaim(const Texture* texture);

    std::vector<Texture*> textures;
    std::vector<FileTexture> fileTextures;
    std::vector<ZarnockShaderModule*> shaderModules;
};

// Hands a texture that its holder made back to the services' material manager
// (when there is one) and clears the pointer; null does nothing.
void releaseTexture(Texture*& texture);

}  // namespace Zarnock
