#include "ZarnScreenEntity.h"

namespace Zarnock {

ScreenEntity::ScreenEntity()
{
    backfaceCulled = false;
    depthWrite = false;
    depthTest = false;
}

ScreenEntity::~ScreenEntity() = default;

}  // namespace Zarnock
