/*
 * Builds a cube map resource whose only state is what the RES_CUBEMAP base holds.
 */
#include "ZarnCubemap.h"

namespace Zarnock {

Cubemap::Cubemap(Texture*, Texture*, Texture*, Texture*, Texture*, Texture*) : Resource(RES_CUBEMAP)
{
}

Cubemap::~Cubemap() = default;

}  // namespace Zarnock
