#include "services_user.h"

namespace korvantis {

ServicesUser::ServicesUser(QObject* parent) : QObject(parent) {}

void ServicesUser::setServicesHolder(ServicesContextHolder* holder)
{
    if (holder == m_servicesHolder)
        return;
    m_servicesHolder = holder;
    setServices(ServicesContextHolder::contextOf(holder));
    Q_EMIT servicesChanged();
}

} // namespace korvantis
