#pragma once

#include "catalog.h"
#include "config.h"
#include "db.h"
#include "http.h"

// /rest/v1: the PostgREST query grammar turned into parameterised SQL over the public schema.
class RestService
{
public:
    RestService(const Config& config, db::Pool& pool);

    HttpResponse handle(const HttpRequest& request); // request.path starts after /rest/v1

private:
    HttpResponse process(const HttpRequest& request, const Caller& caller, db::Lease& lease);
    bool reloadCatalog(db::Lease& lease, QString* error);

    const Config& m_config;
    db::Pool& m_pool;
    Catalog m_catalog;
    bool m_catalogLoaded = false;
};
