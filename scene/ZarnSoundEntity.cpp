/*
 * Moves the core services' sound manager listener for listener entities, keeping the services out
 * of the template header.
 */
#include "ZarnSoundEntity.h"

#include "ZarnCoreServices.h"
#include "ZarnSoundManager.h"

namespace Zarnock {

void placeListenerOfServices(const Matrix4& world)
{
    CoreServices::getInstance()->getSoundManager()->placeListenerByMatrix(world);
}

}  // namespace Zarnock
