// The main road through joining, leaving and creating communities, and renaming one.

#include "main_road.h"

// A restart lists the bound account; "Add another account", an e-mail code (read as
// scripts/localbackend otp reads it; a wrong one first), a username and no photo end in the new
// user's home.
void TestMainRoad::emailSignUpLandsInOwnHome()
{
    quit();
    QVERIFY(start(m_backend->appEnvFile()));
    STEP(waitForPage(u"launcherLoginScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
    STEP(checkText(page(), u"@"_s + m_username));
    STEP(checkControlsNamed(u"account list after restart"_s));
    STEP(click(shown(u"addAnotherAccount"_s)));
    // The policy was accepted when the first account was added: not asked again.
    QTRY_VERIFY(shown(u"emailField"_s));
    QVERIFY(!shown(u"privacyGate"_s));
    STEP(checkControlsNamed(u"e-mail sign-in"_s));

    const QString email = test::uniqueEmail();
    m_newUserEmail = email;
    STEP(typeInto(shown(u"emailField"_s), email));
    STEP(click(shown(u"getOtpButton"_s)));
    STEP(waitForPage(u"otpVerificationScreen"_s));
    STEP(checkAlive(page()));
    STEP(checkText(page(), u"Check your email"_s));
    STEP(checkControlsNamed(u"e-mail code"_s));
    shot(u"09-otp"_s);
    const QString code =
        sql(u"SELECT code FROM auth.one_time_codes WHERE lower(email) = lower('%1') "
            "ORDER BY id DESC LIMIT 1"_s.arg(email));
    QCOMPARE(code.size(), 6);
    QQuickItem* codeField = shownItem(page(), u"codeField"_s);
    QVERIFY(codeField);
    QTRY_VERIFY(codeField->hasActiveFocus());
    // A wrong code is refused with the backend's reason and costs the right one nothing: the
    // field empties and takes the keys again.
    QString wrong = code;
    wrong[5] = QChar(u'0' + (code.at(5).digitValue() + 1) % 10);
    typeKeys(wrong);
    QTRY_VERIFY_WITH_TIMEOUT(shownNamedText(window()->contentItem(), u"snackBarText"_s,
                                            u"Token has expired or is invalid"_s),
                             10000);
    QTRY_VERIFY(codeField->property("text").toString().isEmpty());
    QTRY_VERIFY(codeField->hasActiveFocus());
    typeKeys(code);

    STEP(waitForPage(u"chooseUsernameScreen"_s));
    STEP(checkAlive(page()));
    STEP(checkText(page(), u"Choose a username"_s));
    m_newUsername = test::uniqueUsername();
    STEP(typeInto(shownItem(page(), u"usernameField"_s), m_newUsername));
    STEP(checkControlsNamed(u"choose a username"_s));
    shot(u"10-choose-username"_s);
    STEP(click(shownItem(page(), u"continueButton"_s)));

    STEP(waitForPage(u"addProfilePhotoScreen"_s));
    STEP(checkAlive(page()));
    STEP(checkText(page(), u"Add Profile Photo"_s));
    STEP(checkSeen(shownItem(page(), u"skipButton"_s)));
    STEP(checkControlsNamed(u"profile photo"_s));
    shot(u"11-photo"_s);
    STEP(click(shownItem(page(), u"skipButton"_s)));

    // The new user's home slides in from the right.
    STEP(checkEntrance(u"homeShell"_s, [](QQuickItem* p) { return p->x() > 0; }));
    STEP(checkAlive(page()));
    m_newUserId = sql(u"SELECT id FROM profiles WHERE username = '%1'"_s.arg(m_newUsername));
    QVERIFY(!m_newUserId.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(homeState()->property("activeProfileId").toString(), m_newUserId,
                              5000);
    // The finished sign-up pages are gone: home is the first page.
    QTRY_COMPARE(routes()->property("depth").toInt(), 1);
    QTest::qWait(700);
    shot(u"12-new-home"_s);
}

// After a restart both accounts are listed.
void TestMainRoad::restartListsBothAccounts()
{
    QVERIFY(!m_newUsername.isEmpty());
    quit();
    QVERIFY(start(m_backend->appEnvFile()));
    STEP(waitForPage(u"launcherLoginScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
    STEP(checkText(page(), u"@"_s + m_username));
    STEP(checkText(page(), u"@"_s + m_newUsername));
    shot(u"13-restart"_s);
    STEP(click(shownText(page(), u"@"_s + m_newUsername)));
    STEP(waitForPage(u"homeShell"_s));
    QTRY_COMPARE(homeState()->property("activeProfileId").toString(), m_newUserId);
}

// Narrow: the home search finds an open community; its preview shows what it is and the
// join button; joining replaces the preview with the community's chat, and the new member
// is stored once.
void TestMainRoad::previewJoinThenChat()
{
    QVERIFY(!m_newUserId.isEmpty());
    window()->resize(390, 844);
    QTRY_VERIFY(!shown(u"rightSide"_s));
    const QString token = test::uniqueSuffix().left(8);
    const QString name = u"Trail Finders "_s + token;
    const QString owner = m_backend->createProfileOrWarn();
    const QString community = test::CommunitySeed(name)
                                  .owner(owner)
                                  .slug(u"trail-"_s + token)
                                  .set(u"description"_s, u"Weekend hikes and maps."_s)
                                  .set(u"member_count"_s, 1499)
                                  .create(*m_backend);
    QVERIFY(!community.isEmpty());

    STEP(click(shown(u"searchBar"_s)));
    STEP(waitForPage(u"searchCommunitiesScreen"_s));
    STEP(typeInto(shownItem(page(), u"searchField"_s), token));
    QQuickItem* result = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((result = shownText(shownItem(page(), u"communityResults"_s), name)),
                             10000);
    STEP(click(result));
    STEP(waitForPage(u"communityPreviewScreen"_s));
    QQuickItem* join = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((join = shownItem(page(), u"joinButton"_s)), 10000);
    QTRY_COMPARE(join->property("text").toString(), u"Join Community"_s);
    STEP(checkSeen(join));
    STEP(checkText(page(), name));
    STEP(checkText(page(), u"1.5k Members"_s));
    STEP(checkText(page(), u"Weekend hikes and maps."_s));
    STEP(checkSeen(shownItem(page(), u"notNowButton"_s)));
    STEP(checkControlsNamed(u"community preview"_s));
    shot(u"14-preview"_s);

    STEP(click(join));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(checkAlive(page()));
    STEP(checkText(page(), name));
    QCOMPARE(sql(u"SELECT count(*) FROM public.community_members WHERE community_id = '%1' "
                 "AND user_id = '%2' AND status = 'active'"_s.arg(community, m_newUserId)),
             u"1"_s);
    QCOMPARE(sql(u"SELECT member_count FROM public.communities WHERE id = '%1'"_s.arg(community)),
             u"1500"_s);
    // This account's first chat explains drops once.
    QQuickItem* start = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
    STEP(click(start));
    QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    shot(u"14-joined-chat"_s);
    // The chat replaced the preview: back goes to the search.
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"searchCommunitiesScreen"_s));
    STEP(click(shownItem(page(), u"backButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    // The joined community is on the home page.
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"communityCard_"_s + community), 10000);
}

// Wide: a closed community's preview opens as a tab from the search tab; "Request to
// Join" leaves a pending request, and "Cancel Request" withdraws it in the tab.
void TestMainRoad::previewRequestAndCancelWide()
{
    window()->resize(1280, 800);
    QTRY_VERIFY(shown(u"rightSide"_s));
    const QString token = test::uniqueSuffix().left(8);
    const QString name = u"Night Owls "_s + token;
    const QString owner = m_backend->createProfileOrWarn();
    const QString community =
        test::CommunitySeed(name).owner(owner).slug(u"owls-"_s + token).closed().create(*m_backend);
    QVERIFY(!community.isEmpty());

    STEP(click(shown(u"searchBar"_s)));
    QQuickItem* host = nullptr;
    QTRY_VERIFY((host = shown(u"tabScreenHost"_s)));
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shownItem(host, u"searchField"_s)));
    STEP(typeInto(field, token));
    QQuickItem* result = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((result = shownText(shownItem(host, u"communityResults"_s), name)),
                             10000);
    STEP(click(result));
    QQuickItem* preview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preview = shownItem(host, u"communityPreviewScreen"_s)), 10000);
    QQuickItem* join = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((join = shownItem(preview, u"joinButton"_s)), 10000);
    QTRY_COMPARE(join->property("text").toString(), u"Request to Join"_s);
    // A tab has no way to close itself.
    QVERIFY(!shownItem(preview, u"notNowButton"_s));
    QVERIFY(!shownItem(preview, u"backButton"_s));
    STEP(checkText(preview, u"Private"_s));
    STEP(click(join));

    QQuickItem* cancel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((cancel = shownItem(preview, u"cancelRequestButton"_s)), 10000);
    QQuickItem* pending = shownItem(preview, u"pendingApprovalButton"_s);
    QVERIFY(pending);
    QVERIFY(!pending->isEnabled());
    QCOMPARE(sql(u"SELECT string_agg(status, ',') FROM public.community_join_requests "
                 "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, m_newUserId)),
             u"pending"_s);
    STEP(checkControlsNamed(u"pending request, wide"_s));
    shot(u"15-request-pending"_s);

    STEP(click(cancel));
    QTRY_VERIFY_WITH_TIMEOUT((join = shownItem(preview, u"joinButton"_s)), 10000);
    QTRY_COMPARE(join->property("text").toString(), u"Request to Join"_s);
    QCOMPARE(sql(u"SELECT string_agg(status, ',') FROM public.community_join_requests "
                 "WHERE community_id = '%1' AND user_id = '%2'"_s.arg(community, m_newUserId)),
             u"cancelled"_s);
    shot(u"15-request-cancelled"_s);
    window()->resize(390, 844);
    QTRY_VERIFY(!shown(u"rightSide"_s));
}

// --- Community members and leaving ---
// A member opens the chat's settings, leaves from the page's last row, confirms and is back
// on the app's first page; the membership is left with its rejoin time.
void TestMainRoad::memberLeavesFromSettings()
{
    QCOMPARE(pageName(), u"homeShell"_s);
    const QString owner = m_backend->createProfileOrWarn();
    const QString crew = test::CommunitySeed(u"Leavers"_s).owner(owner).create(*m_backend);
    test::addMembers(*m_backend, crew, {{m_newUserId}});
    sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text) "
        "VALUES ('%1', '%2', 'welcome'); SELECT 1"_s.arg(crew, owner));
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + crew)), 15000);
    // The list re-sorts as the membership arrives: click the card where it settled.
    STEP(waitStill(card));
    STEP(click(card));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    QQuickItem* start = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
    STEP(click(start));
    QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    STEP(click(shownItem(page(), u"chatTitle"_s)));
    STEP(waitForPage(u"communitySettingsScreen"_s));
    // One's own row in the members list opens the member sheet, whose "Exit community" leaves.
    QQuickItem* own = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((own = shownWhere(page(),
                                               [](QQuickItem* item) {
                                                   return item->objectName() == "memberTile"_L1 &&
                                                          item->property("isYou").toBool();
                                               })),
                             10000);
    STEP(scrollTo(own, 0.02));
    STEP(checkSeen(own));
    STEP(checkControlsNamed(u"community settings as a member"_s));
    shot(u"30-member-settings"_s);
    STEP(click(own));
    QQuickItem* exit = nullptr;
    QTRY_VERIFY((exit = shown(u"memberAction_exit"_s)));
    STEP(checkSeen(exit));
    STEP(click(exit));
    QQuickItem* yes = nullptr;
    QTRY_VERIFY((yes = shown(u"confirmYes"_s)));
    QCOMPARE(yes->property("text").toString(), u"Exit"_s);
    STEP(checkSeen(yes));
    STEP(click(yes));
    STEP(waitForPage(u"homeShell"_s));
    QTRY_COMPARE(sql(u"SELECT status || ',' || extract(epoch FROM rejoin_after - left_at) "
                     "FROM public.community_members WHERE community_id = '%1' AND user_id = "
                     "'%2'"_s.arg(crew, m_newUserId)),
                 u"left,600.000000"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        shownNamedText(window()->contentItem(), u"snackBarText"_s,
                       u"You left the community. You can rejoin after 10 minutes."_s),
        5000);
    shot(u"30-left-community"_s);
    // The home page no longer lists it.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(u"communityCard_"_s + crew), 10000);
    // The snack bar times out before the next road starts: it lies over the bottom buttons
    // of a page opened meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(u"snackBarText"_s), 10000);
}

// --- Community creation ---------------------------------------------------------------------
// The plus opens the wizard; intro, profile, details and invite, each step's controls named,
// narrow and wide; "Create Community." with a chosen member ends in the new chat as its
// owner, and the community is on the home page after going back.
void TestMainRoad::createCommunityToChat()
{
    STEP(waitForPage(u"homeShell"_s));
    const QString suffix = test::uniqueSuffix();
    const QString name = u"Trail Crew "_s + suffix;
    STEP(click(shown(u"plusButton"_s)));
    STEP(waitForPage(u"communityCreationScreen"_s));
    STEP(checkText(page(), u"Create a community and earn."_s));
    STEP(checkControlsNamed(u"creation intro"_s));
    shot(u"20-create-intro"_s);
    window()->resize(1280, 800);
    STEP(checkText(page(), u"Create a community and earn."_s));
    shot(u"20-create-intro"_s);
    window()->resize(390, 844);

    const auto next = [&](const QString& stepName) {
        STEP(click(shownItem(page(), u"creationMainButton"_s)));
        QQuickItem* step = shownItem(page(), stepName);
        QVERIFY(step);
        // The page slides until the step stands at the pager's left edge.
        QTRY_VERIFY(qAbs(step->mapToItem(shownItem(page(), u"creationPager"_s), QPointF()).x()) <
                    1);
    };
    STEP(next(u"creationProfileStep"_s));
    STEP(checkText(page(), u"Your Profile."_s));
    QQuickItem* nameField = shownItem(page(), u"nameField"_s);
    QVERIFY(nameField);
    QQuickItem* input = qvariant_cast<QQuickItem*>(nameField->property("input"));
    STEP(typeInto(input, name));
    QQuickItem* handleInput =
        qvariant_cast<QQuickItem*>(shownItem(page(), u"handleField"_s)->property("input"));
    QCOMPARE(handleInput->property("text").toString(), QString()); // the name leaves it be
    STEP(click(shownItem(page(), u"cardTile"_s)));
    QQuickItem* card = nullptr;
    QTRY_VERIFY((card = shown(u"cardChoice_1"_s)));
    STEP(checkControlsNamed(u"card sheet"_s));
    shot(u"21-create-cards"_s);
    STEP(click(card));
    QTRY_VERIFY(!shown(u"cardChoice_1"_s));
    STEP(checkControlsNamed(u"creation profile"_s));
    shot(u"21-create-profile"_s);

    STEP(next(u"creationDetailsStep"_s));
    STEP(checkText(page(), u"Community Details."_s));
    STEP(checkControlsNamed(u"creation details"_s));
    shot(u"22-create-details"_s);
    window()->resize(1280, 800);
    STEP(checkText(page(), u"Community Details."_s));
    shot(u"22-create-details"_s);
    window()->resize(390, 844);

    STEP(next(u"creationInviteStep"_s));
    STEP(checkText(page(), u"Invite Members."_s));
    const QString handle = u"trailcrew"_s + suffix.toLower();
    QTRY_VERIFY(shownItem(page(), u"inviteLinkText"_s)
                    ->property("text")
                    .toString()
                    .endsWith(u"/c/"_s + handle));
    QQuickItem* search = shownItem(page(), u"memberSearchField"_s);
    STEP(scrollTo(search));
    STEP(typeInto(search, m_username));
    QQuickItem* tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = shown(u"memberTile_"_s + m_profileId)), 10000);
    STEP(scrollTo(tile));
    STEP(click(tile));
    STEP(checkText(page(), u"1 selected"_s));
    STEP(checkControlsNamed(u"creation invite"_s));
    shot(u"23-create-invite"_s);
    window()->resize(1280, 800);
    STEP(checkText(page(), u"Invite Members."_s));
    shot(u"23-create-invite"_s);
    window()->resize(390, 844);

    QQuickItem* create = shownItem(page(), u"creationMainButton"_s);
    QCOMPARE(create->property("text").toString(), u"Create Community."_s);
    STEP(click(create));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(checkText(page(), name));
    const QString id = sql(u"SELECT id FROM public.communities WHERE slug = '%1'"_s.arg(handle));
    QVERIFY(!id.isEmpty());
    QCOMPARE(page()->property("profileId").toString(), m_newUserId);
    QCOMPARE(sql(u"SELECT string_agg(user_id || ' ' || role, ',' ORDER BY role DESC) FROM "
                 "public.community_members WHERE community_id = '%1'"_s.arg(id)),
             u"%1 owner,%2 member"_s.arg(m_newUserId, m_profileId));
    // A new community's first visit explains drops once.
    QQuickItem* start = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
    STEP(click(start));
    QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"composerField"_s), 10000);
    STEP(checkControlsNamed(u"created chat"_s));
    shot(u"24-created-chat"_s);
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"communityCard_"_s + id), 15000);
    shot(u"25-created-home"_s);
}

// A tap on the right third of a lone drop closes the viewer, and the same press opens
// nothing in the chat under it: not the drop card it lies over, nor a second viewer.
void TestMainRoad::chatLoneDropTapStaysInTheViewer()
{
    // Back in the first account, whose community holds the drops.
    STEP(beHomeAs(m_username, m_profileId));
    // Wider than a phone, still narrow: the player leaves the chat's edges uncovered and its
    // right third lies over the own drop card.
    window()->resize(600, 844);
    const QString suffix = test::uniqueSuffix();
    const QString picture = storePublicFile(u"lone-%1.jpg"_s.arg(suffix),
                                            jpegOf(QColor(0x3c, 0x5a, 0xe0)), u"image/jpeg"_s);
    QVERIFY(!picture.isEmpty());
    const QString id = u"lone-drop-"_s + suffix;
    sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
        "monetize_to_watch_limit) VALUES ('%1', '%2', '%3', 'image', 'Lone gull', 0)"_s.arg(
            id, m_profileId, picture));
    STEP(openDrop(id, u"Lone gull"_s));
    STEP(checkSeen(waitShown(u"momentSheet"_s), false));

    // The viewers in the window, shown or not, that are not closing.
    const std::function<int(QQuickItem*)> openViewers = [&](QQuickItem* item) {
        int open = 0;
        if (item->objectName() == u"momentWatchScreen"_s) {
            auto* controller = qvariant_cast<QObject*>(item->property("controller"));
            open += controller && !controller->property("closing").toBool() ? 1 : 0;
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            open += openViewers(child);
        return open;
    };
    QCOMPARE(openViewers(window()->contentItem()), 1);

    // A point in the right third of the player that lies over the drop card beneath.
    QQuickItem* card = nullptr;
    for (QQuickItem* row : listRows()) {
        if (shownText(row, u"Lone gull"_s))
            card = shownItem(row, u"momentCard"_s);
    }
    QVERIFY(card);
    QQuickItem* player = waitShown(u"momentPlayer"_s);
    const QRectF third = player->mapRectToScene(
        QRectF(player->width() * 0.7, 0, player->width() * 0.3, player->height()));
    const QRectF under =
        third.intersected(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())));
    const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    QVERIFY2(!under.isEmpty(),
             qPrintable(
                 u"the drop card %1,%2 %3x%4 does not lie under the right third"_s.arg(cardBox.x())
                     .arg(cardBox.y())
                     .arg(cardBox.width())
                     .arg(cardBox.height())));
    shot(u"34-lone-drop"_s);
    QTest::mouseClick(window(), Qt::LeftButton, {}, under.center().toPoint());
    QCOMPARE(openViewers(window()->contentItem()), 0);
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
    QCOMPARE(openViewers(window()->contentItem()), 0);
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    STEP(checkSeen(card));
    shot(u"35-lone-drop-closed"_s);
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    window()->resize(390, 844);
}

// Community settings page
// The chat's title opens the community's settings; the owner renames the community there,
// narrow and wide, and is back in the chat under the new name.
void TestMainRoad::settingsRenameCommunity()
{
    QVERIFY(!m_username.isEmpty());
    STEP(signInAs(m_username, m_profileId));
    STEP(openChat());

    STEP(click(shownItem(page(), u"chatTitle"_s)));
    STEP(waitForPage(u"communitySettingsScreen"_s));
    QQuickItem* save = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((save = shownItem(page(), u"settingsSaveButton"_s)), 10000);
    STEP(checkText(page(), u"Road Runners"_s));
    // Below the channel controls and the monetisation card: scrolled to, then back up.
    QQuickItem* noRequests = nullptr;
    QTRY_VERIFY((noRequests = shownText(page(), u"No pending requests"_s)));
    STEP(scrollTo(noRequests));
    STEP(checkSeen(noRequests, false));
    QQuickItem* list = shownItem(page(), u"settingsList"_s);
    for (int turn = 0; turn < 30 && list->property("contentY").toReal() > 0; ++turn) {
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setTimestamp(++m_wheelTime * 1000);
        QGuiApplication::sendEvent(window(), &wheel);
        QTRY_VERIFY(!list->property("moving").toBool());
    }
    QCOMPARE(list->property("contentY").toReal(), 0.0);
    STEP(checkControlsNamed(u"community settings"_s));
    shot(u"30-community-settings"_s);
    window()->resize(1280, 800);
    QTRY_COMPARE(page()->width(), 1280.0);
    STEP(waitStill(save));
    STEP(checkSeen(save));
    STEP(checkControlsNamed(u"community settings, wide"_s));
    shot(u"30-community-settings-wide"_s);
    window()->resize(390, 844);
    QTRY_COMPARE(page()->width(), 390.0);

    const QString newName = u"Trail Runners"_s;
    QQuickItem* field = shownItem(page(), u"communityNameField"_s);
    STEP(waitStill(field));
    STEP(click(field));
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    typeKeys(newName);
    QTRY_COMPARE(field->property("text").toString(), newName);
    STEP(checkText(page(), newName)); // the title follows the field
    STEP(click(save));
    STEP(checkText(window()->contentItem(), u"Community updated successfully"_s));
    QTRY_COMPARE(sql(u"SELECT name FROM public.communities WHERE id = '%1'"_s.arg(m_communityId)),
                 newName);
    shot(u"31-community-renamed"_s);

    STEP(click(shownItem(page(), u"settingsBackButton"_s)));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    QQuickItem* name = nullptr;
    QTRY_VERIFY((name = shownItem(page(), u"chatName"_s)));
    QTRY_COMPARE(name->property("text").toString(), newName);
    STEP(checkSeen(name, false));
    shot(u"32-chat-renamed"_s);
    // Later steps know the community by its first name, and start on the home page.
    sql(u"UPDATE public.communities SET name = 'Road Runners' WHERE id = '%1'"_s.arg(
        m_communityId));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}
