// Layout: a 53-byte header (clear colour r, g, b and ambient colour r, g, b
// as doubles, a lightmap flag byte, an int32 object count N), then N records:
// position (3 doubles), rotation (4 doubles, w first), int32 type, and by
// type: 0 a static mesh ([int32 lightmap index when the flag is 1], material
// name, colour as 4 doubles, the mesh in the mesh file's layout, properties),
// 2 the default camera (properties), 3 a custom entity (type name,
// properties), any other nothing more. Properties: int32 count, then pairs of
// strings (name, value).
#include "ZarnSceneFile.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "OSBasics.h"
#include "ZarnCamera.h"
#include "ZarnCoreServices.h"
#include "ZarnLogger.h"
#include "ZarnMaterial.h"
#include "ZarnMesh.h"
#include "ZarnResourceManager.h"
#include "ZarnScene.h"
#include "ZarnSceneMesh.h"

namespace Zarnock {

namespace {

// The least any record can take: seven placement doubles (56 bytes) plus the int32 type (4), so N
// records need at least 60 x N bytes left.
constexpr uint64_t RECORD_COMMON_BYTES = 60;
// Each string carries a 4-byte length, so no property pair is shorter, and readProperties rejects
// counts whose pairs could not fit.
constexpr uint64_t PROPERTY_BYTES = 8;  // two empty strings
// Overlong text is dropped through a buffer of this size, so a long string is skipped without a
// buffer of its length.
constexpr uint64_t TEXT_CHUNK_BYTES = 1024;

// Type 1 and any unlisted value are records with nothing after the type field.
enum SceneObjectType : int32_t { OBJECT_MESH = 0, OBJECT_CAMERA = 2, OBJECT_CUSTOM = 3 };

// Builds the value from the last byte down, so bytes[0] ends lowest: {0x01, 0x02} with count 2
// gives 0x0201, which is 513.
uint64_t decodeLittleEndian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Writes the low `count` bytes of value, lowest first, the inverse of decodeLittleEndian; count
// must stay within 8.
void writeLittleEndian(OSFILE* file, uint64_t value, int count)
{
    unsigned char bytes[8];
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    OSBasics::write(bytes, 1, count, file);
}

void writeInt32(OSFILE* file, int32_t value)
{
    // The two's-complement bits go through uint32_t, so -1 is written as four 0xFF bytes.
    writeLittleEndian(file, uint32_t(value), 4);
}

void writeDouble(OSFILE* file, Number value)
{
    // Writes the raw IEEE bits; bit_cast compiles only while Number is 8 bytes wide.
    writeLittleEndian(file, std::bit_cast<uint64_t>(value), 8);
}

}  // namespace

BinaryFileReader::BinaryFileReader(OSFILE* newFile) : file(newFile)
{
    // A failed measurement leaves position and end at 0, so bytesLeft is 0 and any read of one
    // byte or more fails.
    measured = resync();
}

bool BinaryFileReader::resync()
{
    // The end is found by moving to the end and back; the check on the restored position catches a
    // move that failed.
    const long start = OSBasics::tell(file);
    OSBasics::seek(file, 0, 2);
    const long last = OSBasics::tell(file);
    OSBasics::seek(file, start, 0);
    if (start < 0 || last < start || OSBasics::tell(file) != start) {
        // A negative position, an end before it or a failed return all zero both, failing later
        // reads.
        position = end = 0;
        return false;
    }
    position = static_cast<uint64_t>(start);
    end = static_cast<uint64_t>(last);
    return true;
}

bool BinaryFileReader::fits(uint64_t count, uint64_t recordBytes) const
{
    // Divides rather than multiplies so a huge count cannot overflow: with 100 bytes left and
    // 60-byte records, count 1 fits (100 / 60 = 1) but count 2 does not.
    return recordBytes == 0 || count <= bytesLeft() / recordBytes;
}

bool BinaryFileReader::readBytes(void* out, uint64_t count)
{
    // The measured limit is checked first, so a count past the end fails without touching the
    // file; a zero count succeeds with no file call.
    if (count > bytesLeft())
        return false;
    if (count > 0 && OSBasics::read(out, 1, count, file) != count)
        return false;
    position += count;
    return true;
}

bool BinaryFileReader::readByte(uint8_t& value)
{
    return readBytes(&value, 1);
}

bool BinaryFileReader::readUInt32(uint32_t& value)
{
    unsigned char bytes[4];
    if (!readBytes(bytes, 4))
        return false;
    value = static_cast<uint32_t>(decodeLittleEndian(bytes, 4));
    return true;
}

bool BinaryFileReader::readInt32(int32_t& value)
{
    uint32_t bits = 0;
    if (!readUInt32(bits))
        return false;
    // Bits above INT32_MAX come back negative, which the count readers reject.
    value = static_cast<int32_t>(bits);
    return true;
}

bool BinaryFileReader::readFloat(Number& value)
{
    uint32_t bits = 0;
    if (!readUInt32(bits))
        return false;
    // The 4-byte IEEE float is widened to Number.
    value = std::bit_cast<float>(bits);
    return true;
}

bool BinaryFileReader::readDouble(Number& value)
{
    unsigned char bytes[8];
    if (!readBytes(bytes, 8))
        return false;
    value = std::bit_cast<double>(decodeLittleEndian(bytes, 8));
    return true;
}

bool BinaryFileReader::readText(uint64_t count, String& text)
{
    // The whole count is checked before anything is read, so a length past the end consumes
    // nothing.
    if (count > bytesLeft())
        return false;
    // Zero-filled one byte past MAX_STRING_BYTES, so kept always ends in a zero and String(kept)
    // stops at the first zero byte.
    char kept[MAX_STRING_BYTES + 1] = {};
    const uint64_t keptBytes = std::min(count, MAX_STRING_BYTES);
    if (!readBytes(kept, keptBytes))
        return false;
    char dropped[TEXT_CHUNK_BYTES];
    // Reading the rest leaves the file at the string's end for the next field: a count of 1500
    // keeps 1023 bytes and drops 477 in one chunk.
    for (uint64_t left = count - keptBytes; left > 0;) {
        const uint64_t chunk = std::min(left, TEXT_CHUNK_BYTES);
        if (!readBytes(dropped, chunk))
            return false;
        left -= chunk;
    }
    text = String(kept);
    return true;
}

namespace {

struct Placement {
    Number position[3] = {};
    Number rotation[4] = {1, 0, 0, 0};  // w, x, y, z
};

struct MeshRecord {
    // Stays 0 when the file has no lightmaps.
    int32_t lightmapIndex = 0;
    String materialName;
    Number color[4] = {};
    // Owned here until addStaticMesh hands it on, so a record that fails to read deletes its mesh.
    std::unique_ptr<Mesh> mesh;
};

bool readDoubles(BinaryFileReader& reader, Number* values, int count)
{
    for (int i = 0; i < count; ++i) {
        // Values read before a failure stay written.
        if (!reader.readDouble(values[i]))
            return false;
    }
    return true;
}

// A negative count, or one longer than the rest of the file, is corrupt.
bool readSceneString(BinaryFileReader& reader, String& text)
{
    int32_t count = 0;
    // The count is rejected when negative before widening to uint64_t, where -1 would become a
    // huge length.
    return reader.readInt32(count) && count >= 0 && reader.readText(uint64_t(count), text);
}

bool readProperties(BinaryFileReader& reader, std::vector<EntityProp>& properties)
{
    int32_t count = 0;
    // A count of 1,000,000 with 100 bytes left fails here, before resize allocates anything.
    if (!reader.readInt32(count) || count < 0 || !reader.fits(uint64_t(count), PROPERTY_BYTES))
        return false;
    // Entries are filled in order; on failure the caller drops the partly filled vector.
    properties.resize(count);
    for (EntityProp& property : properties) {
        if (!readSceneString(reader, property.name) || !readSceneString(reader, property.value))
            return false;
    }
    return true;
}

bool readPlacement(BinaryFileReader& reader, Placement& placement)
{
    return readDoubles(reader, placement.position, 3) && readDoubles(reader, placement.rotation, 4);
}

// The mesh reads itself from the file; the reader takes the position after it.
bool readMeshRecord(BinaryFileReader& reader, OSFILE* file, bool hasLightmaps, MeshRecord& record)
{
    // The index is present only when the header's flag byte was 1.
    if (hasLightmaps && !reader.readInt32(record.lightmapIndex))
        return false;
    if (!readSceneString(reader, record.materialName))
        return false;
    Logger::log("adding mesh (texture: %s)\n", record.materialName.c_str());
    if (!readDoubles(reader, record.color, 4))
        return false;
    record.mesh = std::make_unique<Mesh>(MESH_TRIANGLES);
    // loadFromFile reads the handle directly, so without resync the reader would still count the
    // mesh bytes as unread and check later lengths against a stale position.
    return record.mesh->loadFromFile(file) && reader.resync();
}

// After any properties the entity already has.
void appendProperties(Entity& entity, std::vector<EntityProp>& properties)
{
    // Each property is moved, leaving the vector's entries moved-from.
    std::move(properties.begin(), properties.end(), std::back_inserter(entity.entityProps));
}

void placeEntity(Entity& entity, const Placement& placement)
{
    const Number* r = placement.rotation;
    entity.setPosition(placement.position[0], placement.position[1], placement.position[2]);
    entity.setRotationQuat(r[0], r[1], r[2], r[3]);
    // Rebuilt after position and rotation are both set, so the matrix reflects both.
    entity.rebuildTransformMatrix();
}

Material* findMaterial(const String& name)
{
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    // With no resource manager the result is null and the mesh gets no material.
    return resources ? static_cast<Material*>(resources->getResource(RES_MATERIAL, name)) : nullptr;
}

void addStaticMesh(Scene& scene, MeshRecord& record, std::vector<EntityProp>& properties,
                   const Placement& placement)
{
    Material* material = findMaterial(record.materialName);
    // From here record.mesh is empty; the SceneMesh holds the mesh.
    auto* sceneMesh = new SceneMesh(record.mesh.release());
    const Number* c = record.color;
    sceneMesh->setColor(c[0], c[1], c[2], c[3]);
    sceneMesh->lightmapIndex = record.lightmapIndex;
    // Listed among the scene's entities and its static geometry, which saveScene writes back, and
    // adopted so the scene deletes it as it dies.
    scene.addEntity(sceneMesh);
    scene.addStaticGeometry(sceneMesh);
    scene.adoptEntity(sceneMesh);
    if (material)
        sceneMesh->setMaterial(material);
    appendProperties(*sceneMesh, properties);
    // Properties are appended before these checks, so the file's own "vertexnormals" and
    // "collision" entries act on the mesh they came with.
    if (sceneMesh->getEntityProp("vertexnormals") == "false")
        sceneMesh->getMesh()->useVertexNormals(false);
    if (sceneMesh->getEntityProp("collision") == "mesh")
        scene.loadCollisionChild(sceneMesh, false, 3);
    placeEntity(*sceneMesh, placement);
}

// Each object is built only once its whole record has been read.
bool readObject(Scene& scene, BinaryFileReader& reader, OSFILE* file)
{
    Placement placement;
    int32_t type = 0;
    if (!readPlacement(reader, placement) || !reader.readInt32(type))
        return false;
    std::vector<EntityProp> properties;
    switch (type) {
    case OBJECT_MESH: {
        // If any part fails, the unique_ptr deletes the mesh and the scene gains nothing.
        MeshRecord record;
        if (!readMeshRecord(reader, file, scene.hasLightmaps, record) ||
            !readProperties(reader, properties))
            return false;
        addStaticMesh(scene, record, properties, placement);
        return true;
    }
    case OBJECT_CAMERA:
        if (!readProperties(reader, properties))
            return false;
        // With no default camera the properties are still read and dropped, so the file position
        // stays right for the next record.
        if (Camera* camera = scene.getDefaultCamera()) {
            appendProperties(*camera, properties);
            placeEntity(*camera, placement);
        }
        return true;
    case OBJECT_CUSTOM: {
        Logger::log("loading entity\n");
        String typeName;
        if (!readSceneString(reader, typeName) || !readProperties(reader, properties))
            return false;
        // A plain SceneEntity tagged with the type name; the scene adopts it, so it is deleted
        // with the scene.
        auto* entity = new SceneEntity();
        entity->custEntityType = typeName;
        scene.addCustomEntity(entity);
        scene.adoptEntity(entity);
        appendProperties(*entity, properties);
        placeEntity(*entity, placement);
        return true;
    }
    default:
        // Nothing follows the type, so the next record starts right away.
        return true;
    }
}

bool readScene(Scene& scene, OSFILE* file)
{
    BinaryFileReader reader(file);
    Number colors[6];
    uint8_t lightmapFlag = 0;
    uint32_t count = 0;
    if (!readDoubles(reader, colors, 6) || !reader.readByte(lightmapFlag) ||
        !reader.readUInt32(count))
        return false;
    // Both colours take alpha 1; the file holds none. They are set before the count check, so a
    // corrupt count still leaves them applied.
    scene.clearColor = Color(colors[0], colors[1], colors[2], 1.0);
    scene.ambientColor = Color(colors[3], colors[4], colors[5], 1.0);
    // Only a byte of exactly 1 turns lightmaps on; 2 or 255 count as off.
    scene.hasLightmaps = lightmapFlag == 1;
    Logger::log("Loading scene (%d objects)\n", static_cast<int32_t>(count));
    // With 600 bytes left, a count of 11 needs 660 and fails before any record is read; 10 passes.
    if (!reader.fits(count, RECORD_COMMON_BYTES))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!readObject(scene, reader, file))
            return false;
    }
    return true;
}

// Scene lists its custom entities only by type; a class derived from it may
// name the protected list, and the member pointer reads it from any scene.
struct CustomEntityList : Scene {
    static const std::vector<SceneEntity*>& of(const Scene& scene)
    {
        return scene.*(&CustomEntityList::customEntities);
    }
};

void writeProperties(const Entity& entity, OSFILE* file)
{
    // writeString cuts each name and value at its first zero byte and at 1023 bytes, so they may
    // read back shorter.
    writeInt32(file, static_cast<int32_t>(entity.entityProps.size()));
    for (const EntityProp& property : entity.entityProps) {
        SceneFile::writeString(property.name, file);
        SceneFile::writeString(property.value, file);
    }
}

// A mesh without a material is written with an empty name, which no
// material has.
void writeStaticMesh(const Scene& scene, SceneMesh* mesh, OSFILE* file)
{
    // Placement and type first, in the order readObject reads them.
    SceneFile::writeEntityMatrix(mesh, file);
    writeInt32(file, OBJECT_MESH);
    // Written under the same flag readMeshRecord checks, so the record matches the header this
    // save writes.
    if (scene.hasLightmaps)
        writeInt32(file, mesh->lightmapIndex);
    SceneFile::writeString(mesh->getMaterial() ? mesh->getMaterial()->getName() : String(), file);
    for (Number channel : {mesh->color.r, mesh->color.g, mesh->color.b, mesh->color.a})
        writeDouble(file, channel);
    // The mesh writes itself in the layout its loadFromFile reads.
    mesh->getMesh()->saveToFile(file);
    writeProperties(*mesh, file);
}

void writeCustomEntity(SceneEntity* entity, OSFILE* file)
{
    SceneFile::writeEntityMatrix(entity, file);
    writeInt32(file, OBJECT_CUSTOM);
    SceneFile::writeString(entity->custEntityType, file);
    writeProperties(*entity, file);
}

}  // namespace

void SceneFile::loadScene(Scene* scene, const String& fileName)
{
    if (!scene)
        return;
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        Logger::log("Error opening scene file\n");
        return;
    }
    // Objects read before a failure stay in the scene; the file is closed either way.
    if (!readScene(*scene, file))
        Logger::log("Error reading scene file\n");
    OSBasics::close(file);
}

void SceneFile::saveScene(Scene* scene, const String& fileName)
{
    if (!scene)
        return;
    OSFILE* file = OSBasics::open(fileName, "wb");
    if (!file) {
        Logger::log("Error opening scene file for writing\n");
        return;
    }
    // Taken once, so the written count and the written records come from the same list.
    const std::vector<SceneEntity*>& customEntities = CustomEntityList::of(*scene);
    for (Number channel : {scene->clearColor.r, scene->clearColor.g, scene->clearColor.b,
                           scene->ambientColor.r, scene->ambientColor.g, scene->ambientColor.b})
        writeDouble(file, channel);
    writeLittleEndian(file, scene->hasLightmaps ? 1 : 0, 1);
    // Static meshes, then custom entities; no camera record is written.
    writeInt32(file, scene->getNumStaticGeometry() + static_cast<int32_t>(customEntities.size()));
    for (int i = 0; i < scene->getNumStaticGeometry(); ++i)
        writeStaticMesh(*scene, scene->getStaticGeometry(i), file);
    for (SceneEntity* entity : customEntities)
        writeCustomEntity(entity, file);
    OSBasics::closeWritten(file, fileName);
}

String SceneFile::readString(OSFILE* file)
{
    // A new reader measures the file from its current position on each call; a failed read may
    // still have consumed the 4-byte count.
    BinaryFileReader reader(file);
    String text;
    if (!readSceneString(reader, text)) {
        Logger::log("Error reading scene file\n");
        return String();
    }
    return text;
}

void SceneFile::writeString(const String& text, OSFILE* file)
{
    const std::string& bytes = text.getSTLString();
    // find gives npos with no zero byte, so the inner min yields the size: "ab\0cd" writes length
    // 2 and "ab", and a 2000-byte string writes 1023 bytes.
    const size_t length = std::min<size_t>(std::min(bytes.find('\0'), bytes.size()),
                                           BinaryFileReader::MAX_STRING_BYTES);
    writeInt32(file, static_cast<int32_t>(length));
    OSBasics::write(bytes.data(), 1, length, file);
}

void SceneFile::writeEntityMatrix(SceneEntity* entity, OSFILE* file)
{
    // A null entity writes nothing.
    if (!entity)
        return;
    const Vector3 position = entity->getPosition();
    const Quaternion rotation = entity->getRotationQuat();
    // Rotation goes w first, the order readPlacement hands to setRotationQuat.
    for (Number value :
         {position.x, position.y, position.z, rotation.w, rotation.x, rotation.y, rotation.z})
        writeDouble(file, value);
}

}  // namespace Zarnock
