#include "data/profile_music_repository.h"
#include "features/profiles/bio_editor_screen.h"
#include "features/profiles/profile_links_screen.h"
#include "features/profiles/settings_screen.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

// The own profile's settings page and its editors against the local backend: what the page
// loads, and every edit read back by a fresh client, as after a restart.
class TestProfileSettingsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    std::unique_ptr<supabase::Client> m_client;
    QTemporaryDir m_files;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    // A settings page as the shell opens it, started on `client`.
    std::unique_ptr<SettingsScreenState> page(const QVariantMap& account,
                                              supabase::Client* client = nullptr)
    {
        auto state = std::make_unique<SettingsScreenState>();
        state->setServices(ServicesContext(client ? client : m_client.get()));
        state->setAccount(account);
        state->start();
        return state;
    }

    static QVariantMap accountOf(const QString& profileId)
    {
        return {{u"profile_id"_s, profileId}};
    }

    QString imageFile(const QString& name, Qt::GlobalColor colour)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_files.filePath(name);
        // Saved as PNG whatever the name says: the upload's type comes from the bytes.
        image.save(path, "PNG");
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_client = m_backend->makeClient();
        QVERIFY(m_files.isValid());
    }

    void cleanupTestCase() { m_app.reset(); }

    // What the page derives from the account map and the stored rows.
    void loadsDerivedValues()
    {
        QString name;
        const QString me = m_backend->createProfileOrWarn(&name);
        const QString fan = m_backend->createProfileOrWarn();
        const QString other = m_backend->createProfileOrWarn();
        const QString pending = m_backend->createProfileOrWarn();
        sql(u"UPDATE public.profiles SET profile_url = '', avatar_url = 'https://a.example/a.png', "
            "is_private = true, bio = '  hello #there  ' WHERE id = '%1';"
            "INSERT INTO public.followers (follower_id, following_id, status) VALUES "
            "('%2', '%1', 'accepted'), ('%3', '%1', 'accepted'), ('%4', '%1', 'pending'), "
            "('%1', '%2', 'accepted');"
            "INSERT INTO public.creator_partner_programs (creator_id, is_active, verified_badge) "
            "VALUES ('%1', true, true); SELECT 1"_s.arg(me, fan, other, pending));
        // Four communities of the fan's, with the account's membership in each in another state.
        for (const auto& [community, status] :
             {std::pair{u"One"_s, u"active"_s}, std::pair{u"Two"_s, u"left"_s},
              std::pair{u"Three"_s, u"removed"_s}, std::pair{u"Four"_s, u"banned"_s}}) {
            const QString id = CommunitySeed(community).owner(fan).create(*m_backend);
            addMembers(*m_backend, id, {{me, u"member"_s, status}});
        }

        // The map still remembers a banner, a public account and another name.
        const auto state = page({{u"profile_id"_s, me},
                                 {u"username"_s, u"old_name"_s},
                                 {u"banner_url"_s, u"https://a.example/banner.png"_s},
                                 {u"is_private"_s, false}});
        QCOMPARE(state->username(), u"old_name"_s);
        QCOMPARE(state->bannerUrl(), u"https://a.example/banner.png"_s);
        QTRY_COMPARE_WITH_TIMEOUT(state->username(), name, 20000);
        QCOMPARE(state->bannerUrl(), QString()); // the row has none
        QCOMPARE(state->avatarUrl(), QString()); // an empty profile_url shows no photo
        QVERIFY(state->isPrivate());             // what is stored, not what the map said
        QCOMPARE(state->bio(), u"  hello #there  "_s);
        // Only the active membership counts: not one left, removed or banned.
        QTRY_COMPARE_WITH_TIMEOUT(state->communitiesCount(), 1, 20000);
        QCOMPARE(state->followersCount(), 2); // pending not counted
        QCOMPARE(state->followingCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(state->showPartnerBadge(), 20000);

        // Without a profile id the counts are the session user's, and nothing is written.
        const auto anonymous = page({});
        QSignalSpy refreshed(anonymous.get(), &SettingsScreenState::appearanceRefreshed);
        QCoro::waitFor(anonymous->_togglePrivacy(true));
        QVERIFY(anonymous->isPrivate());
        QVERIFY(!anonymous->savingPrivacy());
        QCOMPARE(refreshed.count(), 0);
    }

    // Every edit of the page and its editors is there again for a new client.
    void editsSurviveARestart()
    {
        const QString me = m_backend->createProfileOrWarn();
        const QVariantMap account = accountOf(me);
        const auto state = page(account);
        QSignalSpy notices(state.get(), &SettingsScreenState::notice);
        QSignalSpy accountValues(state.get(), &SettingsScreenState::accountValueChanged);
        QSignalSpy refreshed(state.get(), &SettingsScreenState::appearanceRefreshed);

        // Name: trimmed, inner spaces kept; an empty one writes nothing. The page's first read
        // is still on its way: what it brings back does not undo the rename.
        QVERIFY(!state->rename(u"   "_s));
        const QString newName = u"  set "_s + uniqueSuffix() + u"  "_s;
        QCoro::waitFor(state->_rename(newName.trimmed()));
        QCOMPARE(state->username(), newName.trimmed());
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0, 20000);
        QCOMPARE(state->username(), newName.trimmed());
        // The shell's account (the account switcher's @name) follows.
        QCOMPARE(accountValues.count(), 1);
        QCOMPARE(accountValues.at(0), (QVariantList{u"username"_s, newName.trimmed()}));

        // Bio, through the editor.
        BioEditorState bio;
        bio.setServices(ServicesContext(m_client.get()));
        bio.setProfileId(me);
        QCoro::waitFor(bio._load());
        QSignalSpy saved(&bio, &BioEditorState::saved);
        QCoro::waitFor(bio._save(u"  Hi @you, see x.com  "_s));
        QCOMPARE(saved.count(), 1);

        // Links, through the editor: a new one goes above the others.
        ProfileLinksState links;
        links.setServices(ServicesContext(m_client.get()));
        links.setProfileId(me);
        QCoro::waitFor(links._load());
        QVERIFY(awaitResult(links._save({}, u"  "_s, u" shop.example.com "_s)));
        QVERIFY(awaitResult(links._save({}, u"Blog"_s, u"HTTPS://blog.example.com"_s)));
        QCOMPARE(links.links()->value(0, "url").toString(), u"HTTPS://blog.example.com"_s);
        const QString firstId = links.links()->value(1, "key").toString();
        QVERIFY(awaitResult(links._save(firstId, u"Shop"_s, u"http://shop.example.com"_s)));

        // Photo and banner.
        QCoro::waitFor(state->_uploadPicture(false, imageFile(u"me.jpg"_s, Qt::red)));
        QCoro::waitFor(state->_uploadPicture(true, imageFile(u"wide.PNG"_s, Qt::blue)));
        QCOMPARE(notices.count(), 0);
        QVERIFY(state->avatarUrl().endsWith(u"avatars/"_s + me + u"/profile.jpg"_s));
        QVERIFY(state->bannerUrl().contains(u"banners/"_s + me + u'_'));
        QVERIFY(state->bannerUrl().endsWith(u".png"_s));
        QCOMPARE(accountValues.count(), 4); // username, avatar_url, profile_url, banner_url

        // Song, twice: the second replaces the first.
        const QVariantMap first{{u"id"_s, u"1"_s},
                                {u"title"_s, u"First"_s},
                                {u"artist"_s, u"A"_s},
                                {u"cover"_s, u""_s},
                                {u"preview_url"_s, u""_s}};
        QCoro::waitFor(state->_saveSong(first));
        QVariantMap second = first;
        second.insert(u"title"_s, u"Second"_s);
        second.insert(u"preview_url"_s, u"https://a.example/p.m4a"_s);
        QCoro::waitFor(state->_saveSong(second));
        QCOMPARE(notices.last().first().toString(), u"Profile music updated"_s);
        QCOMPARE(state->activeSong().value(u"song_title"_s).toString(), u"Second"_s);
        QCOMPARE(sql(u"SELECT count(*) FROM public.profile_music WHERE user_id = '%1' AND "
                     "is_active"_s.arg(me)),
                 u"1"_s);

        // Privacy.
        QCoro::waitFor(state->_togglePrivacy(true));
        QVERIFY(state->isPrivate());

        // A new client sees all of it.
        const auto client = m_backend->makeClient();
        const auto again = page(account, client.get());
        QTRY_COMPARE_WITH_TIMEOUT(again->bio(), u"Hi @you, see x.com"_s, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(again->activeSong().value(u"song_title"_s).toString(),
                                  u"Second"_s, 20000);
        QCOMPARE(again->username(), newName.trimmed());
        QCOMPARE(again->avatarUrl(), state->avatarUrl());
        QCOMPARE(again->bannerUrl(), state->bannerUrl());
        QVERIFY(again->isPrivate());
        QCOMPARE(
            sql(u"SELECT avatar_url = profile_url FROM public.profiles WHERE id = '%1'"_s.arg(me)),
            u"t"_s);

        ProfileLinksState reread;
        reread.setServices(ServicesContext(client.get()));
        reread.setProfileId(me);
        QCoro::waitFor(reread._load());
        QCOMPARE(reread.links()->rows().size(), 2);
        QCOMPARE(reread.links()->value(0, "title").toString(), u"Blog"_s);
        QCOMPARE(reread.links()->value(1, "title").toString(), u"Shop"_s);
        QCOMPARE(reread.links()->value(1, "url").toString(), u"http://shop.example.com"_s);
    }

    // Refused and invalid edits change nothing and say so.
    void refusedEdits()
    {
        // A profile id without a row: the write changes nothing, the switch goes back.
        const auto ghost = page(accountOf(uniqueSuffix()));
        QSignalSpy notices(ghost.get(), &SettingsScreenState::notice);
        QCoro::waitFor(ghost->_togglePrivacy(true));
        QVERIFY(!ghost->isPrivate());
        QVERIFY(!ghost->savingPrivacy());
        QCOMPARE(notices.count(), 1);

        // A file that is not a picture is not uploaded.
        const QString me = m_backend->createProfileOrWarn();
        const auto state = page(accountOf(me));
        QSignalSpy stateNotices(state.get(), &SettingsScreenState::notice);
        const QString text = m_files.filePath(u"notes.png"_s);
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        QCoro::waitFor(state->_uploadPicture(false, text));
        QCOMPARE(stateNotices.count(), 1);
        QVERIFY(stateNotices.first().first().toString().startsWith(u"Failed to update photo: "_s));
        QVERIFY(!state->uploadingAvatar());

        // The bio cannot be saved before the stored one has loaded.
        sql(u"UPDATE public.profiles SET bio = 'kept' WHERE id = '%1'"_s.arg(me));
        BioEditorState bio;
        bio.setServices(ServicesContext(m_client.get()));
        bio.setProfileId(me);
        QCoro::waitFor(bio._save(QString()));
        QCOMPARE(sql(u"SELECT bio FROM public.profiles WHERE id = '%1'"_s.arg(me)), u"kept"_s);
    }

    // Mention suggestions: usernames beginning with the "@" word, its wildcards taken literally.
    void mentionSuggestions()
    {
        const QString stem = u"mx"_s + uniqueSuffix().left(6);
        sql(u"INSERT INTO public.profiles (username, bio) VALUES ('%1_a', 'one'), ('%1za', 'two'), "
            "('%1_B', 'three'); SELECT 1"_s.arg(stem));
        BioEditorState bio;
        bio.setServices(ServicesContext(m_client.get()));
        const QString typed = u"hi @"_s + stem.toUpper() + u"_"_s;
        bio.textEdited(typed, int(typed.size()));
        QTRY_COMPARE_WITH_TIMEOUT(bio.suggestions()->count(), 2, 20000);
        QStringList names{bio.suggestions()->value(0, "username").toString(),
                          bio.suggestions()->value(1, "username").toString()};
        names.sort();
        QCOMPARE(names, (QStringList{stem + u"_B"_s, stem + u"_a"_s}));

        // A space after the word clears the list.
        bio.textEdited(typed + u' ', int(typed.size()) + 1);
        QCOMPARE(bio.suggestions()->count(), 0);
    }
};

QTEST_MAIN(TestProfileSettingsLive)
#include "tst_profile_settings_live.moc"
