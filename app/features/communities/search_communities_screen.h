#pragma once

#include "data/community_repository.h"
#include "data/profile_repository.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvantis {

// The state of SearchCommunitiesScreen: the verified communities of the default view, the
// community and account search with its platform filter, and the rules by which a chosen row
// is opened. Rows are maps with the backend's column names.
class SearchCommunitiesScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // The search field's text as typed; every change of it runs the search.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Each new answer changes only the rows that differ. Roles: row, key, name, avatarUrl,
    // verified, isPublic, memberCount.
    Q_PROPERTY(korvantis::KeyedRowModel* communityResults READ communityModel CONSTANT)
    // Roles: row, key, username, picture, verified, korvantisUser, bio.
    Q_PROPERTY(korvantis::KeyedRowModel* accountResults READ accountModel CONSTANT)
    Q_PROPERTY(
        QVariantList verifiedCommunities READ verifiedCommunities NOTIFY verifiedCommunitiesChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    // 0 Communities, 1 Accounts.
    Q_PROPERTY(
        int searchSection READ searchSection WRITE setSearchSection NOTIFY searchSectionChanged)
    Q_PROPERTY(QString platformFilter READ platformFilter NOTIFY platformFilterChanged)
    // The chips of the Accounts section in order: maps of label and value.
    Q_PROPERTY(QVariantList platformChips READ platformChips CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)

public:
    explicit SearchCommunitiesScreenState(QObject* parent = nullptr);
    ~SearchCommunitiesScreenState() override;

    // What the state reaches the backend and the URL opener through; the application's unless
    // set.
    void setServices(ServicesContext services) override;

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QVariantList communityResults() const { return m_communityResults.rows(); }
    QVariantList accountResults() const { return m_accountResults.rows(); }
    KeyedRowModel* communityModel() { return &m_communityResults; }
    KeyedRowModel* accountModel() { return &m_accountResults; }
    QVariantList verifiedCommunities() const { return m_verifiedCommunities; }
    bool isSearching() const { return m_isSearching; }
    int searchSection() const { return m_searchSection; }
    void setSearchSection(int section);
    const QString& platformFilter() const { return m_platformFilter; }
    static QVariantList platformChips();
    QString supportEmail() const;

    // The view calls it once it is shown: loads the verified communities (once).
    Q_INVOKABLE void start();
    // A chip tap: takes the filter and, with text in the field, searches again.
    Q_INVOKABLE void selectPlatform(const QString& value);
    // The support address as a mail link, opened when some program can take it.
    Q_INVOKABLE void openSupportMail() const;

    // Display values of a row, with the defaults for missing columns.
    Q_INVOKABLE static QString communityName(const QVariantMap& row);
    Q_INVOKABLE static qint64 memberCount(const QVariantMap& row);
    Q_INVOKABLE static bool isPublic(const QVariantMap& row);
    Q_INVOKABLE static QString accountUsername(const QVariantMap& row);
    // profile_url (also when empty), else avatar_url, else "".
    Q_INVOKABLE static QString accountPicture(const QVariantMap& row);
    // profile_platform in lower case; "korvantis" when missing.
    Q_INVOKABLE static QString accountPlatform(const QVariantMap& row);
    Q_INVOKABLE static bool accountVerified(const QVariantMap& row);
    // Whether the row shows the "Korvantis user" line.
    Q_INVOKABLE static bool isKorvantisUser(const QVariantMap& row);

    // Whether a chosen row goes to the shell (a tab) rather than a pushed page.
    Q_INVOKABLE static bool opensInShell(qreal windowWidth, bool shellHandlesIt);
    // The preview's values for a community row; the keys are CommunityPreviewScreen's properties.
    Q_INVOKABLE static QVariantMap communityPayload(const QVariantMap& row,
                                                    const QVariant& profileId);
    // userId, username and avatarUrl of an account row.
    Q_INVOKABLE static QVariantMap accountTarget(const QVariantMap& row);

    // Key=value pairs joined by '&', keys and values URI-component encoded.
    static QString encodeQueryParameters(const QVariantMap& parameters);
    static QUrl supportMailUrl(const QString& address);

    // Coroutine forms, awaited by tests.
    QCoro::Task<void> _loadVerifiedCommunities();
    QCoro::Task<void> _onSearchChanged(QString text);

Q_SIGNALS:
    void searchTextChanged();
    void resultsChanged();
    void verifiedCommunitiesChanged();
    void isSearchingChanged();
    void searchSectionChanged();
    void platformFilterChanged();

private:
    void setSearching(bool searching);

    ServicesContext m_services;
    CommunityRepository m_communities;
    ProfileRepository m_profiles;
    QString m_searchText;
    KeyedRowModel m_communityResults;
    KeyedRowModel m_accountResults;
    QVariantList m_verifiedCommunities;
    bool m_isSearching = false;
    int m_searchSection = 0;
    QString m_platformFilter = QStringLiteral("all");
    bool m_started = false;
    // Numbers the search steps: only the latest one applies its answers.
    quint64 m_searchSerial = 0;
};

} // namespace korvantis
