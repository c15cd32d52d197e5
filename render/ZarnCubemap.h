// A cube map resource made from six textures. The base keeps nothing but its
// resource name and path: the faces stay their owners' and are not held.
#pragma once

#include "ZarnResource.h"

namespace Zarnock {

class Texture;

class Cubemap : public Resource {
public:
    // The faces in the order +X, -X, +Y, -Y, +Z, -Z; none is kept.
    Cubemap(Texture* xPositive, Texture* xNegative, Texture* yPositive, Texture* yNegative,
            Texture* zPositive, Texture* zNegative);
    ~Cubemap() override;
    Cubemap(const Cubemap&) = delete;
    Cubemap& operator=(const Cubemap&) = delete;
};

}  // namespace Zarnock
