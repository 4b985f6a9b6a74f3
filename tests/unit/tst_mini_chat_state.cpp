#include "features/minichat/mini_chat_screen.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace std::chrono_literals;

namespace {

QVariantMap broadcast(const QVariantMap& data, bool underPayload)
{
    if (underPayload)
        return {{u"type"_s, u"broadcast"_s}, {u"payload"_s, data}};
    return data;
}

} // namespace

// The open chat's peer flags and own typing without a backend: who counts, what counts as
// typing and active, and when each lapses (timers shortened).
class TestMiniChatState : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MiniChatScreenState> make()
    {
        auto state = std::make_unique<MiniChatScreenState>(ServicesContext());
        state->setProfileId(u"p1"_s);
        state->setOtherUserId(u"p2"_s);
        MiniChatScreenState::Timings quick;
        quick.ownTyping = 100ms;
        quick.peerTyping = 150ms;
        quick.peerActive = 200ms;
        state->setTimings(quick);
        return state;
    }

private Q_SLOTS:
    void peerTyping()
    {
        auto state = make();
        // Another user, or "true" as text, does not count.
        state->_handleRealtimeTyping({{u"user_id"_s, u"p3"_s}, {u"is_typing"_s, true}});
        state->_handleRealtimeTyping({{u"user_id"_s, u"p2"_s}, {u"is_typing"_s, u"true"_s}});
        QVERIFY(!state->otherTyping());
        // Data under payload and at the top level read alike.
        for (const bool underPayload : {true, false}) {
            state->_handleRealtimeTyping(
                broadcast({{u"user_id"_s, u"p2"_s}, {u"is_typing"_s, true}}, underPayload));
            QVERIFY(state->otherTyping());
            QCOMPARE(state->statusText(), u"Typing…"_s);
            // Without a new "on" it lapses.
            QTRY_VERIFY(!state->otherTyping());
        }
        state->_handleRealtimeTyping({{u"user_id"_s, u"p2"_s}, {u"is_typing"_s, true}});
        state->_handleRealtimeTyping({{u"user_id"_s, u"p2"_s}, {u"is_typing"_s, false}});
        QVERIFY(!state->otherTyping());
    }

    void peerPresence()
    {
        auto state = make();
        state->_handleRealtimePresence({{u"user_id"_s, u"p2"_s}});
        QVERIFY(state->otherActive());
        QCOMPARE(state->statusText(), u"Active now"_s);
        state->_handleRealtimePresence({{u"user_id"_s, u"p2"_s}, {u"active"_s, false}});
        QVERIFY(!state->otherActive());
        state->_handleRealtimePresence({{u"user_id"_s, u"p2"_s}, {u"active"_s, true}});
        QTRY_VERIFY(!state->otherActive()); // no heartbeat: lapses
        QCOMPARE(state->statusText(), u"Mini-chat"_s);
    }

    void ownTyping()
    {
        auto state = make();
        state->composerChanged(u"h"_s);
        QVERIFY(state->ownTyping());
        state->composerChanged(u"  "_s);
        QVERIFY(!state->ownTyping());
        state->composerChanged(u"hi"_s);
        QTRY_VERIFY(!state->ownTyping()); // 100 ms after the last change
    }

    // Live row events reach the list model one row at a time: an insert where the row's time
    // puts it, an edit in place without scrolling, a removal; never a reset or a re-sort.
    void liveRowsReachTheModelOneByOne()
    {
        auto state = make();
        const auto message = [](const QString& id, const QString& minute, const QString& text) {
            return QVariantMap{{u"id"_s, id},
                               {u"sender_id"_s, u"p2"_s},
                               {u"message_text"_s, text},
                               {u"created_at"_s, u"2026-01-01T10:%1:00Z"_s.arg(minute)}};
        };
        state->_handleChange(u"INSERT"_s, message(u"a"_s, u"00"_s, u"first"_s), {});
        state->_handleChange(u"INSERT"_s, message(u"c"_s, u"02"_s, u"third"_s), {});
        QAbstractItemModel* model = state->messages();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy scrolled(state.get(), &MiniChatScreenState::scrollToEndRequested);

        state->_handleChange(u"INSERT"_s, message(u"b"_s, u"01"_s, u"second"_s), {});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        QCOMPARE(scrolled.size(), 1);
        // Its own event again (a send and its INSERT): still one row.
        state->_handleChange(u"INSERT"_s, message(u"b"_s, u"01"_s, u"second"_s), {});
        QCOMPARE(model->rowCount(), 3);

        state->_handleChange(u"UPDATE"_s, message(u"b"_s, u"01"_s, u"edited"_s), {});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(state->rows().at(1).toMap().value(u"message_text"_s).toString(), u"edited"_s);
        QCOMPARE(scrolled.size(), 2); // the repeated INSERT scrolled; the edit did not

        QVariantMap gone = message(u"a"_s, u"00"_s, u"first"_s);
        gone.insert(u"deleted_at"_s, u"2026-01-01T11:00:00Z"_s);
        state->_handleChange(u"UPDATE"_s, gone, {});
        state->_handleChange(u"DELETE"_s, {}, {{u"id"_s, u"c"_s}});
        QCOMPARE(removed.size(), 2);
        QCOMPARE(state->rows().size(), 1);
        QCOMPARE(state->rows().first().toMap().value(u"id"_s).toString(), u"b"_s);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(reset.size(), 0);
    }

    // Nothing lands after closing.
    void closedIgnoresEverything()
    {
        auto state = make();
        state->close();
        state->_handleRealtimePresence({{u"user_id"_s, u"p2"_s}});
        state->_upsertMessage({{u"id"_s, u"m1"_s}});
        QVERIFY(!state->otherActive());
        QVERIFY(state->rows().isEmpty());
        QVERIFY(!state->sendText(u"hi"_s));
    }

    // A send before the chat is known keeps the text and says so.
    void noChatYetKeepsText()
    {
        auto state = make();
        QSignalSpy snack(state.get(), &MiniChatScreenState::snackRequested);
        QVERIFY(!state->sendText(u"hello"_s));
        QCOMPARE(snack.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMiniChatState)
#include "tst_mini_chat_state.moc"
