// Core services made for one test and installed as the singleton, drawing
// through the given renderer (which stays the test's). Deleting them at the
// end of the scope deletes their managers and clears the singleton; GL tests
// end the scope while their context is current. Apart from TestEngine, since
// the fuzz targets and benchmarks use it without GoogleTest or the fakes.
#pragma once

#include "ZarnCoreServices.h"

namespace Zarnock {

class ScopedCoreServices {
public:
    explicit ScopedCoreServices(Renderer* renderer)
    {
        CoreServices::setInstance(services);
        services->setRenderer(renderer);
    }
    ~ScopedCoreServices() { delete services; }
    ScopedCoreServices(const ScopedCoreServices&) = delete;
    ScopedCoreServices& operator=(const ScopedCoreServices&) = delete;

    CoreServices* operator->() const { return services; }
    CoreServices* get() const { return services; }

private:
    CoreServices* services = new CoreServices();
};

}  // namespace Zarnock
