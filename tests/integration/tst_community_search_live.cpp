#include "application.h"
#include "control_names.h"
#include "features/management/community_members_state.h"
#include "features/management/community_search.h"
#include "features/management/shared_content_state.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_seed.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "services_context.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;

namespace {

const QString Lounge = u"c0000000-0000-4000-8000-000000000001"_s;

// The shown items named `name` anywhere in the window, popups included (list views keep spare
// delegates hidden).
void collectShown(QQuickItem* from, const QString& name, QList<QQuickItem*>& found)
{
    if (!from || !from->isVisible())
        return;
    if (from->objectName() == name)
        found.append(from);
    for (QQuickItem* child : from->childItems())
        collectShown(child, name, found);
}

QList<QQuickItem*> shownItems(QmlScene& scene, const QString& name)
{
    QList<QQuickItem*> found;
    collectShown(scene.window().contentItem(), name, found);
    return found;
}

void typeKeys(QmlScene& scene, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(&scene.window(), c.toLatin1());
}

qsizetype shownCount(QmlScene& scene, const QString& name)
{
    return shownItems(scene, name).size();
}

QStringList column(KeyedRowModel* model, const QByteArray& role)
{
    QStringList values;
    for (int i = 0; i < model->count(); ++i)
        values.append(model->value(i, role).toString());
    return values;
}

} // namespace

// The community search and the shared-content tabs against the local backend: the demo Lounge's
// pictures, GIFs, stickers and links as a person clicks through the tabs, and the message search
// with what it must leave out.
class TestCommunitySearchLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    void applySeed(const QString& name)
    {
        QFile seed(u"" KORVANTIS_SQL_DIR "/"_s + name);
        QVERIFY(seed.open(QIODevice::ReadOnly));
        const auto applied = m_backend->sql(QString::fromUtf8(seed.readAll()));
        QVERIFY2(applied.ok(), qPrintable(applied.ok() ? QString() : applied.error().toString()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        // The demo Lounge; the seeds are idempotent, so a backend started with --demo keeps its.
        applySeed(u"seed_demo.sql"_s);
        applySeed(u"seed_demo_bubbles.sql"_s);
        applySeed(u"seed_demo_shared.sql"_s);
        // The demo's addresses name port 0 until a demo start points them at its gateway; here
        // they point at this backend, which has no demo files: the pictures fail at once.
        QString base = m_backend->url().toString();
        while (base.endsWith(u'/'))
            base.chop(1);
        sql(u"UPDATE public.community_messages SET media_url = replace(media_url, "
            "'http://127.0.0.1:0', '%1'), file_url = replace(file_url, 'http://127.0.0.1:0', "
            "'%1') WHERE community_id = '%2'; SELECT 1"_s.arg(base, Lounge));
    }

    void cleanupTestCase() { m_app.reset(); }

    // The Lounge's tabs as a member clicks them: its pictures (never the voice note), its GIF
    // with a badge and its sticker without, its links; a GIF opens the viewer titled "GIF", the
    // video tile is named for a video and plays in the viewer titled "Video".
    void sharedContentTabsOfTheLounge()
    {
        const Person who = newPerson(*m_backend);
        addMembers(*m_backend, Lounge, {{who.id}});
        QmlScene scene(uR"(
Item {
    id: root
    Binding { target: Ui; property: "windowWidth"; value: root.width }
    Binding { target: Ui; property: "windowHeight"; value: root.height }
    Flickable {
        anchors.fill: parent
        contentHeight: section.implicitHeight
        SharedContentSection {
            id: section
            objectName: "section"
            width: parent.width
            services: sceneServices
            communityId: "%1"
        }
    }
}
)"_s.arg(Lounge)
                           .toUtf8(),
                       {390, 844}, nullptr, who.services.get());
        auto* section = scene.item(u"section"_s);
        QVERIFY(section);
        auto* content = qvariant_cast<SharedContentState*>(section->property("content"));
        QVERIFY(content);
        QTRY_VERIFY_WITH_TIMEOUT(content->media()->count() > 0, 15000);

        const QStringList media = column(content->media(), "url");
        for (const QString& picture :
             {u"messages/sunset.jpg"_s, u"bubbles/harbour.jpg"_s, u"bubbles/market.jpg"_s}) {
            QVERIFY2(std::any_of(media.cbegin(), media.cend(),
                                 [&](const QString& url) { return url.endsWith(picture); }),
                     qPrintable(picture));
        }
        QVERIFY(!media.join(u' ').contains(u".mp3"_s));
        QTRY_COMPARE(shownCount(scene, u"sharedMediaCell"_s), content->media()->count());
        scene.shoot(u"SharedContent-media"_s);

        // The grid places its cells in its polish pass; until then they all stand at its origin
        // and a click there lands on whichever cell is on top.
        QTRY_VERIFY([&] {
            QList<QPointF> places;
            for (QQuickItem* cell : shownItems(scene, u"sharedMediaCell"_s))
                if (!places.contains(cell->position()))
                    places.append(cell->position());
            return places.size() == content->media()->count();
        }());
        QQuickItem* clip = nullptr;
        for (QQuickItem* cell : shownItems(scene, u"sharedMediaCell"_s))
            if (cell->property("url").toString().endsWith(u"harbour_clip.avi"_s))
                clip = cell;
        QVERIFY(clip);
        QCOMPARE(accessibleNameOf(clip), u"Open video"_s);
        scene.click(clip);
        QQuickItem* heading = nullptr;
        QTRY_VERIFY((heading = visibleBelow(scene.window().contentItem(), u"viewerTitle"_s)));
        QCOMPARE(heading->property("text").toString(), u"Video"_s);
        QVERIFY(!visibleBelow(scene.window().contentItem(), u"viewerPicture"_s));
        // The video player of the drops plays the tile's address (the demo's files are not
        // served here: playing itself is the unit suite's).
        QTRY_VERIFY2(visibleBelow(scene.window().contentItem(), u"videoSurface"_s),
                     qPrintable(scene.warnings().join(u'\n')));
        QQuickItem* video = visibleBelow(scene.window().contentItem(), u"viewerVideo"_s)
                                ->property("item")
                                .value<QQuickItem*>();
        QVERIFY(video);
        QCOMPARE(video->property("url").toString(), clip->property("url").toString());
        scene.click(visibleBelow(scene.window().contentItem(), u"viewerBackButton"_s));
        QTRY_VERIFY(!visibleBelow(scene.window().contentItem(), u"videoSurface"_s));

        scene.click(scene.item(u"contentTab_gifAndSticker"_s));
        QQuickItem* gif = nullptr;
        QQuickItem* sticker = nullptr;
        QTRY_VERIFY([&] {
            for (QQuickItem* cell : shownItems(scene, u"sharedGifCell"_s)) {
                const QString url = cell->property("url").toString();
                if (url.endsWith(u"wave.gif"_s))
                    gif = cell;
                if (url.endsWith(u"owl.gif"_s))
                    sticker = cell;
            }
            return gif && sticker;
        }());
        QVERIFY(findItem(gif, u"gifBadge"_s)->isVisible());
        QVERIFY(!findItem(sticker, u"gifBadge"_s)->isVisible());
        scene.shoot(u"SharedContent-gifs"_s);
        scene.click(gif);
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = visibleBelow(scene.window().contentItem(), u"viewerTitle"_s)));
        QCOMPARE(title->property("text").toString(), u"GIF"_s);
        scene.shoot(u"SharedContent-viewer"_s);
        scene.click(visibleBelow(scene.window().contentItem(), u"viewerBackButton"_s));
        QTRY_VERIFY(!visibleBelow(scene.window().contentItem(), u"viewerTitle"_s));

        scene.click(scene.item(u"contentTab_links"_s));
        QTRY_VERIFY(shownCount(scene, u"sharedLinkRow"_s) >= 2);
        QCOMPARE(column(content->links(), "host").mid(0, 2),
                 (QStringList{u"communities.korvantis.com"_s, u"communities.korvantis.com"_s}));
        // The full stop after a link belongs to it.
        QVERIFY(column(content->links(), "url")
                    .contains(u"https://communities.korvantis.com/c/design-circle."_s));
        scene.shoot(u"SharedContent-links"_s);
        // Only the pictures (no demo files here) may complain.
        for (const QString& warning : scene.warnings())
            QVERIFY2(warning.contains(u"Image"_s), qPrintable(warning));
    }

    // "View all" lists every member; its filter finds by username only, not by nickname; the
    // page's "Search" finds by nickname and role, and a tap opens the member's sheet above it.
    void membersFilterAndSearchSheet()
    {
        const Person owner = newPerson(*m_backend);
        std::vector<Person> crew;
        for (int i = 0; i < 6; ++i)
            crew.push_back(newPerson(*m_backend));
        const QString id = CommunitySeed(u"Many"_s).owner(owner.id).create(*m_backend);
        for (const Person& member : crew)
            addMembers(*m_backend, id, {{member.id}});
        sql(u"UPDATE public.community_members SET nickname = 'Swift' WHERE community_id = '%1' "
            "AND user_id = '%2'; SELECT 1"_s.arg(id, crew.back().id));

        MessageCollector warnings(QtWarningMsg);
        QmlScene scene(uR"(
Item {
    id: root
    Binding { target: Ui; property: "windowWidth"; value: root.width }
    Binding { target: Ui; property: "windowHeight"; value: root.height }
    CommunityMembersSection {
        objectName: "section"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        services: sceneServices
        communityId: "%1"
        profileId: "%2"
        myRole: "owner"
    }
}
)"_s.arg(id, owner.id)
                           .toUtf8(),
                       {390, 844}, &warnings, owner.services.get());
        QQuickItem* viewAll = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (viewAll = visibleBelow(scene.window().contentItem(), u"viewAllMembers"_s)), 15000);
        scene.click(viewAll);
        QQuickItem* filter = nullptr;
        QTRY_VERIFY((filter = visibleBelow(scene.window().contentItem(), u"memberFilterField"_s)));
        QQuickItem* list = visibleBelow(scene.window().contentItem(), u"allMembersList"_s);
        QVERIFY(list);
        const auto listed = [&] { return list->property("count").toInt(); };
        QTRY_COMPARE(listed(), 7);
        QTRY_VERIFY(filter->hasActiveFocus());
        typeKeys(scene, crew.front().username);
        QTRY_COMPARE(listed(), 1);
        filter->setProperty("text", u"swift"_s);
        QTRY_COMPARE(listed(), 0);
        scene.shoot(u"MembersFilter"_s);
        QTest::keyClick(&scene.window(), Qt::Key_Escape);
        QTRY_VERIFY(!visibleBelow(scene.window().contentItem(), u"memberFilterField"_s));

        auto* section = scene.item(u"section"_s);
        QMetaObject::invokeMethod(section, "openSearch");
        QQuickItem* field = nullptr;
        QTRY_VERIFY(
            (field = visibleBelow(scene.window().contentItem(), u"communitySearchField"_s)));
        QTRY_COMPARE(shownCount(scene, u"memberResult"_s), 7);
        QTRY_VERIFY(field->hasActiveFocus());
        typeKeys(scene, u"swi"_s);
        QQuickItem* swift = nullptr;
        QTRY_VERIFY([&] {
            const QList<QQuickItem*> results = shownItems(scene, u"memberResult"_s);
            swift = results.size() == 1 ? results.front() : nullptr;
            return swift && swift->property("title").toString() == u"Swift"_s;
        }());
        QTRY_VERIFY(visibleBelow(scene.window().contentItem(), u"messageSearchEmpty"_s));
        scene.shoot(u"CommunitySearch"_s);
        scene.click(swift);
        QTRY_VERIFY(visibleBelow(scene.window().contentItem(), u"memberAction_rename"_s));
        QVERIFY(visibleBelow(scene.window().contentItem(), u"communitySearchField"_s));
    }

    // A community without messages says so on the first tab.
    void emptyCommunity()
    {
        const Person who = newPerson(*m_backend);
        const QString id = CommunitySeed(u"Quiet"_s).owner(who.id).create(*m_backend);
        SharedContentState state;
        state.setServices(who.services->context());
        state.setCommunityId(id);
        QSignalSpy loaded(&state, &SharedContentState::loaded);
        state.start();
        QVERIFY(loaded.wait(15000));
        QCOMPARE(state.media()->count() + state.links()->count() + state.gifs()->count(), 0);
    }

    // Two letters search the messages, newest first, never deleted or system rows; typed
    // wildcards match only themselves; a search that finds nothing says "No results"; one
    // letter clears the results. The members filter at once, "(You)" on one's own entry.
    void messageSearch()
    {
        const Person owner = newPerson(*m_backend), bob = newPerson(*m_backend);
        const QString id = CommunitySeed(u"Finders"_s).owner(owner.id).create(*m_backend);
        addMembers(*m_backend, id, {{bob.id, u"admin"_s}});
        sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "is_deleted, is_system_event, created_at) VALUES "
            "('%1', '%2', 'Trail at noon', false, false, now() - interval '3 hours'), "
            "('%1', '%2', 'new TRAIL shoes', false, false, now() - interval '1 hour'), "
            "('%1', '%2', 'trail gone', true, false, now()), "
            "('%1', '%2', 'trail joined', false, true, now()), "
            "('%1', '%2', '100% sure', false, false, now() - interval '2 hours'), "
            "('%1', '%2', '1000 steps', false, false, now() - interval '2 hours'); "
            "SELECT 1"_s.arg(id, owner.id));

        CommunityMembersState members;
        members.setServices(owner.services->context());
        members.setCommunityId(id);
        members.setProfileId(owner.id);
        members.setMyRole(u"owner"_s);
        members.start();
        QTRY_COMPARE_WITH_TIMEOUT(members.memberCount(), 2, 10000);

        CommunitySearch search;
        search.setServices(owner.services->context());
        search.setCommunityId(id);
        search.setMembers(&members);
        search.reset();
        QCOMPARE(search.memberResults()->count(), 2);
        QCOMPARE(search.emptyMessagesText(), u"Type at least 2 letters to search chat"_s);
        QTRY_VERIFY(column(search.memberResults(), "title").contains(owner.username + u" (You)"_s));

        QSignalSpy answered(&search, &CommunitySearch::messagesAnswered);
        search.runSearch(u" tr "_s);
        QVERIFY(search.searching());
        QTRY_VERIFY_WITH_TIMEOUT(!search.searching(), 10000);
        QCOMPARE(column(search.messageResults(), "title"),
                 (QStringList{u"new TRAIL shoes"_s, u"Trail at noon"_s}));
        QCOMPARE(search.memberResults()->count(), 0);

        search.runSearch(u"0%"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!search.searching(), 10000);
        QCOMPARE(column(search.messageResults(), "title"), QStringList{u"100% sure"_s});

        search.runSearch(u"zzqq"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!search.searching(), 10000);
        QCOMPARE(search.messageResults()->count(), 0);
        QCOMPARE(search.emptyMessagesText(), u"No results"_s);

        search.runSearch(u"a"_s);
        QCOMPARE(search.messageResults()->count(), 0);
        QCOMPARE(search.emptyMessagesText(), u"Type at least 2 letters to search chat"_s);
        search.runSearch(u"admin"_s);
        QCOMPARE(column(search.memberResults(), "title"), QStringList{bob.username});
        QCOMPARE(column(search.memberResults(), "subtitle"), QStringList{u"ADMIN"_s});
    }
};

QTEST_MAIN(TestCommunitySearchLive)
#include "tst_community_search_live.moc"
