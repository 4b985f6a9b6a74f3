#include "features/profiles/bio_editor_screen.h"

#include "data/account_session.h"
#include "data/profile_repository.h"
#include "features/profiles/bio_text_rules.h"
#include "features/profiles/settings_rules.h"
#include "platform/url_opener.h"

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QList<KeyedRowModel::Field> suggestionFields()
{
    return {
        {"username", [](const QVariantMap& row) { return row.value(u"username"_s).toString(); }},
        {"picture", [](const QVariantMap& row) { return settings_rules::shownPhoto(row); }},
        {"bio", [](const QVariantMap& row) { return row.value(u"bio"_s).toString(); }},
    };
}

} // namespace

BioEditorState::BioEditorState(QObject* parent)
    : ServicesUser(parent), m_suggestions(suggestionFields())
{
}

BioEditorState::~BioEditorState() = default;

void BioEditorState::setProfileId(const QString& profileId)
{
    if (profileId == m_profileId)
        return;
    m_profileId = profileId;
    Q_EMIT profileIdChanged();
}

QCoro::Task<void> BioEditorState::_load()
{
    QPointer<BioEditorState> self(this);
    supabase::Result<std::optional<QVariantMap>> row = noBackendError();
    if (QPointer<AccountSession> session = AccountSession::of(m_services.backend()))
        row = co_await session->appearance(m_profileId);
    if (!self)
        co_return;
    if (row.ok() && row.value() && !row.value()->value(u"bio"_s).isNull())
        m_storedBio = row.value()->value(u"bio"_s).toString();
    m_loading = false;
    Q_EMIT loadingChanged();
}

void BioEditorState::textEdited(const QString& text, int cursor)
{
    const auto word = bio::mentionWordAt(text, cursor);
    if (!word) {
        ++m_lookup;
        m_suggestions.setRows({});
        return;
    }
    // Right after the "@" the list shown stays.
    if (!word->isEmpty())
        _lookUp(*word);
}

QCoro::Task<void> BioEditorState::_lookUp(QString word)
{
    QPointer<BioEditorState> self(this);
    const int lookup = ++m_lookup;
    const auto rows =
        co_await ProfileRepository(m_services).mentionCandidates(bio::usernamePrefixPattern(word));
    if (!self || lookup != m_lookup || !rows.ok())
        co_return;
    m_suggestions.setRows(rows.value());
}

QVariantMap BioEditorState::insertMention(const QString& text, int cursor, const QString& username)
{
    const bio::MentionEdit edit = bio::insertMention(text, cursor, username);
    ++m_lookup;
    m_suggestions.setRows({});
    return {{u"text"_s, edit.text}, {u"cursor"_s, edit.cursor}};
}

QCoro::Task<void> BioEditorState::_save(QString text)
{
    QPointer<BioEditorState> self(this);
    if (m_loading || m_saving)
        co_return;
    m_saving = true;
    Q_EMIT savingChanged();
    supabase::Result<void> written = noBackendError();
    if (QPointer<AccountSession> session = AccountSession::of(m_services.backend()))
        written = co_await session->setBio(m_profileId, text.trimmed());
    if (!self)
        co_return;
    m_saving = false;
    Q_EMIT savingChanged();
    if (!written.ok()) {
        Q_EMIT notice(u"Unable to save bio: "_s + written.error().message);
        co_return;
    }
    Q_EMIT saved();
}

bool BioEditorState::openLink(const QString& link)
{
    const QString address = bio::openableAddress(link);
    UrlOpener* opener = m_services.urlOpener();
    if (address.isEmpty() || !opener)
        return false;
    const QUrl url(address);
    if (!opener->canOpen(url, UrlOpenMode::ExternalApplication))
        return false;
    return opener->open(url, UrlOpenMode::ExternalApplication);
}

} // namespace korvantis
