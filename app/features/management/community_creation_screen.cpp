/*
 * Runs the community creation wizard: it moves between steps, searches and selects members, takes
 * a picture and finally creates the community. The invokable methods start coroutines whose names
 * begin with an underscore and do not wait for them, so results reach the page through signals.
 * Creation resolves the owner, uploads the picture, checks the handle, inserts the row, stores its
 * link and adds the members, in that order. Failures before the row exists end the creation, apart
 * from the picture's; later ones are only logged. The screen may be destroyed during any wait, so
 * coroutines check a QPointer before touching members again.
 */
#include "community_creation_screen.h"

#include "community_creation_rules.h"
#include "data/auth_repository.h"
#include "data/auth_service.h"
#include "data/community_repository.h"
#include "data/like_pattern.h"
#include "data/member_repository.h"
#include "data/profile_repository.h"
#include "data/saved_account_lookup.h"
#include "data/storage_repository.h"
#include "features/communities/community_link_service.h"
#include "platform/clipboard.h"
#include "platform/secure_store.h"
#include "utils/picked_picture.h"
#include "utils/row_values.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

Q_LOGGING_CATEGORY(lcCreation, "korvantis.creation")

const QString Tag = u"[CommunityCreation] "_s;

QString errorText(const supabase::Error& error)
{
    return error.message.isEmpty() ? error.toString() : error.message;
}

// The picker's limit: a larger picture is scaled down to fit 1200 x 1200, at quality 85.
constexpr PictureLimit AvatarLimit{1200, 1200, 85};

// The fields a search result row shows, computed from the raw profile row. The "selected" field
// reads the list through the pointer each time it is computed, so the list must outlive the model,
// and the model must be told to recompute when the list changes.
QList<KeyedRowModel::Field> resultFields(const QStringList* selected)
{
    const auto name = [](const QVariantMap& row) {
        const QVariant value = row.value(u"username"_s);
        // Only a null or absent username becomes "user". An empty one stays empty here, and the
        // initial then falls back to "U".
        return value.isNull() ? u"user"_s : value.toString();
    };
    return {
        {"name", [name](const QVariantMap& row) { return QVariant(name(row)); }},
        {"picture",
         [](const QVariantMap& row) {
             for (const QString& key : {u"avatar_url"_s, u"profile_url"_s}) {
                 const QVariant value = row.value(key);
                 // The first value that is not null wins: an empty avatar_url is returned as it
                 // is, and profile_url is not consulted.
                 if (!value.isNull())
                     return QVariant(value.toString());
             }
             return QVariant(QString());
         }},
        {"initial",
         [name](const QVariantMap& row) {
             const QString text = name(row);
             return QVariant(text.isEmpty() ? u"U"_s : text.left(1).toUpper());
         }},
        {"selected",
         [selected](const QVariantMap& row) {
             const QString id = row.value(u"id"_s).toString();
             return QVariant(!id.isEmpty() && selected->contains(id));
         }},
    };
}

} // namespace

// The model keeps the address of m_selectedMemberIds, not a copy, which is how later selections
// show up in rows already loaded.
CommunityCreationScreenState::CommunityCreationScreenState(QObject* parent)
    : ServicesUser(parent), m_results(resultFields(&m_selectedMemberIds))
{
}

CommunityCreationScreenState::~CommunityCreationScreenState() = default;

// Uses the same effective handle as _createCommunity, so the link shown before creation equals the
// one stored with the community as long as the name and handle stay unchanged.
QString CommunityCreationScreenState::inviteLink() const
{
    return CommunityLinkService(m_services)
        .buildCommunityUrl(creation::effectiveHandle(m_handle, m_name));
}

QStringList CommunityCreationScreenState::cardAssets() const
{
    return {u"assets/3.png"_s, u"assets/4.png"_s, u"assets/5.png"_s,
            u"assets/6.png"_s, u"assets/7.png"_s, u"assets/8.png"_s};
}

// Steps run from 0 to 3. At either end the call does nothing and emits no signal.
void CommunityCreationScreenState::nextStep()
{
    if (m_currentStep >= 3)
        return;
    ++m_currentStep;
    Q_EMIT currentStepChanged();
}

void CommunityCreationScreenState::previousStep()
{
    if (m_currentStep <= 0)
        return;
    --m_currentStep;
    Q_EMIT currentStepChanged();
}

QString CommunityCreationScreenState::generateHandle(const QString& name) const
{
    return creation::generateHandle(name);
}

// The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its task
// object, so the page does not wait.
void CommunityCreationScreenState::pickAvatar()
{
    _pickAvatar();
}

void CommunityCreationScreenState::searchMembers(const QString& query)
{
    _searchMembers(query);
}

void CommunityCreationScreenState::createCommunity()
{
    _createCommunity();
}

void CommunityCreationScreenState::toggleMember(const QString& id)
{
    if (id.isEmpty())
        return;
    // removeOne answers false when the id was absent, and only then is it appended. This keeps the
    // list free of duplicates and in the order of choosing.
    if (!m_selectedMemberIds.removeOne(id))
        m_selectedMemberIds.append(id);
    // The rows themselves have not changed, only the list their "selected" field reads, so the
    // model has to be asked to compute them again.
    m_results.recompute();
    Q_EMIT selectionChanged();
}

void CommunityCreationScreenState::copyLink()
{
    const QString link = inviteLink();
    // The clipboard from the services comes first; Qt's own is used only where the services offer
    // none.
    if (Clipboard* clipboard = m_services.clipboard())
        clipboard->setText(link);
    else if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(link);
    Q_EMIT toast(u"Link copied"_s);
}

void CommunityCreationScreenState::setCreating(bool creating)
{
    if (creating == m_isCreating)
        return;
    m_isCreating = creating;
    Q_EMIT isCreatingChanged();
}

void CommunityCreationScreenState::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    Q_EMIT isSearchingChanged();
}

QCoro::Task<void> CommunityCreationScreenState::_pickAvatar()
{
    QPointer<CommunityCreationScreenState> self(this);
    const ImagePicker::Pick pick = co_await m_imagePicker.pickImage();
    // An empty path means nothing was picked. It is logged only when the picker also gave an
    // error, so a plain cancel stays quiet.
    if (!self || pick.path.isEmpty()) {
        if (self && !pick.error.isEmpty())
            qCWarning(lcCreation).noquote() << Tag + u"image picker failed: "_s + pick.error;
        co_return;
    }
    QFile file(pick.path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCreation).noquote() << Tag + u"image picker failed: "_s + file.errorString();
        co_return;
    }
    m_avatarPath = pick.path;
    // The reduced bytes are kept from this moment and are what _uploadAvatar sends; the file is
    // not read again at creation. All three avatar members are set before the signal, so listeners
    // see a consistent picture.
    m_avatarBytes = reducedPicture(file.readAll(), AvatarLimit);
    m_avatarSource = QUrl::fromLocalFile(pick.path);
    Q_EMIT avatarChanged();
}

QCoro::Task<void> CommunityCreationScreenState::_searchMembers(QString query)
{
    QPointer<CommunityCreationScreenState> self(this);
    const QString text = query.trimmed();
    // Counted up before the length check, so that shortening the query also outdates a request
    // still under way. Typing "ann" (generation 1) and then "a" (generation 2) clears the list,
    // and the late answer for "ann" no longer matches and is dropped.
    const int generation = ++m_searchGeneration;
    if (text.size() < 2) {
        m_results.setRows({});
        setSearching(false);
        co_return;
    }
    setSearching(true);
    const auto found = co_await ProfileRepository(m_services.backend())
                           .searchByUsername(likeContains(text), SearchLimit);
    // An outdated search leaves the searching flag alone, because the newer call has already set
    // it to what it needs.
    if (!self || generation != m_searchGeneration)
        co_return;
    // At most SearchShown rows are kept of those found. On failure the earlier rows stay in place.
    if (found.ok())
        m_results.setRows(found.value().mid(0, SearchShown));
    else
        qCWarning(lcCreation).noquote()
            << Tag + u"member search failed: "_s + errorText(found.error());
    setSearching(false);
}

// A missing store, a failed read and an absent key all give "", so callers cannot tell them apart.
QCoro::Task<QString> CommunityCreationScreenState::_getInstallId()
{
    SecureStore* store = m_services.secureStore();
    if (!store)
        co_return QString();
    const SecureStore::Reply reply = co_await store->get(QString::fromLatin1(InstallationIdKey));
    co_return reply.ok ? reply.value.value_or(QString()) : QString();
}

// Tries the cheap sources first: the profile id, then the session's user, and only then the
// accounts saved for this installation. A failed lookup gives "", which _createCommunity treats as
// not authenticated.
QCoro::Task<QString> CommunityCreationScreenState::resolveOwner()
{
    QPointer<CommunityCreationScreenState> self(this);
    // A copy held by the coroutine, so that the calls after a wait do not reach for a member of a
    // screen that may be gone.
    const ServicesContext services = m_services;
    if (const auto known =
            creation::ownerWithoutLookup(m_profileId, sessionUserId(services.backend())))
        co_return *known;
    // No co_await inside a conditional expression: GCC 12 miscompiles it.
    QString installId;
    if (self)
        installId = co_await _getInstallId();
    const auto answer = co_await AuthRepository(services).launcherAccounts(installId);
    co_return answer.ok() ? creation::ownerFromSavedAccounts(answer.value()) : QString();
}

// Answers the public address of the uploaded picture, or "" when none was picked or it could not
// be stored. The caller goes on in both cases, so a picture problem does not stop the creation.
// Everything needed from the screen is copied before the one wait, and nothing of it is touched
// afterwards.
QCoro::Task<QString> CommunityCreationScreenState::_uploadAvatar()
{
    if (m_avatarPath.isEmpty())
        co_return QString();
    const ServicesContext services = m_services;
    const QByteArray bytes = m_avatarBytes;
    const QString extension = creation::avatarExtension(QFileInfo(m_avatarPath).fileName());
    const auto type = creation::avatarContentType(bytes);
    if (!type) {
        qCWarning(lcCreation).noquote()
            << Tag + u"avatar upload failed: the file is no PNG, JPEG, WebP or GIF picture"_s;
        co_return QString();
    }
    const QString path = creation::avatarObjectPath(services.now().toMSecsSinceEpoch(), extension);
    // Upsert stays off: an object of the same name belongs to another community and is kept.
    supabase::FileOptions options;
    options.contentType = *type;
    options.cacheControl = u"3600"_s;
    options.upsert = false;
    StorageRepository storage(services.backend());
    const auto uploaded =
        co_await storage.upload(QString::fromLatin1(buckets::PublicFiles), path, bytes, options);
    if (!uploaded.ok()) {
        qCWarning(lcCreation).noquote()
            << Tag + u"avatar upload failed: "_s + errorText(uploaded.error());
        co_return QString();
    }
    co_return storage.publicUrl(QString::fromLatin1(buckets::PublicFiles), path);
}

QCoro::Task<void> CommunityCreationScreenState::_createCommunity()
{
    // A second press while a creation is running is ignored, since it could otherwise insert a
    // second community.
    if (m_isCreating)
        co_return;
    QPointer<CommunityCreationScreenState> self(this);
    const QString problem = creation::validationError(m_name, m_handle);
    if (!problem.isEmpty()) {
        Q_EMIT toast(problem);
        co_return;
    }
    // Name, handle and description are fixed here, before the first wait, so edits made meanwhile
    // cannot make the checked handle differ from the inserted one.
    const QString name = m_name.trimmed();
    const QString handle = creation::effectiveHandle(m_handle, name);
    const QString description = m_description.trimmed();
    setCreating(true);

    const ServicesContext services = m_services;
    const CommunityRepository repository(services.backend());
    const MemberRepository members(services.backend());
    // The shared way out for failures. The cause goes to the log even when the screen is gone; the
    // user gets the same general text whatever the cause. Clearing the creating flag lets the user
    // try again.
    const auto fail = [&](const QString& error) {
        qCWarning(lcCreation).noquote() << Tag + u"create failed: "_s + error;
        if (!self)
            return;
        setCreating(false);
        Q_EMIT toast(u"Failed to create community. Please try again."_s);
    };

    const QString owner = co_await resolveOwner();
    qCInfo(lcCreation).noquote() << Tag + u"resolved owner_id="_s +
                                        (owner.isEmpty() ? u"null"_s : owner);
    if (owner.isEmpty()) {
        fail(u"Not authenticated"_s);
        co_return;
    }

    QString avatarUrl;
    if (self)
        avatarUrl = co_await _uploadAvatar();
    // The group-chat service of this program answers no id, so no group is asked for.

    qCInfo(lcCreation).noquote() << Tag + u"Checking if slug \"%1\" exists..."_s.arg(handle);
    // A failed check ends the creation just as a taken handle does: the insert is tried only after
    // a clear answer that no community has this slug.
    const auto existing = co_await repository.communityWithSlug(handle);
    if (!existing.ok()) {
        fail(errorText(existing.error()));
        co_return;
    }
    qCInfo(lcCreation).noquote() << Tag + u"Slug check result: "_s +
                                        (existing.value() ? u"EXISTS"_s : u"NOT FOUND"_s);
    if (existing.value()) {
        qCInfo(lcCreation).noquote()
            << Tag + u"Slug \"%1\" already exists with id: %2"_s.arg(
                         handle, existing.value()->value(u"id"_s).toString());
        fail(u"This handle is already taken. Please choose a different one."_s);
        co_return;
    }

    // The switches, the posting choice and the card are read now, as they stand.
    NewCommunity community;
    community.ownerId = owner;
    community.name = name;
    community.handle = handle;
    community.description = description;
    community.avatarUrl = avatarUrl;
    // Closing the screen does not cancel the creation. It goes on with the texts copied above, and
    // these fields then keep the defaults of NewCommunity.
    if (self) {
        community.cardAsset = m_selectedCardAsset;
        community.isPublic = m_isPublic;
        community.autoJoinEnabled = m_autoJoinEnabled;
        community.chatEnabled = m_chatEnabled;
        community.postingPermission = m_postingPermission;
    }
    const QString cardAsset = community.cardAsset;
    qCInfo(lcCreation).noquote() << Tag + u"Creating community with slug \"%1\"..."_s.arg(handle);
    const auto inserted = co_await repository.insertCommunity(community, services.now());
    if (!inserted.ok()) {
        fail(errorText(inserted.error()));
        co_return;
    }
    const QString communityId = inserted.value();
    qCInfo(lcCreation).noquote() << Tag + u"Community created with id: "_s + communityId;
    // The steps below all refer to the community by its id, so a successful answer without one
    // still counts as a failure.
    if (communityId.isEmpty()) {
        fail(u"Failed to create community"_s);
        co_return;
    }

    // The link the invite step showed: one community, one link.
    const QString link = CommunityLinkService(services).buildCommunityUrl(handle);
    co_await repository.setShareLink(communityId, link); // a failure leaves the row without it

    // The owner is added before the chosen members. If this call fails, the membership row is
    // inserted directly; if that fails too, the community remains and the problem is only logged.
    const auto ownerAdded = co_await members.addMember(communityId, owner);
    if (ownerAdded.ok()) {
        qCInfo(lcCreation).noquote() << Tag + u"Owner added to community_members successfully"_s;
    } else {
        qCWarning(lcCreation).noquote()
            << Tag + u"Owner RPC failed, trying direct insert: "_s + errorText(ownerAdded.error());
        const auto direct =
            co_await members.insertOwnerMembership(communityId, owner, services.now());
        if (!direct.ok())
            qCWarning(lcCreation).noquote()
                << Tag + u"direct owner insert failed: "_s + errorText(direct.error());
    }

    // Taken as a copy, because the user can still change the selection while the loop waits.
    // Without the screen no one besides the owner is added.
    const QStringList selected = self ? m_selectedMemberIds : QStringList();
    for (const QString& id : creation::membersToAdd(selected, owner)) {
        // Members are added one after another, and a failure for one does not keep the rest from
        // being tried.
        const auto added = co_await members.addMember(communityId, id);
        if (!added.ok())
            qCWarning(lcCreation).noquote() << Tag + u"failed to add selected member %1: %2"_s.arg(
                                                         id, errorText(added.error()));
    }

    // By now the community exists whether or not the screen does; only the toast and the move to
    // the chat need the screen.
    if (!self)
        co_return;
    Q_EMIT toast(u"Community created successfully!"_s);
    // The chat acts as the new owner, also where the backend session is someone else's.
    Q_EMIT chatRequested({{u"communityName"_s, name},
                          {u"memberCount"_s, 1 + int(selected.size())},
                          {u"communityId"_s, communityId},
                          {u"communitySlug"_s, handle},
                          {u"avatarUrl"_s, avatarUrl},
                          {u"cardAsset"_s, cardAsset.isEmpty() ? QVariant() : QVariant(cardAsset)},
                          {u"profileId"_s, owner}});
}

} // namespace korvantis
