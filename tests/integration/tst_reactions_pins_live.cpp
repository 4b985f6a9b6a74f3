#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/pins/pinned_messages.h"
#include "features/chat/reactions/reaction_store.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/timeline/chat_realtime.h"
#include "features/chat/timeline/chat_timeline.h"
#include "live_backend.h"
#include "live_chat.h"

#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;
using korvantis::test::OpenChat;

namespace {

const QString Heart = u"\u2764\uFE0F"_s;
const QString Fire = u"🔥"_s;
const QString Laugh = u"😂"_s;

QStringList usersOf(const ReactionStore& store, const QString& messageId, const QString& emoji)
{
    for (const EmojiReactions& entry : store.reactionsOf(messageId)) {
        if (entry.emoji == emoji)
            return entry.users;
    }
    return {};
}

QStringList emojisOf(const ReactionStore& store, const QString& messageId)
{
    QStringList out;
    for (const EmojiReactions& entry : store.reactionsOf(messageId))
        out.append(entry.emoji);
    return out;
}

} // namespace

class TstReactionsPinsLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_owner = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
        m_suffix = test::uniqueSuffix();
        m_community =
            test::createCommunity(*m_backend, m_owner, {m_member}, u"Reactions and pins"_s);
        QVERIFY(!m_community.isEmpty());
        // Updates of messages whose text starts with "nopin-<suffix>" fail in the database.
        QVERIFY(test::refuseRows(*m_backend, u"nopin_"_s + m_suffix, u"community_messages"_s,
                                 u"UPDATE"_s,
                                 u"NEW.message_text LIKE 'nopin-%1%%'"_s.arg(m_suffix)));
    }

    void cleanupTestCase()
    {
        if (m_backend && !m_suffix.isEmpty())
            test::dropRefusal(*m_backend, u"nopin_"_s + m_suffix, u"community_messages"_s);
    }

    // A toggle shows what the backend then holds; the other open chat follows through the live
    // channel; taking one emoji back leaves the others; a double tap never counts one person
    // twice; the last reaction taken back clears the message.
    void reactionsToggleAndArriveLive()
    {
        const QString id = insertMessage(m_owner, u"react to me"_s);
        OpenChat member = open(m_member);
        OpenChat owner = open(m_owner);
        QTRY_VERIFY(owner.screen->realtime()->isJoined());
        QTRY_VERIFY(member.screen->timeline()->rows().indexOfId(id) >= 0);
        QTRY_VERIFY(owner.screen->timeline()->rows().indexOfId(id) >= 0);

        QCoro::waitFor(member.reactions().toggleReaction(id, Heart));
        QCOMPARE(usersOf(member.reactions(), id, Heart), QStringList{m_member});
        QVERIFY(member.reactions().hasReacted(id, Heart));
        QCOMPARE(storedReactions(id), u"%1:%2"_s.arg(m_member, Heart));
        // The owner's reaction listener takes the new message into its filter first.
        QTRY_COMPARE_WITH_TIMEOUT(usersOf(owner.reactions(), id, Heart), QStringList{m_member},
                                  15000);
        QVERIFY(!owner.reactions().hasReacted(id, Heart));

        QCoro::waitFor(owner.reactions().toggleReaction(id, Heart));
        QCoro::waitFor(member.reactions().toggleReaction(id, Fire));
        QCOMPARE(emojisOf(member.reactions(), id), (QStringList{Heart, Fire}));
        QCoro::waitFor(member.reactions().toggleReaction(id, Heart));
        QCOMPARE(usersOf(member.reactions(), id, Heart), QStringList{m_owner});
        QCOMPARE(usersOf(member.reactions(), id, Fire), QStringList{m_member});
        // A removal reaches the other chat through the channel (its event names only the
        // reaction's id), well before the 5 s sync would bring it.
        QTRY_COMPARE_WITH_TIMEOUT(usersOf(owner.reactions(), id, Heart), QStringList{m_owner},
                                  4000);
        QTRY_COMPARE(usersOf(owner.reactions(), id, Fire), QStringList{m_member});

        // Two taps before the first reload: both decide to add; the unique key keeps one.
        auto first = member.reactions().toggleReaction(id, Laugh);
        auto second = member.reactions().toggleReaction(id, Laugh);
        QCoro::waitFor(first);
        QCoro::waitFor(second);
        QCOMPARE(m_backend->sqlOrWarn(u"SELECT count(*) FROM public.community_message_reactions "
                                      "WHERE message_id = '%1' AND emoji = '%2'"_s.arg(id, Laugh)),
                 u"1"_s);
        QCOMPARE(member.reactions().reactionsOf(id).last(), (EmojiReactions{Laugh, 1, {m_member}}));

        QCoro::waitFor(member.reactions().toggleReaction(id, Laugh));
        QCoro::waitFor(member.reactions().toggleReaction(id, Fire));
        QCoro::waitFor(owner.reactions().toggleReaction(id, Heart));
        QVERIFY(owner.reactions().reactionsOf(id).isEmpty());
        QVERIFY(owner.reactions().pills(id).isEmpty());
        QTRY_VERIFY(member.reactions().reactionsOf(id).isEmpty());
        QCOMPARE(storedReactions(id), QString());
    }

    // The sender pins and unpins; the stored row and the other chat follow. A member who is
    // neither the sender nor an admin cannot pin; the media viewer's pin writes no pin time.
    void pinsToggleAndArriveLive()
    {
        const QString id = insertMessage(m_owner, u"pin me"_s);
        OpenChat member = open(m_member);
        OpenChat owner = open(m_owner);
        QTRY_VERIFY(member.screen->realtime()->isJoined());
        QTRY_VERIFY(member.screen->permission()->checked());
        QTRY_VERIFY(owner.screen->permission()->checked());
        QTRY_VERIFY(member.screen->timeline()->rows().indexOfId(id) >= 0);
        QTRY_VERIFY(owner.screen->timeline()->rows().indexOfId(id) >= 0);

        QVERIFY(!member.pins().canPinId(id));
        QSignalSpy memberPins(&member.pins(), &PinnedMessages::pinFinished);
        QCoro::waitFor(member.pins().togglePin(id));
        QCOMPARE(memberPins.size(), 0);
        QCOMPARE(pinColumns(id), u"f||"_s);

        QVERIFY(owner.pins().canPinId(id));
        QSignalSpy snacks(owner.screen.get(), &CommunityMessagesScreenState::snackRequested);
        QCoro::waitFor(owner.pins().togglePin(id));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Message pinned"_s);
        QCOMPARE(pinColumns(id), u"t|set|"_s + m_owner);
        QCOMPARE(owner.pins().count(), 1);
        QVERIFY(owner.pins().isPinnedId(id));
        QTRY_COMPARE(member.pins().count(), 1);
        QCOMPARE(textOf(member.pins().current().value(u"id"_s)), id);

        QCoro::waitFor(owner.pins().togglePin(id));
        QCOMPARE(snacks.at(1).at(0).toString(), u"Message unpinned"_s);
        QCOMPARE(pinColumns(id), u"f||"_s);
        QCOMPARE(owner.pins().count(), 0);
        QTRY_COMPARE(member.pins().count(), 0);

        QCoro::waitFor(owner.pins().pinOnly(id));
        QCOMPARE(snacks.at(2).at(0).toString(), u"Pinned"_s);
        QCOMPARE(pinColumns(id), u"t||"_s);
        QTRY_COMPARE(member.pins().count(), 1);
    }

    // A write the backend refuses says so and changes nothing shown.
    void refusedPinChangesNothing()
    {
        const QString id = insertMessage(m_member, u"nopin-"_s + m_suffix);
        OpenChat member = open(m_member);
        QTRY_VERIFY(member.screen->permission()->checked());
        QTRY_VERIFY(member.screen->timeline()->rows().indexOfId(id) >= 0);
        QSignalSpy snacks(member.screen.get(), &CommunityMessagesScreenState::snackRequested);

        QCoro::waitFor(member.pins().togglePin(id));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Could not update pin"_s);
        QVERIFY(!member.pins().isPinnedId(id));
        for (const QVariantMap& row : member.pins().rows())
            QVERIFY(textOf(row.value(u"id"_s)) != id);

        QCoro::waitFor(member.pins().pinOnly(id));
        QCOMPARE(snacks.at(1).at(0).toString(), u"Could not pin this message"_s);
        QCOMPARE(pinColumns(id), u"f||"_s);
    }

private:
    OpenChat open(const QString& profileId) const
    {
        return test::openCommunityChat(*m_backend, m_community, profileId);
    }

    QString insertMessage(const QString& sender, const QString& text)
    {
        return m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type) VALUES ('%1', '%2', '%3', 'text') RETURNING id"_s.arg(m_community,
                                                                                 sender, text));
    }

    // "user:emoji" of every stored reaction of the message, in user order.
    QString storedReactions(const QString& id)
    {
        return m_backend->sqlOrWarn(
            u"SELECT coalesce(string_agg(user_id || ':' || emoji, ',' ORDER BY user_id, emoji), "
            "'') FROM public.community_message_reactions WHERE message_id = '%1'"_s.arg(id));
    }

    // "t|set|<pinned_by>": is_pinned, whether pinned_at is set, pinned_by.
    QString pinColumns(const QString& id)
    {
        return m_backend->sqlOrWarn(
            u"SELECT CASE WHEN coalesce(is_pinned, false) THEN 't' ELSE 'f' END || '|' || "
            "CASE WHEN pinned_at IS NULL THEN '' ELSE 'set' END || '|' || "
            "coalesce(pinned_by, '') FROM public.community_messages WHERE id = '%1'"_s.arg(id));
    }

    std::unique_ptr<test::LiveBackend> m_backend;
    QString m_owner;
    QString m_member;
    QString m_community;
    QString m_suffix;
};

QTEST_GUILESS_MAIN(TstReactionsPinsLive)
#include "tst_reactions_pins_live.moc"
