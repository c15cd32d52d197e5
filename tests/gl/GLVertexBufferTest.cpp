// OpenGL vertex buffers on a real context: what is uploaded, what stays
// bound, and that drawing through a buffer gives the same picture as the
// client arrays.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "FakeRenderer.h"
#include "GLTestContext.h"
#include "ZarnGLRenderer.h"
#include "ZarnGLVertexBuffer.h"

using namespace Zarnock;

namespace {

// Saves and restores the array-buffer binding around the query, so a check does not leave a buffer
// bound, which the binding tests below would see. The size starts at -1, a value no real buffer
// reports.
GLint bufferSize(unsigned int name)
{
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    GLint size = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
    return size;
}

// Reads a buffer's whole contents as floats: the byte size divided by four, e.g. 288 bytes give 72
// floats. It leaves the binding at 0 rather than restoring it.
std::vector<float> bufferFloats(unsigned int name)
{
    std::vector<float> floats(static_cast<size_t>(bufferSize(name)) / sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(floats.size() * sizeof(float)),
                       floats.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return floats;
}

GLint glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A mesh of the type with one polygon per group of corners, each vertex
// coloured from its position so a colour mix-up shows.
std::unique_ptr<Mesh> colouredMesh(int meshType, const std::vector<std::vector<Vector3>>& polygons)
{
    auto mesh = std::make_unique<Mesh>(meshType);
    for (const auto& corners : polygons) {
        auto* polygon = new Polygon();
        for (const Vector3& corner : corners) {
            Vertex* vertex =
                polygon->addVertex(corner.x, corner.y, corner.z, corner.x / 32, corner.y / 32);
            vertex->vertexColor = Color(corner.x / 32, corner.y / 32, 0.5, 1.0);
        }
        mesh->addPolygon(polygon);
    }
    return mesh;
}

}  // namespace

class GLVertexBufferTest : public GLRendererContext {
protected:
    // The renderer makes the buffer and attaches it to the mesh. The dynamic_cast gives null when
    // the mesh's buffer is not an OpenGL one.
    OpenGLVertexBuffer* bufferOf(Mesh& mesh)
    {
        renderer.createVertexBufferForMesh(&mesh);
        return dynamic_cast<OpenGLVertexBuffer*>(mesh.getVertexBuffer());
    }

    // Both drawing paths start from the same black, orthographic state, so their read-back pixels
    // can be compared byte for byte.
    void beginPicture()
    {
        clearTo(0, 0, 0);
        renderer.setOrthoMode(0, 0);
    }

    // Pushes every kind of client array for the mesh, with positions last, and draws with the type
    // given rather than the mesh's own. It returns to perspective mode before reading, as
    // drawWithBuffer does.
    std::vector<uint8_t> drawWithClientArrays(Mesh& mesh, int meshType)
    {
        beginPicture();
        for (int type : {COLOR_ARRAY, NORMAL_ARRAY, TEXCOORD_ARRAY, TANGENT_ARRAY, POSITION_ARRAY})
            renderer.pushDataArrayForMesh(&mesh, type);
        renderer.drawArrays(meshType);
        renderer.setPerspectiveMode();
        return readPixels();
    }

    std::vector<uint8_t> drawWithBuffer(VertexBuffer* buffer)
    {
        beginPicture();
        renderer.drawVertexBuffer(buffer, true);
        renderer.setPerspectiveMode();
        return readPixels();
    }
};

// 24 vertices are six faces of four. The expected sizes are vertices × components × 4 bytes:
// positions, normals and tangents 24 × 3 × 4 = 288, texture coordinates 24 × 2 × 4 = 192, colours
// 24 × 4 × 4 = 384.
TEST_F(GLVertexBufferTest, ABoxUploadsEveryKindOfVertexData)
{
    Mesh box(MESH_QUADS);
    box.createBox(1, 1, 1);
    ASSERT_EQ(box.getVertexCount(), 24);
    OpenGLVertexBuffer* buffer = bufferOf(box);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(box.hasVertexBuffer());
    EXPECT_EQ(buffer->getVertexCount(), 24);
    EXPECT_EQ(buffer->verticesPerFace, 4);
    // Checked straight after creation, before anything is drawn.
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0) << "nothing stays bound";

    struct Case {
        const char* name;
        unsigned int id;
        GLint bytes;
        int arrayType;
    };
    const Case cases[] = {
        {"positions", buffer->getVertexBufferID(), 288, POSITION_ARRAY},
        {"texture coordinates", buffer->getTextCoordBufferID(), 192, TEXCOORD_ARRAY},
        {"normals", buffer->getNormalBufferID(), 288, NORMAL_ARRAY},
        {"tangents", buffer->getTangentBufferID(), 288, TANGENT_ARRAY},
        {"colours", buffer->getColorBufferID(), 384, COLOR_ARRAY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bufferSize(c.id), c.bytes) << c.name;
        // The uploaded floats must equal the mesh's own render arrays exactly, in the same order.
        EXPECT_EQ(bufferFloats(c.id), box.getRenderArrayData(c.arrayType)) << c.name;
    }
}

// Vertex 0 is given its own normal (1, 0, 0), but with useVertexNormals off the buffer must hold
// the polygon's normal (0, 0, 1) in its place.
TEST_F(GLVertexBufferTest, FaceNormalsStandInWhenThePolygonSaysSo)
{
    std::unique_ptr<Mesh> quad =
        colouredMesh(MESH_QUADS, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
    Polygon* polygon = quad->getPolygon(0);
    polygon->setNormal(Vector3(0, 0, 1));
    polygon->getVertex(0)->setNormal(1, 0, 0);
    polygon->useVertexNormals = false;
    OpenGLVertexBuffer* buffer = bufferOf(*quad);
    const std::vector<float> normals = bufferFloats(buffer->getNormalBufferID());
    // Four vertices of three floats each.
    ASSERT_EQ(normals.size(), 12u);
    EXPECT_EQ(std::vector<float>(normals.begin(), normals.begin() + 3),
              (std::vector<float>{0, 0, 1}));
}

// The list includes a type given only by number, so every type but MESH_QUADS is expected to give
// three vertices a face. The buffer records the type as given.
TEST_F(GLVertexBufferTest, OnlyQuadMeshesHaveFourVerticesAFace)
{
    const int types[] = {MESH_QUADS,
                         MESH_TRIANGLES,
                         MESH_TRIANGLE_FAN,
                         MESH_VERTEX_TRIANGLES,
                         MESH_LINES,
                         MESH_POINTS,
                         9};
    for (int type : types) {
        Mesh mesh(type);
        OpenGLVertexBuffer* buffer = bufferOf(mesh);
        EXPECT_EQ(buffer->verticesPerFace, type == MESH_QUADS ? 4 : 3) << "type " << type;
        EXPECT_EQ(buffer->meshType, type);
    }
}

// An empty mesh still gets five existing buffer names, each of size 0. Drawing it must raise no GL
// error.
TEST_F(GLVertexBufferTest, AnEmptyMeshGivesFiveEmptyBuffers)
{
    Mesh empty(MESH_TRIANGLES);
    OpenGLVertexBuffer* buffer = bufferOf(empty);
    EXPECT_EQ(buffer->getVertexCount(), 0);
    for (unsigned int id :
         {buffer->getVertexBufferID(), buffer->getTextCoordBufferID(), buffer->getNormalBufferID(),
          buffer->getTangentBufferID(), buffer->getColorBufferID()}) {
        EXPECT_TRUE(glIsBuffer(id));
        EXPECT_EQ(bufferSize(id), 0);
    }
    renderer.drawVertexBuffer(buffer, true);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each case draws the same coloured mesh both ways, and the pictures must match.
TEST_F(GLVertexBufferTest, BufferAndClientArraysDrawTheSamePicture)
{
    struct Case {
        const char* name;
        int meshType;
        std::vector<std::vector<Vector3>> polygons;
    };
    // The lines lie on half-pixel coordinates, so each passes through pixel centres and both paths
    // light the same row and column.
    const Case cases[] = {
        {"two quads",
         MESH_QUADS,
         {{{2, 2, 0}, {14, 2, 0}, {14, 14, 0}, {2, 14, 0}},
          {{16, 16, 0}, {30, 16, 0}, {30, 30, 0}, {16, 30, 0}}}},
        {"triangles", MESH_TRIANGLES, {{{1, 1, 0}, {30, 4, 0}, {10, 28, 0}}}},
        {"a fan", MESH_TRIANGLE_FAN, {{{16, 16, 0}, {2, 2, 0}, {30, 2, 0}, {30, 30, 0}}}},
        {"lines", MESH_LINES, {{{0, 3.5, 0}, {32, 3.5, 0}}, {{7.5, 0, 0}, {7.5, 32, 0}}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Mesh> mesh = colouredMesh(c.meshType, c.polygons);
        const std::vector<uint8_t> fromArrays = drawWithClientArrays(*mesh, c.meshType);
        const std::vector<uint8_t> fromBuffer = drawWithBuffer(bufferOf(*mesh));
        EXPECT_EQ(fromBuffer, fromArrays) << c.name;
        // A picture that is all zero would match trivially, so the buffer's picture must show
        // something.
        EXPECT_NE(fromBuffer, std::vector<uint8_t>(fromBuffer.size(), 0)) << c.name;
    }
}

// The buffer keeps the quad type it was made with, so changing the mesh to points afterwards does
// not change its picture. The client arrays, drawn with the new type, do change.
TEST_F(GLVertexBufferTest, TheBufferKeepsTheMeshTypeItWasMadeWith)
{
    std::unique_ptr<Mesh> mesh =
        colouredMesh(MESH_QUADS, {{{2, 2, 0}, {30, 2, 0}, {30, 30, 0}, {2, 30, 0}}});
    OpenGLVertexBuffer* buffer = bufferOf(*mesh);
    const std::vector<uint8_t> quads = drawWithBuffer(buffer);
    mesh->setMeshType(MESH_POINTS);
    EXPECT_EQ(drawWithBuffer(buffer), quads);
    EXPECT_NE(drawWithClientArrays(*mesh, mesh->getMeshType()), quads);
}

TEST_F(GLVertexBufferTest, DrawingLeavesNoBufferBoundAndNoArrayEnabled)
{
    std::unique_ptr<Mesh> mesh =
        colouredMesh(MESH_QUADS, {{{2, 2, 0}, {30, 2, 0}, {30, 30, 0}, {2, 30, 0}}});
    drawWithBuffer(bufferOf(*mesh));
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    // Starts at 1, so a query that writes nothing fails the check. Attribute 6 is the index this
    // test reads as the tangent array.
    GLint tangentsEnabled = 1;
    glGetVertexAttribiv(6, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &tangentsEnabled);
    EXPECT_EQ(tangentsEnabled, 0);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
        EXPECT_FALSE(glIsEnabled(array)) << array;

    // The client-array path must also leave the tangent attribute disabled.
    drawWithClientArrays(*mesh, MESH_QUADS);
    glGetVertexAttribiv(6, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &tangentsEnabled);
    EXPECT_EQ(tangentsEnabled, 0);
}

// A buffer that is not an OpenGL one draws nothing, so only the clear shows.
TEST_F(GLVertexBufferTest, BuffersThatAreNotOpenGLOnesDrawNothing)
{
    std::unique_ptr<Mesh> mesh =
        colouredMesh(MESH_QUADS, {{{2, 2, 0}, {30, 2, 0}, {30, 30, 0}, {2, 30, 0}}});
    FakeVertexBuffer foreign(*mesh);
    // Four bytes a pixel, RGBA.
    const std::vector<uint8_t> blank(static_cast<size_t>(width) * height * 4, 0);
    std::vector<uint8_t> picture = drawWithBuffer(&foreign);
    for (size_t i = 3; i < picture.size(); i += 4)
        picture[i] = 0;  // the clear is opaque
    EXPECT_EQ(picture, blank);
    // A null buffer and a null mesh must be ignored without a GL error.
    renderer.drawVertexBuffer(nullptr, false);
    renderer.createVertexBufferForMesh(nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
