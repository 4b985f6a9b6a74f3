#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace korvantis {

// The drag and submit logic of MorphSlider.qml. The track is as wide as its parent allows; the
// knob travels the drag range R = width - 64. A width of 64 or less leaves no range: the knob
// stays at the start, the label stays visible and no release completes.
class MorphSliderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(qreal dragRange READ dragRange NOTIFY widthChanged)
    Q_PROPERTY(qreal dragX READ dragX WRITE setDragX NOTIFY dragXChanged)
    Q_PROPERTY(qreal knobX READ knobX NOTIFY knobChanged)
    Q_PROPERTY(qreal labelOpacity READ labelOpacity NOTIFY knobChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    static constexpr qreal TrackHeight = 64;
    static constexpr qreal KnobSize = 54;
    static constexpr qreal KnobInset = 5;
    static constexpr qreal CompletionShare = 0.75;

    // What a release does.
    enum class Release { Ignored, Complete, SpringBack };
    Q_ENUM(Release)

    using QObject::QObject;

    static qreal dragRangeFor(qreal width);
    // Judged on release: strictly past three quarters of the range.
    static bool completes(qreal dragX, qreal range);
    // Fully visible at rest, gone once the knob has covered half of the range.
    static qreal labelOpacityFor(qreal dragX, qreal range);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal dragRange() const { return dragRangeFor(m_width); }
    qreal dragX() const { return m_dragX; }
    // Sets the knob's offset, clamped to 0..R (also the animations' path).
    void setDragX(qreal dragX);
    qreal knobX() const;
    qreal labelOpacity() const { return labelOpacityFor(m_dragX, dragRange()); }
    bool completed() const { return m_completed; }
    bool submitting() const { return m_submitting; }

    // A horizontal drag step; false when ignored (a completion is pending).
    Q_INVOKABLE bool dragUpdate(qreal deltaX);
    // The release: Complete sets `completed` until resetAfterCompletion().
    Q_INVOKABLE korvantis::MorphSliderState::Release dragEnd();
    // The knob back at the start after a completion; a new slide may begin.
    Q_INVOKABLE void resetAfterCompletion();

    // True when a submit of `text` may start (not blank, none running): then `submitting` is set.
    Q_INVOKABLE bool beginSubmit(const QString& text);
    Q_INVOKABLE void finishSubmit();

Q_SIGNALS:
    void widthChanged();
    void dragXChanged();
    void knobChanged();
    void completedChanged();
    void submittingChanged();

private:
    void setCompleted(bool completed);

    qreal m_width = 0;
    qreal m_dragX = 0;
    bool m_completed = false;
    bool m_submitting = false;
};

} // namespace korvantis
