#include "features/profiles/help_centre_screen.h"

#include "data/help_centre_repository.h"
#include "data/saved_account_lookup.h"
#include "features/profiles/profile_rules.h"

using namespace Qt::StringLiterals;

namespace korvantis {

void HelpCentreState::setSubmitting(bool submitting)
{
    if (submitting == m_submitting)
        return;
    m_submitting = submitting;
    Q_EMIT submittingChanged();
}

QCoro::Task<bool> HelpCentreState::_submit(QString category, QString subject, QString problemText,
                                           bool requestedBackup)
{
    QPointer<HelpCentreState> self(this);
    const HelpCentreRepository repository(m_services);
    if (m_submitting)
        co_return false;
    // An account approved through the mobile app has no session; it names its held profile,
    // which trust mode accepts for help-centre requests as for its other rows.
    QString userId = repository.sessionUserId();
    if (userId.isEmpty())
        userId = heldAccountId(m_services.backend());
    const QString refusal = profiles::helpRefusal(problemText, !userId.isEmpty());
    if (!refusal.isEmpty()) {
        Q_EMIT notice(refusal);
        co_return false;
    }
    setSubmitting(true);
    HelpRequest request;
    request.userId = userId;
    request.category = category;
    request.subject = profiles::helpSubject(subject, category);
    request.problemText = problemText.trimmed();
    request.requestedBackup = requestedBackup;
    request.priority = profiles::helpPriority(requestedBackup);
    request.email = repository.sessionEmail();
    const auto written = co_await repository.submit(request);
    if (!self)
        co_return written.ok();
    if (written.ok()) {
        Q_EMIT sent();
        Q_EMIT notice(u"Request sent. We will try our best to help you out."_s);
    } else {
        Q_EMIT notice(u"Could not send request: "_s + written.error().message);
    }
    setSubmitting(false);
    co_return written.ok();
}

} // namespace korvantis
