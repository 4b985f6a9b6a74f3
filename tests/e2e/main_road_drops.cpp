// The main road through the text-drop editor, saved messages, the options drawer, the
// community settings and publishing a picture drop.

#include "main_road.h"

// Text-drop editor: chat -> TEXT OR LINK -> the editor -> a text layer -> "Next" reaches the
// share screen with the canvas; back from it, the editor is discarded.
void TestMainRoad::textDropEditorToShareScreen()
{
    QVERIFY(!m_username.isEmpty());
    STEP(signInAs(m_username, m_profileId));
    STEP(openChat());
    QQuickItem* item = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((item = shown(u"dropButton"_s)), 10000);
    // The tab stands partly out of the window (more while the list scrolls): a press on its
    // visible part.
    STEP(waitStill(item));
    QTest::mouseClick(window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(16, item->height() / 2)).toPoint());
    QTRY_VERIFY((item = shown(u"dropTextOrLink"_s)));
    STEP(click(item));
    QTRY_VERIFY((item = shown(u"canvasOption1"_s)));
    STEP(click(item));
    QQuickItem* editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((editor = shown(u"textDropEditorScreen"_s)), 10000);
    // The story-mode introduction, once per installation.
    QTRY_VERIFY((item = shown(u"textDropIntroGotIt"_s)));
    STEP(click(item));
    QTRY_VERIFY(!shown(u"textDropIntroGotIt"_s));
    STEP(checkControlsNamed(u"text drop editor"_s));
    shot(u"40-text-drop-editor"_s);

    STEP(click(shown(u"textDropAddText"_s)));
    QTRY_VERIFY((item = shown(u"mainTextField"_s)));
    STEP(typeInto(item, u"Road words"_s));
    STEP(click(shown(u"addButton"_s)));
    QObject* canvas = editor->property("canvasState").value<QObject*>();
    QTRY_COMPARE(canvas->property("layerCount").toInt(), 1);
    QCOMPARE(canvas->property("selectedIndex").toInt(), 0);
    shot(u"41-text-drop-layer"_s);

    STEP(click(shown(u"textDropNext"_s)));
    QQuickItem* share = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((share = shown(u"communityMomentShareScreen"_s)), 10000);
    const QVariantMap payload = share->property("editorPayload").toMap();
    QCOMPARE(payload.value(u"drop_type"_s).toString(), u"text"_s);
    const QVariantList elements = payload.value(u"elements"_s).toList();
    QCOMPARE(elements.size(), 1);
    QCOMPARE(elements.first().toMap().value(u"data"_s).toMap().value(u"text"_s).toString(),
             u"Road words"_s);
    QCOMPARE(share->property("communityId").toString(), m_communityId);
    shot(u"42-text-drop-share"_s);

    // A page in motion takes no clicks.
    QTRY_VERIFY(!shown(u"textDropPages"_s)->property("busy").toBool());
    STEP(click(shown(u"momentShareClose"_s)));
    QTRY_VERIFY(!shown(u"communityMomentShareScreen"_s));
    QCOMPARE(canvas->property("layerCount").toInt(), 1);
    STEP(click(shown(u"textDropBack"_s)));
    QTRY_VERIFY((item = shown(u"textDropDiscardYes"_s)));
    STEP(click(item));
    QTRY_VERIFY(!shown(u"textDropEditorScreen"_s));
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// The editor's music pill opens the music picker over the canvas; Escape, and later a chosen
// song, bring the canvas back with what was composed on it. The empty pill shows a trending
// song's cover; the full-screen switch stands the editor inset and back. The music catalogue
// is an outside service, faked here.
void TestMainRoad::textDropMusicPill()
{
    QVERIFY(!m_username.isEmpty());
    const QByteArray cover = jpegOf(QColor(0xE0, 0x40, 0x40));
    QString origin;
    test::FakeHttpServer songs([&](const test::FakeHttpServer::Request& request) {
        if (request.url.path() == u"/cover.jpg"_s)
            return test::FakeHttpServer::Reply{200, cover, 0, "image/jpeg"};
        if (request.url.path() != u"/search"_s)
            return test::FakeHttpServer::Reply{404, "{}"};
        return test::FakeHttpServer::Reply{
            200, R"({"resultCount":1,"results":[{"trackId":7002,"trackName":"Pier Song",)"
                 R"("artistName":"The Road Band","artworkUrl100":")" +
                     origin.toUtf8() + R"(/cover.jpg","previewUrl":""}]})"};
    });
    origin = songs.origin();
    const QByteArray noCatalogue = qgetenv("ITUNES_HOST");
    qputenv("ITUNES_HOST", origin.toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("ITUNES_HOST", noCatalogue); });
    STEP(signInAs(m_username, m_profileId));
    STEP(openChat());
    QQuickItem* editor = openTextDropEditor(1);
    QVERIFY(editor);
    STEP(addTextLayer(editor, u"Kept on the canvas"_s));
    QQuickItem* pill = shown(u"textDropMusicPill"_s);
    QVERIFY(pill);
    QQuickItem* picture = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picture = shownItem(pill, u"textDropMusicCover"_s)), 10000);
    QCOMPARE(picture->property("source").toUrl(), QUrl(origin + u"/cover.jpg"_s));
    // The cover shows in the pill.
    QTRY_VERIFY(
        colourDistance(window()->grabWindow().pixel(centre(picture)), qRgb(0xE0, 0x40, 0x40)) < 60);

    const auto openPicker = [&] {
        STEP(click(pill));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"musicScreen"_s), 10000);
        QTRY_VERIFY(shownText(shown(u"musicScreen"_s), u"Pier Song"_s));
        QTRY_VERIFY(!shown(u"textDropPages"_s)->property("busy").toBool());
        QVERIFY(!shown(u"textDropCanvas"_s));
    };
    STEP(openPicker());
    STEP(checkControlsNamed(u"editor music picker"_s));
    shot(u"43-text-drop-music-picker"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"musicScreen"_s));
    QTRY_VERIFY(shown(u"textDropCanvas"_s));
    QCOMPARE(canvasOf(editor)->layerCount(), 1);

    STEP(openPicker());
    QQuickItem* select = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((select = shown(u"selectButton"_s)), 10000);
    STEP(waitStill(select));
    STEP(click(select));
    QTRY_VERIFY(!shown(u"musicScreen"_s));
    QTRY_VERIFY(shown(u"textDropCanvas"_s));
    QCOMPARE(canvasOf(editor)->layerCount(), 1);
    STEP(checkText(pill, u"Pier Song"_s));
    shot(u"44-text-drop-song-chosen"_s);

    // Windowed, the editor stands inset over the dimmed chat with a close button.
    STEP(click(shown(u"textDropFullScreen"_s)));
    QQuickItem* close = nullptr;
    QTRY_VERIFY((close = shown(u"textDropClose"_s)));
    STEP(checkSeen(close));
    QTRY_VERIFY(shown(u"textDropCanvas"_s)->width() < window()->width() - 20);
    shot(u"45-text-drop-windowed"_s);
    STEP(click(shown(u"textDropFullScreen"_s)));
    QTRY_VERIFY(shown(u"textDropBack"_s));
    STEP(discardEditor());
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// Narrow, a long horizontal stroke drawn over the chat's messages beneath the editor is one
// whole line, and the chat under the editor takes nothing of it (no reply is started).
void TestMainRoad::textDropNarrowStrokeIsWhole()
{
    STEP(beHomeAs(m_username, m_profileId));
    window()->resize(390, 844);
    const QString text = u"Under the editor "_s + test::uniqueSuffix().left(4);
    QVERIFY(!sql(u"INSERT INTO public.community_messages (community_id, sender_id, "
                 "message_text, message_type) VALUES ('%1', '%2', '%3', 'text') "
                 "RETURNING id"_s.arg(m_communityId, m_profileId, text))
                 .isEmpty());
    STEP(openChat());
    // The message, at the bottom of the chat, which the editor will cover.
    QQuickItem* row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = inList(text)), 10000);
    STEP(waitStill(row));
    const qreal rowY = row->mapToScene(QPointF(0, row->height() / 2)).y();
    QQuickItem* editor = openTextDropEditor(1);
    QVERIFY(editor);
    TextDropEditorState* canvas = canvasOf(editor);
    STEP(click(shown(u"textDropHintClose"_s)));
    STEP(click(shown(u"textDropBrush"_s)));
    QTRY_VERIFY(canvas->drawMode());
    QQuickItem* area = shown(u"textDropCanvas"_s);
    // The editor slides in: the stroke starts where the canvas rests.
    STEP(waitStill(area));
    // The canvas is drawn scaled to fit: its place in the window, not its own size, says
    // where the stroke may run (clear of the buttons along its bottom edge).
    const QRectF canvasRect = area->mapRectToScene(area->boundingRect());
    const qreal y = std::clamp(rowY, canvasRect.top() + 150, canvasRect.bottom() - 120);
    const QPoint from(int(canvasRect.left() + 30), int(y));
    const QPoint to(int(canvasRect.right() - 70), int(y));
    QTest::mousePress(window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 30; ++step)
        QTest::mouseMove(window(), from + (to - from) * step / 30, 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, to, 10);
    QTRY_COMPARE(canvas->strokeCount(), 1);
    const QList<QPointF> points = canvas->strokes().first().points;
    const QPointF start = area->mapFromScene(QPointF(from));
    const QPointF end = area->mapFromScene(QPointF(to));
    QVERIFY2(
        std::abs(points.first().x() - start.x()) < 2 && std::abs(points.last().x() - end.x()) < 2,
        qPrintable(
            u"the stroke runs from %1 to %2"_s.arg(points.first().x()).arg(points.last().x())));
    shot(u"46-text-drop-narrow-stroke"_s);
    STEP(discardEditor());
    QVERIFY(!shownItem(page(), u"replyPreview"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// --- Options drawer and saved messages ---
// The chat's bookmark opens the saved messages with the rows saved under the profile; the
// Photos tab has none; a card's button removes one and the snack bar's "Undo" puts it back.
void TestMainRoad::savedMessagesFromChat()
{
    STEP(waitForPage(u"homeShell"_s));
    // Saved messages are read and written only with their owner's session: as the account
    // signed in by e-mail, a member of the chat.
    sql(u"INSERT INTO public.community_members (community_id, user_id, role, status) VALUES "
        "('%1', '%2', 'member', 'active') ON CONFLICT (community_id, user_id) DO UPDATE SET "
        "status = 'active', muted = false"_s.arg(m_communityId, m_newUserId));
    STEP(beHomeAs(m_newUsername, m_newUserId));
    const QString kept =
        sql(u"INSERT INTO public.saved_community_resources (user_id, community_id, message_id, "
            "message_type, message_text, sender_name, community_name) VALUES ('%1', '%2', "
            "gen_random_uuid()::text, 'text', 'Kept for later', 'Ann', 'Road Runners') "
            "RETURNING id"_s.arg(m_newUserId, m_communityId));
    QVERIFY(!kept.isEmpty());
    const auto count = [&] {
        return sql(
            u"SELECT count(*) FROM public.saved_community_resources WHERE id = '%1'"_s.arg(kept));
    };
    STEP(openChat());
    if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    }
    STEP(click(shownItem(page(), u"savedMessagesButton"_s)));
    STEP(waitForPage(u"savedCommunityResourcesScreen"_s));
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = shownItem(page(), u"savedCard_"_s + kept)), 10000);
    STEP(checkText(page(), u"Kept for later"_s));
    STEP(checkControlsNamed(u"saved messages"_s));
    shot(u"40-saved-messages"_s);
    STEP(click(shownItem(page(), u"savedTab_image"_s)));
    STEP(checkText(page(), u"No image saved yet"_s));
    STEP(click(shownItem(page(), u"savedTab_all"_s)));
    QTRY_VERIFY((card = shownItem(page(), u"savedCard_"_s + kept)));
    STEP(waitStill(card));
    STEP(click(shownItem(card, u"unsaveButton"_s)));
    QTRY_VERIFY(!shownItem(page(), u"savedCard_"_s + kept));
    QTRY_COMPARE(count(), u"0"_s);
    QQuickItem* undo = nullptr;
    QTRY_VERIFY((undo = shown(u"snackBarAction"_s)));
    STEP(checkText(window()->contentItem(), u"Removed from saved"_s));
    shot(u"41-saved-removed"_s);
    STEP(click(undo));
    QTRY_COMPARE(count(), u"1"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"savedCard_"_s + kept), 10000);
    STEP(click(shownItem(page(), u"savedBackButton"_s)));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    STEP(beHomeAs(m_username, m_profileId));
}

// The settings page's "Options" opens the drawer; "Add to favourites" stores the mark and
// the drawer then offers to remove it; "Mute" mutes and says so.
void TestMainRoad::optionsDrawerFavouriteAndMute()
{
    const auto flags = [&] {
        // The member's own mute is their notification level; `muted` is the admins' switch.
        return sql(
            u"SELECT is_favorite || ',' || coalesce(notification_level = 'none', false) "
            "FROM public.community_members WHERE community_id = '%1' AND user_id = '%2'"_s.arg(
                m_communityId, m_profileId));
    };
    QCOMPARE(flags(), u"false,false"_s);
    STEP(openChat());
    STEP(click(shownItem(page(), u"chatTitle"_s)));
    STEP(waitForPage(u"communitySettingsScreen"_s));
    QQuickItem* options = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((options = shownItem(page(), u"optionsAction"_s)), 10000);
    STEP(waitStill(options));
    STEP(click(options));
    QTRY_VERIFY(openPopup(u"communityOptionsDrawer"_s));
    QQuickItem* favourite = nullptr;
    QTRY_VERIFY((favourite = shown(u"optionFavorite"_s)));
    STEP(waitStill(favourite));
    QCOMPARE(favourite->property("text").toString(), u"Add to favourites"_s);
    STEP(checkControlsNamed(u"community options"_s));
    shot(u"42-community-options"_s);
    STEP(click(favourite));
    QTRY_VERIFY(!openPopup(u"communityOptionsDrawer"_s));
    QTRY_COMPARE(flags(), u"true,false"_s);
    STEP(click(options));
    QTRY_VERIFY((favourite = shown(u"optionFavorite"_s)));
    QTRY_COMPARE(favourite->property("text").toString(), u"Remove from favourites"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!openPopup(u"communityOptionsDrawer"_s));

    QQuickItem* mute = shownItem(page(), u"muteAction"_s);
    STEP(click(mute));
    STEP(checkText(window()->contentItem(), u"Community muted"_s));
    QTRY_COMPARE(flags(), u"true,true"_s);
    QTRY_COMPARE(mute->property("text").toString(), u"Muted"_s);
    // Later steps start from an unmarked community on the home page.
    sql(u"UPDATE public.community_members SET is_favorite = false, muted = false, "
        "notification_level = NULL WHERE community_id = '%1' AND user_id = '%2'"_s.arg(
            m_communityId, m_profileId));
    STEP(click(shownItem(page(), u"settingsBackButton"_s)));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// --- Member search, message search and shared content ---
// The settings page's "Search" opens the community search: one's own username finds one's
// entry marked "(You)" and no message ("No results"); the entry opens the member sheet above
// the search. A picture posted in the chat is on the page's Media tab and opens full screen.
void TestMainRoad::settingsSearchAndSharedContent()
{
    STEP(waitForPage(u"homeShell"_s));
    // Two colours, so that the cell shows more than its background.
    QImage striped(160, 160, QImage::Format_RGB32);
    striped.fill(QColor(0x3c, 0xb0, 0x7a));
    QPainter(&striped).fillRect(0, 80, 160, 80, QColor(0xf4, 0xe0, 0x5a));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    striped.save(&buffer, "JPG");
    const QString picture =
        storePublicFile(u"shared-%1.jpg"_s.arg(test::uniqueSuffix()), jpeg, u"image/jpeg"_s);
    QVERIFY(!picture.isEmpty());
    sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
        "message_type, media_url) VALUES ('%1', '%2', 'Shared picture', 'image', '%3'); "
        "SELECT 1"_s.arg(m_communityId, m_profileId, picture));
    STEP(openChat());
    STEP(click(shownItem(page(), u"chatTitle"_s)));
    STEP(waitForPage(u"communitySettingsScreen"_s));

    QQuickItem* search = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((search = shownItem(page(), u"searchAction"_s)), 10000);
    STEP(waitStill(search));
    STEP(click(search));
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shown(u"communitySearchField"_s)));
    QTRY_VERIFY(shownNamedText(window()->contentItem(), u"messageSearchEmpty"_s,
                               u"Type at least 2 letters to search chat"_s));
    STEP(typeInto(field, m_username));
    QQuickItem* own = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((own = shownWhere(window()->contentItem(),
                                               [&](QQuickItem* item) {
                                                   return item->objectName() == "memberResult"_L1 &&
                                                          item->property("title").toString() ==
                                                              m_username + u" (You)"_s;
                                               })),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        shownNamedText(window()->contentItem(), u"messageSearchEmpty"_s, u"No results"_s), 10000);
    STEP(checkSeen(own));
    STEP(checkControlsNamed(u"community search"_s));
    shot(u"40-community-search"_s);
    window()->resize(1280, 800);
    STEP(waitStill(own));
    STEP(checkSeen(own));
    shot(u"40-community-search"_s);
    window()->resize(390, 844);
    STEP(waitStill(own));
    STEP(click(own));
    QQuickItem* name = nullptr;
    QTRY_VERIFY((name = shown(u"memberSheetName"_s)));
    QCOMPARE(name->property("text").toString(), m_username + u" (You)"_s);
    QVERIFY(openPopup(u"communitySearchSheet"_s)); // still open under the member's sheet
    shot(u"41-search-member-sheet"_s);
    // A press above the sheets closes only the top one.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(window()->width() / 2, 20));
    QTRY_VERIFY(!openPopup(u"memberSheet"_s));
    QVERIFY(openPopup(u"communitySearchSheet"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!openPopup(u"communitySearchSheet"_s));

    QQuickItem* cell = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (cell = shownWhere(page(),
                           [&](QQuickItem* item) {
                               return item->objectName() == "sharedMediaCell"_L1 &&
                                      item->property("url").toString() == picture;
                           })),
        10000);
    STEP(scrollTo(cell, 0.02));
    STEP(waitStill(cell));
    STEP(checkSeen(cell));
    STEP(checkControlsNamed(u"shared content"_s));
    shot(u"42-shared-media"_s);
    window()->resize(1280, 800);
    QTRY_COMPARE(page()->width(), 1280.0);
    STEP(scrollTo(cell, 0.02));
    STEP(waitStill(cell));
    STEP(checkSeen(cell));
    shot(u"42-shared-media"_s);
    window()->resize(390, 844);
    QTRY_COMPARE(page()->width(), 390.0);
    STEP(scrollTo(cell, 0.02));
    STEP(waitStill(cell));
    STEP(click(cell));
    QQuickItem* title = nullptr;
    QTRY_VERIFY((title = shown(u"viewerTitle"_s)));
    QCOMPARE(title->property("text").toString(), u"Photo"_s);
    QQuickItem* full = nullptr;
    QTRY_VERIFY((full = shown(u"viewerPicture"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(full->property("status").toInt(), 1, 10000); // Image.Ready
    STEP(checkSeen(full, false));
    shot(u"43-shared-viewer"_s);
    STEP(click(shown(u"viewerBackButton"_s)));
    QTRY_VERIFY(!shown(u"viewerTitle"_s));
    STEP(click(shownItem(page(), u"settingsBackButton"_s)));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// --- Channel controls, lock and monetisation ---
// The owner opens the channel controls from the settings page and switches "Only admins
// can send messages" on; the second account, a member of the same community, then finds
// its composer closed with the reason.
void TestMainRoad::settingsOnlyAdminsClosesMembersComposer()
{
    QVERIFY(!m_newUsername.isEmpty());
    STEP(beHomeAs(m_username, m_profileId));
    sql(u"INSERT INTO public.community_members (community_id, user_id, role, status) VALUES "
        "('%1', '%2', 'member', 'active') ON CONFLICT (community_id, user_id) DO UPDATE SET "
        "role = 'member', status = 'active'"_s.arg(m_communityId, m_newUserId));
    STEP(openChat());
    STEP(click(shownItem(page(), u"chatTitle"_s)));
    STEP(waitForPage(u"communitySettingsScreen"_s));
    QQuickItem* row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = shownItem(page(), u"channelControlsRow"_s)), 10000);
    QTRY_VERIFY(row->isEnabled());
    STEP(scrollTo(row));
    STEP(checkSeen(shownItem(page(), u"monetizationCard"_s), false));
    QQuickItem* line = shownItem(page(), u"monetizationLine"_s);
    QVERIFY(line);
    // The page's own member count, below the 500 that monetisation needs.
    QTRY_COMPARE(line->property("text").toString(),
                 u"Reach 500 members to unlock monetization (%1/500)"_s.arg(
                     page()->property("memberCount").toInt()));
    QVERIFY(!shownItem(page(), u"monetizationSwitch"_s)->isEnabled());
    STEP(checkSeen(row));
    STEP(click(row));
    QQuickItem* onlyAdmins = nullptr;
    QTRY_VERIFY((onlyAdmins = shown(u"controlSwitch_only_admins_can_send"_s)));
    STEP(waitStill(onlyAdmins));
    QVERIFY(!onlyAdmins->property("checked").toBool());
    STEP(checkSeen(onlyAdmins));
    STEP(checkControlsNamed(u"channel controls"_s));
    shot(u"36-channel-controls"_s);
    STEP(click(onlyAdmins));
    QTRY_COMPARE(sql(u"SELECT settings->>'only_admins_can_send' FROM public.communities "
                     "WHERE id = '%1'"_s.arg(m_communityId)),
                 u"true"_s);
    QTRY_VERIFY(onlyAdmins->property("checked").toBool());
    shot(u"37-only-admins-on"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"controlSwitch_only_admins_can_send"_s));

    STEP(signInAs(m_newUsername, m_newUserId));
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + m_communityId)), 15000);
    STEP(click(card));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    // A first visit explains drops once.
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"dropOnboardingStart"_s) ||
                                 shownText(page(), u"Only admins can send messages"_s),
                             10000);
    if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    }
    STEP(checkText(page(), u"Only admins can send messages"_s));
    STEP(checkText(page(), u"The community owner has restricted messaging to admins only."_s));
    QVERIFY(!shownItem(page(), u"composerField"_s));
    shot(u"38-member-composer-closed"_s);

    sql(u"UPDATE public.communities SET settings = settings - 'only_admins_can_send' WHERE "
        "id = '%1'"_s.arg(m_communityId));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// --- Drop publishing ---
// The owner drops a picture from the chat's BROWSE: the share page's Drop button waits for a
// file, the drop goes through the local upload worker, its card shows in the chat at once
// (the drop drawer closed) and opens the drop in the viewer.
void TestMainRoad::publishPictureDropFromChat()
{
    // As the account signed in by e-mail: a drop is locked under the session's user.
    STEP(beHomeAs(m_newUsername, m_newUserId));
    const QString path = m_home.filePath(u"lighthouse.png"_s);
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(QColor(0xf0, 0x8a, 0x24));
    QVERIFY(picture.save(path));
    const QString title = u"Lighthouse at dusk "_s + test::uniqueSuffix().left(4);

    STEP(openChat());
    if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    }
    QQuickItem* tab = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tab = shownItem(page(), u"dropButton"_s)), 10000);
    // The tab stands partly out of the window: a press on its visible part.
    STEP(waitStill(tab));
    QTest::mouseClick(window(), Qt::LeftButton, {},
                      tab->mapToScene(QPointF(16, tab->height() / 2)).toPoint());
    QQuickItem* browse = nullptr;
    QTRY_VERIFY((browse = shown(u"dropBrowse"_s)));
    STEP(click(browse));
    STEP(waitForPage(u"communityMomentShareScreen"_s));
    QQuickItem* drop = shownItem(page(), u"momentShareDrop"_s);
    QVERIFY(drop);
    QVERIFY(!drop->isEnabled());

    STEP(click(shownItem(page(), u"addMediaBox"_s)));
    STEP(chooseFile(path));
    QTRY_VERIFY(drop->isEnabled());
    QCOMPARE(drop->property("text").toString(), u"Drop (1)"_s);

    STEP(click(shownItem(page(), u"externalTitleCard"_s)));
    QQuickItem* editor = nullptr;
    QTRY_VERIFY((editor = shown(u"externalTitleEditor"_s)));
    STEP(typeInto(editor, title));
    STEP(click(shown(u"externalTitleDone"_s)));
    QTRY_VERIFY(!shown(u"externalTitleEditor"_s));
    STEP(checkText(page(), title));
    STEP(checkControlsNamed(u"drop share"_s));
    shot(u"44-drop-share"_s);
    STEP(click(drop));

    STEP(waitForPage(u"communityMessagesScreen"_s));
    // The drop drawer the drop started from does not come back over the chat.
    QVERIFY(!shown(u"dropBrowse"_s));
    const QString stored = sql(u"SELECT m.drop_type || '|' || m.is_locked || '|' || "
                               "a.asset_type FROM public.moments m JOIN public.moment_assets a "
                               "ON a.moment_id = m.id WHERE m.external_title = '%1'"_s.arg(title));
    QCOMPARE(stored, u"browse|true|image"_s);
    // Screen readers name the card by its kind and its sender.
    QTRY_VERIFY_WITH_TIMEOUT(shownWhere(page(),
                                        [](QQuickItem* item) {
                                            return item->objectName() == "momentCard"_L1 &&
                                                   test::accessibleNameOf(item) ==
                                                       u"Picture drop from You"_s;
                                        }),
                             10000);
    STEP(openDropCard(title, u"45-drop-in-chat"_s));
    QQuickItem* sheet = nullptr;
    QTRY_VERIFY((sheet = shownItem(m_viewer, u"momentSheet"_s)));
    QTRY_COMPARE(sheet->opacity(), 1.0);
    shot(u"46-published-drop-viewer"_s);
    STEP(leaveViewerAndChat());
}
