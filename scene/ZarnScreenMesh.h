// A 2D entity that draws one mesh, which it makes and owns, with one texture
// it does not own but holds a use of (textures stay with the material
// manager, which deletes none while it is in use). The base of the
// shapes, labels, images, lines, curves and sprites of a screen. Engine
// thread; drawing and texture loading need the renderer's context.
#pragma once

#include <memory>

#include "ZarnMesh.h"
#include "ZarnScreenEntity.h"
#include "ZarnString.h"
#include "ZarnTextureUse.h"

namespace Zarnock {

class Image;
class Texture;

class ScreenMesh : public ScreenEntity {
public:
    // An empty mesh of that type (MESH_QUADS ...).
    explicit ScreenMesh(int meshType);
    // A mesh read from a binary mesh file; one that does not read stays empty.
    explicit ScreenMesh(const String& fileName);
    ~ScreenMesh() override;

    Mesh* getMesh() const { return mesh.get(); }
    Texture* getTexture() const { return texture; }
    // Null draws untextured.
    void setTexture(Texture* newTexture) { texture = newTexture; }
    // Clamped, without mipmaps, from the material manager (a file's texture
    // is the one it made of that file for every caller); null when the
    // services have none.
    Texture* loadTexture(const String& fileName);
    Texture* loadTexture(Image* image);

    // Colours (when the mesh uses them), positions and texture coordinates.
    void Render() override;

protected:
    std::unique_ptr<Mesh> mesh;
    TextureUse texture;
};

}  // namespace Zarnock
