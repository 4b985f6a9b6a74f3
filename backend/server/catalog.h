#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>

// What the public schema holds: relations, their columns, keys and functions. Every
// identifier the gateway puts into SQL is first looked up here.
struct CatalogColumn
{
    QString name;
    QString type; // format_type() text
};

struct CatalogForeignKey
{
    QString name;
    QString table;
    QStringList columns;
    QString refTable;
    QStringList refColumns;
};

struct CatalogTable
{
    QString name;
    QList<CatalogColumn> columns;
    QStringList primaryKey;
    bool hasColumn(const QString& column) const;
};

struct CatalogFunctionArg
{
    QString name;
    QString type;
};

struct CatalogFunction
{
    QString name;
    QList<CatalogFunctionArg> args; // input arguments
    int defaults = 0;               // how many trailing args have defaults
    bool returnsSet = false;
    bool returnsComposite = false;
    bool returnsVoid = false;
};

class Catalog
{
public:
    bool load(PGconn* conn, QString* error);
    // A cheap fingerprint of the public schema's relations, columns, constraints and functions:
    // it changes with any of them, so a miss can tell a new relation from a wrong name without a
    // full load. Empty when the query fails.
    static QString signature(PGconn* conn);
    const QString& loadedSignature() const { return m_signature; }

    const CatalogTable* table(const QString& name) const;
    QList<const CatalogFunction*> functions(const QString& name) const;
    QList<CatalogForeignKey> foreignKeys() const { return m_foreignKeys; }

private:
    QHash<QString, CatalogTable> m_tables;
    QList<CatalogForeignKey> m_foreignKeys;
    QList<CatalogFunction> m_functions;
    QString m_signature;
};
