#pragma once

#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The "Add members" sheet's search: profiles whose username holds the typed text, without the
// people already listed. Each qualifying edit starts a search; only the newest one's answer is
// shown, and the spinner stays until it arrives. A failed search keeps the last results.
class AddMembersSearch : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT
    // The user ids to leave out (the member list's, as stored).
    Q_PROPERTY(
        QStringList excludedIds READ excludedIds WRITE setExcludedIds NOTIFY excludedIdsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // Roles: row, key, userId, name, avatarUrl, initial.
    Q_PROPERTY(korvantis::KeyedRowModel* results READ results CONSTANT)

public:
    explicit AddMembersSearch(QObject* parent = nullptr);

    void setServices(ServicesContext services) override { m_services = std::move(services); }
    QStringList excludedIds() const { return m_excludedIds; }
    void setExcludedIds(const QStringList& ids);
    bool searching() const { return m_searching; }
    KeyedRowModel* results() { return &m_results; }

    // The field's text changed: texts under two characters (blanks aside) start nothing.
    Q_INVOKABLE void textEdited(const QString& text);
    // Empty results; a search still running is forgotten.
    Q_INVOKABLE void clear();
    QCoro::Task<void> searchProfiles(QString query);

Q_SIGNALS:
    void excludedIdsChanged();
    void searchingChanged();
    void searchFinished();

private:
    void setSearching(bool searching);

    ServicesContext m_services;
    QStringList m_excludedIds;
    bool m_searching = false;
    quint64 m_generation = 0;
    KeyedRowModel m_results;
};

} // namespace korvantis
