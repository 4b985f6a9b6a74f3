#include "data/account_session.h"
#include "data/community_repository.h"
#include "features/chat/drops/drop_onboarding.h"
#include "features/chat/screen/notification_visibility_tracker.h"
#include "features/communities/community_content.h"
#include "features/creation/text_drop_editor_state.h"
#include "features/home/desktop_tab_model.h"
#include "features/home/home_rules.h"
#include "features/home/home_screen.h"
#include "layout_faults.h"
#include "live_app.h"
#include "live_backend.h"
#include "live_chat.h"
#include "qml_scene.h"
#include "utils/keyed_row_model.h"
#include "wait_still.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <supabase/client.h>
#include <supabase/realtime.h>

using namespace Qt::StringLiterals;
using namespace korvantis;
using namespace korvantis::test;
using korvantis::chat::DropOnboarding;

namespace {

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Every visible text and control below `item` whose box meets `area`, by its text or name.
void collectCovered(QQuickItem* item, const QRectF& area, QStringList& covered)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    const bool isText = isA(item, "QQuickText") || isA(item, "QQuickTextEdit");
    if ((isText || isA(item, "QQuickControl")) && item->width() > 0 && item->height() > 0 &&
        sceneRect(item).intersects(area)) {
        const QString text = item->property("text").toString();
        covered.append(QString::fromLatin1(item->metaObject()->className()) + u" '"_s +
                       (text.isEmpty() ? item->objectName() : text.left(40)) + u'\'');
    }
    for (QQuickItem* child : item->childItems())
        collectCovered(child, area, covered);
}

QStringList faultsIn(QQuickItem* item, QQuickWindow& window)
{
    QStringList faults;
    collectLayoutFaults(item, window.contentItem(), QRectF(0, 0, window.width(), window.height()),
                        false, {}, faults);
    return faults;
}

// The first object below `root` made from the QML type `typeName`.
QObject* ofQmlType(QObject* root, const QString& typeName)
{
    const QString prefix = typeName + u"_QMLTYPE_"_s;
    for (QObject* object : root->findChildren<QObject*>()) {
        if (QString::fromLatin1(object->metaObject()->className()).startsWith(prefix))
            return object;
    }
    return nullptr;
}

} // namespace

// The home shell as the program shows it, on a signed-in application against the local backend:
// the wide chat keeps its messages clear of the drop tab and its sheets inside the window, and
// the narrow layouts hand over to the wide one.
class TestHomeLayoutsLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<TestApplication> m_app;
    QString m_userId;
    QString m_communityId;
    const QString m_name = u"Layout lab of the evening"_s;

    QByteArray shellScene() const
    {
        return routeScene(u"features/home/HomeShell.qml"_s,
                          uR"({ profileId: "%1" })"_s.arg(m_userId));
    }

    QVariantMap communityRow() const
    {
        return {{u"id"_s, m_communityId}, {u"name"_s, m_name}, {u"member_count"_s, 2}};
    }

    static HomeShellState* shellState(QmlScene& scene)
    {
        return scene.root()->findChild<HomeShellState*>();
    }

    // A read of the test's own through the program's client, answered: what the program does
    // on the answers it had before (a chat screen made again, a presence told again) is done by
    // then.
    bool readAnswered() const
    {
        return awaitResult(
                   AccountSession::of(m_app->app().backend())->profileColumns(m_userId, u"id"_s))
            .ok();
    }

    // Whether the home list's channel has joined: changes to the community reach it from then on.
    bool homeChannelJoined() const
    {
        const QString name = CommunityRepository::homeChannelName(m_userId);
        const auto channels = m_app->app().backend()->realtime().channels();
        return std::any_of(channels.cbegin(), channels.cend(),
                           [&](const supabase::RealtimeChannel* channel) {
                               return channel->name() == name && channel->isJoined();
                           });
    }

    // Waits until the chat under `from` shows the newest own message; that screen.
    static QQuickItem* shownChat(QmlScene& scene, QQuickItem* from)
    {
        QQuickItem* chat = nullptr;
        const auto ownTextShown = [&] {
            chat = visibleBelow(from, u"communityMessagesScreen"_s);
            QQuickItem* text = chat ? visibleBelow(chat, u"messageText"_s) : nullptr;
            return text != nullptr && visibleBelow(chat, u"dropButton"_s) != nullptr;
        };
        if (!QTest::qWaitFor(ownTextShown, 20000))
            return nullptr;
        Q_UNUSED(scene);
        return waitForRest(chat) ? chat : nullptr;
    }

    // The chat's drop editor opened with the clicks a person makes, past its introduction.
    static QPointer<QQuickItem> openDropEditor(QmlScene& scene, QQuickItem* chat)
    {
        QQuickItem* content = scene.window().contentItem();
        QQuickItem* tab = visibleBelow(chat, u"dropButton"_s);
        if (!tab)
            return nullptr;
        // The tab stands partly out of the window: a press on its visible part.
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {},
                          tab->mapToScene(QPointF(16, tab->height() / 2)).toPoint());
        QQuickItem* item = nullptr;
        for (const QString& name : {u"dropTextOrLink"_s, u"canvasOption1"_s}) {
            if (!QTest::qWaitFor([&] { return (item = visibleBelow(content, name)); }, 5000))
                return nullptr;
            scene.click(item);
        }
        QQuickItem* editor = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (editor = visibleBelow(content, u"textDropEditorScreen"_s)); }, 10000))
            return nullptr;
        if (QTest::qWaitFor([&] { return (item = visibleBelow(content, u"textDropIntroGotIt"_s)); },
                            1000))
            scene.click(item);
        return editor;
    }

    // Writes a draft into the drop editor: a text, a stroke and a song. False when the editor
    // does not take it.
    static bool writeDraft(QQuickItem* editor)
    {
        auto* state = editor->findChild<TextDropEditorState*>();
        if (!state || !state->addTextLayer({{u"text"_s, DraftText}}))
            return false;
        state->toggleDrawMode();
        state->press(60, 60);
        state->drag(90, 100);
        state->drag(130, 120);
        state->release(130, 120);
        state->toggleDrawMode();
        editor->setProperty("selectedMusic",
                            QVariantMap{{u"title"_s, DraftSong}, {u"artist"_s, u"The Keepers"_s}});
        return state->strokeCount() == 1 && !state->drawMode();
    }

    // What of writeDraft's draft the editor has lost: empty when all of it is there.
    static QString draftLost(QQuickItem* editor)
    {
        auto* state = editor->findChild<TextDropEditorState*>();
        if (!state)
            return u"no editor state"_s;
        QStringList lost;
        if (state->layerCount() != 1 || state->layerInfo(0).value(u"text"_s) != DraftText)
            lost << u"the text"_s;
        if (state->strokeCount() != 1)
            lost << u"the stroke (%1 strokes)"_s.arg(state->strokeCount());
        if (editor->property("selectedMusic").toMap().value(u"title"_s) != DraftSong)
            lost << u"the song"_s;
        return lost.join(u", "_s);
    }

    static inline const QString DraftText = u"kept across the breakpoint"_s;
    static inline const QString DraftSong = u"Song of the draft"_s;

private Q_SLOTS:
    void initTestCase()
    {
        KORVANTIS_LIVE_BACKEND(m_backend);
        m_app = startLiveApp(*m_backend);
        m_userId = signInNewProfile(*m_backend, m_app->app());
        QVERIFY(!m_userId.isEmpty());
        const QString other = m_backend->createProfileOrWarn();
        m_communityId = createCommunity(*m_backend, other, {m_userId}, m_name);
        QVERIFY(!m_communityId.isEmpty());
        m_backend->sqlOrWarn(
            u"UPDATE public.communities SET members_can_send_drops = true WHERE id = '%1'; "
            "SELECT 'ok'"_s.arg(m_communityId));
        const QString long_ = u"A message of mine long enough to run to the end of its bubble, "
                              "so that its last words sit at the right edge of the chat where "
                              "the drop tab rests"_s;
        const QStringList rows{
            u"('%1', '%2', 'Hello from the other side', now() - interval '3 minutes')"_s.arg(
                m_communityId, other),
            u"('%1', '%2', '%3', now() - interval '2 minutes')"_s.arg(m_communityId, m_userId,
                                                                      long_),
            u"('%1', '%2', 'short one', now() - interval '1 minute')"_s.arg(m_communityId,
                                                                            m_userId)};
        m_backend->sqlOrWarn(u"INSERT INTO public.community_messages (community_id, sender_id, "
                             "message_text, created_at) VALUES "_s +
                             rows.join(u", "_s) + u"; SELECT 'ok'"_s);
        // The drop onboarding would cover the chat.
        m_app->app().preferences().setValue(DropOnboarding::flagKey(m_communityId), true);
        // Nor may the one-time notices of the shell take the clicks meant for the pages.
        m_app->app().preferences().setValue(QString::fromLatin1(home::EarlyAccessShownKey), true);
        QVERIFY(QCoro::waitFor(m_app->secureStore().set(
                                   QString::fromLatin1(home::UpcomingFeaturesKey),
                                   home::upcomingSheetStamp(QDateTime::currentDateTime())))
                    .ok);
    }

    void cleanupTestCase() { m_app.reset(); }

    void wideChat_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    // In a chat tab: no text or control leaves the window, the drop tab covers none of the
    // messages' texts and controls, the name shows whole, and the "Add to message" sheet lies
    // inside the window.
    void wideChat()
    {
        QFETCH(QSize, size);
        QmlScene scene(shellScene(), size);
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        shell->openCommunity(communityRow());
        QCOMPARE(shell->tabs()->activeKind(), u"community"_s);
        QQuickItem* chat = shownChat(scene, scene.item(u"tabScreenHost"_s));
        QVERIFY(chat);
        auto* content = scene.root()->findChild<CommunityContentState*>();
        QVERIFY(content);
        QCOMPARE(content->readingCommunityId(), m_communityId);
        scene.shoot(u"WideChat"_s);

        QQuickItem* list = visibleBelow(chat, u"messageList"_s);
        QQuickItem* tab = visibleBelow(chat, u"dropButton"_s);
        QVERIFY(list && tab);
        // The drop tab alone hangs past the window's right edge, as it is drawn to.
        const QRectF tabArea = sceneRect(tab);
        tab->setOpacity(0);
        QStringList faults = faultsIn(chat, scene.window());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QStringList covered;
        collectCovered(list, tabArea, covered);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u'\n')));

        QQuickItem* name = visibleBelow(chat, u"chatName"_s);
        QVERIFY(name);
        QCOMPARE(name->property("truncated").toBool(), false);

        QObject* flows = ofQmlType(chat, u"ChatFlows"_s);
        QVERIFY(flows);
        QMetaObject::invokeMethod(flows, "open", Q_ARG(QVariant, u"more"_s));
        QObject* drawer = nullptr;
        QTRY_VERIFY((drawer = scene.root()->findChild<QObject*>(u"librarySheetDrawer"_s)) &&
                    drawer->property("opened").toBool());
        auto* sheet = drawer->property("contentItem").value<QQuickItem*>()->parentItem();
        QVERIFY(sheet);
        const QRectF window(0, 0, size.width(), size.height());
        QVERIFY2(window.adjusted(-1, -1, 1, 1).contains(sceneRect(sheet)),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(sceneRect(sheet).x())
                                .arg(sceneRect(sheet).y())
                                .arg(sheet->width())
                                .arg(sheet->height())));
        scene.shoot(u"WideLibrarySheet"_s);
        faults = faultsIn(sheet, scene.window());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A chat opened in the narrow layout moves into a tab once the window is wide.
    void chatOpenedNarrowMovesToATab()
    {
        QmlScene scene(shellScene(), {390, 844});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        QQuickItem* stack = scene.item(u"stack"_s);
        shell->openCommunity(communityRow());
        QTRY_COMPARE(stack->property("depth").toInt(), 3);
        QVERIFY(shownChat(scene, stack));

        scene.window().resize(1280, 800);
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QCOMPARE(shell->tabs()->activeKind(), u"community"_s);
        QCOMPARE(shell->tabs()->activeData().value(u"id"_s).toString(), m_communityId);
        QQuickItem* chat = shownChat(scene, scene.item(u"tabScreenHost"_s));
        QVERIFY(chat);
        QVERIFY(sceneRect(chat).left() > 0);
        scene.shoot(u"WidenedChat"_s);
    }

    // Presence follows the chat on screen, and a tab is one chat: the first tab opened wide
    // makes one chat screen, which stays present; a tab kept while the window is narrow is not
    // present, and is again once wide, even after a chat page came and went meanwhile.
    void presenceFollowsTheShownChat()
    {
        QmlScene scene(shellScene(), {1280, 800});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        QQuickItem* home = scene.item(u"homeShell"_s);
        QQuickItem* stack = scene.item(u"stack"_s);
        QVERIFY(home && stack);
        // The row a second session reads.
        const auto presence = [&] {
            return m_backend->sqlOrWarn(
                u"SELECT online, coalesce(current_chat_id, '-') FROM public.user_presence "
                "WHERE user_id = '%1'"_s.arg(m_userId));
        };
        const QString present = u"t|"_s + m_communityId;
        const QString away = u"f|-"_s;
        const auto chatsStarted = [&] {
            return int(std::count_if(
                m_app->nativeChannels().calls().cbegin(), m_app->nativeChannels().calls().cend(),
                [](const auto& call) { return call.method == u"setActiveChatId"_s; }));
        };
        const int startedBefore = chatsStarted();

        NotificationVisibilityTracker* tracker = m_app->app().visibilityTracker();
        shell->openCommunity(communityRow());
        QVERIFY(shownChat(scene, scene.item(u"tabScreenHost"_s)));
        QTRY_COMPARE(presence(), present);
        // A second copy's start, or the first copy's late end, comes before a later answer.
        QVERIFY(readAnswered());
        QCOMPARE(chatsStarted() - startedBefore, 1);
        QCOMPARE(tracker->activeCommunityId(), std::optional<QString>(m_communityId));

        scene.window().resize(390, 844);
        QTRY_VERIFY(!home->property("wide").toBool());
        QTRY_COMPARE(presence(), away);

        // A chat page opened and closed while narrow leaves the kept tab to show it again.
        shell->openCommunity(communityRow());
        QTRY_COMPARE(stack->property("depth").toInt(), 3);
        QQuickItem* page = shownChat(scene, stack);
        QVERIFY(page);
        QTRY_COMPARE(presence(), present);
        QTRY_VERIFY(!stack->property("busy").toBool());
        scene.click(visibleBelow(page, u"chatBackButton"_s));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_COMPARE(presence(), away);

        scene.window().resize(1280, 800);
        QTRY_VERIFY(home->property("wide").toBool());
        QVERIFY(shownChat(scene, scene.item(u"tabScreenHost"_s)));
        QTRY_COMPARE(presence(), present);
        // A late end of the page's chat, or of the tab's, comes before a later answer.
        QVERIFY(readAnswered());
        QCOMPARE(tracker->activeCommunityId(), std::optional<QString>(m_communityId));
        QCOMPARE(presence(), present);
        shell->tabs()->closeTab(m_communityId);
        QTRY_COMPARE(presence(), away);
    }

    // A community's new picture and name reach the home list and the community's open tab as
    // the row changes, without a restart.
    void newCommunityPictureReachesTheHomeAndTheTab()
    {
        QmlScene scene(shellScene(), {1280, 800});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        auto* content = scene.root()->findChild<CommunityContentState*>();
        QVERIFY(content);
        const auto homeRow = [&]() -> QVariantMap {
            KeyedRowModel* rows = content->communities();
            for (int i = 0; i < rows->count(); ++i)
                if (rows->get(i).value(u"id"_s).toString() == m_communityId)
                    return rows->get(i);
            return {};
        };
        QTRY_VERIFY_WITH_TIMEOUT(!homeRow().isEmpty(), 20000);
        shell->openCommunity(communityRow());
        QVERIFY(shownChat(scene, scene.item(u"tabScreenHost"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(homeChannelJoined(), 10000);

        const QString picture = u"https://cdn.example/new-"_s + uniqueSuffix() + u".png"_s;
        m_backend->sqlOrWarn(u"UPDATE public.communities SET avatar_url = '%1' WHERE id = '%2'; "
                             "SELECT 'ok'"_s.arg(picture, m_communityId));
        QTRY_COMPARE_WITH_TIMEOUT(homeRow().value(u"avatar_url"_s).toString(), picture, 10000);
        DesktopTabModel* tabs = shell->tabs();
        const QModelIndex tab = tabs->index(tabs->rowCount() - 1);
        QCOMPARE(tabs->data(tab, DesktopTabModel::TabIdRole).toString(), m_communityId);
        QTRY_COMPARE(tabs->data(tab, DesktopTabModel::AvatarUrlRole).toString(), picture);
        QCOMPARE(tabs->activeData().value(u"avatar_url"_s).toString(), picture);
        QCOMPARE(tabs->data(tab, DesktopTabModel::TitleRole).toString(), m_name);
    }

    // Wide, the chat's settings open over the chat tab once: a second click where the chat's
    // title was lands on the settings page, and no second settings page is pushed.
    void wideChatOpensOneSettingsPage()
    {
        QmlScene scene(shellScene(), {1280, 800});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        shell->openCommunity(communityRow());
        QQuickItem* chat = shownChat(scene, scene.item(u"tabScreenHost"_s));
        QVERIFY(chat);
        QQuickItem* title = visibleBelow(chat, u"chatTitle"_s);
        QVERIFY(title);
        const QPoint at = scene.centre(title);
        QQuickItem* pages = findItem(chat, u"chatPages"_s);
        QVERIFY(pages);
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(visibleBelow(pages, u"communitySettingsScreen"_s), 10000);
        QTRY_VERIFY(!pages->property("busy").toBool());
        // A page pushed on the click, also one pushed a moment later, is there once the window
        // has drawn a frame after it.
        QSignalSpy drawn(&scene.window(), &QQuickWindow::frameSwapped);
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at);
        scene.window().requestUpdate();
        QVERIFY(drawn.wait());
        QCOMPARE(pages->property("depth").toInt(), 1);
        QVERIFY(!title->isVisible());
        scene.shoot(u"WideChatSettings"_s);
    }

    // Wide, the sheets and dialogs of a pane open over that pane: those of the chat tab and its
    // settings page over the tab, not over the home list beside it; the mini chat asked for by
    // the home list over the home list.
    void paneSheetsStayInTheirPane()
    {
        QmlScene scene(shellScene(), {1400, 900});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        shell->openCommunity(communityRow());
        QQuickItem* tabPane = scene.item(u"tabScreenHost"_s);
        QQuickItem* chat = shownChat(scene, tabPane);
        QVERIFY(chat);
        QObject* root = scene.root();
        // Each check below answers what is wrong, empty when nothing is, so that a failure
        // stops the test where it is asked.
        // The panel of the open `popup` lies within `pane`.
        const auto shownOutside = [&](QObject* popup, QQuickItem* pane) -> QString {
            auto* panel = popup->property("contentItem").value<QQuickItem*>()->parentItem();
            const QRectF shown = sceneRect(panel);
            const QRectF area = sceneRect(pane);
            if (area.adjusted(-1, -1, 1, 1).contains(shown))
                return {};
            return u"%1 at %2,%3 %4x%5 leaves its pane at %6..%7"_s.arg(popup->objectName())
                .arg(shown.x())
                .arg(shown.y())
                .arg(shown.width())
                .arg(shown.height())
                .arg(area.left())
                .arg(area.right());
        };
        // A popup made with its page: opened, within `pane`, and closed again.
        const auto outsideWhenOpened = [&](QObject* popup, QQuickItem* pane) -> QString {
            if (!popup)
                return u"no such popup"_s;
            const QString name = popup->objectName();
            if (!QMetaObject::invokeMethod(popup, "open") ||
                !QTest::qWaitFor([&] { return popup->property("opened").toBool(); }))
                return name + u" does not open"_s;
            const QString outside = shownOutside(popup, pane);
            if (!outside.isEmpty())
                return outside;
            if (!QMetaObject::invokeMethod(popup, "close") ||
                !QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }))
                return name + u" does not close"_s;
            return {};
        };
        // A popup made on request and gone once closed.
        const auto outsideWhenMade = [&](const QString& name, QQuickItem* pane) -> QString {
            QPointer<QObject> popup;
            if (!QTest::qWaitFor([&] {
                    return (popup = root->findChild<QObject*>(name)) &&
                           popup->property("opened").toBool();
                }))
                return name + u" does not open"_s;
            const QString outside = shownOutside(popup, pane);
            if (!outside.isEmpty())
                return outside;
            if (!QMetaObject::invokeMethod(popup, "close") ||
                !QTest::qWaitFor([&] { return popup.isNull(); }))
                return name + u" stays once closed"_s;
            return {};
        };

        QCOMPARE(outsideWhenOpened(root->findChild<QObject*>(u"dropOnboardingDialog"_s), tabPane),
                 QString());
        QObject* flows = ofQmlType(chat, u"ChatFlows"_s);
        QVERIFY(flows);
        QMetaObject::invokeMethod(flows, "open", Q_ARG(QVariant, u"more"_s));
        QCOMPARE(outsideWhenMade(u"librarySheetDrawer"_s, tabPane), QString());

        QQuickItem* title = visibleBelow(chat, u"chatTitle"_s);
        QVERIFY(title);
        scene.click(title);
        QQuickItem* settings = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((settings = visibleBelow(chat, u"communitySettingsScreen"_s)),
                                 10000);
        for (const QString& name :
             {u"channelControlsSheet"_s, u"allMembersSheet"_s, u"communitySearchSheet"_s,
              u"memberSheet"_s, u"addMembersSheet"_s, u"communityInviteSheet"_s,
              u"communityQrSheet"_s})
            QCOMPARE(outsideWhenOpened(settings->findChild<QObject*>(name), tabPane), QString());

        const QVariantMap miniChatValues{
            {u"profileId"_s, m_userId}, {u"otherUserId"_s, m_userId}, {u"username"_s, u"me"_s}};
        QMetaObject::invokeMethod(scene.item(u"homeShell"_s), "_openMiniChat",
                                  Q_ARG(QVariant, miniChatValues));
        QCOMPARE(outsideWhenMade(u"miniChatDrawer"_s, scene.item(u"homePane"_s)), QString());
    }

    // On another user's profile a community row shows its name and description on one line
    // each, whatever lines they were written on: nothing of a row reaches into the next.
    void profileCommunityRowsKeepToOneLine()
    {
        const QString owner = m_backend->createProfileOrWarn();
        for (const QString& name : {u"Rows first"_s, u"Rows second"_s}) {
            const QString id = createCommunity(*m_backend, owner, {}, name);
            m_backend->sqlOrWarn(
                u"UPDATE public.communities SET description = E'Line one\\nLine two\\nLine "
                "three' WHERE id = '%1'; SELECT 'ok'"_s.arg(id));
        }
        QmlScene scene(shellScene(), {1400, 900});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        shell->openUserProfileTab(owner, u"rows"_s, QVariant());
        QList<QQuickItem*> rows;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                rows.clear();
                for (QQuickItem* item : scene.items(u"communityRow"_s))
                    if (item->isVisible())
                        rows.append(item);
                return rows.size() == 2;
            }(),
            15000);
        scene.shoot(u"ProfileCommunityRows"_s);
        for (QQuickItem* row : std::as_const(rows)) {
            for (const QString& part : {u"communityRowName"_s, u"communityRowDescription"_s}) {
                QQuickItem* text = row->findChild<QQuickItem*>(part);
                QVERIFY(text);
                QCOMPARE(text->property("lineCount").toInt(), 1);
                QVERIFY2(sceneRect(row)
                             .adjusted(0, -1, 0, 1)
                             .contains(text->mapRectToScene(QRectF(
                                 0, 0, text->width(), text->property("contentHeight").toReal()))),
                         qPrintable(text->property("text").toString()));
            }
        }
    }

    // Crossing the wide breakpoint and back keeps what was open: a page opened inside a wide tab
    // (the settings tab's bio editor), and the drop editor with its draft over a chat, whether the
    // chat is a wide tab or a page pushed narrow.
    void openWorkSurvivesTheBreakpoint()
    {
        QmlScene scene(shellScene(), {1280, 1400});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        QQuickItem* content = scene.window().contentItem();
        QQuickItem* home = scene.item(u"homeShell"_s);
        QVERIFY(home);
        // Resizes to `size` and waits for the layout it asks for to rest: false when it does not.
        const auto resizeTo = [&](QSize size) {
            scene.window().resize(size);
            return QTest::qWaitFor(
                       [&] { return home->property("wide").toBool() == (size.width() >= 768); }) &&
                   waitForRest(content);
        };

        shell->openSettings();
        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = visibleBelow(content, u"addBioTile"_s)), 10000);
        scene.click(tile);
        QPointer<QQuickItem> bioEditor;
        QTRY_VERIFY_WITH_TIMEOUT((bioEditor = visibleBelow(content, u"bioEditorScreen"_s)), 10000);
        QVERIFY(resizeTo({390, 1400}));
        QVERIFY(resizeTo({1280, 1400}));
        QVERIFY(bioEditor);
        QCOMPARE(visibleBelow(content, u"bioEditorScreen"_s), bioEditor.data());

        // The drop editor over a chat tab.
        shell->openCommunity(communityRow());
        QQuickItem* chat = shownChat(scene, scene.item(u"tabScreenHost"_s));
        QVERIFY(chat);
        QPointer<QQuickItem> editor = openDropEditor(scene, chat);
        QVERIFY(editor);
        QVERIFY(writeDraft(editor));
        QVERIFY(resizeTo({390, 1400}));
        QVERIFY(resizeTo({1280, 1400}));
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(draftLost(editor), QString());
        scene.shoot(u"DropEditorWideAgain"_s);
        QVERIFY(QMetaObject::invokeMethod(
            scene.root()->findChild<QObject*>(u"textDropEditorSheet"_s), "close"));
        QTRY_VERIFY(!editor);

        // The drop editor over a chat pushed narrow: it stays a page while the editor is open.
        shell->tabs()->closeTab(m_communityId);
        scene.window().resize(390, 1400);
        QQuickItem* stack = scene.item(u"stack"_s);
        QTRY_VERIFY(!home->property("wide").toBool());
        shell->openCommunity(communityRow());
        QTRY_COMPARE(stack->property("depth").toInt(), 3);
        chat = shownChat(scene, stack);
        QVERIFY(chat);
        // The page has slid in: the drop tab is where the click goes.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(waitForRest(content));
        editor = openDropEditor(scene, chat);
        QVERIFY(editor);
        QVERIFY(writeDraft(editor));
        QVERIFY(resizeTo({1280, 1400}));
        QVERIFY(resizeTo({390, 1400}));
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(draftLost(editor), QString());
        QCOMPARE(stack->property("depth").toInt(), 3);
        scene.shoot(u"DropEditorNarrowAgain"_s);
    }

    // What is typed in a chat's tab is in its field again when the closed tab is opened again.
    void typedTextComesBackWithTheTab()
    {
        QmlScene scene(shellScene(), {1280, 900});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        QQuickItem* host = scene.item(u"tabScreenHost"_s);
        shell->openCommunity(communityRow());
        QQuickItem* chat = shownChat(scene, host);
        QVERIFY(chat);
        QQuickItem* field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = visibleBelow(chat, u"composerField"_s)), 10000);
        scene.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char key : QByteArrayLiteral("kept for later"))
            QTest::keyClick(&scene.window(), key);
        QTRY_COMPARE(field->property("text").toString(), u"kept for later"_s);

        shell->tabs()->closeTab(m_communityId);
        QTRY_VERIFY(!visibleBelow(host, u"communityMessagesScreen"_s));
        shell->openCommunity(communityRow());
        chat = shownChat(scene, host);
        QVERIFY(chat);
        QTRY_VERIFY_WITH_TIMEOUT((field = visibleBelow(chat, u"composerField"_s)), 10000);
        QCOMPARE(field->property("text").toString(), u"kept for later"_s);
        QCOMPARE(field->property("cursorPosition").toInt(), 14);
        // Emptied, the field leaves nothing for the next opening.
        field->setProperty("text", QString());
        shell->tabs()->closeTab(m_communityId);
        QTRY_VERIFY(!visibleBelow(host, u"communityMessagesScreen"_s));
        shell->openCommunity(communityRow());
        chat = shownChat(scene, host);
        QVERIFY(chat);
        QTRY_VERIFY_WITH_TIMEOUT((field = visibleBelow(chat, u"composerField"_s)), 10000);
        QCOMPARE(field->property("text").toString(), QString());
        shell->tabs()->closeTab(m_communityId);
    }

    // A tab scrolled partly out on the left shows no close button beside the arrow; the tabs
    // wholly in sight keep theirs.
    void tabCutOffOnTheLeftHasNoClose()
    {
        QmlScene scene(shellScene(), {900, 700});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        shell->tabs()->openSettings();
        shell->tabs()->openCreatorDashboard();
        shell->tabs()->openSearch();
        for (int i = 0; i < 4; ++i)
            shell->tabs()->openUserProfile(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                           u"someone_with_a_long_name_%1"_s.arg(i), QString());
        QQuickItem* list = scene.item(u"tabList"_s);
        QVERIFY(list);
        QTRY_VERIFY(list->property("contentWidth").toReal() > list->width() + 300);
        auto* row = list->property("contentItem").value<QQuickItem*>();
        QVERIFY(row);
        const auto closes = [&] {
            QList<QQuickItem*> found;
            for (QQuickItem* item : row->childItems()) {
                if (!item->objectName().startsWith(u"tab_"_s) || !item->isVisible())
                    continue;
                if (auto* close = item->findChild<QQuickItem*>(u"closeTab"_s))
                    found << close;
            }
            std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
                return a->parentItem()->parentItem()->x() < b->parentItem()->parentItem()->x();
            });
            return found;
        };
        QList<QQuickItem*> before = closes();
        QVERIFY(!before.isEmpty());
        QVERIFY(before.first()->isEnabled());
        QCOMPARE(before.first()->opacity(), 1.0);

        // Half of the first tab out of sight.
        QQuickItem* first = before.first()->parentItem()->parentItem();
        list->setProperty("contentX", list->property("originX").toReal() + first->width() / 2);
        QTRY_COMPARE(before.first()->opacity(), 0.0);
        QVERIFY(!before.first()->isEnabled());
        QList<QQuickItem*> after = closes();
        QVERIFY(after.size() >= 2);
        QVERIFY(after.at(1)->isEnabled());
        QCOMPARE(after.at(1)->opacity(), 1.0);
    }

    // The pulled-up Account Center is drawn over the notification handle: where the handle
    // sits, the sheet's colour shows.
    void accountCenterCoversTheHandle()
    {
        QmlScene scene(shellScene(), {390, 844});
        HomeShellState* shell = shellState(scene);
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->activeProfileId().isEmpty(), 10000);
        QQuickItem* narrow = scene.item(u"homePane"_s);
        QQuickItem* handle = scene.item(u"notificationHandle"_s);
        QVERIFY(narrow && handle);
        QMetaObject::invokeMethod(narrow, "openSheet");
        QTRY_COMPARE(narrow->property("sheetValue").toReal(), 1.0);
        const QRectF area = sceneRect(handle).intersected(QRectF(0, 0, 390, 844));
        QVERIFY(!area.isEmpty());
        // Checked once the handle's place and the sheet beside it are still.
        const auto look = [&] {
            const QImage shot = scene.window().grabWindow();
            return std::pair(shot.copy(area.toAlignedRect()),
                             shot.pixel(380, int(area.center().y())));
        };
        QVERIFY(waitUntilStill(&scene.window(), look));
        const QImage shot = scene.window().grabWindow();
        const QRgb beside = shot.pixel(380, int(area.center().y()));
        scene.shoot(u"AccountCenter"_s);
        const QColor sheet(beside);
        for (const QPointF& at :
             {area.center(), area.topLeft() + QPointF(2, 2), area.bottomRight() - QPointF(2, 2)}) {
            QCOMPARE(QColor(shot.pixel(at.toPoint())), sheet);
        }
    }
};

QTEST_MAIN(TestHomeLayoutsLive)
#include "tst_home_layouts_live.moc"
