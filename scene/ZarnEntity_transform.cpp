// The local transform, its cached matrix, the world queries up the parent
// chain and the look-at rotation.
#include "ZarnEntity.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ZarnPrecision.h"

namespace Zarnock {

namespace {

// Not the exact pi / 180: entity angles have always been turned with this.
constexpr Number DEGREES_TO_RADIANS = 0.0174532925;

// The trace method on a rotation in the row-vector convention.
Quaternion quaternionFromRotation(const Matrix4& m)
{
    // Row-vector convention: the off-diagonal differences read m[1][2] - m[2][1] and so on, the
    // transpose of the column-vector form.
    Quaternion q;
    // With a positive trace, w is the largest component and the division by s is well conditioned.
    // For the identity, trace is 3, s is 2 and w is 1, so x, y and z come out 0.
    const Number trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        const Number s = sqrtOfSingle(trace + 1);
        q.w = s / 2;
        q.x = (m[1][2] - m[2][1]) * 0.5 / s;
        q.y = (m[2][0] - m[0][2]) * 0.5 / s;
        q.z = (m[0][1] - m[1][0]) * 0.5 / s;
        return q;
    }
    // Otherwise the largest diagonal entry picks i, and j and k follow it cyclically. For a
    // half-turn about z the diagonal is (-1, -1, 1): i ends at 2, j at 0 and k at 1, s is sqrt(1 +
    // 2 + 1) = 2, and the result is w 0, z 1.
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const Number s = sqrtOfSingle(m[i][i] - (m[j][j] + m[k][k]) + 1);
    // When s is 0, h is 0, so the remaining components come out 0 instead of dividing by zero.
    const Number h = s != 0 ? 0.5 / s : 0;
    Number axis[3];
    axis[i] = s / 2;
    axis[j] = (m[i][j] + m[j][i]) * h;
    axis[k] = (m[i][k] + m[k][i]) * h;
    // The arguments go in w, x, y, z order, the same order setRotationQuat passes on.
    q.set((m[j][k] - m[k][j]) * h, axis[0], axis[1], axis[2]);
    return q;
}

// The squared length of the row's 3 x 3 part against 0.5: a unit row gives 1 and passes, while a
// row near zero length fails.
bool isUnitRow(const Matrix4& m, int row)
{
    return m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2] > 0.5;
}

}  // namespace

// Only flags the matrix; refreshTransformMatrix rebuilds it on the next world query.
void Entity::setPosition(const Vector3& newPosition)
{
    this->position = newPosition;
    matrixDirty = true;
}

void Entity::setPosition(Number x, Number y, Number z)
{
    setPosition(Vector3(x, y, z));
}

// The single-axis setters go through setPosition, so the dirty flag is set in one place.
void Entity::setPositionX(Number x)
{
    setPosition(x, position.y, position.z);
}

void Entity::setPositionY(Number y)
{
    setPosition(position.x, y, position.z);
}

void Entity::setPositionZ(Number z)
{
    setPosition(position.x, position.y, z);
}

// Moves the local position in parent space, not along the entity's own axes.
void Entity::Translate(const Vector3& offset)
{
    setPosition(position + offset);
}

void Entity::Translate(Number x, Number y, Number z)
{
    Translate(Vector3(x, y, z));
}

void Entity::setScale(const Vector3& newScale)
{
    this->scale = newScale;
    matrixDirty = true;
}

void Entity::setScale(Number x, Number y, Number z)
{
    setScale(Vector3(x, y, z));
}

void Entity::setScaleX(Number x)
{
    setScale(x, scale.y, scale.z);
}

void Entity::setScaleY(Number y)
{
    setScale(scale.x, y, scale.z);
}

void Entity::setScaleZ(Number z)
{
    setScale(scale.x, scale.y, z);
}

// Multiplies component by component: a scale of (2, 1, 1) with Scale(3, 3, 3) becomes (6, 3, 3).
void Entity::Scale(Number x, Number y, Number z)
{
    setScale(scale.x * x, scale.y * y, scale.z * z);
}

// Angle setters rebuild the quaternion from all three stored angles, so a rotation set earlier by
// setRotationQuat or lookAt is overwritten.
void Entity::setPitch(Number degrees)
{
    pitch = degrees;
    rebuildRotation();
}

void Entity::setYaw(Number degrees)
{
    yaw = degrees;
    rebuildRotation();
}

void Entity::setRoll(Number degrees)
{
    roll = degrees;
    rebuildRotation();
}

// Adds to the stored angle, so turns accumulate in degrees.
void Entity::Pitch(Number degrees)
{
    setPitch(pitch + degrees);
}

void Entity::Yaw(Number degrees)
{
    setYaw(yaw + degrees);
}

void Entity::Roll(Number degrees)
{
    setRoll(roll + degrees);
}

// The product qYaw x qRoll x qPitch, written out.
void Entity::rebuildRotation()
{
    // Half-angles in radians, as the quaternion needs: a pitch of 90 gives p of about 0.785.
    const Number p = (pitch * DEGREES_TO_RADIANS) * 0.5;
    const Number y = (yaw * DEGREES_TO_RADIANS) * 0.5;
    const Number r = (roll * DEGREES_TO_RADIANS) * 0.5;
    const Number cp = std::cos(p), sp = std::sin(p);
    const Number cy = std::cos(y), sy = std::sin(y);
    const Number cr = std::cos(r), sr = std::sin(r);
    rotationQuat.set(cp * cy * cr - sp * sy * sr, sp * cy * cr + cp * sy * sr,
                     cp * sy * cr + sp * cy * sr, cp * cy * sr - sp * sy * cr);
    matrixDirty = true;
}

void Entity::setRotationQuat(Number w, Number x, Number y, Number z)
{
    rotationQuat.set(w, x, y, z);
    matrixDirty = true;
}

// Passing false keeps the current matrix even though the fields may have changed since it was
// built.
void Entity::dirtyMatrix(bool dirty)
{
    matrixDirty = dirty;
}

// Only the translation, scaled by positionScale; rotation and scale are applied in
// rebuildTransformMatrix.
Matrix4 Entity::buildPositionMatrix()
{
    Matrix4 translation;
    translation.setPosition(position.x * positionScale, position.y * positionScale,
                            position.z * positionScale);
    return translation;
}

// A point is scaled, then rotated, then translated: the translation is not scaled.
void Entity::rebuildTransformMatrix()
{
    // While locked, the matrix stays as placed; setters only raise the dirty flag.
    if (isMatrixLocked())
        return;
    Matrix4 rotation;
    // In billboard mode the rotation stays the default matrix, and rotationQuat is ignored.
    if (!billboardMode)
        rotation = rotationQuat.createMatrix();
    Matrix4 scaling;
    scaling.setScale(scale);
    transformMatrix = scaling * rotation * buildPositionMatrix();
    matrixDirty = false;
}

void Entity::refreshTransformMatrix()
{
    // A held place wins over the entity's own fields and is turned into parent space on each call,
    // so it follows a moving parent.
    if (const Matrix4* place = getHeldPlace())
        transformMatrix = toParentSpace(*place);
    else if (matrixDirty)
        rebuildTransformMatrix();
}

// Writes the matrix without touching position, rotation or scale, and drops any held place so
// refreshTransformMatrix does not overwrite it.
void Entity::setTransformByMatrixPure(const Matrix4& matrix)
{
    transformMatrix = matrix;
    if (physicsHold)
        physicsHold->place.reset();
}

// Created on first need; dropPhysicsHoldWhenUnused frees it once both counters are back at 0.
Entity::PhysicsHold& Entity::takePhysicsHold()
{
    if (!physicsHold)
        physicsHold = std::make_unique<PhysicsHold>();
    return *physicsHold;
}

void Entity::dropPhysicsHoldWhenUnused()
{
    if (physicsHold && physicsHold->matrixLocks == 0 && physicsHold->characterMoves == 0)
        physicsHold.reset();
}

void Entity::lockMatrix()
{
    // A counter, so nested lock and unlock calls pair up.
    ++takePhysicsHold().matrixLocks;
}

// Setters made while locked did not move the entity, and do not afterwards.
void Entity::unlockMatrix()
{
    // An unlock without a lock does nothing; only the last unlock goes on.
    if (!isMatrixLocked() || --physicsHold->matrixLocks > 0)
        return;
    // The held place is baked into the matrix and cleared, and the dirty flag is dropped after it.
    if (const Matrix4* place = getHeldPlace())
        setTransformByMatrixPure(toParentSpace(*place));
    matrixDirty = false;
    dropPhysicsHoldWhenUnused();
}

void Entity::beginPhysicsMoves()
{
    ++takePhysicsHold().characterMoves;
}

void Entity::endPhysicsMoves()
{
    // An end without a matching begin is ignored.
    if (!physicsHold || physicsHold->characterMoves == 0)
        return;
    --physicsHold->characterMoves;
    dropPhysicsHoldWhenUnused();
}

void Entity::placeInWorld(const Matrix4& world)
{
    // When locked, the world place is kept so later refreshes recompute it against the parent;
    // when unlocked, it is converted once.
    if (isMatrixLocked()) {
        physicsHold->place = world;
        transformMatrix = toParentSpace(world);
    } else {
        setTransformByMatrixPure(toParentSpace(world));
    }
    // Children that hold places depend on this entity's world matrix, so they are recomputed now.
    refreshHeldBelow();
}

void Entity::refreshHeldBelow()
{
    // Recurses through the whole subtree, including children with no place of their own.
    for (Entity* child : children) {
        if (const Matrix4* place = child->getHeldPlace())
            child->transformMatrix = child->toParentSpace(*place);
        child->refreshHeldBelow();
    }
}

// Only an entity moved by physics has a place of its own or goes by its
// drawing parents; once there the walk never comes back to a parent link,
// so a link and a listing that point at each other make no loop.
Matrix4 Entity::getWorldMatrix()
{
    if (isMovedByPhysics())
        return getDrawnWorldMatrix();
    refreshTransformMatrix();
    if (!parentEntity)
        return transformMatrix;
    // Local times parent world in the row-vector order: a child at (1, 0, 0) under a parent at (5,
    // 0, 0) ends up at (6, 0, 0).
    return transformMatrix * parentEntity->getWorldMatrix();
}

Matrix4 Entity::getDrawnWorldMatrix()
{
    if (const Matrix4* place = getHeldPlace())
        return *place;
    refreshTransformMatrix();
    Entity* parent = getDrawingParent();
    if (!parent)
        return transformMatrix;
    return transformMatrix * parent->getDrawnWorldMatrix();
}

Vector3 Entity::getWorldPosition()
{
    return getWorldMatrix().getPosition();
}

Matrix4 Entity::toParentSpace(const Matrix4& world)
{
    Entity* parent = getDrawingParent();
    if (!parent)
        return world;
    // The parent's drawn world is inverted; a non-finite inverse, as from a zero scale, falls back
    // to the world matrix unchanged.
    const Matrix4 fromWorld = parent->getDrawnWorldMatrix().inverse();
    if (!std::all_of(std::begin(fromWorld.ml), std::end(fromWorld.ml),
                     [](Number n) { return std::isfinite(n); }))
        return world;
    // Chosen so that this result times the parent's world gives back the world matrix.
    return world * fromWorld;
}

// Reads the translation row and the Euler angles only; scale is not taken from the matrix, and
// each setter marks the matrix dirty.
void Entity::setTransformByMatrix(const Matrix4& matrix)
{
    setPosition(matrix[3][0], matrix[3][1], matrix[3][2]);
    Number ax = 0, ay = 0, az = 0;
    matrix.getEulerAngles(&ax, &ay, &az);
    setPitch(ax);
    setYaw(ay);
    setRoll(az);
}

// Const, so it uses the cached matrices as they stand, with no rebuild of a dirty one.
Matrix4 Entity::getConcatenatedMatrix() const
{
    if (isMovedByPhysics())
        return getDrawnConcatenatedMatrix();
    if (!parentEntity)
        return transformMatrix;
    return transformMatrix * parentEntity->getConcatenatedMatrix();
}

Matrix4 Entity::getDrawnConcatenatedMatrix() const
{
    if (const Matrix4* place = getHeldPlace())
        return *place;
    const Entity* parent = getDrawingParent();
    if (!parent)
        return transformMatrix;
    return transformMatrix * parent->getDrawnConcatenatedMatrix();
}

Matrix4 Entity::getConcatenatedRollMatrix() const
{
    Quaternion rollRotation;
    rollRotation.createFromAxisAngle(0, 0, 1, roll * positionScale);
    const Matrix4 own = rollRotation.createMatrix();
    if (!parentEntity)
        return own;
    return own * parentEntity->getConcatenatedRollMatrix();
}

// Plain sums up the chain, ignoring parents' rotation and scale: (1, 0, 0) under (5, 2, 0) gives
// (6, 2, 0).
Vector3 Entity::getCombinedPosition() const
{
    if (!parentEntity)
        return position;
    return position + parentEntity->getCombinedPosition();
}

// Component-by-component product up the chain.
Vector3 Entity::getCompoundScale() const
{
    if (!parentEntity)
        return scale;
    const Vector3 above = parentEntity->getCompoundScale();
    return Vector3(scale.x * above.x, scale.y * above.y, scale.z * above.z);
}

// Angles are summed up the chain, in degrees.
Number Entity::getCombinedPitch() const
{
    return pitch + (parentEntity ? parentEntity->getCombinedPitch() : 0);
}

Number Entity::getCombinedYaw() const
{
    return yaw + (parentEntity ? parentEntity->getCombinedYaw() : 0);
}

Number Entity::getCombinedRoll() const
{
    return roll + (parentEntity ? parentEntity->getCombinedRoll() : 0);
}

Matrix4 Entity::getLookAtMatrix(const Vector3& target, const Vector3& up)
{
    // Forward points from the target to the entity; side is forward cross up, negated, and upward
    // is forward cross side.
    Vector3 forward = getWorldPosition() - target;
    forward.Normalize();
    Vector3 side = forward.crossProduct(up);
    side.Normalize();
    side = side * -1;
    const Vector3 upward = forward.crossProduct(side);
    Matrix4 m;
    // Rows 0 to 2 receive side, upward and forward; row 3, the translation, keeps its default.
    const Vector3 rows[3] = {side, upward, forward};
    for (int row = 0; row < 3; ++row) {
        m[row][0] = rows[row].x;
        m[row][1] = rows[row].y;
        m[row][2] = rows[row].z;
    }
    return m;
}

void Entity::lookAt(const Vector3& target, const Vector3& up)
{
    const Matrix4 m = getLookAtMatrix(target, up);
    // No direction to face (target at the entity) or no side (up along the
    // view): the matrix is not a rotation, and its quaternion would scale.
    if (!isUnitRow(m, 0) || !isUnitRow(m, 2))
        return;
    // Replaces the quaternion directly, leaving pitch, yaw and roll as they were.
    rotationQuat = quaternionFromRotation(m);
    matrixDirty = true;
}

void Entity::lookAtEntity(Entity* other, const Vector3& up)
{
    // A null entity is ignored.
    if (other)
        lookAt(other->getWorldPosition(), up);
}

}  // namespace Zarnock
