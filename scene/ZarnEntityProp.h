// One name/value pair of an entity's property list, as a scene file stores
// it. A plain value: entities keep their properties by value, in file order.
#pragma once

#include "ZarnString.h"

namespace Zarnock {

class EntityProp {
public:
    String name;
    String value;
};

}  // namespace Zarnock
