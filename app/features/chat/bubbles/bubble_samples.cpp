/*
 * Builds a fixed list of made-up message rows and feeds them to a timeline model one per call. The
 * constructor fills only the waiting list, so the model starts without these rows. Each addNext()
 * takes the front row and puts it in through appendOrReplaceMessage() and applyEdits(), so the
 * order in sampleRows() is the order of arrival.
 */
#include "features/chat/bubbles/bubble_samples.h"

#include "features/chat/timeline/timeline_merge.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace korvantis::chat {

namespace {

QList<QVariantMap> sampleRows()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QVariantMap> rows;
    // The number is read before the append, so ids count from 0. Times rise by one second a row
    // from 100 seconds ago: row 3 is dated 97 seconds before now, and all 16 rows stay in the
    // past.
    const auto add = [&](QVariantMap fields) {
        const int n = int(rows.size());
        QVariantMap row{
            {u"id"_s, u"bubble-sample-%1"_s.arg(n)},
            {u"sender_id"_s, u"bubble-sample-sender"_s},
            {u"message_text"_s, u"Sample"_s},
            {u"message_type"_s, u"text"_s},
            {u"created_at"_s, now.addSecs(n - 100).toString(Qt::ISODateWithMs)},
        };
        // Fields given by the caller replace the defaults of the same key; the remaining defaults
        // stay.
        row.insert(fields);
        rows.append(row);
    };
    add({});
    // 39 units repeated 8 times make 312, above TextCutLimit (280), so this row also brings up the
    // cut text.
    add({{u"message_text"_s, u"A longer sample that wraps over lines. "_s.repeated(8)}});
    add({{u"reply_to_message_id"_s, u"bubble-sample-0"_s}});
    add({{u"message_type"_s, u"image"_s}, {u"media_url"_s, u"sample.png"_s}});
    add({{u"message_type"_s, u"video"_s}, {u"file_url"_s, u"sample.mp4"_s}});
    // Two different items make this a gallery; media_url repeats the first one, so it adds no
    // third locator.
    add({{u"message_type"_s, u"image"_s},
         {u"media_url"_s, u"sample.png"_s},
         {u"attachment_metadata"_s,
          QVariantMap{{u"items"_s, QVariantList{u"sample.png"_s, u"sample2.png"_s}}}}});
    add({{u"message_type"_s, u"file"_s},
         {u"message_text"_s, u"sample.pdf"_s},
         {u"file_url"_s, u"sample.pdf"_s},
         {u"attachment_metadata"_s, QVariantMap{{u"filename"_s, u"sample.pdf"_s}}}});
    add({{u"message_type"_s, u"audio"_s},
         {u"message_text"_s, u"sample.mp3"_s},
         {u"media_url"_s, u"sample.mp3"_s}});
    add({{u"message_type"_s, u"voice_note"_s}, {u"media_url"_s, u"sample.m4a"_s}});
    add({{u"message_type"_s, u"poll"_s},
         {u"message_text"_s, QString()},
         {u"poll_question"_s, u"Sample?"_s},
         {u"poll_options"_s, QVariantList{u"Yes"_s, u"No"_s}}});
    // No coordinates: the sample fetches no map tiles.
    add({{u"message_type"_s, u"event"_s},
         {u"attachment_metadata"_s, QVariantMap{{u"description"_s, u"Sample"_s},
                                                {u"location_text"_s, u"Sample"_s},
                                                {u"start_at"_s, now.toString(Qt::ISODate)}}}});
    add({{u"message_type"_s, u"location"_s},
         {u"attachment_metadata"_s,
          QVariantMap{{u"placeName"_s, u"Sample"_s}, {u"address"_s, u"Sample"_s}}}});
    add({{u"message_type"_s, u"moment"_s},
         {u"moment_id"_s, u"bubble-sample-moment"_s},
         {u"thumbnail_url"_s, u"sample.png"_s},
         {u"attachment_metadata"_s, QVariantMap{{u"caption"_s, u"**Sample**"_s}}}});
    add({{u"is_system_event"_s, true}, {u"event_type"_s, u"community_avatar_updated"_s}});
    add({{u"message_type"_s, u"ai_text"_s}, {u"message_text"_s, u"{\"text\":\"Sample\"}"_s}});
    add({{u"is_deleted_for_everyone"_s, true}});
    return rows;
}

} // namespace

BubbleSamples::BubbleSamples(QObject* parent) : ChatTimelineModel(parent), m_pending(sampleRows())
{
}

bool BubbleSamples::addNext()
{
    if (m_pending.isEmpty())
        return false;
    // Taking the row out of the waiting list means it is added once. The call that adds the last
    // row still returns true; the next one returns false.
    applyEdits(
        appendOrReplaceMessage(rows(), m_pending.takeFirst(), {}, ChatClock::system()).edits);
    return true;
}

} // namespace korvantis::chat
