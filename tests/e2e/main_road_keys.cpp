// The main road walked with the keyboard alone: after the start nothing but key presses reaches
// the window, as a person without a mouse gives them.

#include "main_road.h"
#include "ui/keyboard_reach.h"

#include <QAccessible>

namespace {

// What a reader calls `item`.
QString readerName(QQuickItem* item)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

// Whether the keys are on `item` or in it, `key` being its object name or what a reader calls it.
bool keysOn(QQuickItem* focused, const QString& key)
{
    for (QQuickItem* at = focused; at; at = at->parentItem()) {
        if (at->objectName() == key || (at == focused && readerName(at) == key))
            return true;
        // Keys on a control inside another Tab stop are not on that stop.
        if (at != focused && at->activeFocusOnTab())
            return false;
    }
    return false;
}

QString describe(QQuickItem* item)
{
    if (!item)
        return u"nothing"_s;
    QString where;
    for (QQuickItem* at = item->parentItem(); at && where.size() < 120; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            where += u" in "_s + at->objectName();
    }
    return u"%1 '%2' (%3)%4"_s.arg(item->objectName(), readerName(item),
                                   QString::fromLatin1(item->metaObject()->className()), where);
}

bool isTextBox(const QQuickItem* item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// Whether the focus ring shows on `item`.
bool ringed(QQuickWindow* window, QQuickItem* item)
{
    auto* ring = window->contentItem()->findChild<QQuickItem*>(u"focusRing"_s);
    return ring && ring->isVisible() && ring->property("target").value<QQuickItem*>() == item;
}

// The keys and the ring are back on the control named `key` once what it opened has gone: the
// next Tab goes on from there, not from the top of the window.
void keysBackOn(QQuickWindow* window, const QString& key)
{
    QTRY_VERIFY2(window->activeFocusItem() && window->activeFocusItem()->objectName() == key,
                 qPrintable(u"keys on "_s + describe(window->activeFocusItem())));
    QTRY_VERIFY2(ringed(window, window->activeFocusItem()), qPrintable(key + u" has no ring"_s));
}

} // namespace

// Presses Tab until the keys are on `key` (an object name or a reader's name), at most one round
// of the window's stops. Each stop on the way shows in the window and, but for text boxes, wears
// the ring: Tab never lands on nothing.
void TestMainRoad::tabTo(const QString& key)
{
    // Content still fading or sliding in is passed over: Tab waits for it as a person does.
    if (QQuickItem* target = shown(key))
        QTRY_VERIFY2(KeyboardReach::inSight(target), qPrintable(key + u" never shows"_s));
    tabTo([&](QQuickItem* item) { return keysOn(item, key); }, key);
}

void TestMainRoad::tabTo(const std::function<bool(QQuickItem*)>& wanted, const QString& key)
{
    QQuickWindow* win = window();
    QVERIFY(win);
    QStringList stops{u"from "_s + describe(win->activeFocusItem())};
    QQuickItem* first = nullptr;
    for (int press = 0; press < 200; ++press) {
        QQuickItem* now = win->activeFocusItem();
        if (now && wanted(now))
            return;
        QTest::keyClick(win, Qt::Key_Tab);
        now = win->activeFocusItem();
        stops.append(describe(now));
        QVERIFY2(now && now != win->contentItem(),
                 qPrintable(u"Tab towards %1 landed on nothing after: %2"_s.arg(
                     key, stops.join(u", "_s))));
        QVERIFY2(KeyboardReach::inSight(now), qPrintable(describe(now) + u" is out of sight"_s));
        QVERIFY2(isTextBox(now) || ringed(win, now),
                 qPrintable(describe(now) + u" has no ring; "_s + stops.join(u", "_s)));
        if (now == first)
            break;
        if (!first)
            first = now;
    }
    QFAIL(qPrintable(u"Tab never reached %1; the stops: %2"_s.arg(key, stops.join(u", "_s))));
}

// Tabs to `key` and presses Enter there.
void TestMainRoad::enterOn(const QString& key)
{
    STEP(tabTo(key));
    QTest::keyClick(window(), Qt::Key_Return);
}

// Sign-in by username and then by e-mail code from a first start, a community's chat (send,
// reply, react, a picture and the next one), a mini chat, Settings (theme, bio), Earnings, an
// owned community's setting, a new start continuing as the saved account, and signing out.
void TestMainRoad::keysOnlyMainRoad()
{
    // A first start of its own: no saved account, the privacy sheet, the first home's notices.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray kept[] = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME"),
                               qgetenv("XDG_CACHE_HOME")};
    const auto restore = qScopeGuard([&] {
        quit();
        qputenv("XDG_DATA_HOME", kept[0]);
        qputenv("XDG_CONFIG_HOME", kept[1]);
        qputenv("XDG_CACHE_HOME", kept[2]);
    });
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());

    // The account that stays saved, a friend, and the account signed in by e-mail with its own
    // community (the friend's text and two pictures in it) and a mini chat with the friend.
    QString keptName;
    const QString keptId = m_backend->createProfileOrWarn(&keptName);
    QString friendName;
    const QString friendId = m_backend->createProfileOrWarn(&friendName);
    QVERIFY(!keptId.isEmpty() && !friendId.isEmpty());
    const QString email = test::uniqueEmail();
    const QString username = test::uniqueUsername();
    const QString first = storePublicFile(u"keys-a-%1.jpg"_s.arg(test::uniqueSuffix()),
                                          jpegOf(QColor(0x3c, 0xb0, 0x7a)), u"image/jpeg"_s);
    const QString second = storePublicFile(u"keys-b-%1.jpg"_s.arg(test::uniqueSuffix()),
                                           jpegOf(QColor(0xf4, 0xe0, 0x5a)), u"image/jpeg"_s);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QString morning = u"Morning from the trail"_s;
    QString me;
    QString community;
    QString morningId;
    const auto seed = [&] {
        // A profile of the address already there: the code signs it in.
        me = sql(
            u"WITH u AS (INSERT INTO auth.users (email, email_confirmed_at) VALUES ('%1', "
            "now()) RETURNING id) INSERT INTO public.profiles (id, username, auth_user_id, "
            "user_id) SELECT u.id, '%2', u.id, u.id FROM u RETURNING id"_s.arg(email, username));
        QVERIFY(!me.isEmpty());
        community = test::CommunitySeed(u"Keyboard Club"_s).owner(me).create(*m_backend);
        QVERIFY(test::addMembers(*m_backend, community, {{me, u"owner"_s}, {friendId}}));
        morningId =
            sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type, media_url, attachment_metadata, created_at) VALUES ('%1', '%2', '', "
                "'image', '%3', jsonb_build_object('items', jsonb_build_array('%3', '%4')), "
                "now() - interval '2 minutes'); "
                "INSERT INTO public.community_messages (community_id, sender_id, message_text, "
                "message_type, created_at) VALUES ('%1', '%2', '%5', 'text', now() - interval "
                "'1 minute') RETURNING id"_s.arg(community, friendId, first, second, morning));
        QVERIFY(!morningId.isEmpty());
        sql(u"INSERT INTO public.mini_chats (participant_low, participant_high, last_message, "
            "last_message_type, last_message_at, last_sender_id) VALUES ('%1', '%2', 'Ping', "
            "'text', now(), '%3')"_s.arg(std::min(me, friendId), std::max(me, friendId), friendId));
    };

    STEP(seed());
    QVERIFY(start(m_backend->appEnvFile()));
    STEP(waitForPage(u"launcherLoginScreen"_s));
    STEP(waitForPrivacySheet());
    STEP(enterOn(u"acceptButton"_s));
    QTRY_VERIFY(!privacySheet()->property("visible").toBool());

    // The account kept: by username, approved in the mobile app.
    STEP(enterOn(u"tryAnotherWay"_s));
    QTRY_VERIFY(shown(u"usernameField"_s));
    STEP(tabTo(u"usernameField"_s));
    typeKeys(keptName);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"notificationWait"_s), 10000);
    QCOMPARE(sql(u"SELECT public.local_approve_launcher_request(NULL, '%1')"_s.arg(keptName)),
             keptId);
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"addAnotherAccount"_s), 10000);

    // The other by e-mail code.
    STEP(enterOn(u"addAnotherAccount"_s));
    QTRY_VERIFY(shown(u"emailField"_s));
    STEP(tabTo(u"emailField"_s));
    typeKeys(email);
    STEP(enterOn(u"getOtpButton"_s));
    STEP(waitForPage(u"otpVerificationScreen"_s));
    QQuickItem* codeField = shownItem(page(), u"codeField"_s);
    QVERIFY(codeField);
    QTRY_VERIFY(codeField->hasActiveFocus());
    typeKeys(m_backend->lastOtp(email));
    STEP(waitForPage(u"homeShell"_s));
    QTRY_COMPARE_WITH_TIMEOUT(homeState()->property("activeProfileId").toString(), me, 10000);

    // The first home's notice of what comes next leaves on Escape.
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"upcomingButton"_s), 10000);
    STEP(waitStill(shown(u"upcomingButton"_s)));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"upcomingButton"_s));

    // The community from Communities; its first visit explains drops.
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"communityCard_"_s + community), 10000);
    STEP(enterOn(u"communityCard_"_s + community));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"dropOnboardingStart"_s), 10000);
    STEP(enterOn(u"dropOnboardingStart"_s));
    QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));

    // Send.
    const QString hello = u"Typed by keys"_s;
    QTRY_VERIFY(inList(morning));
    STEP(tabTo(u"composerField"_s));
    typeKeys(hello);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(sql(u"SELECT count(*) FROM public.community_messages WHERE community_id = '%1' "
                     "AND sender_id = '%2' AND message_text = '%3'"_s.arg(community, me, hello)),
                 u"1"_s);

    // Reply to the friend's text and react to it, from its actions (the Menu key on its row).
    const auto onMorning = [&] {
        QQuickItem* at = window()->activeFocusItem();
        return at && at->property("row").toMap().value(u"id"_s).toString() == morningId;
    };
    for (int press = 0; press < 60 && !onMorning(); ++press)
        QTest::keyClick(window(), Qt::Key_Backtab);
    QVERIFY2(onMorning(), qPrintable(describe(window()->activeFocusItem())));
    QTest::keyClick(window(), Qt::Key_Menu);
    QObject* actions = nullptr;
    QTRY_VERIFY((actions = openPopup(u"messageActionsSheet"_s)));
    STEP(enterOn(u"messageAction_reply"_s));
    QTRY_VERIFY(!actions->property("visible").toBool());
    QTRY_VERIFY(shownItem(page(), u"replyPreview"_s));
    QTRY_VERIFY(shownItem(page(), u"composerField"_s)->hasActiveFocus());
    const QString answer = u"Answered by keys"_s;
    typeKeys(answer);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(sql(u"SELECT reply_to_message_id FROM public.community_messages WHERE "
                     "sender_id = '%1' AND message_text = '%2'"_s.arg(me, answer)),
                 morningId);

    for (int press = 0; press < 60 && !onMorning(); ++press)
        QTest::keyClick(window(), Qt::Key_Backtab);
    QVERIFY2(onMorning(), qPrintable(describe(window()->activeFocusItem())));
    QTest::keyClick(window(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY((actions = openPopup(u"messageActionsSheet"_s)));
    STEP(enterOn(u"React with \U0001F44D"_s));
    QTRY_VERIFY(!actions->property("visible").toBool());
    QTRY_COMPARE(sql(u"SELECT count(*) FROM public.community_message_reactions WHERE "
                     "message_id = '%1' AND user_id = '%2'"_s.arg(morningId, me)),
                 u"1"_s);

    // The friend's two pictures: the first opens, the arrow steps to the second, Escape gives
    // the keys back to the pictures.
    for (int press = 0; press < 60 && readerName(window()->activeFocusItem()) != u"2 pictures"_s;
         ++press)
        QTest::keyClick(window(), Qt::Key_Backtab);
    QQuickItem* pictures = window()->activeFocusItem();
    QCOMPARE(readerName(pictures), u"2 pictures"_s);
    QTest::keyClick(window(), Qt::Key_Return);
    QQuickItem* pager = nullptr;
    QTRY_VERIFY((pager = shown(u"mediaPager"_s)));
    QTRY_COMPARE(pager->property("currentIndex").toInt(), 0);
    QTest::keyClick(window(), Qt::Key_Right);
    QTRY_COMPARE(pager->property("currentIndex").toInt(), 1);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"mediaPager"_s));
    QTRY_COMPARE(window()->activeFocusItem(), pictures);
    QTRY_VERIFY(ringed(window(), pictures));

    // Home by Escape (the chat's Back), then a mini chat.
    QTest::keyClick(window(), Qt::Key_Escape);
    STEP(waitForPage(u"homeShell"_s));
    STEP(enterOn(u"miniChatToggle"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"miniChatCard"_s), 10000);
    STEP(tabTo(
        [&](QQuickItem* item) {
            return readerName(item).startsWith(u"Mini chat with "_s + friendName);
        },
        u"the friend's mini chat"_s));
    QTest::keyClick(window(), Qt::Key_Return);
    QPointer<QObject> drawer;
    QTRY_VERIFY_WITH_TIMEOUT((drawer = openPopup(u"miniChatDrawer"_s)), 15000);
    QTRY_VERIFY(!shown(u"miniChatSpinner"_s));
    STEP(tabTo(u"miniChatField"_s));
    const QString mini = u"Mini by keys"_s;
    typeKeys(mini);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(sql(u"SELECT last_message FROM public.mini_chats WHERE participant_low = "
                     "'%1' AND participant_high = '%2'"_s.arg(std::min(me, friendId),
                                                              std::max(me, friendId))),
                 mini);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!drawer || !drawer->property("visible").toBool());

    // Settings: the theme, then the bio.
    STEP(enterOn(u"menuButton"_s));
    STEP(waitForPage(u"settingsScreen"_s));
    const ThemeNotifier::ThemeMode theme = m_app->themeNotifier()->mode();
    STEP(tabTo(u"themeSwitch"_s));
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_VERIFY(m_app->themeNotifier()->mode() != theme);

    STEP(enterOn(u"addBioTile"_s));
    STEP(waitForPage(u"bioEditorScreen"_s));
    STEP(tabTo(u"bioField"_s));
    const QString bio = u"Walks with keys"_s;
    typeKeys(bio);
    STEP(enterOn(u"bioSaveButton"_s));
    STEP(waitForPage(u"settingsScreen"_s));
    QTRY_VERIFY(sql(u"SELECT bio FROM public.profiles WHERE id = '%1'"_s.arg(me)).contains(bio));
    STEP(keysBackOn(window(), u"addBioTile"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    STEP(waitForPage(u"homeShell"_s));

    // Earnings by the bar; its one-time offer leaves on Escape.
    STEP(enterOn(u"Earnings"_s));
    QQuickItem* layout = shown(u"homePane"_s);
    QVERIFY(layout);
    QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
    QObject* prompt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((prompt = openPopup(u"monetizationPromptDialog"_s)), 10000);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!prompt->property("visible").toBool());
    QTRY_VERIFY(shown(u"earningsFlick"_s));
    STEP(enterOn(u"Home"_s));
    QTRY_COMPARE(layout->property("pagePosition").toReal(), 0.0);

    // The owned community's settings: a switch turned by Space is stored.
    STEP(enterOn(u"communityCard_"_s + community));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(enterOn(u"chatTitle"_s));
    STEP(waitForPage(u"communitySettingsScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"channelControlsRow"_s), 10000);
    STEP(enterOn(u"channelControlsRow"_s));
    QTRY_VERIFY(shown(u"controlSwitch_only_admins_can_send"_s));
    STEP(tabTo(u"controlSwitch_only_admins_can_send"_s));
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_COMPARE(sql(u"SELECT settings->>'only_admins_can_send' FROM public.communities "
                     "WHERE id = '%1'"_s.arg(community)),
                 u"true"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"controlSwitch_only_admins_can_send"_s));
    STEP(keysBackOn(window(), u"channelControlsRow"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(keysBackOn(window(), u"chatTitle"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    STEP(waitForPage(u"homeShell"_s));

    // Started again, the saved account continues; then it signs out from Settings.
    quit();
    QVERIFY(start(m_backend->appEnvFile()));
    STEP(waitForPage(u"launcherLoginScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
    QTRY_VERIFY(shownText(page(), u"@"_s + keptName));
    STEP(tabTo(
        [&](QQuickItem* item) {
            return readerName(item).startsWith(u"Continue as "_s) &&
                   readerName(item).endsWith(u"(@"_s + username + u")"_s);
        },
        u"the saved account"_s));
    QTest::keyClick(window(), Qt::Key_Return);
    STEP(waitForPage(u"homeShell"_s));
    QTRY_COMPARE_WITH_TIMEOUT(homeState()->property("activeProfileId").toString(), me, 10000);
    STEP(enterOn(u"menuButton"_s));
    STEP(waitForPage(u"settingsScreen"_s));
    STEP(enterOn(u"logOutTile"_s));
    QTRY_VERIFY(shown(u"logOutConfirm"_s));
    STEP(enterOn(u"logOutConfirm"_s));
    STEP(waitForPage(u"launcherLoginScreen"_s));
}
