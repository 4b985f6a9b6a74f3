// The creation wizard's write sequence against the local backend: a community with a picture
// and two members, its rows and memberships, the chat values handed on, the member search, the
// failures the person sees, and the backend refusing a stranger's additions.

#include "fake_image_picker.h"
#include "features/management/community_creation_screen.h"
#include "live_backend.h"
#include "live_seed.h"
#include "platform/secure_store.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;

// Qt Test runs the private slots in the order they are declared, with initTestCase first, and they
// share one backend and one signed-in owner. Communities from earlier slots stay in the tables, so
// the checks on rows go by the new community's id, and names that must be unique carry a suffix.
class TestCommunityCreationLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    // Declared after m_backend, so it is destroyed before the backend that made it.
    std::unique_ptr<supabase::Client> m_client; // signed in as m_ownerId
    QString m_ownerId;
    // Wizards get this store by address, so it has to outlive them; as a member of the test object
    // it does.
    MemorySecureStore m_store;
    QTemporaryDir m_dir;

    QString sql(const QString& statements) { return m_backend->sqlOrWarn(statements); }

    // A wizard on the owner's session, opened without a profile id.
    std::unique_ptr<CommunityCreationScreenState> wizard(supabase::Client* client)
    {
        // The missing profile id matters: the owner can then come only from the client's session,
        // which is what the "no owner" row of failures() takes away by passing a client that never
        // signed in.
        auto state = std::make_unique<CommunityCreationScreenState>();
        state->setServices(ServicesContext(client, nullptr, &m_store));
        return state;
    }

    // Writes a 64 by 48 picture and returns its path. The width is checked again after the
    // download. The format is given explicitly, so the spelling of the extension in the name has
    // no say in what the file holds.
    QString pngFile(const QString& name)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // Runs the sequence; the chat values it hands on (empty when it handed on none) and the
    // toasts it showed.
    QVariantMap create(CommunityCreationScreenState& state, QStringList* toasts = nullptr)
    {
        // Both spies must be connected before the sequence starts, since a spy records nothing
        // that was emitted earlier.
        QSignalSpy chat(&state, &CommunityCreationScreenState::chatRequested);
        QSignalSpy toast(&state, &CommunityCreationScreenState::toast);
        // waitFor spins the event loop until the coroutine ends, so network replies are handled
        // meanwhile and the signals are already recorded when it returns.
        QCoro::waitFor(state._createCommunity());
        if (toasts)
            for (const QList<QVariant>& args : std::as_const(toast))
                toasts->append(args.first().toString());
        // The first argument of the first emission. An empty map means that no chat was requested,
        // which failures() relies on.
        return chat.isEmpty() ? QVariantMap() : chat.first().first().toMap();
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        QVERIFY(m_dir.isValid());
        m_client = m_backend->makeClient();
        m_ownerId = m_backend->signInNewUser(*m_client);
        QVERIFY(!m_ownerId.isEmpty());
        // The profile row takes the auth user's id, so the id the session yields and the id in the
        // tables are the same.
        sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%2')"_s.arg(
            m_ownerId, test::uniqueUsername()));
    }

    // Picture, card, two members found by the search; the owner's session resolves the owner.
    void createsWithPictureAndTwoMembers()
    {
        // The tag keeps the exact search counts below true on a backend that still holds profiles
        // from earlier runs.
        const QString tag = test::uniqueSuffix();
        QString firstName, secondName;
        const QString first = m_backend->createProfileOrWarn(&firstName);
        const QString second = m_backend->createProfileOrWarn(&secondName);
        // The old username stays as the tail, so the two names remain different: with tag x1,
        // "ann" becomes "pal_x1_ann".
        sql(u"UPDATE public.profiles SET username = 'pal_%1_' || username WHERE id IN ('%2', "
            "'%3')"_s.arg(tag, first, second));

        auto state = wizard(m_client.get());
        test::FakeImagePicker picker;
        // The capital extension is deliberate: the stored address is later expected to end in
        // lower-case ".png".
        picker.next.path = pngFile(u"Crew.PNG"_s);
        state->setImagePicker(&picker);
        QCoro::waitFor(state->_pickAvatar());
        QVERIFY(!state->avatarSource().isEmpty());

        // The outer spaces must be trimmed from both texts, while the line break inside the
        // description must survive.
        state->setProperty("name", u"  Crew %1 "_s.arg(tag));
        state->setProperty("description", u" Weekend rides\nat dawn "_s);
        state->setProperty("selectedCardAsset", u"assets/4.png"_s);

        // One letter asks nothing; "pal_<tag>" finds both, its _ taken literally.
        QCoro::waitFor(state->_searchMembers(u" p "_s));
        QCOMPARE(state->searchResults()->count(), 0);
        QCoro::waitFor(state->_searchMembers(u"pal_"_s + tag));
        QCOMPARE(state->searchResults()->count(), 2);
        // As a wildcard, % would match the underscore in "pal_<tag>" and find both people again;
        // no result shows that it is escaped.
        QCoro::waitFor(state->_searchMembers(u"pal%"_s + tag));
        QCOMPARE(state->searchResults()->count(), 0);
        // The search before this one emptied the results, so the pair is looked up again before
        // being chosen.
        QCoro::waitFor(state->_searchMembers(u"pal_"_s + tag));
        state->toggleMember(first);
        state->toggleMember(second);
        state->toggleMember(m_ownerId); // the owner chosen too: counted, not added twice
        QCOMPARE(state->selectedCount(), 3);

        // Read before the sequence runs, to be compared with the stored link afterwards.
        const QString shownLink = state->inviteLink();
        const QVariantMap chat = create(*state);
        const QString id = chat.value(u"communityId"_s).toString();
        QVERIFY2(!id.isEmpty(), "no chat was handed on");
        // No handle was typed, so it comes from the name: "Crew Ab1" gives "crewab1", in lower
        // case and without the space.
        const QString handle = u"crew"_s + tag.toLower();
        QCOMPARE(chat.value(u"communitySlug"_s).toString(), handle);
        QCOMPARE(chat.value(u"communityName"_s).toString(), u"Crew "_s + tag);
        // Three chosen plus the creator. The owner is in there twice, which is why the table's own
        // count further down is 3.
        QCOMPARE(chat.value(u"memberCount"_s).toInt(), 4);
        QCOMPARE(chat.value(u"profileId"_s).toString(), m_ownerId);
        QCOMPARE(chat.value(u"cardAsset"_s).toString(), u"assets/4.png"_s);
        QVERIFY(state->isCreating()); // stays: the wizard is replaced

        // Joining the columns checks the whole row at once, and since || with a NULL gives NULL,
        // one missing value fails it. The line break is shown as ~, and the last term is true only
        // when the column and the metadata hold the same link.
        QCOMPARE(
            sql(u"SELECT owner_id || '|' || slug || '|' || replace(description, E'\\n', "
                "'~') || '|' || card_asset "
                "|| '|' || is_public || '|' || posting_permission || '|' || "
                "(share_link = metadata->>'share_link') FROM public.communities WHERE id = "
                "'%1'"_s.arg(id)),
            u"%1|%2|Weekend rides~at dawn|assets/4.png|true|members|true"_s.arg(m_ownerId, handle));
        // The stored link is the one the invite step showed.
        QCOMPARE(sql(u"SELECT share_link FROM public.communities WHERE id = '%1'"_s.arg(id)),
                 shownLink);
        // Descending order puts "owner" before "member". Exactly three entries also prove that
        // choosing the owner as a member made no fourth row.
        QCOMPARE(sql(u"SELECT string_agg(role || ' ' || status, ',' ORDER BY role DESC) FROM "
                     "public.community_members WHERE community_id = '%1'"_s.arg(id)),
                 u"owner active,member active,member active"_s);
        // The roles alone do not say who the members are; this ties the two rows to the two people
        // found by the search.
        QCOMPARE(sql(u"SELECT count(*) FROM public.community_members WHERE community_id = '%1' "
                     "AND user_id IN ('%2', '%3')"_s.arg(id, first, second)),
                 u"2"_s);
        // The backend counts the owner and the two members once each, whatever the insert said.
        QCOMPARE(sql(u"SELECT member_count FROM public.communities WHERE id = '%1'"_s.arg(id)),
                 u"3"_s);

        // The picture is stored under its own name with the type its bytes show.
        const QString avatarUrl = chat.value(u"avatarUrl"_s).toString();
        QVERIFY2(avatarUrl.contains(u"/korvantis_public/profiles/community_"_s) &&
                     avatarUrl.endsWith(u".png"_s),
                 qPrintable(avatarUrl));
        QCOMPARE(sql(u"SELECT avatar_url FROM public.communities WHERE id = '%1'"_s.arg(id)),
                 avatarUrl);
        QNetworkAccessManager network;
        // The reply is a child of the manager and also owned here. Declared after the manager, it
        // is deleted first and so is not deleted twice.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(avatarUrl))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), u"image/png"_s);
        // 64 is the width pngFile() draws, so the bytes came back as a readable picture of the
        // right size.
        QVERIFY(QImage::fromData(reply->readAll()).width() == 64);

        // The home page lists it for its owner.
        const auto home = test::awaitResult(
            m_client->rpc(u"get_launcher_communities"_s, {{u"p_profile_id"_s, m_ownerId}})
                .execute());
        QVERIFY(home.ok());
        QVERIFY2(QJsonDocument(home.value().data.toArray()).toJson().contains(id.toUtf8()),
                 "the new community is not on the owner's home list");
    }

    // "Admins Only" writes what the chat's send check reads; no picture leaves avatar_url out.
    void adminsOnlyWithoutPicture()
    {
        auto state = wizard(m_client.get());
        const QString handle = u"Staff_"_s + test::uniqueSuffix();
        state->setProperty("name", u"Staff room"_s);
        // A typed handle is trimmed but keeps its capitals, unlike one made from the name: the
        // slug below must equal "Staff_<suffix>" exactly.
        state->setProperty("handle", QString(u"  "_s + handle + u" "_s));
        state->setProperty("postingPermission", u"admins"_s);
        state->setProperty("chatEnabled", false);
        const QVariantMap chat = create(*state);
        const QString id = chat.value(u"communityId"_s).toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(chat.value(u"avatarUrl"_s).toString(), QString());
        QCOMPARE(chat.value(u"memberCount"_s).toInt(), 1);
        // The admin list must start with the owner, or a chat that only admins can write in would
        // shut out its creator.
        QCOMPARE(
            sql(u"SELECT slug || '|' || (avatar_url IS NULL) || '|' || chat_enabled || '|' "
                "|| (settings->>'only_admins_can_send') || '|' || (settings->'admin_ids'->>0) "
                "|| '|' || (group_id IS NULL) FROM public.communities WHERE id = '%1'"_s.arg(id)),
            u"%1|true|false|true|%2|true"_s.arg(handle, m_ownerId));
    }

    // What the person sees when the sequence stops; nothing is written.
    void failures_data()
    {
        // The toast column is the one message expected, and creating is what isCreating() must
        // return after the failure.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("creating");
        // Four characters as typed but two once trimmed, so the length is taken after trimming.
        // The handle is valid, leaving the name as the only reason.
        QTest::newRow("short name") << u" ab "_s << u"fine_handle"_s << true
                                    << u"Community name must be at least 3 characters."_s << false;
        // Three letters satisfy the name check, but the handle made from these accented ones falls
        // short of three characters.
        QTest::newRow("short handle") << u"\u00e9\u00e8\u00ea"_s << u""_s << true
                                      << u"Handle must be at least 3 characters."_s << false;
        // Collides with the row failures() puts in before it starts the wizard.
        QTest::newRow("handle taken")
            << u"Taken"_s << u"TAKEN"_s << true
            << u"Failed to create community. Please try again."_s << false;
        // No profile id, no session, no installation id: the lookup finds nobody.
        QTest::newRow("no owner") << u"Nobody's"_s << u"nobodys_"_s + test::uniqueSuffix() << false
                                  << u"Failed to create community. Please try again."_s << false;
    }
    void failures()
    {
        QFETCH(QString, name);
        QFETCH(QString, handle);
        QFETCH(bool, session);
        QFETCH(QString, toast);
        QFETCH(bool, creating);
        const QString taken = u"TAKEN"_s;
        // Runs for every data row; from the second time on the conflict clause turns it into a
        // no-op. It must come before the count, or the seeded row would look like one the wizard
        // wrote.
        sql(u"INSERT INTO public.communities (owner_id, name, slug) VALUES ('%1', 'x', '%2') "
            "ON CONFLICT DO NOTHING"_s.arg(m_ownerId, taken));
        const QString before = sql(u"SELECT count(*) FROM public.communities"_s);

        // Declared before the wizard that may use it, so it is destroyed after it.
        std::unique_ptr<supabase::Client> anonymous = m_backend->makeClient();
        auto state = wizard(session ? m_client.get() : anonymous.get());
        state->setProperty("name", name);
        state->setProperty("handle", handle);
        QStringList toasts;
        QVERIFY(create(*state, &toasts).isEmpty());
        // Comparing the whole list also fails on a second toast.
        QCOMPARE(toasts, QStringList{toast});
        QCOMPARE(state->isCreating(), creating);
        QCOMPARE(sql(u"SELECT count(*) FROM public.communities"_s), before);
    }

    // Another signed-in user who is no member adds nobody, not even themselves.
    void strangerCannotAddMembers()
    {
        const QString community =
            test::CommunitySeed(u"Locked"_s).owner(m_ownerId).create(*m_backend);
        const QString target = m_backend->createProfileOrWarn();
        std::unique_ptr<supabase::Client> stranger = m_backend->makeClient();
        const QString strangerId = m_backend->signInNewUser(*stranger);
        QVERIFY(!strangerId.isEmpty());
        sql(u"INSERT INTO public.profiles (id, username) VALUES ('%1', '%2')"_s.arg(
            strangerId, test::uniqueUsername()));
        // First somebody else, then the caller's own id.
        for (const QString& who : {target, strangerId}) {
            const auto answer = test::awaitResult(
                stranger
                    ->rpc(u"community_add_member"_s,
                          {{u"p_community_id"_s, community}, {u"p_user_id"_s, who}})
                    .execute());
            QVERIFY(!answer.ok());
            // 42501 is PostgreSQL's code for insufficient privilege, so a call failing for another
            // reason, such as a lost connection, does not pass.
            QCOMPARE(answer.error().code, u"42501"_s);
        }
        // Zero, not one, because the seeded owner has no membership row.
        QCOMPARE(
            sql(u"SELECT count(*) FROM public.community_members WHERE community_id = '%1'"_s.arg(
                community)),
            u"0"_s);
    }
};

// The class has Q_OBJECT and lives in a .cpp file, so the moc output has to be included below it;
// otherwise its meta-object is undefined at link time.
QTEST_MAIN(TestCommunityCreationLive)
#include "tst_community_creation_live.moc"
