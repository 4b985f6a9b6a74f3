#include "morph_slider.h"

#include <algorithm>

namespace korvantis {

qreal MorphSliderState::dragRangeFor(qreal width)
{
    return std::max<qreal>(0, width - KnobSize - 2 * KnobInset);
}

bool MorphSliderState::completes(qreal dragX, qreal range)
{
    return range > 0 && dragX > CompletionShare * range;
}

qreal MorphSliderState::labelOpacityFor(qreal dragX, qreal range)
{
    if (range <= 0)
        return 1;
    return std::clamp<qreal>(1 - 2 * dragX / range, 0, 1);
}

void MorphSliderState::setWidth(qreal width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    Q_EMIT widthChanged();
    Q_EMIT knobChanged();
}

void MorphSliderState::setDragX(qreal dragX)
{
    const qreal clamped = std::clamp<qreal>(dragX, 0, dragRange());
    if (clamped == m_dragX)
        return;
    m_dragX = clamped;
    Q_EMIT dragXChanged();
    Q_EMIT knobChanged();
}

qreal MorphSliderState::knobX() const
{
    return std::clamp<qreal>(m_dragX, 0, dragRange()) + KnobInset;
}

bool MorphSliderState::dragUpdate(qreal deltaX)
{
    if (m_completed)
        return false;
    setDragX(m_dragX + deltaX);
    return true;
}

MorphSliderState::Release MorphSliderState::dragEnd()
{
    if (m_completed)
        return Release::Ignored;
    if (completes(m_dragX, dragRange())) {
        setCompleted(true);
        return Release::Complete;
    }
    return Release::SpringBack;
}

void MorphSliderState::resetAfterCompletion()
{
    setCompleted(false);
    setDragX(0);
}

bool MorphSliderState::beginSubmit(const QString& text)
{
    if (m_submitting || text.trimmed().isEmpty())
        return false;
    m_submitting = true;
    Q_EMIT submittingChanged();
    return true;
}

void MorphSliderState::finishSubmit()
{
    if (!m_submitting)
        return;
    m_submitting = false;
    Q_EMIT submittingChanged();
}

void MorphSliderState::setCompleted(bool completed)
{
    if (completed == m_completed)
        return;
    m_completed = completed;
    Q_EMIT completedChanged();
}

} // namespace korvantis
