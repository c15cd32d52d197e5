// The bindings a screen's or a camera's filter runs its material's passes
// with: one per pass, made by that pass's shader (null for a pass without
// one), owned here. Setting a filter again replaces the whole set, so an
// owner holds only its current material's, however often the filter is
// turned on. Main thread.
#pragma once

#include <memory>
#include <vector>

namespace Zarnock {

class Material;
class ShaderBinding;

class FilterBindings {
public:
    FilterBindings();
    ~FilterBindings();
    FilterBindings(const FilterBindings&) = delete;
    FilterBindings& operator=(const FilterBindings&) = delete;

    // Deletes the bindings held, then makes one for each pass of the material.
    void replace(const Material& material);
    int size() const { return static_cast<int>(bindings.size()); }
    // Null past the last pass.
    ShaderBinding* get(unsigned int pass) const;

private:
    std::vector<std::unique_ptr<ShaderBinding>> bindings;
};

}  // namespace Zarnock
