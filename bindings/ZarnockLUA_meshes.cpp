// Rows of geometry and text: meshes, polygons, vertices, vertex buffers,
// fonts, the font registry and labels.
#include "ZarnFont.h"
#include "ZarnFontManager.h"
#include "ZarnLabel.h"
#include "ZarnLuaBinding.h"
#include "ZarnMesh.h"
#include "ZarnPolygon.h"
#include "ZarnVertex.h"
#include "ZarnVertexBuffer.h"
#include "ZarnockLUA_rows.h"

namespace Zarnock::zarncore {

using namespace bind;

namespace {

// The mesh file rows report nothing to the script: the member logs a failure.
void meshLoadMesh(Mesh* mesh, const String& fileName)
{
    // Whatever loadMesh gives back is dropped, so the script's call has no result. The file name
    // reaches the member unchanged.
    mesh->loadMesh(fileName);
}
// Saving follows the same pattern: only the mesh and the file name cross, and the outcome stays on
// the C++ side.
void meshSaveToFile(Mesh* mesh, const String& fileName)
{
    mesh->saveToFile(fileName);
}
// Reads from an OSFILE handle the script already holds. This wrapper neither opens nor closes the
// file, so opening and closing stay with the script.
void meshLoadFromFile(Mesh* mesh, OSFILE* file)
{
    mesh->loadFromFile(file);
}

}  // namespace

// Mesh is built from a single int. Polygon_addVertex uses pick to take the overload that builds a
// vertex from three Numbers and hands it back as a Vertex handle. Mesh_calculateNormals fills its
// last two parameters with true and 90 when a script leaves them out, so a call that stops before
// them runs with true and 90. Vertex's restNormal, restPosition, normal, tangent, vertexColor and
// texCoord have getter rows only, and useVertexColor is the one Vertex field with a setter row.
// VertexBuffer's verticesPerFace and meshType, and Font's loaded, can be both read and written.
// Label is built from a Font handle, a String and two ints. Label_getTextWidth and
// Label_getTextHeight pick the const overload taking a Font handle, a String and an int, so each
// call names its font and text explicitly. Label_getText hands back a new String object. The null
// pair ends the table.
const Row meshRows[] = {
    {"Mesh_get_useVertexColors", getter<&Mesh::useVertexColors>},
    {"Mesh_set_useVertexColors", setter<&Mesh::useVertexColors>},
    {"Mesh", constructor<Mesh(int)>},
    {"Mesh_addPolygon", method<&Mesh::addPolygon>},
    {"Mesh_loadMesh", method<&meshLoadMesh>},
    {"Mesh_clearMesh", method<&Mesh::clearMesh>},
    {"Mesh_saveToFile", method<&meshSaveToFile>},
    {"Mesh_loadFromFile", method<&meshLoadFromFile>},
    {"Mesh_getPolygonCount", method<&Mesh::getPolygonCount>},
    {"Mesh_getVertexCount", method<&Mesh::getVertexCount>},
    {"Mesh_getPolygon", method<&Mesh::getPolygon>},
    {"Mesh_createPlane", method<&Mesh::createPlane>},
    {"Mesh_createVPlane", method<&Mesh::createVPlane>},
    {"Mesh_createTorus", method<&Mesh::createTorus>},
    {"Mesh_createBox", method<&Mesh::createBox>},
    {"Mesh_createSphere", method<&Mesh::createSphere>},
    {"Mesh_createCylinder", method<&Mesh::createCylinder>},
    {"Mesh_createCone", method<&Mesh::createCone>},
    {"Mesh_recenterMesh", method<&Mesh::recenterMesh>},
    {"Mesh_useVertexNormals", method<&Mesh::useVertexNormals>},
    {"Mesh_setVertexBuffer", method<&Mesh::setVertexBuffer>},
    {"Mesh_getVertexBuffer", method<&Mesh::getVertexBuffer>},
    {"Mesh_getRadius", method<&Mesh::getRadius>},
    {"Mesh_calculateNormals", method<&Mesh::calculateNormals, Defaults<true, Real(90)>>},
    {"Mesh_calculateTangents", method<&Mesh::calculateTangents>},
    {"Mesh_getMeshType", method<&Mesh::getMeshType>},
    {"Mesh_setMeshType", method<&Mesh::setMeshType>},
    {"Mesh_calculateBBox", method<&Mesh::calculateBBox>},
    {"Mesh_hasVertexBuffer", method<&Mesh::hasVertexBuffer>},
    {"delete_Mesh", destructor<Mesh>},

    {"Polygon_get_useVertexNormals", getter<&Polygon::useVertexNormals>},
    {"Polygon_set_useVertexNormals", setter<&Polygon::useVertexNormals>},
    {"Polygon", constructor<Polygon()>},
    {"Polygon_getVertexCount", method<&Polygon::getVertexCount>},
    {"Polygon_getVertex", method<&Polygon::getVertex>},
    {"Polygon_addVertex", method<pick<Vertex*(Number, Number, Number)>(&Polygon::addVertex)>},
    {"Polygon_removeVertex", method<&Polygon::removeVertex>},
    {"Polygon_calculateNormal", method<&Polygon::calculateNormal>},
    {"Polygon_calculateTangent", method<&Polygon::calculateTangent>},
    {"Polygon_getFaceNormal", method<&Polygon::getFaceNormal>},
    {"Polygon_getFaceTangent", method<&Polygon::getFaceTangent>},
    {"Polygon_getBounds2D", method<&Polygon::getBounds2D>},
    {"Polygon_setNormal", method<&Polygon::setNormal>},
    {"Polygon_flipUVY", method<&Polygon::flipUVY>},
    {"delete_Polygon", destructor<Polygon>},

    {"Vertex_get_restNormal", getter<&Vertex::restNormal>},
    {"Vertex_get_restPosition", getter<&Vertex::restPosition>},
    {"Vertex_get_normal", getter<&Vertex::normal>},
    {"Vertex_get_tangent", getter<&Vertex::tangent>},
    {"Vertex_get_vertexColor", getter<&Vertex::vertexColor>},
    {"Vertex_get_texCoord", getter<&Vertex::texCoord>},
    {"Vertex_get_useVertexColor", getter<&Vertex::useVertexColor>},
    {"Vertex_set_useVertexColor", setter<&Vertex::useVertexColor>},
    {"Vertex", constructor<Vertex()>},
    {"Vertex_addBoneAssignment", method<&Vertex::addBoneAssignment>},
    {"Vertex_getNumBoneAssignments", method<&Vertex::getNumBoneAssignments>},
    {"Vertex_getBoneAssignment", method<&Vertex::getBoneAssignment>},
    {"Vertex_normalizeWeights", method<&Vertex::normalizeWeights>},
    {"Vertex_getTexCoord", method<&Vertex::getTexCoord>},
    {"Vertex_setTexCoord", method<&Vertex::setTexCoord>},
    {"Vertex_setNormal", method<&Vertex::setNormal>},
    {"delete_Vertex", destructor<Vertex>},

    {"VertexBuffer_get_verticesPerFace", getter<&VertexBuffer::verticesPerFace>},
    {"VertexBuffer_get_meshType", getter<&VertexBuffer::meshType>},
    {"VertexBuffer_set_verticesPerFace", setter<&VertexBuffer::verticesPerFace>},
    {"VertexBuffer_set_meshType", setter<&VertexBuffer::meshType>},
    {"VertexBuffer", constructor<VertexBuffer()>},
    {"VertexBuffer_getVertexCount", method<&VertexBuffer::getVertexCount>},
    {"delete_VertexBuffer", destructor<VertexBuffer>},

    {"Font_get_loaded", getter<&Font::loaded>},
    {"Font_set_loaded", setter<&Font::loaded>},
    {"Font", constructor<Font(String)>},
    // The face pointer goes back in a new pointer-sized cell.
    {"Font_getFace", method<&Font::getFace, Returns<Cell<FT_Face>>>},
    {"Font_isValid", method<&Font::isValid>},
    {"delete_Font", destructor<Font>},

    {"FontManager", constructor<FontManager()>},
    {"FontManager_registerFont", method<&FontManager::registerFont>},
    {"FontManager_getFontByName", method<&FontManager::getFontByName>},
    {"delete_FontManager", destructor<FontManager>},

    {"Label", constructor<Label(Font*, String, int, int)>},
    {"Label_setText", method<&Label::setText>},
    {"Label_getText", method<&Label::getText, Returns<NewString>>},
    {"Label_getTextWidth",
     method<pick<int(Font*, const String&, int) const>(&Label::getTextWidth)>},
    {"Label_getTextHeight",
     method<pick<int(Font*, const String&, int) const>(&Label::getTextHeight)>},
    {"Label_getFont", method<&Label::getFont>},
    {"delete_Label", destructor<Label>},
    {nullptr, nullptr},
};

}  // namespace Zarnock::zarncore
