#pragma once

#include "catalog.h"
#include "config.h"
#include "db.h"
#include "http.h"

#include <QMutex>
#include <memory>

// /rest/v1: the PostgREST query grammar turned into parameterised SQL over the public schema.
class RestService
{
public:
    RestService(const Config& config, db::Pool& pool);

    HttpResponse handle(const HttpRequest& request); // request.path starts after /rest/v1

private:
    HttpResponse process(const HttpRequest& request, const Caller& caller, db::Lease& lease,
                         const Catalog& catalog);
    // The current catalog, loaded on first use; null when the database fails.
    std::shared_ptr<const Catalog> catalog(db::Lease& lease, QString* error);
    // Reloads after a miss when the schema changed since the last load: a wrong name costs one
    // small query, a relation made a moment ago is found at once.
    std::shared_ptr<const Catalog> reloadAfterMiss(db::Lease& lease);

    const Config& m_config;
    db::Pool& m_pool;
    QMutex m_catalogLock; // requests run on several threads; each keeps the snapshot it took
    std::shared_ptr<const Catalog> m_catalog;
};
