// The main road through publishing a text drop, the settings tabs, mute rules and removal, the
// follow list and the check that no control covers another.

#include "main_road.h"

// --- Drop publishing: text drops ---
// A text drop from the chat: TEXT OR LINK, a canvas, two texts and a sticker laid over one
// another in the editor, "Next" to the share page, its title and lock switch, Drop; the
// editor closes, the chat shows the card (and no drop drawer), and the viewer draws the
// layers in the order the editor showed them. The sticker catalogue is an outside service,
// faked here.
void TestMainRoad::publishTextDropFromChat()
{
    QVERIFY(!m_username.isEmpty());
    const QString suffix = test::uniqueSuffix().left(4);
    const QString words = u"Tide tables "_s + suffix;
    const QString second = u"Low water "_s + suffix;
    const QString title = u"Harbour notes "_s + suffix;
    const QByteArray sticker = jpegOf(QColor(0x30, 0xA0, 0x60));
    QString origin;
    test::FakeHttpServer giphy([&](const test::FakeHttpServer::Request& request) {
        if (request.url.path() == u"/sticker.jpg"_s)
            return test::FakeHttpServer::Reply{200, sticker, 0, "image/jpeg"};
        const QString url = origin + u"/sticker.jpg"_s;
        return test::FakeHttpServer::Reply{
            200, R"({"data":[{"type":"gif","id":"s1","images":{"fixed_width":{"url":")" +
                     url.toUtf8() + R"("},"original":{"url":")" + url.toUtf8() + R"("}}}]})"};
    });
    origin = giphy.origin();
    // Settings read the process environment before the .env file.
    qputenv("GIPHY_API_HOST", origin.toUtf8());
    qputenv("GIPHY_API_KEY", "RoadTestKey0123456789abcdefABCDEF");
    const auto unset = qScopeGuard([] {
        qunsetenv("GIPHY_API_HOST");
        qunsetenv("GIPHY_API_KEY");
    });
    STEP(signInAs(m_username, m_profileId));
    STEP(openChat());
    QQuickItem* editor = openTextDropEditor(3);
    QVERIFY(editor);
    TextDropEditorState* canvas = canvasOf(editor);
    STEP(addTextLayer(editor, words));
    STEP(addTextLayer(editor, second));
    QVERIFY(shown(u"textDropSheetHandle"_s));
    STEP(click(shown(u"textDropMedia"_s)));
    QQuickItem* tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = shown(u"stickerTile"_s)), 10000);
    STEP(waitStill(tile));
    STEP(click(tile));
    QTRY_COMPARE(canvas->layerCount(), 3);
    QObject* sheet = window()->findChild<QObject*>(u"stickerSheet"_s);
    QVERIFY(sheet);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QVERIFY(canvas->layers().at(0).isSticker());

    // All three lie over the canvas's centre; a click there takes the one drawn on top.
    const QList<int> order = creation::stackingOrder(canvas->layers());
    const auto layerName = [&](int index) {
        const creation::EditorLayer& layer = canvas->layers().at(index);
        return layer.isSticker() ? u"sticker"_s : layer.text;
    };
    QStringList drawn;
    for (int index : order)
        drawn << layerName(index);
    QCOMPARE(drawn, (QStringList{u"sticker"_s, second, words}));
    QQuickItem* area = shown(u"textDropCanvas"_s);
    STEP(click(area));
    QTRY_COMPARE(canvas->selectedIndex(), order.last());
    shot(u"49-text-drop-overlapping-layers"_s);

    STEP(click(shown(u"textDropNext"_s)));
    QQuickItem* share = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((share = shown(u"communityMomentShareScreen"_s)), 10000);
    QTRY_VERIFY(!shown(u"textDropPages"_s)->property("busy").toBool());
    // The sheet's handle steps aside for the page's title; the back arrow stands out.
    QVERIFY(!shown(u"textDropSheetHandle"_s));
    STEP(checkSeen(shownItem(share, u"momentShareClose"_s)));
    // An editor drop needs no file: Drop is ready at once and counts none.
    QQuickItem* drop = shownItem(share, u"momentShareDrop"_s);
    QVERIFY(drop);
    QVERIFY(drop->isEnabled());
    QCOMPARE(drop->property("text").toString(), u"Drop "_s);

    STEP(click(shownItem(share, u"externalTitleCard"_s)));
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shown(u"externalTitleEditor"_s)));
    STEP(typeInto(field, title));
    STEP(click(shown(u"externalTitleDone"_s)));
    QTRY_VERIFY(!shown(u"externalTitleEditor"_s));
    STEP(checkText(share, title));
    // Unlocked, so that its creator sees it play without paying for it.
    QQuickItem* monetize = shownItem(share, u"monetizeSwitch"_s);
    STEP(scrollTo(monetize));
    STEP(click(monetize));
    QTRY_VERIFY(!monetize->property("checked").toBool());
    QTRY_VERIFY(!shownItem(share, u"unlockChoice1"_s));
    STEP(checkControlsNamed(u"text drop share"_s));
    shot(u"50-text-drop-share"_s);
    STEP(click(drop));

    QTRY_VERIFY_WITH_TIMEOUT(!shown(u"textDropEditorScreen"_s), 15000);
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    const QString momentId =
        sql(u"SELECT id FROM public.moments WHERE external_title = '%1'"_s.arg(title));
    QVERIFY2(!momentId.isEmpty(), qPrintable(title));
    QCOMPARE(
        sql(u"SELECT m.drop_type || '|' || m.media_url || '|' || m.is_locked || '|' || "
            "m.bg_style || '|' || a.r2_key || '|' || a.is_link || '|' || c.media_url FROM "
            "public.moments m JOIN public.moment_assets a ON a.moment_id = m.id JOIN "
            "public.community_messages c ON c.moment_id = m.id WHERE m.id = '%1'"_s.arg(momentId)),
        u"text|inline://text-drop|false|3|text-drop:%1|false|inline://text-drop/%1"_s.arg(
            momentId));
    // Publishing leaves the chat as it was: the drop drawer stays closed.
    QTest::qWait(500);
    QVERIFY(!shown(u"dropTextOrLink"_s));

    STEP(openDropCard(title, u"51-text-drop-in-chat"_s));
    QQuickItem* stage = waitShown(u"momentStage"_s);
    QVERIFY(stage);
    QQuickItem* text = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((text = shownText(stage, words)), 10000);
    QTRY_COMPARE(stage->opacity(), 1.0);
    STEP(checkSeen(text, false));
    QVERIFY(!shownItem(m_viewer, u"momentLockedOverlay"_s));
    // The viewer's elements from the bottom up, as the editor drew them.
    const auto viewerOrder = [&] {
        QList<std::pair<qreal, QString>> elements;
        const QList<QQuickItem*> children = stage->childItems();
        for (QQuickItem* child : children) {
            const QVariantMap element = child->property("modelData").toMap();
            if (element.isEmpty())
                continue;
            const QString type = element.value(u"type"_s).toString();
            elements.append(
                {child->z(), type == u"sticker"_s ? type : element.value(u"text"_s).toString()});
        }
        std::stable_sort(elements.begin(), elements.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList names;
        for (const auto& element : std::as_const(elements))
            names << element.second;
        return names;
    };
    QTRY_COMPARE(viewerOrder(), drawn);
    shot(u"52-text-drop-viewer"_s);
    STEP(leaveViewerAndChat());
}

// --- Pages of a wide tab ---
// Wide, the settings page is a tab whose own pages start empty: the bio editor opened there
// closes with its back arrow and after Save, showing the settings again; it outlives a trip
// through the narrow layout.
void TestMainRoad::settingsTabEditorCloses()
{
    STEP(beHomeAs(m_username, m_profileId));
    window()->resize(1400, 900);
    QTRY_VERIFY(shown(u"rightSide"_s));
    QQuickItem* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
    STEP(click(menu));
    const auto openEditor = [&] {
        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = shown(u"addBioTile"_s)), 10000);
        STEP(scrollTo(tile));
        STEP(click(tile));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"bioEditorScreen"_s), 10000);
        QTRY_VERIFY(shown(u"bioField"_s) && shown(u"bioField"_s)->hasActiveFocus());
    };
    STEP(openEditor());
    STEP(click(shown(u"bioEditorBack"_s)));
    QTRY_VERIFY(!shown(u"bioEditorScreen"_s));
    QTRY_VERIFY(shown(u"addBioTile"_s));

    STEP(openEditor());
    const QString bio = u"Wide tab bio "_s + test::uniqueSuffix();
    QTest::keySequence(window(), QKeySequence::SelectAll);
    QTest::keyClick(window(), Qt::Key_Delete);
    typeKeys(bio);
    // Narrowed and widened again, the editor is there with what was typed.
    QPointer<QQuickItem> editor = shown(u"bioEditorScreen"_s);
    window()->resize(390, 844);
    QTRY_VERIFY(!shown(u"rightSide"_s));
    window()->resize(1400, 900);
    QTRY_VERIFY(shown(u"rightSide"_s));
    QTRY_VERIFY(editor && shown(u"bioEditorScreen"_s) == editor);
    QTRY_COMPARE(shown(u"bioField"_s)->property("text").toString(), bio);
    QQuickItem* save = shown(u"bioSaveButton"_s);
    STEP(checkSeen(save));
    shot(u"60-wide-bio-editor"_s);
    STEP(click(save));
    QTRY_VERIFY_WITH_TIMEOUT(!shown(u"bioEditorScreen"_s), 10000);
    QCOMPARE(sql(u"SELECT bio FROM public.profiles WHERE id = '%1'"_s.arg(m_profileId)), bio);
    shot(u"61-wide-settings-after-save"_s);
    window()->resize(390, 844);
}

// --- Changes made elsewhere reach the open chat ---
// A member's open chat follows the admins' writes as they land: a mute closes the composer,
// unmuted while only admins may send it says that, and a removal closes the chat to the
// home page with a message.
void TestMainRoad::openChatFollowsMuteRulesAndRemoval()
{
    STEP(beHomeAs(m_newUsername, m_newUserId));
    const QString membership =
        u"community_id = '%1' AND user_id = '%2'"_s.arg(m_communityId, m_newUserId);
    const auto rejoin = [&] {
        sql(u"INSERT INTO public.community_members (community_id, user_id, role, status) "
            "VALUES ('%1', '%2', 'member', 'active') ON CONFLICT (community_id, user_id) DO "
            "UPDATE SET role = 'member', status = 'active', muted = false"_s.arg(m_communityId,
                                                                                 m_newUserId));
    };
    rejoin();
    STEP(openChat());
    if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
        STEP(click(start));
        QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    }
    QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"composerField"_s), 10000);

    sql(u"UPDATE public.community_members SET muted = true WHERE "_s + membership);
    QTRY_VERIFY_WITH_TIMEOUT(!shownItem(page(), u"composerField"_s), 5000);
    STEP(checkText(page(), u"Muted by admin"_s));
    shot(u"62-muted-while-open"_s);

    sql(u"UPDATE public.communities SET settings = coalesce(settings, '{}'::jsonb) || "
        "'{\"only_admins_can_send\": true}' WHERE id = '%1'; UPDATE "
        "public.community_members SET muted = false WHERE %2"_s.arg(m_communityId, membership));
    QTRY_VERIFY_WITH_TIMEOUT(shownText(page(), u"Only admins can send messages"_s), 5000);
    QVERIFY(!shownText(page(), u"Muted by admin"_s));
    QVERIFY(!shownItem(page(), u"composerField"_s));
    shot(u"63-only-admins-while-open"_s);

    sql(u"UPDATE public.communities SET settings = settings - 'only_admins_can_send' WHERE "
        "id = '%1'"_s.arg(m_communityId));
    QTRY_VERIFY_WITH_TIMEOUT(shownItem(page(), u"composerField"_s), 5000);

    sql(u"DELETE FROM public.community_members WHERE "_s + membership);
    STEP(waitForPage(u"homeShell"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamedText(window()->contentItem(), u"snackBarText"_s,
                                            u"You were removed from this community."_s),
                             5000);
    shot(u"64-removed-while-open"_s);
    rejoin();

    // Wide, the chat is a tab: removed, the tab closes and the notice shows in its pane.
    const QString removed = u"You were removed from this community."_s;
    QTRY_VERIFY_WITH_TIMEOUT(!shownNamedText(window()->contentItem(), u"snackBarText"_s, removed),
                             10000);
    window()->resize(1400, 900);
    QTRY_VERIFY(shown(u"rightSide"_s));
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + m_communityId)), 10000);
    STEP(waitStill(card));
    STEP(click(card));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"tabScreenHost"_s) &&
                                 shownItem(shown(u"tabScreenHost"_s), u"composerField"_s),
                             10000);
    sql(u"DELETE FROM public.community_members WHERE "_s + membership);
    QQuickItem* notice = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (notice = shownNamedText(window()->contentItem(), u"snackBarText"_s, removed)), 5000);
    QQuickItem* pane = shown(u"rightSide"_s);
    const QRectF paneBox = pane->mapRectToScene(pane->boundingRect());
    const QRectF noticeBox = notice->mapRectToScene(notice->boundingRect());
    QVERIFY2(paneBox.contains(noticeBox),
             qPrintable(u"the notice at %1,%2 lies outside the pane from %3"_s.arg(noticeBox.x())
                            .arg(noticeBox.y())
                            .arg(paneBox.x())));
    shot(u"64-removed-while-open-wide"_s);
    rejoin();
    window()->resize(390, 844);
}

// Wide: a profile opened as a tab from the search opens its follower list inside the tab,
// and the list's back arrow returns to the profile.
void TestMainRoad::wideProfileTabOpensFollowList()
{
    STEP(beHomeAs(m_username, m_profileId));
    QString peerName;
    const QString peer = m_backend->createProfileOrWarn(&peerName);
    QVERIFY(!peer.isEmpty());
    sql(u"INSERT INTO public.followers (follower_id, following_id, status) VALUES ('%1', "
        "'%2', 'accepted')"_s.arg(m_newUserId, peer));
    window()->resize(1400, 900);
    QTRY_VERIFY(shown(u"rightSide"_s));
    STEP(click(shown(u"searchBar"_s)));
    QQuickItem* host = nullptr;
    QTRY_VERIFY((host = shown(u"tabScreenHost"_s)));
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shownItem(host, u"searchField"_s)));
    STEP(click(shownItem(host, u"section_1"_s)));
    STEP(typeInto(field, peerName));
    QQuickItem* result = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((result = shownText(shownItem(host, u"accountResults"_s), peerName)),
                             10000);
    STEP(click(result));
    QQuickItem* profile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((profile = shownItem(host, u"otherUsersProfileScreen"_s)), 10000);
    QQuickItem* followers = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((followers = shownItem(profile, u"followersStat"_s)), 15000);
    STEP(waitStill(followers));
    STEP(click(followers));
    QQuickItem* list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = shownItem(host, u"followListScreen"_s)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shownText(list, m_newUsername), 10000);
    shot(u"65-wide-profile-tab-followers"_s);
    STEP(click(shownItem(list, u"followListBackButton"_s)));
    QTRY_VERIFY(!shownItem(host, u"followListScreen"_s));
    QTRY_VERIFY(shownItem(host, u"followersStat"_s));
    window()->resize(390, 844);
}

// Narrow and wide, on the screens where controls were found on top of each other: the
// earnings page under the partner pill and the notification handle, the chat while the
// composer holds several lines, a video drop in the viewer with its Reply pill, and the
// community's settings with the members list. Each list is looked at scrolled to its end,
// where nothing can move out from under what floats over it.
void TestMainRoad::noControlCoversAnother_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("width");
    for (const char* screen : {"earnings", "chat composer", "video drop", "members list"}) {
        for (const int width : {420, 1400})
            QTest::addRow("%s at %d px", screen, width) << QString::fromLatin1(screen) << width;
    }
}

void TestMainRoad::noControlCoversAnother()
{
    QFETCH(QString, screen);
    QFETCH(int, width);
    const bool wide = width >= 768;
    const auto restore = qScopeGuard([&] {
        if (window())
            window()->resize(390, 844);
    });
    const QString step = screen + u'-' + QString::number(width);
    // Where the screen shows: the tab in a wide window, the page in a narrow one.
    const auto host = [&]() -> QQuickItem* { return wide ? shown(u"tabScreenHost"_s) : page(); };
    // The community's chat, opened from the home list.
    const auto openChatHere = [&] {
        STEP(beHomeAs(m_username, m_profileId));
        window()->resize(width, wide ? 900 : 844);
        QQuickItem* card = nullptr;
        if (!wide) {
            QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
            STEP(waitStill(card));
            STEP(openChat());
            return;
        }
        QTRY_VERIFY(shown(u"rightSide"_s));
        QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
        STEP(waitStill(card));
        STEP(click(card));
        QTRY_VERIFY_WITH_TIMEOUT(host() && shownItem(host(), u"messageList"_s), 10000);
    };
    // Every list shown at its end.
    const auto scrollListsToTheirEnd = [&] {
        const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickFlickable") &&
                item->property("contentHeight").toReal() > item->height() + 1)
                item->setProperty("contentY", item->property("contentHeight").toReal() +
                                                  item->property("originY").toReal() -
                                                  item->height() +
                                                  item->property("bottomMargin").toReal());
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                visit(child);
        };
        visit(window()->contentItem());
    };

    if (screen == u"earnings"_s) {
        sql(u"INSERT INTO public.creator_partner_programs (creator_id, is_active, "
            "monetization_unlocked, verified_badge, program_tier) VALUES ('%1', true, true, "
            "true, 'partner') ON CONFLICT (creator_id) DO UPDATE SET is_active = true, "
            "program_tier = 'partner'"_s.arg(m_newUserId));
        STEP(signInAs(m_newUsername, m_newUserId));
        window()->resize(width, wide ? 900 : 844);
        QQuickItem* layout = nullptr;
        QTRY_VERIFY((layout = shown(u"homePane"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"partnerPill"_s), 10000);
        QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, 1));
        QTRY_COMPARE(layout->property("pagePosition").toReal(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"withdrawalsRefresh"_s), 10000);
        // The once-per-installation offer (seen here when the earnings walk did not run
        // first) would leave only itself to look at.
        if (QObject* prompt = openPopup(u"monetizationPromptDialog"_s)) {
            STEP(click(shown(u"startEarningButton"_s)));
            QTRY_VERIFY(!prompt->property("visible").toBool());
        }
        // Wide, the pages slide within their pane: nothing of them is left on the pane
        // beside, which looks the same after a slide away and back.
        if (wide) {
            QQuickItem* beside = nullptr;
            QTRY_VERIFY((beside = shown(u"rightSide"_s)));
            const auto besideNow = [&] {
                return window()->grabWindow().copy(
                    beside->mapRectToScene(beside->boundingRect()).toAlignedRect());
            };
            QImage before;
            QTRY_VERIFY([&] { // at rest: the offer's shade has gone
                const QImage last = std::exchange(before, besideNow());
                return before == last;
            }());
            for (const int to : {0, 1}) {
                QMetaObject::invokeMethod(layout, "goToPage", Q_ARG(int, to));
                QTRY_COMPARE(layout->property("pagePosition").toReal(), qreal(to));
            }
            QVERIFY2(besideNow() == before, "the pages' slide left marks on the pane beside");
        }
    } else if (screen == u"chat composer"_s) {
        STEP(openChatHere());
        QQuickItem* field = shownItem(host(), u"composerField"_s);
        // The wide tab may still be sliding in: the field is clicked where it rests.
        QVERIFY(field);
        STEP(waitStill(field));
        QQuickTest::qWaitForPolish(window());
        STEP(click(field));
        QTRY_VERIFY(field->hasActiveFocus());
        // An earlier row's text is kept as this chat's draft across restarts: start empty.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        QTRY_COMPARE(field->property("text").toString(), QString());
        for (const QString& line : {u"Tide"_s, u"at"_s, u"six"_s}) {
            typeKeys(line);
            QTest::keyClick(window(), Qt::Key_Return, Qt::ShiftModifier);
        }
        typeKeys(u"pier"_s);
        QTRY_COMPARE(field->property("lineCount").toInt(), 4);
    } else if (screen == u"video drop"_s) {
        const QString suffix = test::uniqueSuffix();
        QFile clip(QStringLiteral(KORVANTIS_DEMO_MOMENTS) + u"/waves.mp4"_s);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QString url =
            storePublicFile(u"cover-%1.mp4"_s.arg(suffix), clip.readAll(), u"video/mp4"_s);
        const QString id = u"cover-video-"_s + suffix;
        const QString title = u"Harbour clip "_s + suffix.left(6);
        sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
            "in_drop_title, monetize_to_watch_limit) VALUES ('%1', '%2', '%3', 'video', "
            "'%4', 'Low tide', 0); INSERT INTO public.community_messages (community_id, "
            "sender_id, message_text, message_type, moment_id, attachment_metadata) VALUES "
            "('%5', '%2', '%4', 'moment', '%1', '{}'::jsonb); SELECT 1"_s.arg(
                id, m_profileId, url, title, m_communityId));
        STEP(openChatHere());
        QQuickItem* card = nullptr;
        // The card nearest the row's text that reads the title.
        const auto cardOfTitle = [&]() -> QQuickItem* {
            for (QQuickItem* up = shownText(host(), title); up; up = up->parentItem())
                if (QQuickItem* found = shownItem(up, u"momentCard"_s))
                    return found;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT((card = cardOfTitle()), 10000);
        STEP(waitStill(card));
        STEP(click(card));
        QTRY_VERIFY_WITH_TIMEOUT((m_viewer = shown(u"momentWatchScreen"_s)), 10000);
        QQuickItem* video = waitShown(u"momentVideo"_s);
        // The video's own controls show after a tap on the picture.
        QVERIFY(waitShown(u"momentReplyPill"_s));
        // A tap on a page still sliding in can miss the picture.
        STEP(waitStill(video));
        // A failed video shows Retry in the middle of the picture, where the tap lands, and one
        // still loading may yet fail: the tap waits for the video to run.
        QObject* player = video->property("playerState").value<QObject*>();
        QVERIFY(player);
        QTRY_VERIFY2(!player->property("buffering").toBool() && !player->property("error").toBool(),
                     qPrintable(player->property("errorText").toString()));
        STEP(click(video));
        QQuickItem* controls = waitShown(u"videoControls"_s);
        QVERIFY(controls);
        QTRY_VERIFY(controls->isEnabled() && controls->opacity() > 0.9);
    } else {
        STEP(openChatHere());
        STEP(click(shownItem(host(), u"chatTitle"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"communitySettingsScreen"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"memberTile"_s), 10000);
        // A name with room beside it shows whole (it was cut, wide, a few letters short).
        // The owner's tile, wherever the list puts it.
        const auto ownerName = [&](QQuickItem* candidate) {
            if (candidate->property("text").toString() != m_username || candidate->width() <= 0)
                return false;
            for (QQuickItem* up = candidate; up; up = up->parentItem()) {
                if (up->objectName() == u"memberTile"_s)
                    return true;
            }
            return false;
        };
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = shownWhere(window()->contentItem(), ownerName)));
        QTRY_VERIFY2(!name->property("truncated").toBool(),
                     qPrintable(u"%1 px of %2"_s.arg(name->width()).arg(name->implicitWidth())));
    }
    QVERIFY2(test::waitForControlsAtRest(window()), qPrintable(step + u": controls keep moving"_s));
    scrollListsToTheirEnd();
    QVERIFY2(test::waitForControlsAtRest(window()), qPrintable(step + u": controls keep moving"_s));
    shot(u"cover-"_s + step);
    const QStringList faults = test::overlappingControls(window());
    QVERIFY2(faults.isEmpty(), qPrintable(step + u":\n  "_s + faults.join(u"\n  "_s)));

    // Back to a plain home page for the next row.
    if (m_viewer && shown(u"momentWatchScreen"_s)) {
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
    }
    m_viewer = nullptr;
    quit();
}

// Settings by keyboard alone, narrow: Tab walks to "Add bio" with the focus ring on it, Enter
// opens the bio editor, Escape leaves the untouched editor and then the settings page.
void TestMainRoad::settingsByKeyboard()
{
    STEP(signInAs(m_username, m_profileId));
    window()->resize(390, 844);
    QQuickItem* menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = shown(u"menuButton"_s)), 10000);
    STEP(click(menu));
    STEP(waitForPage(u"settingsScreen"_s));
    QQuickItem* tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = shownItem(page(), u"addBioTile"_s)), 10000);
    for (int presses = 0; presses < 40 && window()->activeFocusItem() != tile; ++presses)
        QTest::keyClick(window(), Qt::Key_Tab);
    QCOMPARE(window()->activeFocusItem(), tile);
    QQuickItem* ring = window()->contentItem()->findChild<QQuickItem*>(u"focusRing"_s);
    QTRY_VERIFY(ring && ring->isVisible() && ring->property("target").value<QQuickItem*>() == tile);
    STEP(checkSeen(tile));
    shot(u"62-settings-by-keyboard"_s);
    QTest::keyClick(window(), Qt::Key_Return);
    STEP(waitForPage(u"bioEditorScreen"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    STEP(waitForPage(u"settingsScreen"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    STEP(waitForPage(u"homeShell"_s));
}
