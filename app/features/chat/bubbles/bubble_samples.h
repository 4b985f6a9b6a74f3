#pragma once

#include "features/chat/timeline/chat_timeline_model.h"

namespace korvantis::chat {

// One row of each bubble kind and look, for the list to make each bubble once while the chat
// opens, out of sight: the first poll, map card or picture met while scrolling then costs no
// more than the next (no type loading, no font fallback for the bubble's glyphs at their sizes
// inside a frame). Its locators are relative names, which the bubbles never load. It starts empty
// and takes one sample at a time, so that the list can spread their making over frames.
class BubbleSamples : public ChatTimelineModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BubbleSamples(QObject* parent = nullptr);

    // Adds the next sample; false once all are in.
    Q_INVOKABLE bool addNext();

private:
    QList<QVariantMap> m_pending;
};

} // namespace korvantis::chat
