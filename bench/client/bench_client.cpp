// Measures the client's hot paths: building and decoding one 50-row page of community
// messages (46 columns), and decoding realtime change frames.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <supabase/phoenix.h>
#include <supabase/query.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;

namespace {

// One row shaped like community_messages: ids, texts, flags, JSON columns, time stamps.
QJsonObject messageRow(int i)
{
    // Row 7 gets 6f1c2a7e-1007-4a4b-9c1d-5e0f3b2a1c07. Starting from 1000 keeps the second group
    // at four digits up to i = 8999, and the two-digit padding keeps the last group at twelve, so
    // ids have the length of a real UUID.
    const QString id =
        u"6f1c2a7e-%1-4a4b-9c1d-5e0f3b2a1c%2"_s.arg(1000 + i).arg(i % 100, 2, 10, QChar(u'0'));
    // The day runs from 1 to 9 because the literal already holds its leading zero; the minute
    // wraps at 60 and is padded. Row 7 gives 2025-03-08T12:07:05, and row 9 is back on day 1.
    const QString at =
        u"2025-03-0%1T12:%2:05.123456+00:00"_s.arg(1 + i % 9).arg(i % 60, 2, 10, QChar(u'0'));
    // Empty columns are written as JSON null instead of being left out, so rows have the same keys
    // whatever i is, and the column count taken from the first row holds for the whole page. The
    // modulo tests vary the content: row 0 is an edited image with a reply and a thread, row 7 a
    // plain text.
    return {
        {u"id"_s, id},
        {u"community_id"_s, u"c0ffee00-1111-4222-8333-444455556666"_s},
        {u"sender_id"_s, u"5a5b5c5d-aaaa-4bbb-8ccc-dddd0000%1"_s.arg(i % 7, 4, 10, QChar(u'0'))},
        {u"message_text"_s,
         u"Message %1: see you at the meetup tonight, bring the slides 🎉"_s.arg(i)},
        {u"message_type"_s, i % 5 == 0 ? u"image"_s : u"text"_s},
        {u"media_url"_s,
         i % 5 == 0
             ? QJsonValue(
                   u"http://127.0.0.1:54321/storage/v1/object/public/attachments/chat_attachments/1700000000000_photo.jpg"_s)
             : QJsonValue()},
        {u"file_url"_s, QJsonValue()},
        {u"moment_id"_s, QJsonValue()},
        {u"attachment_type"_s, QJsonValue()},
        {u"storage_type"_s, u"supabase"_s},
        {u"attachment_metadata"_s,
         QJsonObject{{u"width"_s, 1080}, {u"height"_s, 1350}, {u"size"_s, 245760}}},
        {u"metadata"_s, QJsonObject{{u"client"_s, u"desktop"_s}}},
        {u"media_duration"_s, QJsonValue()},
        {u"media_size"_s, i % 5 == 0 ? QJsonValue(245760) : QJsonValue()},
        {u"reply_to_message_id"_s, i % 4 == 0 ? QJsonValue(id) : QJsonValue()},
        {u"is_pinned"_s, false},
        {u"pinned_at"_s, QJsonValue()},
        {u"pinned_by"_s, QJsonValue()},
        {u"updated_at"_s, at},
        {u"is_edited"_s, i % 9 == 0},
        {u"edited_at"_s, QJsonValue()},
        {u"original_text"_s, QJsonValue()},
        {u"text_font_family"_s, QJsonValue()},
        {u"text_font_mode"_s, QJsonValue()},
        {u"text_style_metadata"_s, QJsonValue()},
        {u"deleted_for_user_ids"_s, QJsonArray{}},
        {u"is_deleted_for_everyone"_s, false},
        {u"is_deleted"_s, false},
        {u"deleted_by_admin"_s, false},
        {u"deleted_at"_s, QJsonValue()},
        {u"is_system_event"_s, false},
        {u"event_type"_s, QJsonValue()},
        {u"event_metadata"_s, QJsonValue()},
        {u"link_url"_s, QJsonValue()},
        {u"link_title"_s, QJsonValue()},
        {u"has_thread"_s, i % 6 == 0},
        {u"thread_admin_only"_s, false},
        {u"is_forwarded"_s, false},
        {u"drop_type"_s, QJsonValue()},
        {u"bg_type"_s, QJsonValue()},
        {u"bg_style"_s, QJsonValue()},
        {u"quote_text"_s, QJsonValue()},
        {u"poll_question"_s, QJsonValue()},
        {u"poll_options"_s, QJsonValue()},
        {u"thumbnail_url"_s, QJsonValue()},
        {u"created_at"_s, at},
    };
}

// Calls body with 0 to iterations - 1 and turns the wall time into a rate: 500 calls in
// 250,000,000 ns give 2000 per second. The callable is a template parameter, which spares the loop
// the indirect call of a std::function.
template <typename F> double perSecond(int iterations, F&& body)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        body(i);
    // Multiplying by 1e9 first makes the arithmetic double, so the product cannot overflow an int.
    return iterations * 1e9 / double(timer.nsecsElapsed());
}

} // namespace

// Runs three measurements one after the other on a single thread. Their inputs are prepared before
// each timer starts, and the requests are built but not sent, so no server has to be running.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QJsonArray page;
    for (int i = 0; i < 50; ++i)
        page.append(messageRow(i));
    // Serialized once, outside the timed loop, so the page figure covers parsing and not writing.
    const QByteArray body = QJsonDocument(page).toJson(QJsonDocument::Compact);
    out << "community_messages page: 50 rows x " << page[0].toObject().size() << " columns, "
        << body.size() << " bytes\n";

    const supabase::QueryBuilder table(QUrl(u"http://127.0.0.1:54321/rest/v1"_s),
                                       u"community_messages"_s);
    // Every timed body adds something from its result here, and the sum is printed at the end.
    // Without that visible use the optimizer could drop work whose result nobody reads.
    qsizetype sink = 0;
    const double builds = perSecond(20000, [&](int i) {
        // The loop index goes into the created_at filter, so the query differs on each pass.
        const supabase::Request request = table.select(u"*"_s)
                                              .eq(u"community_id"_s, u"c0ffee00"_s)
                                              .eq(u"is_deleted"_s, false)
                                              .lt(u"created_at"_s, QString::number(i))
                                              .order(u"created_at"_s, supabase::Order::Descending)
                                              .limit(50)
                                              .toRequest();
        // Encoding the URL to bytes is part of the measured time.
        sink += request.url.toEncoded().size();
    });
    out << "query build: " << qRound(builds) << " requests/s\n";

    const int pages = 500;
    // Each pass parses the whole page again and reads one text per row, so the rate includes
    // walking the rows as well as the JSON parser.
    const double decodes = perSecond(pages, [&](int) {
        const QJsonArray rows = QJsonDocument::fromJson(body).array();
        for (const QJsonValue& row : rows)
            sink += row.toObject().value("message_text"_L1).toString().size();
    });
    // The factor 50 must match the number of rows put into the page above.
    out << "page decode: " << qRound(decodes) << " pages/s (" << qRound(decodes * 50)
        << " rows/s)\n";

    const QJsonObject data{{u"schema"_s, u"public"_s},
                           {u"table"_s, u"community_messages"_s},
                           {u"commit_timestamp"_s, u"2025-03-01T12:00:05.123Z"_s},
                           {u"type"_s, u"INSERT"_s},
                           {u"record"_s, messageRow(7)},
                           {u"old_record"_s, QJsonObject()},
                           {u"errors"_s, QJsonValue()}};
    // The frame is encoded once from the library's own message type, so the loop below times only
    // the decoding.
    const QByteArray frame = supabase::phoenix::Message{
        u"realtime:community_messages_c0ffee00"_s,
        u"postgres_changes"_s,
        {{u"ids"_s, QJsonArray{31339675}}, {u"data"_s, data}},
        {},
        {}}.encode();
    const double frames = perSecond(20000, [&](int) {
        const auto message = supabase::phoenix::Message::decode(frame);
        const QJsonObject d = message->payload.value("data"_L1).toObject();
        // Filling the event is timed too, though only its type and new record are set; the
        // record's key count goes into the sum.
        supabase::ChangeEvent change;
        change.eventType = d.value("type"_L1).toString();
        change.newRecord = d.value("record"_L1).toObject();
        sink += change.newRecord.size();
    });
    out << "realtime frame decode: " << qRound(frames) << " frames/s (" << frame.size()
        << " bytes each)\n";
    out << "(checksum " << sink << ")\n";
    return 0;
}
