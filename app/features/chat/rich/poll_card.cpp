/*
 * Derives what a poll card shows from one map and looks up the poll's creator for the badge.
 * setData() is the way in: it stores the map, signals the change and starts the lookup. The
 * getters compute from the stored map on each call, so there are no derived copies to keep in
 * step. The creator arrives later through a coroutine and has its own signal. The services are
 * read when the lookup starts, so they have to be set before the data.
 */
#include "features/chat/rich/poll_card.h"

#include "utils/row_values.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Keeps the bar clear of the card's paddings.
constexpr double BarInset = 80;

} // namespace

PollCardState::PollCardState(QObject* parent) : ServicesUser(parent) {}

void PollCardState::setData(const QVariantMap& data)
{
    // An equal map causes neither signals nor a second lookup, so the badge doesn't flicker when
    // the same poll is set again.
    if (data == m_data)
        return;
    // m_showAll is left alone, so a card that was expanded stays expanded with new data.
    m_data = data;
    Q_EMIT dataChanged();
    Q_EMIT optionsChanged();
    _lookUpCreator();
}

bool PollCardState::hasPoll() const
{
    return m_data.value(u"poll"_s).metaType().id() == QMetaType::QVariantMap;
}

QString PollCardState::question() const
{
    return textOf(m_data.value(u"poll"_s).toMap(), u"question"_s);
}

QVariantList PollCardState::options() const
{
    return m_data.value(u"poll"_s).toMap().value(u"options"_s).toList();
}

QVariantList PollCardState::visibleOptions() const
{
    // Five options collapse to four, while exactly four are shown whole; showsViewAll() uses the
    // same bound, so the button appears only when something is hidden.
    const QVariantList all = options();
    const QVariantList shown =
        m_showAll || all.size() <= CollapsedOptions ? all : all.mid(0, CollapsedOptions);
    const QString voted = textOf(m_data, u"user_voted_option_id"_s);
    QVariantList out;
    for (const QVariant& entry : shown) {
        QVariantMap option = entry.toMap();
        const QString id = textOf(option, u"id"_s);
        option.insert(u"text"_s, textOf(option, u"text"_s));
        option.insert(u"percentage"_s, option.value(u"percentage"_s).toDouble());
        // The test for an empty id keeps an option without one from matching when there is no vote
        // either.
        option.insert(u"voted"_s, !id.isEmpty() && id == voted);
        out.append(option);
    }
    return out;
}

void PollCardState::showAllOptions()
{
    if (m_showAll)
        return;
    m_showAll = true;
    Q_EMIT optionsChanged();
}

QString PollCardState::percentText(double percentage)
{
    return QString::number(percentage, 'f', 1) + u"%"_s;
}

double PollCardState::barWidth(double percentage, double windowWidth)
{
    // A window narrower than the inset gives a track of 0, not a negative one, which std::clamp
    // requires of its upper bound. At width 480 the track is 400: 25 percent fills 100, and 120
    // percent stops at 400.
    const double track = std::max(0.0, windowWidth - BarInset);
    return std::clamp(percentage / 100.0 * track, 0.0, track);
}

QString PollCardState::footerFor(const QVariant& totalVotes)
{
    const qint64 total = countOf(totalVotes);
    if (total == 0)
        return u"No votes yet • Tap to vote"_s;
    return u"%1 %2 • Tap to vote"_s.arg(total).arg(total == 1 ? u"vote"_s : u"votes"_s);
}

QString PollCardState::initialOf(const QVariantMap& profile)
{
    QString name;
    if (!isMissing(profile.value(u"display_name"_s)))
        name = textOf(profile, u"display_name"_s);
    else
        name = textOf(profile, u"username"_s);
    return name.isEmpty() ? QString() : name.left(1).toUpper();
}

// An avatar wins over a letter, and "initial" is returned only when there is a letter to show.
// While the lookup runs there is no badge.
QString PollCardState::badge() const
{
    if (!m_creator)
        return {};
    if (!creatorAvatarUrl().isEmpty())
        return u"avatar"_s;
    return initialOf(*m_creator).isEmpty() ? QString() : u"initial"_s;
}

QString PollCardState::creatorAvatarUrl() const
{
    return m_creator ? textOf(*m_creator, u"avatar_url"_s) : QString();
}

QString PollCardState::creatorInitial() const
{
    return m_creator ? initialOf(*m_creator) : QString();
}

void PollCardState::setCreator(std::optional<QVariantMap> creator)
{
    m_creator = std::move(creator);
    Q_EMIT creatorChanged();
}

QCoro::Task<void> PollCardState::_lookUpCreator()
{
    // Counted up before the early return, so a poll without a creator also invalidates a lookup
    // still running for the previous poll.
    const quint64 lookup = ++m_lookup;
    const QString creatorId = textOf(m_data.value(u"poll"_s).toMap(), u"creator_id"_s);
    // Clears the old badge at once; otherwise the previous creator would stand beside the new poll
    // until the answer came.
    setCreator(std::nullopt);
    if (creatorId.isEmpty())
        co_return;
    QPointer<PollCardState> self(this);
    const CommunityPollService service(m_services);
    std::optional<QVariantMap> creator = co_await service.creatorProfile(creatorId);
    // `self` must come first: if the card was destroyed during the wait, m_lookup can no longer be
    // read.
    if (self && lookup == m_lookup)
        setCreator(std::move(creator));
}

} // namespace korvantis
