// The main road from a first start: the privacy sheet, signing in, the home shell, the inbox
// and the mini chat, and opening a community.

#include "main_road.h"

void TestMainRoad::initTestCase()
{
    KORVANTIS_LIVE_BACKEND(m_backend);
    QVERIFY(m_home.isValid());
    // The desktop platform services keep their files under the user's directories; no
    // keyring answers here, so the secure store falls back to its file.
    qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", m_home.filePath(u"cache"_s).toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The music catalogue is outside: the text-drop editor looks for a cover in it whenever
    // it opens. Only the tests that fake it reach one; elsewhere nothing answers.
    qputenv("ITUNES_HOST", "http://127.0.0.1:9");
}

void TestMainRoad::cleanup()
{
    if (QTest::currentTestFailed())
        shot(u"failed-"_s + QString::fromLatin1(QTest::currentTestFunction()));
}

// Without a .env file the program still reaches a working sign-in screen.
void TestMainRoad::firstStartWithoutEnvFile()
{
    QVERIFY(start(m_home.filePath(u"no-such.env"_s)));
    QCOMPARE(window()->title(), u"Korvantis Communities"_s);
    STEP(checkLoginScreenAnswers());
    STEP(checkControlsNamed(u"login"_s));
    STEP(waitForPrivacySheet());
    STEP(checkControlsNamed(u"privacy sheet"_s));
    QObject* sheet = privacySheet();
    shot(u"01-no-env"_s);
    QQuickItem* cancel = shown(u"cancelButton"_s);
    STEP(checkSeen(cancel));
    STEP(click(cancel));
    QTRY_VERIFY(!sheet->property("opened").toBool());
    quit();
}

// With the backend: the splash, then the sign-in screen with the privacy sheet, accepted.
void TestMainRoad::firstStartAndPrivacySheet()
{
    QVERIFY(start(m_backend->appEnvFile()));
    QCOMPARE(pageName(), u"splash"_s); // until the start-up and the maintenance read end
    STEP(checkLoginScreenAnswers());
    STEP(waitForPrivacySheet());
    QQuickItem* accept = shown(u"acceptButton"_s);
    STEP(checkSeen(accept));
    STEP(checkText(window()->contentItem(), u"Accept & Continue"_s));
    shot(u"02-privacy"_s);
    STEP(click(accept));
    QTRY_VERIFY(!shown(u"acceptButton"_s));
    QTRY_VERIFY(shown(u"tryAnotherWay"_s));
    STEP(checkSeen(shown(u"tryAnotherWay"_s)));
    STEP(checkControlsNamed(u"login, policy accepted"_s));
    QVERIFY(!shown(u"privacyGate"_s));
}

// "try another way", a username, approval in the mobile app (the SQL scripts/localbackend
// approve runs), then the account list and the home shell.
void TestMainRoad::usernameSignInAndAccountList()
{
    QVERIFY(window());
    m_profileId = m_backend->createProfileOrWarn(&m_username);
    QVERIFY(!m_profileId.isEmpty());
    m_communityId = test::CommunitySeed(u"Road Runners"_s).owner(m_profileId).create(*m_backend);
    test::addMembers(*m_backend, m_communityId, {{m_profileId}});

    STEP(click(shown(u"tryAnotherWay"_s)));
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shown(u"usernameField"_s)));
    STEP(checkText(page(), u"Enter your username"_s));
    STEP(typeInto(field, m_username));
    STEP(checkControlsNamed(u"username sign-in"_s));
    shot(u"03-username"_s);
    STEP(click(shown(u"next"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"notificationWait"_s), 5000);
    STEP(checkSeen(shown(u"notificationWait"_s)));
    STEP(checkControlsNamed(u"waiting for approval"_s));
    shot(u"04-waiting"_s);

    QCOMPARE(sql(u"SELECT public.local_approve_launcher_request(NULL, '%1')"_s.arg(m_username)),
             m_profileId);
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
    STEP(checkText(page(), u"Choose Account"_s));
    // A short name ends shown whole, whatever width the sheet rose through.
    QQuickItem* name = nullptr;
    QTRY_VERIFY((name = shown(u"accountDisplayName"_s)));
    // The sheet may still be rising on a loaded machine: give its layout time to settle.
    const auto nameBox = [name] {
        return u"'%1' %2 px of %3 in a row of %4"_s.arg(name->property("text").toString())
            .arg(name->width())
            .arg(name->property("contentWidth").toReal())
            .arg(name->parentItem() ? name->parentItem()->width() : -1);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!name->property("truncated").toBool(), qPrintable(nameBox()), 20000);
    STEP(checkText(page(), u"@"_s + m_username));
    STEP(checkControlsNamed(u"account list"_s));
    shot(u"05-accounts"_s);

    STEP(click(shownText(page(), u"@"_s + m_username)));
    // The shell slides in from the right.
    STEP(checkEntrance(u"homeShell"_s, [](QQuickItem* p) { return p->x() > 0; }));
    STEP(checkAlive(page()));
    QTRY_COMPARE(homeState()->property("activeProfileId").toString(), m_profileId);
}

// The home shell at a phone's and at a desktop's size.
void TestMainRoad::homeShellNarrowAndWide()
{
    QCOMPARE(pageName(), u"homeShell"_s);
    window()->resize(390, 844);
    QTRY_VERIFY(shown(u"homePane"_s));
    QVERIFY(!shown(u"rightSide"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"navBar"_s), 5000);
    STEP(checkSeen(shown(u"navBar"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"communityCard_"_s + m_communityId), 10000);
    STEP(checkText(page(), u"Road Runners"_s));
    shot(u"06-home"_s);

    // The first home start shows what is coming next, two pages, closed by its button.
    QQuickItem* upcoming = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((upcoming = shown(u"upcomingButton"_s)), 5000);
    STEP(checkSeen(upcoming));
    STEP(checkControlsNamed(u"upcoming features"_s));
    shot(u"06-upcoming"_s);
    STEP(click(upcoming));
    QTRY_COMPARE(upcoming->property("text").toString(), u"Close"_s);
    STEP(click(upcoming));
    QTRY_VERIFY(!shown(u"upcomingButton"_s));
    STEP(checkControlsNamed(u"home, narrow"_s));

    window()->resize(1280, 800);
    QTRY_VERIFY(shown(u"rightSide"_s));
    QTRY_VERIFY(shown(u"desktopPlaceholder"_s));
    QVERIFY(shown(u"homePane"_s)->width() < 1280);
    STEP(checkText(page(), u"Road Runners"_s));
    STEP(checkControlsNamed(u"home, wide"_s));
    // The earnings page beside the communities page in the pane is hidden: it draws
    // nothing over the tabs and is not reported as showing.
    QVERIFY(!shown(u"earningsFlick"_s));
    shot(u"07-home"_s);
    window()->resize(390, 844);
    QTRY_VERIFY(!shown(u"rightSide"_s));
}

// From the narrow home a person opens the inbox by the bell tab, goes back, unfolds the mini
// chat strip and opens a mini chat by its card; every control of both is named for screen
// readers.
void TestMainRoad::homeInboxAndMiniChat()
{
    QCOMPARE(pageName(), u"homeShell"_s);
    QString peerName;
    const QString peer = m_backend->createProfileOrWarn(&peerName);
    QVERIFY(!peer.isEmpty());
    sql(u"INSERT INTO public.mini_chats (participant_low, participant_high, last_message, "
        "last_message_type, last_message_at, last_sender_id) VALUES ('%1', '%2', 'See you "
        "at the meetup', 'text', now(), '%3')"_s.arg(std::min(m_profileId, peer),
                                                     std::max(m_profileId, peer), peer));

    QQuickItem* bell = nullptr;
    QTRY_VERIFY((bell = shown(u"handleTapArea"_s)));
    STEP(click(bell));
    STEP(waitForPage(u"inboxScreen"_s));
    QTRY_VERIFY(!shown(u"inboxLoading"_s));
    STEP(checkControlsNamed(u"inbox"_s));
    shot(u"09-inbox"_s);
    STEP(click(shownItem(page(), u"inboxBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));

    // The strip starts folded: its arrow opens it.
    STEP(click(shown(u"miniChatToggle"_s)));
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"miniChatCard"_s)), 10000);
    STEP(waitStill(card));
    STEP(checkText(page(), peerName));
    STEP(click(card));
    QPointer<QObject> drawer;
    QTRY_VERIFY_WITH_TIMEOUT((drawer = openPopup(u"miniChatDrawer"_s)), 15000);
    QTRY_VERIFY(shown(u"miniChatScreen"_s));
    QTRY_VERIFY(!shown(u"miniChatSpinner"_s));
    STEP(checkControlsNamed(u"mini chat"_s));
    shot(u"09-mini-chat"_s);
    STEP(click(shown(u"miniChatBack"_s)));
    QTRY_VERIFY(!drawer || !drawer->property("visible").toBool());
}

// A tap on a member community opens its conversation; back returns home.
void TestMainRoad::openCommunity()
{
    QQuickItem* card = nullptr;
    QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
    QTest::qWait(0);
    STEP(click(card));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(checkAlive(page()));
    STEP(checkText(page(), u"Road Runners"_s));
    // The first visit explains drops once; "Get started" puts it away.
    QQuickItem* start = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
    STEP(checkControlsNamed(u"drop onboarding"_s));
    shot(u"08-community-drop-onboarding"_s);
    STEP(click(start));
    QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    STEP(checkControlsNamed(u"chat"_s));
    shot(u"08-community"_s);
    // One text from the composer: Enter sends it, it shows in the chat and is stored once.
    const QString greeting = u"Hello road"_s;
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shownItem(page(), u"composerField"_s)));
    STEP(typeInto(field, greeting));
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(field->property("text").toString().isEmpty());
    STEP(checkText(page(), greeting));
    QTRY_COMPARE(sql(u"SELECT count(*) FROM public.community_messages WHERE community_id = "
                     "'%1' AND sender_id = '%2' AND message_text = '%3'"_s.arg(
                         m_communityId, m_profileId, greeting)),
                 u"1"_s);
    shot(u"08-community-sent"_s);
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));

    // Settings slide in from the left.
    STEP(click(shown(u"menuButton"_s)));
    STEP(checkEntrance(u"settingsScreen"_s, [](QQuickItem* p) { return p->x() < 0; }));
    STEP(checkText(page(), u"Private Account"_s));
    STEP(checkControlsNamed(u"settings"_s));
    STEP(click(shownItem(page(), u"settingsBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));

    // Wide, the community opens as a tab beside the list.
    window()->resize(1280, 800);
    QTRY_VERIFY(shown(u"rightSide"_s));
    QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
    STEP(click(card));
    QTRY_VERIFY(shown(u"tabScreenHost"_s));
    QTRY_VERIFY(!shown(u"desktopPlaceholder"_s));
    QCOMPARE(pageName(), u"homeShell"_s);
    STEP(checkText(shown(u"tabScreenHost"_s), u"Road Runners"_s));
    STEP(checkControlsNamed(u"chat tab, wide"_s));
    shot(u"08-community-tab"_s);
    window()->resize(390, 844);
    QTRY_VERIFY(!shown(u"rightSide"_s));
}
