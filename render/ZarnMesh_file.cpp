// The mesh file: little-endian, no signature. An int32 mesh type and a uint32
// face count, then the faces, each of as many vertex records as the type
// gives a face (4 quads, 3 triangles, 1 any other type). A vertex record is
// position, normal (3 float32 each), colour (4), texture coordinate (2), a
// uint32 bone assignment count and that many (uint32 bone id, float32 weight).
#include "ZarnMesh.h"

#include <bit>
#include <cstdint>

#include "OSBasics.h"
#include "ZarnLogger.h"

namespace Zarnock {

namespace {

constexpr uint64_t HEADER_BYTES = 8;
constexpr uint64_t VERTEX_RECORD_BYTES = 52;
constexpr uint64_t ASSIGNMENT_BYTES = 8;

int verticesPerFace(int meshType)
{
    if (meshType == MESH_QUADS)
        return 4;
    return meshType == MESH_TRIANGLES ? 3 : 1;
}

uint32_t decodeU32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

Number decodeF32(const unsigned char* bytes)
{
    return std::bit_cast<float>(decodeU32(bytes));
}

void encodeU32(std::vector<unsigned char>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

void encodeF32(std::vector<unsigned char>& bytes, Number value)
{
    encodeU32(bytes, std::bit_cast<uint32_t>(static_cast<float>(value)));
}

void logReadError(const char* reason)
{
    Logger::log("Error reading mesh file: %s\n", reason);
}

// Reads from an open file while counting the bytes left in it, so that every
// count in the file is checked against what is really there before anything
// is allocated or read for it.
class MeshFileReader {
public:
    explicit MeshFileReader(OSFILE* newFile) : file(newFile) {}

    // Measures the bytes from the current position to the end.
    bool begin()
    {
        const long start = OSBasics::tell(file);
        OSBasics::seek(file, 0, 2);
        const long end = OSBasics::tell(file);
        OSBasics::seek(file, start, 0);
        if (start < 0 || end < start || OSBasics::tell(file) != start)
            return false;
        remaining = static_cast<uint64_t>(end - start);
        return true;
    }

    uint64_t bytesLeft() const { return remaining; }

    bool read(unsigned char* out, uint64_t count)
    {
        if (count > remaining)
            return false;
        if (count > 0 && OSBasics::read(out, 1, count, file) != count)
            return false;
        remaining -= count;
        return true;
    }

private:
    OSFILE* file = nullptr;
    uint64_t remaining = 0;
};

// The assignments of one vertex, weights clamped as added and then divided by
// their sum; weights summing to 0 stay 0.
void readAssignments(Vertex& vertex, const std::vector<unsigned char>& bytes)
{
    for (size_t at = 0; at < bytes.size(); at += ASSIGNMENT_BYTES)
        vertex.addBoneAssignment(decodeU32(&bytes[at]), decodeF32(&bytes[at + 4]));
    const Number sum = vertex.getWeightSum();
    if (sum == 0)
        return;
    for (int i = 0; i < vertex.getNumBoneAssignments(); ++i)
        vertex.getBoneAssignment(i)->weight /= sum;
}

// One vertex record; `recordsAfter` whole records must still fit after it.
std::unique_ptr<Vertex> readVertex(MeshFileReader& reader, uint64_t recordsAfter)
{
    unsigned char record[VERTEX_RECORD_BYTES];
    if (!reader.read(record, VERTEX_RECORD_BYTES)) {
        logReadError("truncated vertex record");
        return nullptr;
    }
    auto f = [&record](int index) { return decodeF32(record + 4 * index); };
    auto vertex = std::make_unique<Vertex>(f(0), f(1), f(2));
    vertex->setNormal(f(3), f(4), f(5));
    vertex->restNormal = vertex->normal;
    vertex->vertexColor = Color(f(6), f(7), f(8), f(9));
    vertex->setTexCoord(f(10), f(11));

    const uint64_t assignmentCount = decodeU32(record + 48);
    const uint64_t reserved = recordsAfter * VERTEX_RECORD_BYTES;
    if (reserved > reader.bytesLeft() ||
        assignmentCount > (reader.bytesLeft() - reserved) / ASSIGNMENT_BYTES) {
        logReadError("bone assignment count larger than the file");
        return nullptr;
    }
    std::vector<unsigned char> assignments(assignmentCount * ASSIGNMENT_BYTES);
    if (!reader.read(assignments.data(), assignments.size())) {
        logReadError("truncated bone assignments");
        return nullptr;
    }
    readAssignments(*vertex, assignments);
    return vertex;
}

}  // namespace

bool Mesh::loadMesh(const String& fileName)
{
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        Logger::log("Error opening mesh file %s\n", fileName.c_str());
        return false;
    }
    const bool loaded = loadFromFile(file);
    OSBasics::close(file);
    markArraysDirty();
    return loaded;
}

// The faces are read in full before any is added, so a file that ends early
// or lies about a count leaves the mesh as it was.
bool Mesh::loadFromFile(OSFILE* file)
{
    if (!file)
        return false;
    MeshFileReader reader(file);
    unsigned char header[HEADER_BYTES];
    if (!reader.begin()) {
        logReadError("file length unknown");
        return false;
    }
    if (!reader.read(header, HEADER_BYTES)) {
        logReadError("no mesh header");
        return false;
    }
    const int fileMeshType = static_cast<int32_t>(decodeU32(header));
    const uint64_t faceCount = decodeU32(header + 4);
    const uint64_t faceSize = verticesPerFace(fileMeshType);
    if (faceCount * faceSize > reader.bytesLeft() / VERTEX_RECORD_BYTES) {
        logReadError("face count larger than the file");
        return false;
    }

    std::vector<std::unique_ptr<Polygon>> faces;
    uint64_t recordsAfter = faceCount * faceSize;
    for (uint64_t face = 0; face < faceCount; ++face) {
        auto polygon = std::make_unique<Polygon>();
        for (uint64_t corner = 0; corner < faceSize; ++corner) {
            auto vertex = readVertex(reader, --recordsAfter);
            if (!vertex)
                return false;
            polygon->addVertex(vertex.release());
        }
        faces.push_back(std::move(polygon));
    }

    meshType = fileMeshType;
    for (auto& polygon : faces)
        addPolygon(polygon.release());
    calculateTangents();
    markArraysDirty();
    return true;
}

bool Mesh::saveToFile(const String& fileName) const
{
    OSFILE* file = OSBasics::open(fileName, "wb");
    if (!file) {
        Logger::log("Error opening mesh file for saving: %s\n", fileName.c_str());
        return false;
    }
    saveToFile(file);
    return OSBasics::closeWritten(file, fileName);
}

void Mesh::saveToFile(OSFILE* file) const
{
    if (!file)
        return;
    // The face count must match the records written, or every field after
    // the mesh (in a scene file) is read from the wrong place.
    const unsigned int faceSize = verticesPerFace(meshType);
    uint32_t faceCount = 0;
    uint32_t skipped = 0;
    for (const auto& polygon : polygons) {
        if (faceSize == 1)
            faceCount += polygon->getVertexCount();
        else if (polygon->getVertexCount() == faceSize)
            ++faceCount;
        else
            ++skipped;
    }
    if (skipped > 0)
        Logger::log("Mesh file: %u polygons skipped, a face of mesh type %d holds %u vertices\n",
                    skipped, meshType, faceSize);

    std::vector<unsigned char> bytes;
    encodeU32(bytes, static_cast<uint32_t>(meshType));
    encodeU32(bytes, faceCount);
    for (const auto& polygon : polygons) {
        if (faceSize != 1 && polygon->getVertexCount() != faceSize)
            continue;
        for (unsigned int i = 0; i < polygon->getVertexCount(); ++i) {
            const Vertex& v = *polygon->getVertex(i);
            for (Number value :
                 {v.x, v.y, v.z, v.normal.x, v.normal.y, v.normal.z, v.vertexColor.r,
                  v.vertexColor.g, v.vertexColor.b, v.vertexColor.a, v.texCoord.x, v.texCoord.y})
                encodeF32(bytes, value);
            encodeU32(bytes, static_cast<uint32_t>(v.getNumBoneAssignments()));
            for (int a = 0; a < v.getNumBoneAssignments(); ++a) {
                encodeU32(bytes, v.getBoneAssignment(a)->boneID);
                encodeF32(bytes, v.getBoneAssignment(a)->weight);
            }
        }
    }
    OSBasics::write(bytes.data(), 1, bytes.size(), file);
}

}  // namespace Zarnock
