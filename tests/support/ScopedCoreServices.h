// Core services made for one test and installed as the singleton, drawing
// through the given renderer (which stays the test's): a test engine of no
// more. GL tests end the scope while their context is current.
#pragma once

#include "TestEngine.h"

namespace Zarnock {

class ScopedCoreServices : public TestEngine {
public:
    explicit ScopedCoreServices(Renderer* renderer) : TestEngine({.renderer = renderer}) {}
};

}  // namespace Zarnock
