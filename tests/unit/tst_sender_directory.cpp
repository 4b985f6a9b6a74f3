/*
 * SenderDirectory is run here against an in-memory repository that records each profile request.
 * Message rows passed to hydrate() become one batch request, whose profiles are joined with the
 * partner answer, cached and announced by a single signal. A name asked for an unknown id starts a
 * single lookup instead and gets the fallback meanwhile. The tests steer the repository through
 * its public fields: the tables give the answers, the failing flag turns them into errors, and the
 * gate holds a reply back so that a request can be observed in flight.
 */
#include "features/chat/timeline/sender_directory.h"
#include "gate.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::chat;

namespace {

// Answers the profile reads from a fixed table of profiles and counts what was asked.
class ProfileTable : public ChatLookupRepository
{
public:
    QHash<QString, QVariantMap> profilesById;
    QStringList partners;
    QVariantList memberRows;
    bool failing = false;
    QList<QStringList> batches;
    QStringList singles;
    int partnerQueries = 0;
    // Closed by setting isOpen to false and released by open(); a profile read that reaches it
    // while closed stays in flight until then.
    test::Gate gate;

    bool hasBackend() const override { return true; }

    QCoro::Task<supabase::Result<QVariantList>> members(QString, MemberQuery) override
    {
        // Neither the gate nor the failing flag applies to this read, so the preload always gets
        // its rows.
        co_return memberRows;
    }
    QCoro::Task<supabase::Result<QVariantList>> profiles(QStringList ids) override
    {
        // Recorded before the gate, so a request counts from the moment it is made and not only
        // once it is answered.
        batches.append(ids);
        co_await gate.pass();
        if (failing)
            co_return error();
        QVariantList rows;
        for (const QString& id : ids) {
            if (profilesById.contains(id))
                rows.append(profilesById.value(id));
        }
        co_return rows;
    }
    QCoro::Task<supabase::Result<QStringList>> verifiedPartners(QStringList ids) override
    {
        ++partnerQueries;
        QStringList out;
        for (const QString& id : ids) {
            if (partners.contains(id))
                out.append(id);
        }
        co_return out;
    }
    QCoro::Task<supabase::Result<std::optional<QVariantMap>>> profile(QString id) override
    {
        singles.append(id);
        co_await gate.pass();
        // Read after the gate, so the flag's value at release decides the outcome, not its value
        // at the time of the request.
        if (failing)
            co_return error();
        // An unknown id is a successful answer with an empty optional, which the caller can tell
        // from the network error above.
        if (!profilesById.contains(id))
            co_return std::optional<QVariantMap>();
        co_return std::optional<QVariantMap>(profilesById.value(id));
    }

private:
    static supabase::Error error()
    {
        return supabase::Error::make(supabase::ErrorKind::Network, u"offline"_s);
    }
};

QVariantMap profile(const QString& id, const QString& name, const QVariant& avatar,
                    const QVariant& profileUrl = {})
{
    QVariantMap row{{u"id"_s, id}, {u"username"_s, name}, {u"profile_url"_s, profileUrl}};
    // An invalid avatar leaves the key out, while a null or empty one is stored as given. That
    // gives the tests three different cases: no key, a null value and an empty text. The
    // profile_url key is there in each of them.
    if (avatar.isValid())
        row.insert(u"avatar_url"_s, avatar);
    return row;
}

QVariantMap fromSender(const QString& id)
{
    return {{u"id"_s, QString(u"m-"_s + id)}, {u"sender_id"_s, id}, {u"message_text"_s, u"hi"_s}};
}

} // namespace

class TstSenderDirectory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void usableAvatar_data()
    {
        QTest::addColumn<QVariantMap>("profile");
        QTest::addColumn<QString>("avatar");
        // The blanks around the address are part of the case: the result comes back trimmed.
        QTest::newRow("avatar") << profile(u"a"_s, u"a"_s, u" http://x/a.png "_s)
                                << u"http://x/a.png"_s;
        QTest::newRow("missing avatar: profile_url")
            << profile(u"a"_s, u"a"_s, QVariant(), u"http://x/p.png"_s) << u"http://x/p.png"_s;
        QTest::newRow("null avatar: profile_url")
            << profile(u"a"_s, u"a"_s, QVariant::fromValue(nullptr), u"http://x/p.png"_s)
            << u"http://x/p.png"_s;
        // An avatar that is present but empty still wins over profile_url, so the result is empty
        // although the second address would be usable.
        QTest::newRow("empty avatar does not fall back")
            << profile(u"a"_s, u"a"_s, u""_s, u"http://x/p.png"_s) << QString();
    }
    void usableAvatar()
    {
        QFETCH(QVariantMap, profile);
        QFETCH(QString, avatar);
        QCOMPARE(SenderDirectory::usableAvatar(profile), avatar);
    }

    // A sender without a usable avatar is asked for once per chat, by the batches and the
    // lookups together; an answer and a failure are both remembered.
    void eachIdIsAskedForOnce()
    {
        auto table = std::make_shared<ProfileTable>();
        table->profilesById.insert(u"ben"_s, profile(u"ben"_s, u"ben"_s, u""_s));
        table->profilesById.insert(u"ava"_s, profile(u"ava"_s, u"ava"_s, u"http://x/a.png"_s));
        table->partners = {u"ava"_s};
        SenderDirectory senders(u"c1"_s, table);
        QSignalSpy changed(&senders, &SenderDirectory::profilesChanged);

        // Four rows give one batch of two ids: the repeated ben is asked for once, the blank id is
        // dropped, and the order of first appearance stays.
        QCoro::waitFor(senders.hydrate({fromSender(u"ben"_s), fromSender(u"ava"_s),
                                        fromSender(u"ben"_s), fromSender(u" "_s)}));
        QCOMPARE(table->batches, (QList<QStringList>{{u"ben"_s, u"ava"_s}}));
        QCOMPARE(changed.size(), 1);
        // The repository's profile has no such key; the directory adds it to the cached copy from
        // the partner answer.
        QCOMPARE(senders.cached(u"ava"_s)->value(u"is_verified_partner"_s), QVariant(true));
        QCOMPARE(senders.displayNameFor(u"ben"_s, u"Member"_s), u"ben"_s);

        // Ben has no avatar: neither another batch nor a lookup asks again.
        QCoro::waitFor(senders.hydrate({fromSender(u"ben"_s)}));
        QCOMPARE(senders.avatarFor(u"ben"_s), QString());
        QCOMPARE(senders.senderAvatarUrl(fromSender(u"ben"_s)), QString());
        QCOMPARE(table->batches.size(), 1);
        QVERIFY(table->singles.isEmpty());

        // A lookup of an unknown id runs once, while it is in flight too, and its failure is
        // remembered.
        table->failing = true;
        // With the gate closed the first question leaves its lookup hanging, so the second one
        // meets a request that is still in flight.
        table->gate.isOpen = false;
        QCOMPARE(senders.displayNameFor(u"zoe"_s, u"Member"_s), u"Member"_s);
        QCOMPARE(senders.senderDisplayName(fromSender(u"zoe"_s), u"Member"_s), u"Member"_s);
        table->gate.open();
        QTRY_VERIFY(senders.wasRequested(u"zoe"_s));
        QCOMPARE(senders.avatarFor(u"zoe"_s), QString());
        QCoro::waitFor(senders.hydrate({fromSender(u"zoe"_s)}));
        // Four questions about zoe, two for the name, one for the avatar and one batch, led to
        // this single request.
        QCOMPARE(table->singles, QStringList{u"zoe"_s});
        QCOMPARE(table->batches.size(), 1);
    }

    // A batch in which no profile exists asks no partner query and changes nothing.
    void emptyBatchChangesNothing()
    {
        // The profile table stays empty, so the batch succeeds with no rows; this is not the
        // failure case.
        auto table = std::make_shared<ProfileTable>();
        SenderDirectory senders(u"c1"_s, table);
        QSignalSpy changed(&senders, &SenderDirectory::profilesChanged);
        QCoro::waitFor(senders.hydrate({fromSender(u"ghost"_s)}));
        QCOMPARE(table->partnerQueries, 0);
        QCOMPARE(changed.size(), 0);
    }

    // The member preload: a joined profile without id takes the member's; an entry with a usable
    // avatar is never replaced; row name keys come before the cache.
    void memberPreloadAndNames()
    {
        auto table = std::make_shared<ProfileTable>();
        // The padded user_id is trimmed before it becomes the profile's id. The second row names
        // the same member with another avatar and loses to the first. Ben's null profile makes no
        // cache entry at all.
        table->memberRows = {
            QVariantMap{{u"user_id"_s, u" ava "_s},
                        {u"profile"_s, QVariantMap{{u"username"_s, u"ava"_s},
                                                   {u"avatar_url"_s, u"http://x/a.png"_s}}}},
            QVariantMap{{u"user_id"_s, u"ava"_s},
                        {u"profile"_s, profile(u"ava"_s, u"other"_s, u"http://x/o.png"_s)}},
            QVariantMap{{u"user_id"_s, u"ben"_s}, {u"profile"_s, QVariant()}},
        };
        SenderDirectory senders(u"c1"_s, table);
        QCoro::waitFor(senders.preloadMembers());
        QCOMPARE(senders.cached(u"ava"_s)->value(u"id"_s), QVariant(u"ava"_s));
        QCOMPARE(senders.avatarFor(u"ava"_s), u"http://x/a.png"_s);
        QVERIFY(!senders.cached(u"ben"_s));

        // Three steps of the name search follow: the row's own sender_name, then the cached
        // username, then the fallback for a row without a sender.
        QVariantMap named = fromSender(u"ava"_s);
        named.insert(u"sender_name"_s, u"Ava H."_s);
        QCOMPARE(senders.senderDisplayName(named, u"Member"_s), u"Ava H."_s);
        QCOMPARE(senders.senderDisplayName(fromSender(u"ava"_s), u"Member"_s), u"ava"_s);
        QCOMPARE(senders.senderDisplayName(QVariantMap{}, u"Member"_s), u"Member"_s);
        QVERIFY(table->singles.isEmpty());
    }
};

// A core application is enough: the coroutine waits need an event loop but no windows.
QTEST_GUILESS_MAIN(TstSenderDirectory)
#include "tst_sender_directory.moc"
