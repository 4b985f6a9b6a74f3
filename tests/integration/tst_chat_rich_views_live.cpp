#include "application.h"
#include "features/chat/drops/drop_onboarding.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"
#include "platform/preferences_store.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QTest>
#include <algorithm>
#include <supabase/client.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;
using korvantis::chat::DropOnboarding;

namespace {

const QList<QSize> Sizes{{390, 844}, {1280, 800}};

// The chat under a route stack that feeds Ui the window's size, as the program's window does.
QByteArray chatScene(const QString& communityId, const QString& profileId)
{
    return routeScene(u"features/chat/screen/CommunityMessagesScreen.qml"_s,
                      uR"({ communityId: "%1", profileId: "%2", communityName: "Drop lab" })"_s.arg(
                          communityId, profileId));
}

// The object of the scene (popups included) with the object name.
QObject* named(QmlScene& scene, const QString& name)
{
    return scene.root()->findChild<QObject*>(name);
}

QQuickItem* visibleItem(QmlScene& scene, const QString& name)
{
    return visibleBelow(scene.window().contentItem(), name);
}

} // namespace

// The composer's link and library flows, the drop entry points and the drop onboarding in the
// chat as the program shows it, on a signed-in application against the local backend.
class TestChatRichViewsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    QString m_userId;

    QString sql(const QString& statement) { return m_backend->sqlOrWarn(statement); }

    // A community of `owner` that the user joins as a member; drops on or off for members.
    QString community(bool membersCanSendDrops)
    {
        const QString id = createCommunity(*m_backend, m_backend->createProfileOrWarn(), {m_userId},
                                           u"Drop lab"_s);
        sql(u"UPDATE public.communities SET members_can_send_drops = %1 WHERE id = '%2'; "
            "SELECT 'ok'"_s.arg(membersCanSendDrops ? u"true"_s : u"false"_s, id));
        return id;
    }

    bool seen(const QString& communityId)
    {
        return m_app->app().preferences().boolValue(DropOnboarding::flagKey(communityId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_userId = signInNewProfile(*m_backend, m_app->app());
        QVERIFY(!m_userId.isEmpty());
    }

    void cleanupTestCase() { m_app.reset(); }

    // The dialog shows on the first visit, switches to Arabic from the language drawer and,
    // once confirmed, never shows again for that community; the back action stores nothing.
    void onboardingShowsOncePerCommunity()
    {
        const QString first = community(true);
        {
            QmlScene scene(chatScene(first, m_userId), Sizes[0]);
            QObject* dialog = named(scene, u"dropOnboardingDialog"_s);
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
            auto* title = visibleItem(scene, u"dropOnboardingTitle"_s);
            QVERIFY(title);
            QCOMPARE(title->property("text").toString(), u"Add your first Drop"_s);
            scene.shoot(u"DropOnboarding-en"_s);

            // The language drawer: its close button keeps the language, an entry changes it.
            scene.click(visibleItem(scene, u"dropOnboardingLanguage"_s));
            QObject* drawer = named(scene, u"dropOnboardingLanguageDrawer"_s);
            QTRY_VERIFY(drawer->property("opened").toBool());
            scene.shoot(u"DropOnboarding-languages"_s);
            // Its handle sizes it between 36 % and 86 % of the window.
            for (const int dy : {-700, 700}) {
                QPoint at = scene.centre(visibleItem(scene, u"dropOnboardingLanguageHandle"_s));
                QTest::mousePress(&scene.window(), Qt::LeftButton, {}, at);
                const int steps = 40;
                for (int i = 1; i <= steps; ++i) {
                    const QPoint next(at.x(), std::clamp(at.y() + dy * i / steps, 1, 843));
                    QTest::mouseMove(&scene.window(), next);
                }
                QTest::mouseRelease(&scene.window(), Qt::LeftButton, {},
                                    QPoint(at.x(), std::clamp(at.y() + dy, 1, 843)));
                QCOMPARE(drawer->property("share").toReal(), dy < 0 ? 0.86 : 0.36);
            }
            scene.click(visibleItem(scene, u"dropOnboardingLanguageClose"_s));
            QTRY_VERIFY(!drawer->property("visible").toBool());
            QCOMPARE(title->property("text").toString(), u"Add your first Drop"_s);
            scene.click(visibleItem(scene, u"dropOnboardingLanguage"_s));
            QTRY_VERIFY(drawer->property("opened").toBool());
            QObject* languages = named(scene, u"dropOnboardingLanguageList"_s);
            // Arabic is the tenth of eighteen: scrolled into the middle of the list.
            QVERIFY(QMetaObject::invokeMethod(languages, "positionViewAtIndex", Q_ARG(int, 9),
                                              Q_ARG(int, 1)));
            QQuickItem* arabic = nullptr;
            QTRY_VERIFY((arabic = visibleItem(scene, u"language_ar"_s)));
            scene.click(arabic);
            QTRY_COMPARE(title->property("text").toString(), u"أضف أول Drop لك"_s);
            QTRY_VERIFY(!drawer->property("visible").toBool());
            scene.shoot(u"DropOnboarding-ar"_s);

            QVERIFY(!seen(first));
            scene.click(visibleItem(scene, u"dropOnboardingStart"_s));
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QVERIFY(seen(first));
        }
        {
            // Seen: the next visit shows nothing (the permission answers within the wait).
            QmlScene scene(chatScene(first, m_userId), Sizes[1]);
            QObject* dialog = named(scene, u"dropOnboardingDialog"_s);
            QTRY_VERIFY_WITH_TIMEOUT(visibleItem(scene, u"dropButton"_s), 10000);
            // The check notices the answered permission within one poll; nothing may show after it.
            QTest::qWait(2 * DropOnboarding::PermissionPollMs);
            QVERIFY(!dialog->property("visible").toBool());
        }

        const QString second = community(true);
        {
            // Another community shows it again; the back action closes it without the flag.
            QmlScene scene(chatScene(second, m_userId), Sizes[1]);
            QObject* dialog = named(scene, u"dropOnboardingDialog"_s);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
            scene.shoot(u"DropOnboarding-en"_s);
            dialog->property("onboarding").value<QObject*>()->setProperty("language", u"ar"_s);
            scene.shoot(u"DropOnboarding-ar"_s);
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QVERIFY(!seen(second));
        }
    }

    // Drops off for members: the dialog never shows and the tab is hidden.
    void noOnboardingWithoutDrops()
    {
        const QString closed = community(false);
        QmlScene scene(chatScene(closed, m_userId), Sizes[0]);
        QObject* dialog = named(scene, u"dropOnboardingDialog"_s);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(scene, u"messageList"_s), 10000);
        // The check notices the answered permission within one poll; nothing may show after it.
        QTest::qWait(2 * DropOnboarding::PermissionPollMs);
        QVERIFY(!dialog->property("visible").toBool());
        QVERIFY(!visibleItem(scene, u"dropButton"_s));
        QVERIFY(!seen(closed));
    }

    // "Add Link" from the composer's sheet: a blank URL keeps the dialog open, a URL sends one
    // link row and closes it. "More" opens the library sheet.
    void composerFlows()
    {
        const QString id = community(true);
        m_app->app().preferences().setValue(DropOnboarding::flagKey(id), true);
        QmlScene scene(chatScene(id, m_userId), Sizes[0]);
        QQuickItem* actions = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((actions = visibleItem(scene, u"composerActions"_s)), 10000);

        scene.click(actions);
        QQuickItem* linkEntry = nullptr;
        QTRY_VERIFY((linkEntry = visibleItem(scene, u"composerAction_link"_s)));
        scene.click(linkEntry);
        QObject* dialog = named(scene, u"linkDialog"_s);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem* url = visibleItem(scene, u"linkUrlField"_s);
        url->setProperty("text", u"   "_s);
        scene.click(visibleItem(scene, u"linkAdd"_s));
        QVERIFY(dialog->property("visible").toBool());

        const QString link = u"https://docs.example/"_s + uniqueSuffix();
        url->setProperty("text", link);
        scene.click(visibleItem(scene, u"linkAdd"_s));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(sql(u"SELECT count(*) || ' ' || min(message_text) FROM "
                     "public.community_messages WHERE link_url = '%1'"_s.arg(link)),
                 u"1 "_s + link);

        scene.click(actions);
        QQuickItem* more = nullptr;
        QTRY_VERIFY((more = visibleItem(scene, u"composerAction_more"_s)));
        scene.click(more);
        QTRY_VERIFY(visibleItem(scene, u"librarySheet"_s));
    }

    // The chat's sheets are made only when first opened, each from its usual road: the actions
    // sheet and the thread from a message, the report from the actions sheet, the poll, event
    // and file sheets from the composer's sheet. Once made, the same sheet opens again.
    void sheetsMadeWhenFirstOpened()
    {
        const QString owner = m_backend->createProfileOrWarn();
        const QString id = createCommunity(*m_backend, owner, {m_userId}, u"Drop lab"_s);
        m_app->app().preferences().setValue(DropOnboarding::flagKey(id), true);
        const QString messageId = sql(
            u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type) VALUES ('%1', '%2', 'Sheets', 'text') RETURNING id"_s.arg(id, owner));
        const QVariantMap row{{u"id"_s, messageId},
                              {u"community_id"_s, id},
                              {u"sender_id"_s, owner},
                              {u"message_text"_s, u"Sheets"_s},
                              {u"message_type"_s, u"text"_s}};
        QmlScene scene(chatScene(id, m_userId), Sizes[0]);
        QQuickItem* actions = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((actions = visibleItem(scene, u"composerActions"_s)), 10000);
        const QStringList sheets{
            u"messageActionsSheet"_s,    u"threadDrawer"_s,      u"reportSheet"_s,
            u"composerActionsSheet"_s,   u"pollCreationSheet"_s, u"eventCreationSheet"_s,
            u"attachmentSourceDrawer"_s, u"datePicker"_s};
        for (const QString& name : sheets)
            QVERIFY2(!named(scene, name), qPrintable(name));

        // The timeline's holder, whose signals the screen answers.
        QQuickItem* list = scene.item(u"messageList"_s);
        while (list && list->metaObject()->indexOfSignal("actionsRequested(QVariant)") < 0)
            list = list->parentItem();
        QVERIFY(list);
        const auto openedSheet = [&](const QString& name) {
            QObject* sheet = nullptr;
            [&] {
                QTRY_VERIFY((sheet = named(scene, name)) && sheet->property("opened").toBool());
            }();
            return sheet;
        };
        const auto close = [&](QObject* sheet) {
            QMetaObject::invokeMethod(sheet, "close");
            QTRY_VERIFY(!sheet->property("visible").toBool());
        };

        QMetaObject::invokeMethod(list, "actionsRequested", Q_ARG(QVariant, row));
        QObject* actionsSheet = openedSheet(u"messageActionsSheet"_s);
        QVERIFY(actionsSheet);
        QQuickItem* report = nullptr;
        QTRY_VERIFY((report = visibleItem(scene, u"messageAction_report"_s)));
        scene.click(report);
        QObject* reportSheet = openedSheet(u"reportSheet"_s);
        QVERIFY(reportSheet);
        close(reportSheet);
        QMetaObject::invokeMethod(list, "actionsRequested", Q_ARG(QVariant, row));
        QCOMPARE(openedSheet(u"messageActionsSheet"_s), actionsSheet);
        close(actionsSheet);

        QMetaObject::invokeMethod(list, "threadRequested", Q_ARG(QVariant, row));
        QObject* thread = openedSheet(u"threadDrawer"_s);
        QVERIFY(thread);
        QCOMPARE(thread->property("thread").value<QObject*>()->property("messageId").toString(),
                 messageId);
        close(thread);

        const QList<std::pair<QString, QString>> composerSheets{
            {u"composerAction_poll"_s, u"pollCreationSheet"_s},
            {u"composerAction_events"_s, u"eventCreationSheet"_s},
            {u"composerAction_browse"_s, u"attachmentSourceDrawer"_s}};
        for (const auto& [entry, name] : composerSheets) {
            scene.click(actions);
            QQuickItem* item = nullptr;
            QTRY_VERIFY((item = visibleItem(scene, entry)));
            scene.click(item);
            QObject* sheet = openedSheet(name);
            QVERIFY2(sheet, qPrintable(name));
            close(sheet);
        }
        QCOMPARE(scene.root()->findChildren<QObject*>(u"composerActionsSheet"_s).size(), 1);
    }

    // The tab drags within its limits and opens the drawer; BROWSE pushes the share screen and
    // leaves the drawer open; TEXT OR LINK closes it and asks for a canvas, which opens the
    // editor with that canvas; dismissing the picker opens nothing.
    void dropEntryPoints()
    {
        const QString id = community(true);
        m_app->app().preferences().setValue(DropOnboarding::flagKey(id), true);
        for (const QSize size : Sizes) {
            QmlScene scene(chatScene(id, m_userId), size);
            QQuickItem* tab = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((tab = visibleItem(scene, u"dropButton"_s)), 10000);

            // Dragged far up and far down: the offset stops at its limits.
            const QPoint start = scene.centre(tab);
            QTest::mousePress(&scene.window(), Qt::LeftButton, {}, start);
            for (int dy = 10; dy <= 600; dy += 10)
                QTest::mouseMove(&scene.window(), start - QPoint(0, dy));
            QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, start - QPoint(0, 600));
            QCOMPARE(tab->property("offset").toReal(), 250.0);
            const QPoint high = scene.centre(tab);
            QTest::mousePress(&scene.window(), Qt::LeftButton, {}, high);
            for (int dy = 10; dy <= 400; dy += 10)
                QTest::mouseMove(&scene.window(), high + QPoint(0, dy));
            QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, high + QPoint(0, 400));
            QCOMPARE(tab->property("offset").toReal(), -60.0);
            scene.shoot(u"DropTab"_s);

            scene.click(tab);
            QQuickItem* drawer = nullptr;
            QTRY_VERIFY((drawer = visibleItem(scene, u"dropDrawer"_s)));
            scene.shoot(u"DropDrawer"_s);

            scene.click(visibleItem(scene, u"dropBrowse"_s));
            auto* stack = scene.item(u"stack"_s);
            QTRY_COMPARE(stack->property("depth").toInt(), 3);
            QTRY_VERIFY(!stack->property("busy").toBool());
            QQuickItem* share = stack->property("currentItem").value<QQuickItem*>();
            QCOMPARE(share->objectName(), u"communityMomentShareScreen"_s);
            QCOMPARE(share->property("communityName").toString(), u"Drop lab"_s);
            QCOMPARE(share->property("profileId").toString(), m_userId);
            QTRY_VERIFY(visibleItem(scene, u"momentShareClose"_s));
            scene.click(visibleItem(scene, u"momentShareClose"_s));
            QTRY_COMPARE(stack->property("depth").toInt(), 2);
            QTRY_VERIFY(!stack->property("busy").toBool());
            QTRY_VERIFY(drawer->isVisible());

            scene.click(visibleItem(scene, u"dropTextOrLink"_s));
            QTRY_VERIFY(!drawer->isVisible());
            QObject* picker = named(scene, u"textDropCanvasPicker"_s);
            QTRY_VERIFY(picker->property("opened").toBool());
            scene.shoot(u"TextDropCanvasPicker"_s);
            // Dismissed by a press above it.
            QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, QPoint(size.width() / 2, 20));
            QTRY_VERIFY(!picker->property("visible").toBool());
            QVERIFY(!named(scene, u"textDropEditorSheet"_s)->property("visible").toBool());

            QTRY_COMPARE(visibleItem(scene, u"dropButton"_s), tab);
            scene.click(tab);
            QTRY_VERIFY(drawer->isVisible());
            scene.click(visibleItem(scene, u"dropTextOrLink"_s));
            QTRY_VERIFY(picker->property("opened").toBool());
            QQuickItem* colourful = nullptr;
            QTRY_VERIFY((colourful = visibleItem(scene, u"canvasOption3"_s)));
            scene.click(colourful);
            QObject* editor = nullptr;
            QTRY_VERIFY((editor = named(scene, u"textDropEditorScreen"_s)));
            QCOMPARE(editor->property("canvasBgColor").toInt(), 3);
            QCOMPARE(editor->property("communityId").toString(), id);
            // Past the introduction, the back button asks before the editor closes.
            QQuickItem* button = nullptr;
            if (size == Sizes.front()) { // the introduction shows once per installation
                QTRY_VERIFY((button = visibleItem(scene, u"textDropIntroGotIt"_s)));
                scene.click(button);
            }
            QTRY_VERIFY((button = visibleItem(scene, u"textDropBack"_s)));
            scene.click(button);
            QTRY_VERIFY((button = visibleItem(scene, u"textDropDiscardYes"_s)));
            scene.click(button);
            QTRY_VERIFY(!named(scene, u"textDropEditorSheet"_s)->property("visible").toBool());
        }
    }

    // A wide tab shows the chat with no route stack: BROWSE puts the share page on the chat's
    // own pages, and its back arrow takes it off again, back to the chat and its drawer.
    void sharePageLeavesTheChatsOwnPages()
    {
        const QString id = community(true);
        m_app->app().preferences().setValue(DropOnboarding::flagKey(id), true);
        QmlScene scene(uR"(
Item {
    id: root
    Binding { target: Ui; property: "windowWidth"; value: root.width }
    Binding { target: Ui; property: "windowHeight"; value: root.height }
    CommunityMessagesScreen {
        anchors.fill: parent
        services: sceneServices
        communityId: "%1"
        profileId: "%2"
        communityName: "Drop lab"
    }
}
)"_s.arg(id, m_userId)
                           .toUtf8(),
                       QSize(700, 800));
        QQuickItem* tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = visibleItem(scene, u"dropButton"_s)), 10000);
        scene.click(tab);
        QQuickItem* drawer = nullptr;
        QTRY_VERIFY((drawer = visibleItem(scene, u"dropDrawer"_s)));
        scene.click(visibleItem(scene, u"dropBrowse"_s));
        auto* pages = qobject_cast<QQuickItem*>(named(scene, u"chatPages"_s));
        QVERIFY(pages);
        QTRY_COMPARE(pages->property("depth").toInt(), 1);
        QQuickItem* close = nullptr;
        QTRY_VERIFY((close = visibleItem(scene, u"momentShareClose"_s)));
        QTRY_VERIFY(!pages->property("busy").toBool());
        scene.click(close);
        QTRY_COMPARE(pages->property("depth").toInt(), 0);
        QTRY_VERIFY(!visibleItem(scene, u"communityMomentShareScreen"_s));
        QTRY_VERIFY(drawer->isVisible());
    }
};

QTEST_MAIN(TestChatRichViewsLive)
#include "tst_chat_rich_views_live.moc"
