/*
 * Keeps the editable fields of a poll draft and turns them into a stored poll. A creation checks
 * the draft, then suspends while the service writes, and reports back through created or
 * snackRequested. The creating flag spans that wait and turns away a second creation, while the
 * dismissed flag holds until the next reset and silences a late success.
 */
#include "features/chat/rich/poll_creation_sheet.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

PollCreationSheetState::PollCreationSheetState(QObject* parent) : ServicesUser(parent) {}

void PollCreationSheetState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

void PollCreationSheetState::setCommunityId(const QString& id)
{
    if (id == m_communityId)
        return;
    m_communityId = id;
    Q_EMIT communityIdChanged();
}

void PollCreationSheetState::setQuestion(const QString& text)
{
    if (text == m_question)
        return;
    m_question = text;
    Q_EMIT questionChanged();
}

void PollCreationSheetState::setDescription(const QString& text)
{
    if (text == m_description)
        return;
    m_description = text;
    Q_EMIT descriptionChanged();
}

void PollCreationSheetState::reset()
{
    m_dismissed = false;
    setQuestion(QString());
    setDescription(QString());
    m_options = QStringList{QString(), QString()};
    Q_EMIT optionCountChanged();
}

QString PollCreationSheetState::counterText() const
{
    return u"%1/%2"_s.arg(m_options.size()).arg(CommunityPollService::MaxOptions);
}

void PollCreationSheetState::setOptionText(int index, const QString& text)
{
    // An index outside the list is ignored. No signal goes out, because the number of options
    // stays the same.
    if (index >= 0 && index < m_options.size())
        m_options[index] = text;
}

void PollCreationSheetState::addOption()
{
    if (!canAddOption())
        return;
    m_options.append(QString());
    Q_EMIT optionCountChanged();
}

void PollCreationSheetState::removeOption(int index)
{
    if (!canRemoveOption() || index < 0 || index >= m_options.size())
        return;
    m_options.removeAt(index);
    Q_EMIT optionCountChanged();
}

void PollCreationSheetState::setCreating(bool creating)
{
    if (creating == m_creating)
        return;
    m_creating = creating;
    Q_EMIT creatingChanged();
}

QCoro::Task<void> PollCreationSheetState::_createPoll()
{
    if (m_creating)
        co_return;
    const auto checked = CommunityPollService::checkDraft(m_question, m_description, m_options);
    if (const QString* error = std::get_if<QString>(&checked)) {
        Q_EMIT snackRequested(*error);
        co_return;
    }
    // This copy lives in the coroutine across the wait, so edits made meanwhile do not change what
    // created reports.
    const CommunityPollService::Draft draft = std::get<CommunityPollService::Draft>(checked);
    setCreating(true);
    // The object may be destroyed while the coroutine is suspended. The guarded pointer then turns
    // null, and no member may be touched before it is checked.
    QPointer<PollCreationSheetState> self(this);
    const CommunityPollService service(m_services);
    const supabase::Result<QString> pollId = co_await service.createPoll(m_communityId, draft);
    if (!self)
        co_return;
    // Cleared before the result is looked at, so a failed creation can be tried again.
    setCreating(false);
    if (!pollId) {
        Q_EMIT snackRequested(u"Error creating poll: "_s + pollId.error().message);
        co_return;
    }
    if (m_dismissed)
        co_return;
    Q_EMIT created(QVariantMap{{u"poll_id"_s, pollId.value()},
                               {u"question"_s, draft.question},
                               {u"options"_s, draft.options}});
    Q_EMIT snackRequested(u"Poll created successfully"_s);
}

} // namespace korvantis
