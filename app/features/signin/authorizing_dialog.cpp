#include "authorizing_dialog.h"

using namespace Qt::StringLiterals;

namespace korvantis {

QStringList AuthorizingDialogState::steps()
{
    return {
        u"Generating secure token..."_s,
        u"Connecting to Korvantis..."_s,
        u"Waiting for your approval..."_s,
        u"Checking authorization..."_s,
        u"Verifying your account..."_s,
        u"Securing your session..."_s,
        u"Almost there..."_s,
        u"Logging you in..."_s,
    };
}

int AuthorizingDialogState::stepIndex(const QString& step)
{
    return std::max<int>(0, steps().indexOf(step));
}

AuthorizingDialogState::RowState AuthorizingDialogState::rowStateFor(int row, int current)
{
    if (row < current)
        return RowState::Done;
    return row == current ? RowState::Current : RowState::Waiting;
}

qreal AuthorizingDialogState::rowOpacityFor(int row, int current)
{
    return row > current + 1 ? 0.25 : 1.0;
}

void AuthorizingDialogState::setStep(const QString& step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

} // namespace korvantis
