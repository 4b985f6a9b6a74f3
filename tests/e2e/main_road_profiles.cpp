// The main road through profiles, earnings, thoughts and the profile settings that must survive
// a restart.

#include "main_road.h"

// A mention in the chat opens the mentioned member's profile; Follow stores the relation
// under the signed-in account and turns into "Following"; Message opens the mini chat with
// that member.
void TestMainRoad::profileFromMentionFollowMessage()
{
    // As the account signed in by e-mail: following needs the session's user.
    STEP(beHomeAs(m_newUsername, m_newUserId));
    const QString me = m_newUserId;
    QString peerName;
    const QString peer = m_backend->createProfileOrWarn(&peerName);
    QVERIFY(!peer.isEmpty());
    sql(u"UPDATE public.profiles SET bio = 'Runs at dawn', followers_count = 0 WHERE id = "
        "'%1'; INSERT INTO public.community_members (community_id, user_id, role, status) "
        "VALUES ('%2', '%1', 'member', 'active') ON CONFLICT (community_id, user_id) DO "
        "UPDATE SET status = 'active'; INSERT INTO public.community_messages (community_id, "
        "sender_id, message_text) VALUES ('%2', '%1', 'Ask @%3 about the route')"_s.arg(
            peer, m_communityId, peerName));

    STEP(openChat());
    QQuickItem* text = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (text = shownWhere(page(),
                           [&](QQuickItem* item) {
                               return item->objectName() == u"smartText"_s &&
                                      item->property("text").toString().contains(u"@"_s + peerName);
                           })),
        15000);
    STEP(waitStill(text));
    // The mention's place in the laid-out text.
    QPoint at(-1, -1);
    for (qreal y = 2; y < text->height() && at.x() < 0; y += 4) {
        for (qreal x = 2; x < text->width(); x += 4) {
            QString link;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                      Q_ARG(qreal, y));
            if (link.startsWith(u"span:"_s)) {
                at = text->mapToScene(QPointF(x + 2, y)).toPoint();
                break;
            }
        }
    }
    QVERIFY2(at.x() >= 0, "no mention link in the message");
    QTest::mouseClick(window(), Qt::LeftButton, {}, at);

    STEP(waitForPage(u"otherUsersProfileScreen"_s));
    QQuickItem* follow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((follow = shownItem(page(), u"followButton"_s)), 15000);
    STEP(checkText(page(), u"Runs at dawn"_s));
    QCOMPARE(follow->property("text").toString(), u"Follow"_s);
    STEP(checkSeen(follow));
    STEP(checkControlsNamed(u"another user's profile"_s));
    shot(u"40-other-profile"_s);

    STEP(click(follow));
    QTRY_COMPARE_WITH_TIMEOUT(follow->property("text").toString(), u"Following"_s, 10000);
    QTRY_COMPARE(sql(u"SELECT status FROM public.followers WHERE following_id = '%1' AND "
                     "follower_id = '%2'"_s.arg(peer, me)),
                 u"accepted"_s);
    shot(u"41-following"_s);

    STEP(click(shownItem(page(), u"messageButton"_s)));
    QPointer<QObject> drawer;
    QTRY_VERIFY_WITH_TIMEOUT((drawer = openPopup(u"miniChatDrawer"_s)), 15000);
    QTRY_VERIFY(shown(u"miniChatScreen"_s));
    QCOMPARE(drawer->property("values").toMap().value(u"otherUserId"_s).toString(), peer);
    QCOMPARE(drawer->property("values").toMap().value(u"profileId"_s).toString(), me);
    shot(u"42-profile-mini-chat"_s);
    STEP(click(shown(u"miniChatBack"_s)));
    QTRY_VERIFY(!drawer || !drawer->property("visible").toBool());

    STEP(click(shownItem(page(), u"profileBackButton"_s)));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// --- Earnings and payouts ---
// A verified creator with a wallet opens the earnings page, withdraws behind a new lock and
// finds the request listed with the balance lowered.
void TestMainRoad::earningsDashboardWithdrawalListed()
{
    // As the account signed in by e-mail: verification needs its session.
    STEP(beHomeAs(m_newUsername, m_newUserId));
    sql(u"UPDATE public.profiles SET is_verified = true WHERE id = '%1'"_s.arg(m_newUserId));
    window()->resize(390, 844);
    QQuickItem* layout = nullptr;
    QTRY_VERIFY((layout = shown(u"homePane"_s)));
    QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 1));
    QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
    // The first time the page is shown on this installation it offers monetisation once, to an
    // account that earns nothing yet.
    QObject* prompt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((prompt = openPopup(u"monetizationPromptDialog"_s)), 10000);
    QQuickItem* piggy = shown(u"piggyAnimation"_s);
    QVERIFY(piggy);
    // Plays while someone uses the program: the pointer moving over it says so.
    QTest::mouseMove(window(), centre(piggy));
    QTRY_VERIFY(piggy->property("playing").toBool());
    STEP(checkSeen(piggy, false));
    STEP(checkText(window()->contentItem(), u"Unlock Daily Earnings"_s));
    shot(u"40-monetization-prompt"_s);
    STEP(click(shown(u"startEarningButton"_s)));
    QTRY_VERIFY(!prompt->property("visible").toBool());
    QVERIFY(!piggy->property("playing").toBool());
    QQuickItem* action = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((action = shown(u"dashboardAction"_s)), 10000);
    sql(u"INSERT INTO public.creator_wallets (creator_id, wallet_balance_usd, lifetime_earnings)"
        " VALUES ('%1', 30, 30) ON CONFLICT (creator_id) DO UPDATE SET wallet_balance_usd = 30"_s
            .arg(m_newUserId));
    // The page loaded before the wallet was arranged: its refresh button loads again.
    QQuickItem* refresh = nullptr;
    QTRY_VERIFY((refresh = shown(u"dashboardRefresh"_s)) && refresh->isEnabled());
    STEP(click(refresh));
    QTRY_COMPARE_WITH_TIMEOUT(action->property("text").toString(), u"Withdraw"_s, 10000);
    STEP(checkText(page(), u"$30.00"_s));
    STEP(checkSeen(shown(u"verifiedMark"_s), false));
    STEP(checkControlsNamed(u"earnings page"_s));
    shot(u"40-earnings"_s);
    // Further down the page, above the foot that the bar, the pill and the handle keep.
    STEP(scrollTo(shownText(page(), u"No withdrawals yet"_s)));
    STEP(checkText(page(), u"No withdrawals yet"_s));
    // To the end of the page, where the button stands clear of the navigation bar.
    QQuickItem* flick = shown(u"earningsFlick"_s);
    QVERIFY(flick);
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    STEP(waitStill(action));
    STEP(click(action));
    STEP(waitForPage(u"withdrawFlowScreen"_s));
    STEP(typeInto(shownItem(page(), u"lockNewPasswordInput"_s), u"payout1"_s));
    STEP(typeInto(shownItem(page(), u"lockConfirmPasswordInput"_s), u"payout1"_s));
    STEP(checkControlsNamed(u"withdrawal lock"_s));
    STEP(click(shownItem(page(), u"withdrawPrimary"_s)));
    QQuickItem* amount = nullptr;
    QTRY_VERIFY((amount = shownItem(page(), u"amountFieldInput"_s)));
    const QList<std::pair<QString, QString>> entries = {
        {u"amountFieldInput"_s, u"12.5"_s},     {u"holderFieldInput"_s, u"Ann Lee"_s},
        {u"bankNameFieldInput"_s, u"Harbor"_s}, {u"accountFieldInput"_s, u"12344821"_s},
        {u"identifierFieldInput"_s, u"HARB"_s}, {u"addressFieldInput"_s, u"1 Quay"_s}};
    for (const auto& [name, text] : entries) {
        QQuickItem* field = shownItem(page(), name);
        STEP(scrollTo(field));
        STEP(typeInto(field, text));
    }
    STEP(checkControlsNamed(u"payout details"_s));
    shot(u"41-payout-details"_s);
    QQuickItem* submit = shownItem(page(), u"withdrawPrimary"_s);
    STEP(scrollTo(submit));
    STEP(click(submit));
    QQuickItem* done = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((done = shown(u"withdrawDone"_s)), 10000);
    STEP(checkText(window()->contentItem(), u"Request submitted"_s));
    shot(u"42-withdrawal-done"_s);
    STEP(click(done));
    STEP(waitForPage(u"homeShell"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shownText(page(), u"12.50 USD"_s), 10000);
    STEP(checkText(page(), u"$17.50"_s));
    STEP(checkText(page(), u"PENDING"_s));
    QCOMPARE(sql(u"SELECT wallet_balance_usd FROM public.creator_wallets WHERE creator_id = "
                 "'%1'"_s.arg(m_newUserId)),
             u"17.5"_s);
    shot(u"43-withdrawal-listed"_s);
    QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 0));
}

// From the narrow home's menu a person opens settings, writes a new bio in the bio editor and
// saves it; the header shows it, and after a restart the settings page shows it again. The bio
// is past the header's three lines: the header shows its start, and "View more" the whole of it.
void TestMainRoad::settingsBioSurvivesRestart()
{
    QVERIFY(!m_username.isEmpty());
    const auto openSettings = [&] {
        STEP(signInAs(m_username, m_profileId));
        window()->resize(390, 844);
        QQuickItem* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
        STEP(click(menu));
        STEP(waitForPage(u"settingsScreen"_s));
    };
    const QString tail = u"and home along the river as the city wakes."_s;
    const QString bio = u"Road bio #e2e "_s + test::uniqueSuffix() +
                        u" Out on the harbour path before sunrise, coffee at the pier, past the "
                        "old mills and the lock gates, "_s +
                        tail;
    STEP(openSettings());
    QQuickItem* tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = shownItem(page(), u"addBioTile"_s)), 10000);
    STEP(scrollTo(tile));
    STEP(checkSeen(tile));
    STEP(checkControlsNamed(u"settings"_s));
    shot(u"40-settings"_s);
    STEP(click(tile));
    STEP(waitForPage(u"bioEditorScreen"_s));
    QQuickItem* field = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((field = shownItem(page(), u"bioField"_s)), 10000);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keySequence(window(), QKeySequence::SelectAll);
    QTest::keyClick(window(), Qt::Key_Delete);
    typeKeys(bio);
    QTRY_COMPARE(field->property("text").toString(), bio);
    STEP(checkSeen(shownItem(page(), u"viewLinksButton"_s)));
    STEP(checkControlsNamed(u"bio editor"_s));
    shot(u"41-bio-editor"_s);
    STEP(click(shownItem(page(), u"bioSaveButton"_s)));
    STEP(waitForPage(u"settingsScreen"_s));
    QQuickItem* shownBio = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((shownBio = shownItem(page(), u"settingsBio"_s)) &&
                                 shownBio->property("text").toString() == bio,
                             10000);
    STEP(checkSeen(shownBio, false));
    QCOMPARE(sql(u"SELECT bio FROM public.profiles WHERE id = '%1'"_s.arg(m_profileId)), bio);

    STEP(openSettings());
    QTRY_VERIFY_WITH_TIMEOUT((shownBio = shownItem(page(), u"settingsBio"_s)) &&
                                 shownBio->property("text").toString() == bio,
                             10000);
    STEP(checkSeen(shownBio, false));
    shot(u"42-settings-after-restart"_s);
    QQuickItem* folded = shownItem(shownBio, u"bioText"_s);
    QVERIFY(folded);
    QTRY_VERIFY(folded->property("text").toString().contains(u"\u2026"_s));
    QVERIFY(!folded->property("text").toString().contains(tail));
    QQuickItem* more = shownItem(shownBio, u"bioViewMore"_s);
    STEP(checkSeen(more));
    STEP(click(more));
    QQuickItem* whole = nullptr;
    QTRY_VERIFY((whole = shown(u"wholeBioText"_s)));
    QTRY_VERIFY(whole->property("text").toString().contains(tail));
    STEP(waitStill(whole));
    STEP(checkSeen(whole, false));
    shot(u"42b-whole-bio"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"wholeBioText"_s));
    STEP(click(shownItem(page(), u"settingsBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// --- Thoughts strip ---
// The account holding the backend session expands the strip, writes a thought in the
// composer and shares it; its bubble leads the strip, the viewer shows it and deletes it.
void TestMainRoad::thoughtsCreateNoteAndSeeIt()
{
    // Notes are written under the session's user: another saved account has none of its own.
    STEP(beHomeAs(m_newUsername, m_newUserId));
    window()->resize(390, 844);
    QQuickItem* strip = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((strip = shown(u"thoughtsManager"_s)), 10000);
    QObject* state = qvariant_cast<QObject*>(strip->property("state"));
    QVERIFY(state);
    QQuickItem* toggle = shownItem(strip, u"thoughtsToggle"_s);
    STEP(waitStill(toggle));
    STEP(checkSeen(toggle));
    if (!state->property("expanded").toBool())
        STEP(click(toggle));
    QTRY_VERIFY(state->property("expanded").toBool());
    QQuickItem* create = nullptr;
    QTRY_VERIFY((create = shownItem(strip, u"createNoteButton"_s)));
    // The row opens by growing its clipped height while the button already sits at its
    // place: until the whole button shows, its centre lies over the filter chips below.
    QTRY_VERIFY(
        create->mapRectToItem(strip, QRectF(0, 0, create->width(), create->height())).bottom() <=
        strip->height());
    STEP(waitStill(shown(u"pageBody"_s)));
    STEP(checkSeen(create));
    STEP(checkControlsNamed(u"thoughts strip"_s));
    shot(u"40-thoughts-strip"_s);
    STEP(click(create));

    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shown(u"noteTextField"_s)));
    STEP(waitStill(field));
    const QString thought = u"thinking out loud "_s + test::uniqueSuffix();
    STEP(typeInto(field, thought));
    QTRY_COMPARE(shown(u"composerPreviewText"_s)->property("text").toString(), thought);
    STEP(checkControlsNamed(u"note composer"_s));
    shot(u"41-note-composer"_s);
    QQuickItem* share = shown(u"shareNoteButton"_s);
    STEP(checkSeen(share));
    STEP(click(share));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(u"noteTextField"_s), 10000);
    QString noteId;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(noteId = sql(u"SELECT id FROM public.notes WHERE user_id = '%1' AND content = '%2'"_s.arg(
              m_newUserId, thought)))
             .isEmpty(),
        10000);

    QQuickItem* bubble = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((bubble = shownItem(strip, u"noteBubble_"_s + noteId)), 10000);
    QTRY_VERIFY(shownNamedText(bubble, u"noteBubbleText"_s, thought));
    QTRY_VERIFY(shownNamedText(bubble, u"noteBubbleLabel"_s, u"You"_s));
    QCOMPARE(test::accessibleNameOf(bubble), u"Thought of You: "_s + thought);
    STEP(waitStill(bubble));
    STEP(checkSeen(bubble));
    shot(u"42-thoughts-strip-with-note"_s);
    STEP(click(bubble));

    QQuickItem* text = nullptr;
    QTRY_VERIFY((text = shown(u"noteViewerText"_s)));
    QCOMPARE(text->property("text").toString(), thought);
    QQuickItem* remove = shown(u"deleteNoteButton"_s);
    STEP(waitStill(remove));
    STEP(checkSeen(remove));
    STEP(checkControlsNamed(u"note viewer"_s));
    shot(u"43-note-viewer"_s);
    STEP(click(remove));
    QTRY_VERIFY(!shown(u"noteViewerText"_s));
    QTRY_COMPARE_WITH_TIMEOUT(
        sql(u"SELECT count(*) FROM public.notes WHERE id = '%1'"_s.arg(noteId)), u"0"_s, 10000);
    QTRY_VERIFY(!shownItem(strip, u"noteBubble_"_s + noteId));
}

// A partner opens the hub from the pill, sends a message to the developers, an airdrop
// request and a priority ticket through their sheets, and finds the three listed.
void TestMainRoad::partnerHubRequestsSent()
{
    QVERIFY(!m_newUserId.isEmpty());
    sql(u"INSERT INTO public.creator_partner_programs (creator_id, is_active, "
        "monetization_unlocked, verified_badge, program_tier) VALUES ('%1', true, true, true, "
        "'partner') ON CONFLICT (creator_id) DO UPDATE SET is_active = true, "
        "program_tier = 'partner'"_s.arg(m_newUserId));
    // The pill follows the programme read at the start.
    STEP(signInAs(m_newUsername, m_newUserId));
    window()->resize(390, 844);
    QQuickItem* pill = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((pill = shown(u"partnerPill"_s)), 10000);
    STEP(click(pill));
    STEP(waitForPage(u"partnerDashboardScreen"_s));
    STEP(checkControlsNamed(u"partner hub"_s));

    struct Request
    {
        QString card, sheet, item, message;
    };
    const QString suffix = test::uniqueSuffix();
    const QList<Request> requests = {
        {u"developerCard"_s, u"developerSheet"_s, {}, u"Hello devs "_s + suffix},
        {u"airdropCard"_s, u"airdropSheet"_s, u"Gold Crown"_s, u"For my lounge "_s + suffix},
        {u"supportCard"_s, u"supportSheet"_s, {}, u"Upload stalls "_s + suffix},
    };
    for (const Request& request : requests) {
        QQuickItem* card = shownItem(page(), request.card);
        STEP(scrollTo(card));
        STEP(click(card));
        QObject* sheet = nullptr;
        QTRY_VERIFY2((sheet = openPopup(request.sheet)), qPrintable(request.sheet));
        if (!request.item.isEmpty())
            STEP(typeInto(shown(u"requestItemField"_s), request.item));
        STEP(typeInto(shown(u"requestTextArea"_s), request.message));
        STEP(checkControlsNamed(request.sheet));
        shot(u"44-"_s + request.sheet);
        STEP(click(shown(u"requestSend"_s)));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(shownText(page(), request.message), 10000);
        // Its row is read out as one entry, the message included.
        QVERIFY(shownWhere(page(), [&](QQuickItem* item) {
            return test::accessibleNameOf(item).endsWith(u": "_s + request.message);
        }));
    }
    STEP(checkText(page(), u"Get Special Airdrop (1/2 Used)"_s));
    QCOMPARE(sql(u"SELECT string_agg(request_type || ':' || coalesce(item_details, '-'), ',' "
                 "ORDER BY created_at) FROM public.creator_connect WHERE creator_id = '%1' "
                 "AND message LIKE '%% %2'"_s.arg(m_newUserId, suffix)),
             u"developer_contact:-,special_airdrop:Gold Crown,priority_support:-"_s);
    shot(u"45-partner-hub-requests"_s);
    STEP(click(shownItem(page(), u"hubBack"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// Wide, the hub is a tab; its reports card opens the settlement reports with their chart,
// totals and daily runs.
void TestMainRoad::settlementReportsWithChart()
{
    QVERIFY(!m_newUserId.isEmpty());
    sql(u"INSERT INTO public.creator_daily_earnings (creator_id, date, earning, total_zaps) "
        "SELECT '%1', current_date - n, 1.5 * n, 10 * n FROM generate_series(1, 4) AS n "
        "ON CONFLICT (creator_id, date) DO NOTHING"_s.arg(m_newUserId));
    STEP(beHomeAs(m_newUsername, m_newUserId));
    window()->resize(1400, 900);
    QTRY_VERIFY(shown(u"rightSide"_s));
    QQuickItem* pill = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((pill = shown(u"partnerPill"_s)), 10000);
    STEP(click(pill));
    QQuickItem* hub = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((hub = shown(u"partnerDashboardScreen"_s)), 10000);
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = shownItem(hub, u"reportsCard"_s)), 10000);
    STEP(click(card));
    QObject* sheet = nullptr;
    QTRY_VERIFY((sheet = openPopup(u"settlementReportsSheet"_s)));
    QQuickItem* chart = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((chart = shown(u"settlementChart"_s)), 10000);
    STEP(checkSeen(chart, false));
    STEP(checkText(window()->contentItem(), u"4 Runs"_s));
    // 10 + 20 + 30 + 40 zaps settled; yesterday's run on top.
    STEP(checkText(shown(u"settledZapsCard"_s), u"100"_s));
    STEP(checkText(window()->contentItem(), u"+$1.5000"_s));
    STEP(checkControlsNamed(u"settlement reports"_s));
    shot(u"46-settlement-reports"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    window()->resize(390, 844);
    QTRY_VERIFY(!shown(u"rightSide"_s));
}

// Pulled down, the dashboard loads again and shows the wallet as the backend has it now.
void TestMainRoad::dashboardPullToRefresh()
{
    QVERIFY(!m_newUserId.isEmpty());
    STEP(beHomeAs(m_newUsername, m_newUserId));
    window()->resize(390, 844);
    QQuickItem* layout = nullptr;
    QTRY_VERIFY((layout = shown(u"homePane"_s)));
    QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 1));
    QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
    QQuickItem* balance = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((balance = shown(u"balanceValue"_s)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownText(page(), u"Updating"_s), 10000);
    sql(u"UPDATE public.creator_wallets SET wallet_balance_usd = 21.25 WHERE creator_id = "
        "'%1'"_s.arg(m_newUserId));
    QVERIFY(balance->property("text").toString() != u"$21.25"_s);

    QQuickItem* flick = shown(u"earningsFlick"_s);
    QVERIFY(flick);
    flick->setProperty("contentY", 0);
    QQuickItem* score = shown(u"scoreValue"_s);
    STEP(waitStill(score));
    const QPoint from = centre(score);
    QTest::mousePress(window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(window(), from + QPoint(0, step * 12), 16);
    const qreal threshold = shown(u"earningsPage"_s)->property("pullThreshold").toReal();
    QTRY_VERIFY(flick->property("verticalOvershoot").toReal() < -threshold);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, from + QPoint(0, 240), 16);
    QTRY_COMPARE_WITH_TIMEOUT(balance->property("text").toString(), u"$21.25"_s, 10000);
    STEP(checkSeen(balance, false));
    shot(u"47-dashboard-refreshed"_s);
    QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 0));
}

// The song picker's search is an outside service (faked here); the chosen song is stored
// and the settings page still shows it after a restart.
void TestMainRoad::settingsProfileSongSurvivesRestart()
{
    QVERIFY(!m_username.isEmpty());
    const QByteArray answer =
        R"({"resultCount":1,"results":[{"trackId":7001,"trackName":"Harbour Lights",)"
        R"("artistName":"The Road Band","artworkUrl100":"","previewUrl":""}]})";
    test::FakeHttpServer songs([&](const test::FakeHttpServer::Request& request) {
        if (request.url.path() == u"/search"_s)
            return test::FakeHttpServer::Reply{200, answer};
        return test::FakeHttpServer::Reply{404, "{}"};
    });
    // Settings read the process environment before the .env file.
    const QByteArray noCatalogue = qgetenv("ITUNES_HOST");
    qputenv("ITUNES_HOST", songs.origin().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("ITUNES_HOST", noCatalogue); });
    sql(u"DELETE FROM public.profile_music WHERE user_id = '%1'"_s.arg(m_profileId));
    const auto openSettings = [&] {
        STEP(signInAs(m_username, m_profileId));
        window()->resize(390, 844);
        QQuickItem* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
        STEP(click(menu));
        STEP(waitForPage(u"settingsScreen"_s));
    };
    STEP(openSettings());
    QVERIFY(!shownItem(page(), u"songPill"_s));
    QQuickItem* tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = shownItem(page(), u"addMusicTile"_s)), 10000);
    STEP(scrollTo(tile));
    STEP(click(tile));
    QQuickItem* select = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((select = shown(u"selectButton"_s)), 10000);
    QTRY_VERIFY(shownText(shown(u"musicScreen"_s), u"Harbour Lights"_s));
    STEP(waitStill(select));
    STEP(checkControlsNamed(u"music picker"_s));
    shot(u"50-profile-music-picker"_s);
    STEP(click(select));
    QTRY_VERIFY(!shown(u"musicScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamedText(page(), u"songTitle"_s, u"Harbour Lights"_s), 10000);
    STEP(checkText(window()->contentItem(), u"Profile music updated"_s));
    QCOMPARE(sql(u"SELECT apple_music_id || '|' || song_artist FROM public.profile_music "
                 "WHERE user_id = '%1' AND is_active"_s.arg(m_profileId)),
             u"7001|The Road Band"_s);

    STEP(openSettings());
    QQuickItem* title = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((title = shownNamedText(page(), u"songTitle"_s, u"Harbour Lights"_s)),
                             10000);
    STEP(checkSeen(title, false));
    shot(u"51-profile-song-after-restart"_s);
}

// The photo sheet's "Change Profile Picture" and the banner button each pick a picture
// through the file dialog; both pictures show again after a restart.
void TestMainRoad::settingsPhotoAndBannerSurviveRestart()
{
    QVERIFY(!m_username.isEmpty());
    const auto pictureFile = [&](const QString& name, const QColor& colour) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = m_home.filePath(name);
        return picture.save(path) ? path : QString();
    };
    const QColor photoColour(0x2e, 0xb8, 0x5c);
    const QColor bannerColour(0xd9, 0x3a, 0x8f);
    const QString photoPath = pictureFile(u"road-photo.png"_s, photoColour);
    const QString bannerPath = pictureFile(u"road-banner.jpg"_s, bannerColour);
    QVERIFY(!photoPath.isEmpty() && !bannerPath.isEmpty());
    const auto openSettings = [&] {
        STEP(signInAs(m_username, m_profileId));
        window()->resize(390, 844);
        QQuickItem* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
        STEP(click(menu));
        STEP(waitForPage(u"settingsScreen"_s));
    };
    // The middle of the item shows the picture's colour.
    const auto shows = [&](QQuickItem* item, const QColor& colour) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QRgb pixel = window()->grabWindow().pixel(centre.toPoint());
        return colourDistance(pixel, colour.rgb()) < 60;
    };

    STEP(openSettings());
    QQuickItem* photo = shownItem(page(), u"settingsPhoto"_s);
    STEP(click(photo));
    QQuickItem* change = nullptr;
    QTRY_VERIFY((change = shown(u"changePhoto"_s)));
    // The sheet slides up from below the window: wait until its last row is in and still.
    QTRY_VERIFY(change->mapRectToScene(QRectF(0, 0, change->width(), change->height())).bottom() <=
                window()->height());
    STEP(waitStill(change));
    QVERIFY(shown(u"viewPhoto"_s) && shown(u"addThought"_s));
    STEP(checkControlsNamed(u"photo sheet"_s));
    shot(u"52-photo-sheet"_s);
    STEP(click(change));
    STEP(chooseFile(photoPath));
    QTRY_VERIFY_WITH_TIMEOUT(shows(photo, photoColour), 20000);

    QQuickItem* bannerButton = shownItem(page(), u"changeBannerButton"_s);
    STEP(checkSeen(bannerButton));
    STEP(click(bannerButton));
    STEP(chooseFile(bannerPath));
    QQuickItem* banner = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (banner = shownItem(page(), u"bannerImage"_s)) && shows(banner, bannerColour), 20000);
    shot(u"53-photo-and-banner"_s);
    const QString stored = sql(u"SELECT avatar_url || '|' || banner_url FROM public.profiles "
                               "WHERE id = '%1'"_s.arg(m_profileId));
    QVERIFY2(stored.contains(u"/avatars/"_s + m_profileId + u"/profile.png"_s), qPrintable(stored));
    QVERIFY2(stored.contains(u"/banners/"_s + m_profileId + u'_'), qPrintable(stored));

    STEP(openSettings());
    photo = shownItem(page(), u"settingsPhoto"_s);
    QVERIFY(photo);
    QTRY_VERIFY_WITH_TIMEOUT(shows(photo, photoColour), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        (banner = shownItem(page(), u"bannerImage"_s)) && shows(banner, bannerColour), 20000);
    shot(u"54-photo-and-banner-after-restart"_s);

    // "View Profile Picture" shows the photo over the window; a click on it closes it.
    STEP(click(photo));
    QQuickItem* view = nullptr;
    QTRY_VERIFY((view = shown(u"viewPhoto"_s)));
    QTRY_VERIFY(view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).bottom() <=
                window()->height());
    STEP(waitStill(view));
    STEP(click(view));
    QQuickItem* full = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((full = shown(u"photoViewerCloseArea"_s)) && shows(full, photoColour),
                             10000);
    shot(u"54-photo-full-window"_s);
    STEP(click(full));
    QTRY_VERIFY(!shown(u"photoViewerCloseArea"_s));
}

// The rename field starts from the name the profile holds, not the one the shell's account
// remembered; a saved name is stored, and a stored name shows after a restart.
void TestMainRoad::settingsRenameStartsFromStoredName()
{
    QVERIFY(!m_username.isEmpty());
    const QString stored = u"road_"_s + test::uniqueSuffix().left(6);
    const QString renamed = stored + u"_x"_s;
    sql(u"UPDATE public.profiles SET username = '%1' WHERE id = '%2'"_s.arg(stored, m_profileId));
    const auto restore = qScopeGuard([&] {
        sql(u"UPDATE public.profiles SET username = '%1' WHERE id = '%2'"_s.arg(m_username,
                                                                                m_profileId));
    });
    const auto openRename = [&](const QString& listed, const QString& expected) {
        STEP(signInAs(listed, m_profileId));
        window()->resize(390, 844);
        QQuickItem* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
        STEP(click(menu));
        STEP(waitForPage(u"settingsScreen"_s));
        STEP(click(shownItem(page(), u"renameButton"_s)));
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = shown(u"renameField"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), expected, 10000);
    };
    STEP(openRename(stored, stored));
    QQuickItem* field = shown(u"renameField"_s);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_End);
    typeKeys(u"_x"_s);
    QTRY_COMPARE(field->property("text").toString(), renamed);
    STEP(checkControlsNamed(u"rename dialog"_s));
    shot(u"55-rename-dialog"_s);
    STEP(click(shown(u"renameSave"_s)));
    QTRY_VERIFY(!shown(u"renameDialog"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamedText(page(), u"settingsUsername"_s, u"@"_s + renamed),
                             10000);
    QCOMPARE(sql(u"SELECT username FROM public.profiles WHERE id = '%1'"_s.arg(m_profileId)),
             renamed);

    // The shell's account still holds the name it signed in with; the page reopened from it
    // gives the field the stored one, here changed meanwhile on another device.
    const QString elsewhere = stored + u"_y"_s;
    sql(u"UPDATE public.profiles SET username = '%1' WHERE id = '%2'"_s.arg(elsewhere,
                                                                            m_profileId));
    STEP(click(shownItem(page(), u"settingsBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    STEP(click(shown(u"menuButton"_s)));
    STEP(waitForPage(u"settingsScreen"_s));
    STEP(click(shownItem(page(), u"renameButton"_s)));
    QTRY_VERIFY((field = shown(u"renameField"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), elsewhere, 10000);
    STEP(click(shown(u"renameCancel"_s)));
    QTRY_VERIFY(!shown(u"renameDialog"_s));

    STEP(openRename(elsewhere, elsewhere));
    STEP(click(shown(u"renameCancel"_s)));
    QTRY_VERIFY(!shown(u"renameDialog"_s));
}

// The account approved in the mobile app has no backend session: its dashboard says so in place
// of money and leads to the e-mail code sign-in, which refuses another account's address (its
// code included) and leaves this account as it was.
void TestMainRoad::sessionlessDashboardRefusesAnotherAddress()
{
    QVERIFY(!m_newUserEmail.isEmpty());
    STEP(beHomeAs(m_username, m_profileId));
    window()->resize(390, 844);
    QQuickItem* layout = nullptr;
    QTRY_VERIFY((layout = shown(u"homePane"_s)));
    QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 1));
    QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"emailSignInCard"_s)), 10000);
    QVERIFY(!shown(u"lifetimeValue"_s));
    shot(u"66-sessionless-dashboard"_s);
    STEP(click(shownItem(card, u"emailSignInButton"_s)));
    QQuickItem* address = nullptr;
    QTRY_VERIFY((address = shown(u"emailSignInAddress"_s)));
    STEP(checkControlsNamed(u"e-mail code sheet"_s));
    STEP(typeInto(address, m_newUserEmail));
    STEP(click(shown(u"emailSignInSend"_s)));
    STEP(waitForPage(u"otpVerificationScreen"_s));
    const QString code =
        sql(u"SELECT code FROM auth.one_time_codes WHERE lower(email) = lower('%1') "
            "ORDER BY id DESC LIMIT 1"_s.arg(m_newUserEmail));
    QCOMPARE(code.size(), 6);
    QQuickItem* codeField = shownItem(page(), u"codeField"_s);
    QVERIFY(codeField);
    QTRY_VERIFY(codeField->hasActiveFocus());
    typeKeys(code);
    QTRY_VERIFY_WITH_TIMEOUT(
        shownNamedText(window()->contentItem(), u"snackBarText"_s,
                       u"That address is not this profile's. Go back and enter the e-mail "
                       "address of this profile."_s),
        10000);
    shot(u"66-another-address-refused"_s);
    STEP(click(shownItem(page(), u"backButton"_s)));
    QTRY_COMPARE(pageName(), u"homeShell"_s);
    QCOMPARE(homeState()->property("activeProfileId").toString(), m_profileId);
    QTRY_VERIFY(shown(u"emailSignInCard"_s));
    QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 0));
    QTRY_COMPARE(layout->property("pagePosition").toReal(), 0.0);
}
