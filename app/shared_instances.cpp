#include "shared_instances.h"

#include <QtGlobal>
#include <algorithm>

namespace korvantis {

SharedInstances::SharedInstances() = default;

SharedInstances::~SharedInstances()
{
    while (!m_objects.empty()) {
        // Out of the set before it goes, so that it finds only the objects still alive.
        std::shared_ptr<void> last = std::move(m_objects.back().second);
        m_objects.pop_back();
        last.reset();
    }
}

void* SharedInstances::find(std::type_index type) const
{
    const auto found = std::find_if(m_objects.begin(), m_objects.end(),
                                    [type](const auto& entry) { return entry.first == type; });
    return found == m_objects.end() ? nullptr : found->second.get();
}

void* SharedInstances::keep(std::type_index type, std::shared_ptr<void> object)
{
    Q_ASSERT(!find(type));
    m_objects.emplace_back(type, std::move(object));
    return m_objects.back().second.get();
}

} // namespace korvantis
