#include "moment_unlock_controller.h"

#include "features/moments/moment_monetization_mvp_service.h"
#include "features/moments/moment_monetization_service.h"
#include "features/moments/moment_rewarded_ad_pool.h"
#include "features/moments/moment_score_sync_service.h"
#include "moment_media_window.h"
#include "moment_watch_controller.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace korvantis::moment {

namespace {

const QString NoAdText =
    u"No rewarded ad is available right now. We will keep preparing one automatically."_s;
constexpr std::chrono::milliseconds DialogSettle{140};

QString nullable(const std::optional<int>& value)
{
    return value ? QString::number(*value) : u"null"_s;
}

} // namespace

// One tap's ad: the entry it was started for and whether its reward was handled.
struct MomentUnlockController::Run
{
    MomentPlaybackEntry entry;
    bool rewardHandled = false;
};

MomentUnlockController::Services MomentUnlockController::servicesOf(const ServicesContext& context)
{
    return Services{MomentMonetizationService::of(context),
                    MomentMonetizationMvpService::of(context), MomentRewardedAdPool::of(context),
                    MomentScoreSyncService::of(context)};
}

MomentUnlockController::MomentUnlockController(QObject* parent)
    : ServicesUser(parent), m_services(servicesOf(m_context))
{
}

MomentUnlockController::MomentUnlockController(Services services, QObject* parent)
    : ServicesUser(parent), m_services(services)
{
}

MomentUnlockController::~MomentUnlockController() = default;

void MomentUnlockController::setViewer(MomentWatchController* viewer)
{
    if (m_viewer == viewer)
        return;
    if (m_viewer)
        disconnect(m_viewer, nullptr, this, nullptr);
    m_viewer = viewer;
    if (m_viewer) {
        m_viewer->setUnlockStatesSupplied(true);
        connect(m_viewer, &MomentWatchController::currentIndexChanged, this,
                &MomentUnlockController::primeCurrent);
        connect(m_viewer, &MomentWatchController::viewChanged, this,
                &MomentUnlockController::overlayChanged);
        if (m_viewer->count() > 0)
            primeCurrent();
    }
    Q_EMIT viewerChanged();
    Q_EMIT overlayChanged();
}

bool MomentUnlockController::shown() const
{
    return m_viewer && m_viewer->isShown();
}

MomentEntryRef MomentUnlockController::refOf(const MomentPlaybackEntry& entry) const
{
    return MomentEntryRef{entry.momentId, entry.viewerId, entry.senderId, entry.mediaUrl,
                          entry.key};
}

void MomentUnlockController::primeCurrent()
{
    if (!shown())
        return;
    const int current = m_viewer->currentIndex();
    primeIndex(current, true);
    for (int index : MomentMediaWindow::indexes(current, m_viewer->count()))
        if (index != current)
            primeIndex(index, false);
    m_services.ads->prime();
}

int MomentUnlockController::startRequest(const QString& key)
{
    const int serial = m_serials.value(key, 0) + 1;
    m_serials.insert(key, serial);
    return serial;
}

void MomentUnlockController::store(const QString& key, const MomentZapState& state)
{
    m_states.insert(key, state);
    m_viewer->setUnlockState(key, state.isLocked);
}

std::optional<MomentZapState> MomentUnlockController::stateOf(const QString& key) const
{
    const auto it = m_states.constFind(key);
    return it == m_states.cend() ? std::nullopt : std::optional(it.value());
}

QVariantMap MomentUnlockController::states() const
{
    QVariantMap result;
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        result.insert(it.key(), it.value().toVariantMap());
    return result;
}

QCoro::Task<supabase::Result<MomentZapState>>
MomentUnlockController::readState(MomentPlaybackEntry entry, bool recordOpen)
{
    const MomentEntryRef ref = refOf(entry);
    // The viewer may close while the first read runs: the second call must not reach through
    // a controller that is gone.
    QPointer<MomentUnlockController> self(this);
    MomentMonetizationService* monetization = m_services.monetization;
    auto state = co_await monetization->fetchState(ref);
    if (self && recordOpen && state.ok() && !state.value().isLocked)
        state = co_await monetization->recordOpen(ref);
    co_return state;
}

void MomentUnlockController::primeIndex(int index, bool recordOpen)
{
    if (!m_viewer || index < 0 || index >= m_viewer->count())
        return;
    const MomentPlaybackEntry& entry = m_viewer->entryList().at(index);
    // An entry without a drop has nothing to unlock and asks nobody.
    if (entry.trimmedMomentId().isEmpty()) {
        if (!m_states.contains(entry.key))
            store(entry.key, MomentMonetizationService::zeroState());
        return;
    }
    if (m_pending.contains(entry.key))
        return;
    fetchAndApply(index, recordOpen);
}

QCoro::Task<void> MomentUnlockController::fetchAndApply(int index, bool recordOpen)
{
    const MomentPlaybackEntry entry = m_viewer->entryList().at(index);
    const QString key = entry.key;
    const StillShown still(m_viewer, key);
    QPointer<MomentUnlockController> self(this);
    m_pending.insert(key);
    m_viewer->setUnlockPending(key);
    const int serial = startRequest(key);
    const auto state = co_await readState(entry, recordOpen);
    if (!self)
        co_return;
    m_pending.remove(key);
    if (!still.shown())
        co_return;
    if (!state.ok()) {
        qWarning().noquote() << u"[MomentWatch][State prime] key="_s + key + u" "_s +
                                    formatError(state.error());
        m_viewer->clearUnlockPending(key);
        co_return;
    }
    if (m_serials.value(key) != serial) {
        m_viewer->clearUnlockPending(key);
        co_return;
    }
    store(key, state.value());
}

QCoro::Task<std::optional<MomentZapState>>
MomentUnlockController::refreshCurrent(bool confirmUnlock)
{
    if (!m_viewer || m_viewer->count() == 0)
        co_return std::nullopt;
    const MomentPlaybackEntry entry = m_viewer->entryList().at(m_viewer->currentIndex());
    const QString key = entry.key;
    const StillShown still(m_viewer, key);
    QPointer<MomentUnlockController> self(this);
    m_pending.insert(key);
    const int serial = startRequest(key);
    const auto state = co_await readState(entry, true);
    if (!self)
        co_return std::nullopt;
    m_pending.remove(key);
    if (!state.ok()) {
        qWarning().noquote() << u"[MomentWatch][State refresh] key="_s + key + u" "_s +
                                    formatError(state.error());
        if (still.shown())
            m_viewer->clearUnlockPending(key);
        co_return std::nullopt;
    }
    if (still.shown() && m_serials.value(key) == serial) {
        store(key, state.value());
        if (still.current() && !state.value().isLocked && confirmUnlock)
            Q_EMIT unlockedDialogRequested();
    }
    co_return state.value();
}

void MomentUnlockController::setMonetizing(bool monetizing)
{
    if (m_monetizing == monetizing)
        return;
    m_monetizing = monetizing;
    Q_EMIT monetizingChanged();
}

void MomentUnlockController::setLoadingDialogVisible(bool visible)
{
    m_loadingDialogVisible = visible;
}

void MomentUnlockController::monetize()
{
    showRewarded();
}

void MomentUnlockController::prepareForAd()
{
    if (!m_viewer)
        return;
    m_viewer->setPaused(true);
    m_viewer->music().stop();
}

void MomentUnlockController::disposeLater(RewardedAd* ad)
{
    // The ad may be reporting from inside its own show(): it goes once that call returned.
    QTimer::singleShot(0, this, [this, ad] {
        if (m_shownAd.get() == ad)
            m_shownAd.reset();
    });
}

QCoro::Task<void> MomentUnlockController::showRewarded()
{
    if (!shown() || m_viewer->count() == 0)
        co_return;
    auto run = std::make_shared<Run>();
    run->entry = m_viewer->entryList().at(m_viewer->currentIndex());
    const StillShown still(m_viewer, run->entry.key);
    QPointer<MomentUnlockController> self(this);

    const auto prior = stateOf(run->entry.key);
    if (prior && prior->monetizeCount >= prior->maxMonetizeCount) {
        const QString cap = QString::number(prior->maxMonetizeCount);
        Q_EMIT snackRequested(u"This moment is already monetized "_s + cap + u"/"_s + cap + u"."_s);
        co_return;
    }
    if (m_monetizing)
        co_return;
    setMonetizing(true);

    MomentRewardedAdPool* pool = m_services.ads;
    const bool held = pool->hasReadyAd();
    if (!held) {
        pool->prime();
        if (!m_loadingDialogVisible) {
            m_loadingDialogVisible = true;
            Q_EMIT loadingDialogRequested(true);
            QTimer settle;
            settle.setSingleShot(true);
            settle.start(DialogSettle);
            co_await settle;
            if (!self)
                co_return;
        }
    }
    std::unique_ptr<RewardedAd> ad;
    if (still.shown())
        ad = co_await pool->takeWhenReady();
    if (!self)
        co_return;
    if (!held && m_loadingDialogVisible && still.shown())
        Q_EMIT loadingDialogRequested(false);
    if (!ad) {
        pool->prime();
        if (still.shown()) {
            setMonetizing(false);
            const bool never = pool->lastLoadError() == UnsupportedRewardedAdLoader::Unsupported;
            Q_EMIT plainSnackRequested(never ? UnsupportedRewardedAdLoader::Unsupported : NoAdText);
        }
        co_return;
    }

    prepareForAd();
    RewardedAd* shownAd = ad.get();
    m_shownAd = std::move(ad);
    RewardedAd::Callbacks callbacks;
    callbacks.earned = [self, run] {
        if (self)
            self->processReward(run);
    };
    callbacks.dismissed = [self, run, shownAd, pool] {
        if (!self)
            return;
        self->disposeLater(shownAd);
        if (!run->rewardHandled)
            self->refreshCurrent(false);
        pool->prime();
    };
    callbacks.failedToShow = [self, shownAd, pool](const QString& message) {
        if (!self)
            return;
        self->disposeLater(shownAd);
        if (self->shown()) {
            self->setMonetizing(false);
            Q_EMIT self->snackRequested(u"Rewarded ad failed to show: "_s + message);
        }
        pool->prime();
    };
    if (still.shown())
        setMonetizing(false);
    shownAd->show(std::move(callbacks));
}

QCoro::Task<void> MomentUnlockController::processReward(std::shared_ptr<Run> run)
{
    if (run->rewardHandled)
        co_return;
    run->rewardHandled = true;
    QPointer<MomentUnlockController> self(this);
    const MomentPlaybackEntry& entry = run->entry;
    const StillShown still(m_viewer, entry.key);
    const MomentEntryRef ref = refOf(entry);

    if (still.shown()) {
        const auto prior = stateOf(entry.key);
        int currentRequired = 0;
        if (prior && prior->unlockRequiredCount >= 1)
            currentRequired = prior->unlockRequiredCount;
        else if (const ResolvedMomentData* details = m_viewer->detailsFor(entry))
            currentRequired = details->unlockRequiredCount;
        store(entry.key,
              optimisticState(prior, entry, currentRequired, m_viewer->effectiveViewerId()));
    }

    const QString rewardId = m_services.rewards->buildRewardedAdId(ref);
    const auto outcome = co_await m_services.rewards->recordRewardedCompletion(ref, rewardId);
    if (!self)
        co_return;
    if (!outcome.ok || outcome.duplicate) {
        co_await refreshCurrent(false);
        if (!self || !still.shown())
            co_return;
        if (outcome.duplicate)
            Q_EMIT snackRequested(u"This ad reward was already counted."_s);
        else
            Q_EMIT snackRequested(outcome.message.isEmpty()
                                      ? u"Reward received, but its Zap could not be recorded."_s
                                      : outcome.message);
        co_return;
    }

    const auto counted = co_await m_services.monetization->recordMonetize(ref);
    if (!self)
        co_return;
    if (!counted.ok()) {
        const QString text = formatError(counted.error());
        if (still.shown())
            Q_EMIT snackRequested(text);
        co_return;
    }

    std::optional<MomentZapState> state = co_await refreshCurrent(true);
    if (!self)
        co_return;
    qInfo().noquote() << u"[MomentWatch] After monetize, refreshed state: isLocked="_s +
                             (state ? (state->isLocked ? u"true"_s : u"false"_s) : u"null"_s) +
                             u", monetizeCount="_s +
                             nullable(state ? std::optional(state->monetizeCount) : std::nullopt) +
                             u"/"_s +
                             nullable(state ? std::optional(state->unlockRequiredCount)
                                            : std::nullopt);
    m_services.scores->notifyUpdated();
    if (!still.shown())
        co_return;
    if (!state)
        state = stateOf(entry.key);
    Q_EMIT snackRequested(outcomeText(state));
}

QVariantMap MomentUnlockController::overlay() const
{
    if (!m_viewer || m_viewer->count() == 0)
        return {};
    const MomentPlaybackEntry& entry = m_viewer->entryList().at(m_viewer->currentIndex());
    const ResolvedMomentData* details = m_viewer->detailsFor(entry);
    const auto state = stateOf(entry.key);
    const int remaining = remainingCount(state, details);
    const int count = remaining > 0 ? remaining : requiredCount(state, details);
    const QString name =
        (details && !details->creatorName.isEmpty() ? details->creatorName : m_viewer->senderName())
            .trimmed();
    const QString avatar =
        (details && !details->creatorAvatarUrl.isEmpty() ? details->creatorAvatarUrl
                                                         : m_viewer->senderAvatar())
            .trimmed();
    QString title;
    if (details) {
        title = details->inDropTitle.trimmed();
        if (title.isEmpty())
            title = details->externalTitle.trimmed();
    }
    return {
        {u"count"_s, count},
        {u"prompt"_s, promptText(count)},
        {u"creatorName"_s, name.isEmpty() ? u"Creator"_s : name},
        {u"avatarLetter"_s, avatarLetter(name)},
        {u"avatarUrl"_s, avatar},
        {u"verified"_s, details && details->creatorVerified},
        {u"title"_s, title},
        {u"viewMore"_s, titleNeedsMore(title)},
    };
}

int MomentUnlockController::requiredCount(const std::optional<MomentZapState>& state,
                                          const ResolvedMomentData* details)
{
    if (state && state->unlockRequiredCount >= 1)
        return state->unlockRequiredCount;
    return details ? details->unlockRequiredCount : 0;
}

int MomentUnlockController::remainingCount(const std::optional<MomentZapState>& state,
                                           const ResolvedMomentData* details)
{
    if (!state)
        return details ? details->unlockRemainingCount : 0;
    if (!state->isLocked)
        return 0;
    if (state->unlockRemainingCount >= 1)
        return std::min(state->unlockRemainingCount, MaxShownRemaining);
    if (state->unlockRequiredCount >= 1)
        return std::min(state->unlockRequiredCount, MaxShownRemaining);
    return 0;
}

QString MomentUnlockController::promptText(int count)
{
    if (count <= 0)
        return u"Monetize to unlock this drop"_s;
    return u"Monetize %1 %2 to unlock this"_s.arg(count).arg(count == 1 ? u"time"_s : u"times"_s);
}

QString MomentUnlockController::avatarLetter(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? u"S"_s : trimmed.left(1).toUpper();
}

bool MomentUnlockController::titleNeedsMore(const QString& title)
{
    return title.size() > TitleShownLength;
}

MomentZapState MomentUnlockController::optimisticState(const std::optional<MomentZapState>& prior,
                                                       const MomentPlaybackEntry& entry,
                                                       int currentRequired, const QString& viewerId)
{
    const int required = std::clamp(prior ? prior->maxMonetizeCount : currentRequired, 1,
                                    MomentMonetizationService::DefaultMaxCount);
    const int count = std::clamp((prior ? prior->monetizeCount : 0) + 1, 0, required);
    const bool reached = count >= required;
    const auto pick = [&](const QString MomentZapState::*field, const QString& fallback) {
        return prior ? (*prior).*field : fallback;
    };
    MomentZapState state;
    state.momentId = pick(&MomentZapState::momentId, entry.momentId);
    state.source = pick(&MomentZapState::source, entry.source);
    state.messageId = pick(&MomentZapState::messageId, entry.messageId.trimmed());
    state.viewerId = pick(&MomentZapState::viewerId, viewerId);
    state.creatorId = pick(&MomentZapState::creatorId, entry.senderId);
    state.chatUserId = pick(&MomentZapState::chatUserId, entry.chatUserId);
    state.monetizeCount = count;
    state.maxMonetizeCount = required;
    state.unlockRequiredCount = required;
    state.unlockRemainingCount =
        reached ? 0 : std::clamp(required - count, 0, MomentMonetizationService::DefaultMaxCount);
    state.isLocked = !reached;
    state.canMonetize = !reached;
    state.multiplierLabel = u"1x"_s;
    return state;
}

QString MomentUnlockController::outcomeText(const std::optional<MomentZapState>& state)
{
    if (!state)
        return u"Reward counted"_s;
    if (!state->isLocked)
        return u"Moment unlocked"_s;
    return u"Unlock progress %1/%2"_s.arg(state->monetizeCount).arg(state->unlockRequiredCount);
}

QString MomentUnlockController::formatError(const supabase::Error& error)
{
    // Errors with a backend code came from a query; the others never reached one.
    if (!error.code.isEmpty() && error.status != 0) {
        QString line =
            u"[MomentWatch][PostgREST] code="_s + error.code + u" message="_s + error.message;
        const QString details = error.details.isString() ? error.details.toString() : QString();
        if (!details.isEmpty())
            line += u" details="_s + details;
        if (!error.hint.isEmpty())
            line += u" hint="_s + error.hint;
        qWarning().noquote() << line;
        return u"Database error "_s + error.code + u": "_s + error.message;
    }
    qWarning().noquote() << u"[MomentWatch][Monetization] "_s + error.toString();
    return u"Could not update this moment: "_s + error.toString();
}

void MomentUnlockController::setServices(ServicesContext services)
{
    m_context = std::move(services);
    m_services = servicesOf(m_context);
}

} // namespace korvantis::moment
