#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace korvantis {

// The objects the screens of one context share, one of each type, each made on first use by the
// feature it belongs to (through that feature's own accessor, so this set names none of them):
// the application's set for its context, a context of given parts (a test's) has its own.
// Reached through the context.
class SharedInstances
{
public:
    SharedInstances();
    // The objects go in the reverse order of their making: a later one may use an earlier one.
    ~SharedInstances();
    SharedInstances(const SharedInstances&) = delete;
    SharedInstances& operator=(const SharedInstances&) = delete;

    // The kept object of this type; null when none was made yet.
    void* find(std::type_index type) const;
    // Keeps `object` as the one of this type and answers it.
    void* keep(std::type_index type, std::shared_ptr<void> object);

private:
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_objects;
};

} // namespace korvantis
