#include "screens/mini_chat_screen.h"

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
