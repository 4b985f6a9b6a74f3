#include "features/chat/composer/send_permission_loader.h"
#include "features/chat/screen/community_messages_screen.h"
#include "features/chat/screen/message_actions.h"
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

constexpr int HistorySize = 130;

QString lastSnack(const QSignalSpy& snacks)
{
    return snacks.isEmpty() ? QString() : snacks.last().at(0).toString();
}

} // namespace

// The message actions against the local backend: deleting for everyone as another chat sees it,
// two people hiding one message at once, bulk deletions with a failure, saving (one row, under
// which id) and the jump that pages back through the history.
class TstMessageActionsLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_owner = m_backend->createProfileOrWarn();
        m_member = m_backend->createProfileOrWarn();
        m_other = m_backend->createProfileOrWarn();
        m_suffix = test::uniqueSuffix();
        m_community = test::createCommunity(*m_backend, m_owner, {m_member, m_other}, u"Actions"_s);
        QVERIFY(!m_community.isEmpty());
        QVERIFY(!m_backend
                     ->sqlOrWarn(u"INSERT INTO public.community_messages (community_id, sender_id, "
                                 "message_text, message_type, created_at) "
                                 "SELECT '%1', '%2', 'history ' || n, 'text', "
                                 "now() - interval '1 day' - n * interval '1 minute' "
                                 "FROM generate_series(1, %3) AS n; SELECT 'ok'"_s.arg(
                                     m_community, m_owner, QString::number(HistorySize)))
                     .isEmpty());
        // Saves of texts starting with "reject-<suffix>" fail in the database.
        QVERIFY(test::refuseRows(*m_backend, u"reject_save_"_s + m_suffix,
                                 u"saved_community_resources"_s, u"INSERT OR UPDATE"_s,
                                 u"NEW.message_text LIKE 'reject-%1%%'"_s.arg(m_suffix)));
    }

    void cleanupTestCase()
    {
        if (m_backend && !m_suffix.isEmpty())
            test::dropRefusal(*m_backend, u"reject_save_"_s + m_suffix,
                              u"saved_community_resources"_s);
    }

    // The owner deletes a member's drop message: the row becomes the admin placeholder, the drop
    // is marked deleted, and the member's open chat shows the placeholder. A member deleting
    // their own message writes the plain placeholder; a missing row fails with its snack bar.
    void deleteForEveryoneReachesTheOtherChat()
    {
        const QString drop = m_backend->sqlOrWarn(
            u"INSERT INTO public.moments (user_id, caption) VALUES ('%1', 'drop') "
            "RETURNING id"_s.arg(m_member));
        const QString dropped = insertMessage(
            m_member, u"with a drop"_s, u"'https://media.test/a.png'"_s, u"'"_s + drop + u"'"_s);
        const QString own = insertMessage(m_member, u"my own"_s);
        OpenChat owner = open(m_owner);
        OpenChat member = open(m_member);
        QTRY_VERIFY(owner.row(dropped) && member.row(own));
        QTRY_VERIFY(owner.screen->permission()->checked());
        QTRY_VERIFY(member.screen->realtime()->isJoined());
        QTRY_VERIFY(owner.screen->realtime()->isJoined());
        QSignalSpy ownerSnacks(&owner.actions(), &MessageActions::snackRequested);

        QVERIFY(QCoro::waitFor(owner.actions().deleteForEveryoneTask(*owner.row(dropped))));
        QCOMPARE(lastSnack(ownerSnacks), DeletedByAdminText);
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT message_text || '|' || deleted_by_admin || '|' || is_deleted || '|' "
                     "|| coalesce(media_url, 'null') FROM public.community_messages "
                     "WHERE id = '%1'"_s.arg(dropped)),
                 DeletedByAdminText + u"|true|true|null"_s);
        QCOMPARE(
            m_backend->sqlOrWarn(u"SELECT is_deleted_for_everyone || '|' || deleted_by_admin FROM "
                                 "public.moments WHERE id = '%1'"_s.arg(drop)),
            u"true|true"_s);
        QVERIFY(isDeletedForEveryone(*owner.row(dropped)));
        QTRY_VERIFY(isDeletedForEveryone(*member.row(dropped)));
        QCOMPARE(member.row(dropped)->value(u"message_text"_s), QVariant(DeletedByAdminText));

        QVERIFY(QCoro::waitFor(member.actions().deleteForEveryoneTask(*member.row(own))));
        QCOMPARE(m_backend->sqlOrWarn(u"SELECT message_text || '|' || deleted_by_admin FROM "
                                      "public.community_messages WHERE id = '%1'"_s.arg(own)),
                 DeletedForEveryoneText + u"|false"_s);
        QTRY_VERIFY(owner.row(own) && isDeletedForEveryone(*owner.row(own)));

        QVERIFY(!QCoro::waitFor(owner.actions().deleteForEveryoneTask(
            QVariantMap{{u"id"_s, QString(u"missing-"_s + m_suffix)}, {u"sender_id"_s, m_owner}})));
        QCOMPARE(lastSnack(ownerSnacks), u"Could not delete message on server"_s);
    }

    // Two members hide one message at the same moment: both ids stay in the list, each chat
    // loses the row and the sender's chat keeps it. Hiding it again adds nothing.
    void concurrentDeleteForMeBothStick()
    {
        const QString id = insertMessage(m_owner, u"hide me"_s);
        OpenChat owner = open(m_owner);
        OpenChat member = open(m_member);
        OpenChat other = open(m_other);
        QTRY_VERIFY(member.row(id) && other.row(id) && owner.row(id));
        QSignalSpy memberSnacks(&member.actions(), &MessageActions::snackRequested);

        QCoro::Task<bool> first = member.actions().deleteForMeTask(id);
        QCoro::Task<bool> second = other.actions().deleteForMeTask(id);
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(QCoro::waitFor(std::move(second)));
        QStringList both{m_member, m_other};
        both.sort();
        QCOMPARE(
            m_backend->sqlOrWarn(
                u"SELECT string_agg(e, ',' ORDER BY e) FROM public.community_messages, "
                "jsonb_array_elements_text(deleted_for_user_ids) AS e WHERE id = '%1'"_s.arg(id)),
            both.join(u','));
        // The live update of the other hide may bring the row back for a moment; it settles.
        QTRY_VERIFY(!member.row(id) && !other.row(id));
        QCoro::waitFor(member.timeline().syncLatest());
        QVERIFY(!member.row(id));
        QCOMPARE(lastSnack(memberSnacks), u"Message deleted for you"_s);
        QCoro::waitFor(owner.timeline().syncLatest());
        QVERIFY(owner.row(id));

        QVERIFY(QCoro::waitFor(member.actions().deleteForMeTask(id)));
        QCOMPARE(m_backend->sqlOrWarn(u"SELECT jsonb_array_length(deleted_for_user_ids) FROM "
                                      "public.community_messages WHERE id = '%1'"_s.arg(id)),
                 u"2"_s);
        // A member's later first page leaves it out.
        OpenChat again = open(m_member);
        QTRY_VERIFY(!again.timeline().loading());
        QVERIFY(!again.row(id));
    }

    // Bulk deletions: one id that no row has lowers the count; selection mode ends either way.
    void bulkDeletionsCountTheirFailures()
    {
        const QString a = insertMessage(m_member, u"bulk a"_s);
        const QString b = insertMessage(m_member, u"bulk b"_s);
        const QString c = insertMessage(m_member, u"bulk c"_s);
        const QString d = insertMessage(m_member, u"bulk d"_s);
        OpenChat member = open(m_member);
        QTRY_VERIFY(member.row(a) && member.row(d));
        QTRY_VERIFY(member.screen->permission()->checked());
        QSignalSpy snacks(&member.actions(), &MessageActions::snackRequested);

        member.actions().startSelection(a);
        member.actions().toggleSelection(u"missing-"_s + m_suffix);
        member.actions().toggleSelection(b);
        QCOMPARE(member.actions().bulkDeleteChoice().value(u"title"_s),
                 QVariant(u"Delete 2 messages?"_s));
        QCoro::waitFor(member.actions().bulkDeleteTask(u"me"_s));
        QCOMPARE(lastSnack(snacks), u"2 of 3 messages deleted"_s);
        QVERIFY(!member.actions().selectionMode());
        QVERIFY(!member.row(a) && !member.row(b));

        member.actions().startSelection(c);
        member.actions().toggleSelection(d);
        QCOMPARE(member.actions().bulkDeleteChoice().value(u"forEveryone"_s), QVariant(true));
        QCoro::waitFor(member.actions().bulkDeleteTask(u"everyone"_s));
        QCOMPARE(lastSnack(snacks), u"Messages deleted for everyone"_s);
        QVERIFY(isDeletedForEveryone(*member.row(c)) && isDeletedForEveryone(*member.row(d)));
        QVERIFY(!member.actions().selectionMode());
    }

    // Saved messages need their owner's session: without one a save is refused and says so;
    // with one the row goes under the session's auth user, and saving twice leaves one row with
    // the later time. A save the database refuses says so too.
    void saveWritesOneRowUnderTheListsId()
    {
        const QString id = insertMessage(m_owner, u"keep me"_s);
        OpenChat member = open(m_member);
        QTRY_VERIFY(member.row(id));
        QSignalSpy snacks(&member.actions(), &MessageActions::snackRequested);
        QCoro::waitFor(member.actions().saveTask(*member.row(id)));
        QCOMPARE(lastSnack(snacks), u"Could not save the message."_s);
        QCOMPARE(snacks.last().at(1).toBool(), true);
        QVERIFY(savedAt(m_member, id).isEmpty());

        OpenChat signedIn = open(m_other);
        const QString authUser = m_backend->signInNewUser(*signedIn.client);
        QVERIFY(!authUser.isEmpty());
        QTRY_VERIFY(signedIn.row(id));
        QSignalSpy signedInSnacks(&signedIn.actions(), &MessageActions::snackRequested);
        QCoro::waitFor(signedIn.actions().saveTask(*signedIn.row(id)));
        QCOMPARE(lastSnack(signedInSnacks), u"Message saved to Saved items"_s);
        const QString firstSaved = savedAt(authUser, id);
        QVERIFY(!firstSaved.isEmpty());
        QVERIFY(savedAt(m_other, id).isEmpty());
        QCoro::waitFor(signedIn.actions().saveTask(*signedIn.row(id)));
        QCOMPARE(m_backend->sqlOrWarn(
                     u"SELECT count(*) || '|' || min(community_name) || '|' "
                     "|| min(message_text) FROM "
                     "public.saved_community_resources WHERE message_id = '%1'"_s.arg(id)),
                 u"1|Actions|keep me"_s);
        QVERIFY(savedAt(authUser, id) > firstSaved);

        const QString refused = insertMessage(m_owner, u"reject-"_s + m_suffix);
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.row(refused), 10000);
        QCoro::waitFor(signedIn.actions().saveTask(*signedIn.row(refused)));
        QCOMPARE(lastSnack(signedInSnacks), u"Could not save the message."_s);
        QCOMPARE(signedInSnacks.last().at(1).toBool(), true);
        QVERIFY(savedAt(authUser, refused).isEmpty());
    }

    // A jump to the oldest message pages back until it is loaded, asks the list to show it and
    // highlights it for three seconds; a message that never shows up ends the jump silently.
    void jumpPagesBackAndHighlights()
    {
        const QString oldest = m_backend->sqlOrWarn(
            u"SELECT id FROM public.community_messages WHERE community_id = '%1' AND "
            "message_text = 'history %2'"_s.arg(m_community, QString::number(HistorySize)));
        OpenChat member = open(m_member);
        QTRY_VERIFY(!member.timeline().loading());
        QVERIFY(!member.row(oldest));
        QSignalSpy scrolls(&member.actions(), &MessageActions::scrollToMessage);

        QVERIFY(QCoro::waitFor(member.actions().jumpTask(u" "_s + oldest + u" "_s)));
        QVERIFY(member.row(oldest));
        QCOMPARE(member.actions().highlightedId(), oldest);
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(scrolls.at(0).at(0).toString(), oldest);
        QTRY_COMPARE_WITH_TIMEOUT(member.actions().highlightedId(), QString(), 5000);

        QVERIFY(!QCoro::waitFor(member.actions().jumpTask(u"missing-"_s + m_suffix)));
        QVERIFY(!member.timeline().hasMoreOlder());
        QCOMPARE(member.actions().highlightedId(), QString());
        QCOMPARE(scrolls.size(), 1);
    }

private:
    OpenChat open(const QString& profileId) const
    {
        return test::openCommunityChat(*m_backend, m_community, profileId,
                                       {.communityName = u"Actions"_s});
    }

    // A new message of the community (newest); its id. `media` and `drop` are SQL values.
    QString insertMessage(const QString& sender, const QString& text,
                          const QString& media = u"NULL"_s, const QString& drop = u"NULL"_s)
    {
        return m_backend->sqlOrWarn(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type, media_url, moment_id) VALUES ('%1', '%2', '%3', 'text', %4, %5) "
            "RETURNING id"_s.arg(m_community, sender, text, media, drop));
    }

    QString savedAt(const QString& userId, const QString& messageId)
    {
        return m_backend->sqlOrWarn(
            u"SELECT to_char(saved_at, 'YYYY-MM-DD HH24:MI:SS.US') FROM "
            "public.saved_community_resources WHERE user_id = '%1' AND message_id = '%2'"_s.arg(
                userId, messageId));
    }

    std::unique_ptr<test::LiveBackend> m_backend;
    QString m_owner;
    QString m_member;
    QString m_other;
    QString m_community;
    QString m_suffix;
};

QTEST_GUILESS_MAIN(TstMessageActionsLive)
#include "tst_message_actions_live.moc"
