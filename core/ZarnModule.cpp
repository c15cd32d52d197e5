#include "ZarnModule.h"

namespace Zarnock {

// Defined here so that each module class has its vtable in one object file.
ZarnockModule::~ZarnockModule() = default;

ZarnockShaderModule::~ZarnockShaderModule() = default;

}  // namespace Zarnock
