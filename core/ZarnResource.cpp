/*
 * Holds the subclass's type code, fixed at construction, plus a name and path that the setters
 * replace.
 */
#include "ZarnResource.h"

namespace Zarnock {

Resource::Resource(int type) : resourceType(type) {}

Resource::~Resource() = default;

void Resource::setResourceName(const String& name)
{
    resourceName = name;
}

void Resource::setResourcePath(const String& path)
{
    resourcePath = path;
}

}  // namespace Zarnock
