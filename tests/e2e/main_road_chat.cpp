// The main road in a community's chat: reactions, message actions, attachments, forwarding
// and the drops' viewer.

#include "live_chat.h"
#include "main_road.h"

#include <QDateTime>

// In the chat: a long press on the greeting opens the actions sheet; a quick reaction from
// its row puts a pill under the message and a row in the reactions table. A pill opens who
// reacted (it does not toggle); the own line there takes the reaction back.
void TestMainRoad::chatReactions()
{
    STEP(openChat());
    m_greetingId = sql(u"SELECT id FROM public.community_messages WHERE community_id = '%1' "
                       "AND message_text = 'Hello road'"_s.arg(m_communityId));
    QVERIFY(!m_greetingId.isEmpty());
    const QString thumbsUp = u"\U0001F44D"_s;
    const QString stored =
        u"SELECT count(*) FROM public.community_message_reactions WHERE message_id = '%1' "
        "AND user_id = '%2' AND emoji = '%3'"_s.arg(m_greetingId, m_profileId, thumbsUp);

    QTRY_VERIFY(inList(u"Hello road"_s));
    STEP(longPress([&] { return inList(u"Hello road"_s); },
                   [&] { return openPopup(u"messageActionsSheet"_s) != nullptr; }));
    QObject* sheet = openPopup(u"messageActionsSheet"_s);
    QQuickItem* react = nullptr;
    QTRY_VERIFY((react = shownWith(window()->contentItem(), u"quickReaction"_s, "text", thumbsUp)));
    STEP(checkSeen(react));
    STEP(checkControlsNamed(u"message actions"_s));
    shot(u"14-actions-sheet"_s);
    STEP(click(react));
    QTRY_VERIFY(!sheet->property("visible").toBool());

    QQuickItem* pill = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((pill = pillFor(thumbsUp)), 10000);
    QCOMPARE(sql(stored), u"1"_s);
    QCOMPARE(pill->property("label").toString(), u"1"_s);
    QVERIFY(pill->property("mine").toBool());
    STEP(checkSeen(pill));
    shot(u"15-reaction-pill"_s);

    // Reopened, the sheet's quick row marks the emoji the user gave.
    sheet = openActions(u"Hello road"_s);
    QTRY_VERIFY((react = shownWith(window()->contentItem(), u"quickReaction"_s, "text", thumbsUp)));
    QTRY_VERIFY(react->property("checked").toBool());
    QQuickItem* other =
        shownWith(window()->contentItem(), u"quickReaction"_s, "text", u"\U0001F525"_s);
    QVERIFY(other && !other->property("checked").toBool());
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(window()->width() / 2, 20));
    QTRY_VERIFY(!sheet->property("visible").toBool());

    STEP(click(pill));
    QObject* details = nullptr;
    QTRY_VERIFY((details = openPopup(u"reactionDetailsSheet"_s)));
    QQuickItem* own = nullptr;
    QTRY_VERIFY((own = shown(u"reactionUser"_s)));
    STEP(checkText(own, u"Tap to remove reaction"_s));
    STEP(checkControlsNamed(u"reaction details"_s));
    shot(u"16-reaction-details"_s);
    STEP(click(own));
    QTRY_VERIFY_WITH_TIMEOUT(!details->property("visible").toBool(), 10000);
    QTRY_VERIFY(!pillFor(thumbsUp));
    QCOMPARE(sql(stored), u"0"_s);
    QVERIFY(!inList(u"reactionBar"_s));
}

// The actions sheet's Copy, Reply and Delete for everyone, each on the way a person takes.
void TestMainRoad::chatMessageActions()
{
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    QVERIFY(!m_greetingId.isEmpty());

    QGuiApplication::clipboard()->clear();
    QObject* sheet = openActions(u"Hello road"_s);
    STEP(runAction(sheet, u"copy"_s));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"Hello road"_s);

    // Reply: the preview stands over the composer, the reply is stored pointing back.
    sheet = openActions(u"Hello road"_s);
    STEP(runAction(sheet, u"reply"_s));
    QQuickItem* preview = nullptr;
    QTRY_VERIFY((preview = shownItem(page(), u"replyPreview"_s)));
    STEP(checkText(preview, u"Hello road"_s));
    QQuickItem* field = shownItem(page(), u"composerField"_s);
    QTRY_VERIFY(field->hasActiveFocus());
    const QString answer = u"Right back"_s;
    typeKeys(answer);
    QTRY_COMPARE(field->property("text").toString(), answer);
    STEP(checkControlsNamed(u"reply preview"_s));
    shot(u"17-reply-preview"_s);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(!shownItem(page(), u"replyPreview"_s));
    QTRY_COMPARE(sql(u"SELECT reply_to_message_id FROM public.community_messages WHERE "
                     "community_id = '%1' AND sender_id = '%2' AND message_text = '%3'"_s.arg(
                         m_communityId, m_profileId, answer)),
                 m_greetingId);
    const QString answerId =
        sql(u"SELECT id FROM public.community_messages WHERE reply_to_message_id = '%1'"_s.arg(
            m_greetingId));
    QQuickItem* chip = nullptr;
    QTRY_VERIFY((chip = inList(u"replyChip"_s)));
    STEP(checkText(chip, u"Hello road"_s));

    // Delete for everyone: the bubble gives way to the placeholder, the row is marked. The
    // stored row has replaced the pending copy first (a copy has no row to delete yet).
    const auto answerStored = [&] {
        const QQuickItem* frame = holderOf(inList(answer), "isPending");
        return frame && !frame->property("isPending").toBool();
    };
    QTRY_VERIFY(answerStored());
    shot(u"18-reply-sent"_s);
    sheet = openActions(answer);
    STEP(runAction(sheet, u"deleteForEveryone"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!inList(answer), 10000);
    QQuickItem* placeholder = nullptr;
    QTRY_VERIFY((placeholder = inList(u"deletedPill"_s)));
    STEP(checkSeen(placeholder, false));
    QCOMPARE(sql(u"SELECT is_deleted_for_everyone FROM public.community_messages WHERE "
                 "id = '%1'"_s.arg(answerId)),
             u"t"_s);
    shot(u"19-deleted"_s);
}

// A send the backend refuses stays in the chat marked not sent, with its text, while the
// composer is free for the next; Retry stores it once when the backend takes it again, and Delete
// forgets another.
void TestMainRoad::chatFailedSendRetried()
{
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    const QString refusal =
        u"road_refuse_"_s + QString::number(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(test::refuseRows(
        *m_backend, refusal, u"community_messages"_s, u"INSERT"_s,
        u"NEW.message_text LIKE 'Road unsent%%' OR (NEW.message_text = "
        "'Road retried' AND to_regclass('public.%1') IS NOT NULL)"_s.arg(refusal)));
    QVERIFY(!sql(u"CREATE TABLE public.%1 (on_ boolean); SELECT 'ok'"_s.arg(refusal)).isEmpty());
    const auto stored = [&](const QString& text) {
        return sql(u"SELECT count(*) FROM public.community_messages WHERE community_id = '%1' "
                   "AND message_text = '%2'"_s.arg(m_communityId, text));
    };
    // The strip under the bubble of `text`, when it shows.
    const auto stripOf = [&](const QString& text) -> QQuickItem* {
        QQuickItem* frame = holderOf(inList(text), "isPending");
        return frame ? shownItem(frame, u"sendFailedStrip"_s) : nullptr;
    };

    QQuickItem* field = shownItem(page(), u"composerField"_s);
    QVERIFY(field);
    STEP(typeInto(field, u"Road retried"_s));
    QTest::keyClick(window(), Qt::Key_Return);
    QQuickItem* strip = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((strip = stripOf(u"Road retried"_s)), 10000);
    STEP(checkSeen(strip));
    STEP(checkControlsNamed(u"not sent strip"_s));
    shot(u"19a-not-sent"_s);
    STEP(typeInto(field, u"Road unsent"_s));
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(u"Road unsent"_s), 10000);
    QCOMPARE(stored(u"Road retried"_s), u"0"_s);

    QVERIFY(!sql(u"DROP TABLE public.%1; SELECT 'ok'"_s.arg(refusal)).isEmpty());
    STEP(click(shownItem(stripOf(u"Road retried"_s), u"sendFailedRetry"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(stored(u"Road retried"_s), u"1"_s, 10000);
    QTRY_VERIFY(!stripOf(u"Road retried"_s));
    const auto retriedStored = [&] {
        const QQuickItem* frame = holderOf(inList(u"Road retried"_s), "isPending");
        return frame && !frame->property("isPending").toBool();
    };
    QTRY_VERIFY_WITH_TIMEOUT(retriedStored(), 10000);

    STEP(click(shownItem(stripOf(u"Road unsent"_s), u"sendFailedDelete"_s)));
    QTRY_VERIFY(!inList(u"Road unsent"_s));
    QCOMPARE(stored(u"Road unsent"_s), u"0"_s);
    QCOMPARE(stored(u"Road retried"_s), u"1"_s);
    shot(u"19b-retried"_s);
    test::dropRefusal(*m_backend, refusal, u"community_messages"_s);
}

// One's own long message offers its whole text in the full-text viewer; "Edit Text" there
// puts the stored text in the composer, focused, and the changed text is sent as a new
// message beside the first, which stays as it was.
void TestMainRoad::chatEditThroughTextViewer()
{
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    QString original = u"Route notes"_s;
    while (original.size() <= 300)
        original += u" lap"_s;
    QQuickItem* field = shownItem(page(), u"composerField"_s);
    QVERIFY(field);
    STEP(typeInto(field, original));
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(field->property("text").toString().isEmpty());
    const QString storedCount =
        u"SELECT count(*) FROM public.community_messages WHERE community_id = '%1' AND "
        "sender_id = '%2' AND message_text = '%3'"_s;
    QTRY_COMPARE(sql(storedCount.arg(m_communityId, m_profileId, original)), u"1"_s);
    // The stored row has replaced the pending copy.
    const QString shownStart = original.left(280) + u"..."_s;
    QTRY_VERIFY([&] {
        const QQuickItem* frame = holderOf(inList(shownStart), "isPending");
        return frame && !frame->property("isPending").toBool();
    }());

    QQuickItem* chip = nullptr;
    QTRY_VERIFY((chip = inList(u"viewAllChip"_s)));
    STEP(scrollTo(chip));
    STEP(checkSeen(chip));
    STEP(click(chip));
    QQuickItem* edit = nullptr;
    QTRY_VERIFY((edit = shown(u"viewerEdit"_s)));
    QCOMPARE(shown(u"viewerText"_s)->property("text").toString(), original);
    STEP(checkSeen(edit));
    shot(u"19a-text-viewer"_s);
    STEP(click(edit));
    QTRY_VERIFY(!shown(u"viewerText"_s));

    QTRY_COMPARE(field->property("text").toString(), original);
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("cursorPosition").toInt(), original.size());
    const QString changed = u"Fixed "_s + original;
    QTest::keyClick(window(), Qt::Key_Home, Qt::ControlModifier);
    typeKeys(u"Fixed "_s);
    QTRY_COMPARE(field->property("text").toString(), changed);
    shot(u"19b-edit-in-composer"_s);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(field->property("text").toString().isEmpty());
    QTRY_COMPARE(sql(storedCount.arg(m_communityId, m_profileId, changed)), u"1"_s);
    QCOMPARE(sql(storedCount.arg(m_communityId, m_profileId, original)), u"1"_s);
    QQuickItem* bubble = nullptr;
    QTRY_VERIFY((bubble = inList(changed.left(280) + u"..."_s)));
    STEP(checkSeen(bubble, false));
    shot(u"19c-edited-sent"_s);
}

// The composer's "Add to messages", "Browse item": the source drawer; "Files": the file
// chooser (Qt Quick's own, as on a host without a native one), where a path typed in its
// location field (Ctrl+L) picks a picture; the pre-send screen sends it with a caption, and
// the bubble and the stored row carry its media URL.
void TestMainRoad::chatAttachment()
{
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    const QString path = m_home.filePath(u"harbour.png"_s);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x2f, 0x6f, 0xed));
    QVERIFY(picture.save(path));

    QQuickItem* actions = nullptr;
    QTRY_VERIFY((actions = shownItem(page(), u"composerActions"_s)));
    STEP(click(actions));
    QTRY_VERIFY(openPopup(u"composerActionsSheet"_s));
    STEP(checkControlsNamed(u"add to message"_s));
    STEP(click(shown(u"composerAction_browse"_s)));
    QTRY_VERIFY(openPopup(u"attachmentSourceDrawer"_s));
    QQuickItem* files = shown(u"sourceFiles"_s);
    STEP(checkSeen(files));
    STEP(checkControlsNamed(u"attachment sources"_s));
    shot(u"20-source-drawer"_s);
    STEP(click(files));
    QTRY_VERIFY(shown(u"fileDialogListView"_s));
    shot(u"21-file-chooser"_s);
    STEP(chooseFile(path));

    QQuickItem* preSend = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preSend = shown(u"attachmentPreSendScreen"_s)), 5000);
    QVERIFY(!shown(u"fileDialogListView"_s));
    const QString caption = u"Harbour at noon"_s;
    STEP(typeInto(shownItem(preSend, u"preSendCaption"_s), caption));
    STEP(checkControlsNamed(u"before sending"_s));
    shot(u"22-pre-send"_s);
    STEP(click(shownItem(preSend, u"preSendSend"_s)));
    QTRY_VERIFY(!shown(u"attachmentPreSendScreen"_s));

    const QString stored = u"SELECT media_url FROM public.community_messages WHERE "
                           "community_id = '%1' AND sender_id = '%2' AND message_text = '%3' "
                           "AND message_type = 'image'"_s.arg(m_communityId, m_profileId, caption);
    QString url;
    QTRY_VERIFY_WITH_TIMEOUT(!(url = sql(stored)).isEmpty(), 10000);
    QVERIFY2(url.startsWith(u"http"_s) && url.endsWith(u".png"_s), qPrintable(url));
    // The bubble shows the stored row once it has replaced the pending copy.
    QQuickItem* bubble = nullptr;
    QTRY_VERIFY((bubble = inList(u"mediaBubble"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(bubble->property("mediaUrl").toString(), url, 10000);
    STEP(checkSeen(bubble, false));
    STEP(checkText(page(), caption));
    shot(u"23-picture-sent"_s);
}

// A picture the backend refuses shows, under its bubble, the strip a person sees with Retry and
// Delete, also after the chat is left and opened again; Retry there stores it once and the strip
// goes, Delete takes another away with nothing stored.
void TestMainRoad::chatFailedPictureKeptAcrossReopen()
{
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    const QString kept = u"Harbour kept"_s;
    const QString dropped = u"Harbour dropped"_s;
    const QString refusal =
        u"road_refuse_picture_"_s + QString::number(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(
        test::refuseRows(*m_backend, refusal, u"community_messages"_s, u"INSERT"_s,
                         u"NEW.message_text = '%1' OR (NEW.message_text = '%2' AND "
                         "to_regclass('public.%3') IS NOT NULL)"_s.arg(dropped, kept, refusal)));
    QVERIFY(!sql(u"CREATE TABLE public.%1 (on_ boolean); SELECT 'ok'"_s.arg(refusal)).isEmpty());
    const auto refused = qScopeGuard([&] {
        sql(u"DROP TABLE IF EXISTS public.%1; SELECT 'ok'"_s.arg(refusal));
        test::dropRefusal(*m_backend, refusal, u"community_messages"_s);
    });
    const auto stored = [&](const QString& caption) {
        return sql(
            u"SELECT count(*) FROM public.community_messages WHERE community_id = '%1' "
            "AND message_text = '%2' AND message_type = 'image'"_s.arg(m_communityId, caption));
    };
    const auto stripOf = [&](const QString& caption) -> QQuickItem* {
        QQuickItem* frame = holderOf(inList(caption), "isPending");
        return frame ? shownItem(frame, u"sendFailedStrip"_s) : nullptr;
    };
    // Picked through the file chooser and sent with `caption`, as a person does.
    const auto sendPicture = [&](const QString& name, const QString& caption) {
        const QString path = m_home.filePath(name);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(0x1f, 0x8f, 0x5d));
        QVERIFY(picture.save(path));
        QQuickItem* actions = nullptr;
        QTRY_VERIFY((actions = shownItem(page(), u"composerActions"_s)));
        STEP(click(actions));
        QTRY_VERIFY(openPopup(u"composerActionsSheet"_s));
        STEP(click(shown(u"composerAction_browse"_s)));
        QTRY_VERIFY(openPopup(u"attachmentSourceDrawer"_s));
        STEP(click(shown(u"sourceFiles"_s)));
        STEP(chooseFile(path));
        QQuickItem* preSend = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preSend = shown(u"attachmentPreSendScreen"_s)), 5000);
        STEP(typeInto(shownItem(preSend, u"preSendCaption"_s), caption));
        STEP(click(shownItem(preSend, u"preSendSend"_s)));
        QTRY_VERIFY(!shown(u"attachmentPreSendScreen"_s));
    };

    STEP(sendPicture(u"kept.png"_s, kept));
    QQuickItem* strip = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((strip = stripOf(kept)), 15000);
    STEP(checkSeen(strip));
    STEP(sendPicture(u"dropped.png"_s, dropped));
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(dropped), 15000);
    shot(u"23a-picture-not-sent"_s);

    // Left and opened again, both still say not sent, with their buttons.
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    STEP(openChat());
    QTRY_VERIFY_WITH_TIMEOUT((strip = stripOf(kept)), 10000);
    STEP(checkSeen(strip));
    STEP(checkSeen(shownItem(strip, u"sendFailedRetry"_s)));
    STEP(checkSeen(shownItem(strip, u"sendFailedDelete"_s)));
    QTRY_VERIFY(stripOf(dropped));
    QCOMPARE(stored(kept), u"0"_s);

    QVERIFY(!sql(u"DROP TABLE public.%1; SELECT 'ok'"_s.arg(refusal)).isEmpty());
    STEP(click(shownItem(stripOf(kept), u"sendFailedRetry"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(stored(kept), u"1"_s, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!stripOf(kept), 10000);
    STEP(click(shownItem(stripOf(dropped), u"sendFailedDelete"_s)));
    QTRY_VERIFY(!inList(dropped));
    QCOMPARE(stored(dropped), u"0"_s);
    QCOMPARE(stored(kept), u"1"_s);
    shot(u"23b-picture-retried"_s);
}

// A file message (no text, only the attachment and its name) goes through the actions sheet's
// Forward to another community; the copy there keeps the file's own name, not the locator's.
void TestMainRoad::chatForwardFile()
{
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
    const QString otherId =
        test::CommunitySeed(u"Pier Walkers"_s).owner(m_profileId).create(*m_backend);
    QVERIFY(!otherId.isEmpty());
    test::addMembers(*m_backend, otherId, {{m_profileId}});
    const QString fileName = u"Route plan.pdf"_s;
    const QString url = u"http://127.0.0.1:9/storage/v1/object/public/attachments/road/"
                        "8f3a2b91.pdf"_s;
    QVERIFY(!sql(u"INSERT INTO public.community_messages (community_id, sender_id, "
                 "message_type, media_url, file_url, media_size, attachment_metadata) VALUES "
                 "('%1', '%2', 'file', '%3', '%3', 2048, jsonb_build_object('filename', '%4', "
                 "'size', 2048)) RETURNING id"_s.arg(m_communityId, m_profileId, url, fileName))
                 .isEmpty());

    QQuickItem* card = nullptr;
    // The card's own name line (the row also shows the name as its text).
    const auto fileCard = [&] { return shownWith(page(), u"fileName"_s, "text", fileName); };
    QTRY_VERIFY_WITH_TIMEOUT((card = fileCard()), 10000);
    STEP(scrollTo(card));
    STEP(longPress(fileCard, [&] { return openPopup(u"messageActionsSheet"_s) != nullptr; }));
    STEP(runAction(openPopup(u"messageActionsSheet"_s), u"forward"_s));
    STEP(waitForPage(u"messageForwardScreen"_s));

    QQuickItem* tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = shownText(page(), u"Pier Walkers"_s)), 10000);
    STEP(click(tile));
    QQuickItem* send = nullptr;
    QTRY_VERIFY((send = shownItem(page(), u"forwardButton"_s)));
    // The send bar slides up once a tile is chosen: it is looked at where it rests.
    STEP(waitStill(send));
    STEP(checkSeen(send));
    STEP(checkControlsNamed(u"forward a file"_s));
    shot(u"23b-forward-file"_s);
    STEP(click(send));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    QTRY_COMPARE_WITH_TIMEOUT(
        sql(u"SELECT attachment_metadata->>'filename' FROM public.community_messages WHERE "
            "community_id = '%1' AND sender_id = '%2' AND media_url = '%3'"_s.arg(
                otherId, m_profileId, url)),
        fileName, 10000);

    // The other community's chat names the file as it was named.
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    QTRY_VERIFY_WITH_TIMEOUT((card = shown(u"communityCard_"_s + otherId)), 10000);
    STEP(click(card));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    QQuickItem* start = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((start = shown(u"dropOnboardingStart"_s)), 10000);
    STEP(click(start));
    QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
    QTRY_VERIFY_WITH_TIMEOUT((card = fileCard()), 10000);
    STEP(waitStill(card));
    shot(u"23c-forwarded-file"_s);
    STEP(checkSeen(card, false));
    QVERIFY(!inList(u"8f3a2b91.pdf"_s));

    // Back in the first community, where the road goes on.
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    STEP(openChat());
}

// Wide, in the community's tab: a drop card opens the moment viewer on its drop; Escape
// closes it back to the chat. A viewer left open across a narrow-and-wide resize goes with
// its chat.
void TestMainRoad::chatMomentViewerWide()
{
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
    const QString dropId = u"road-drop-"_s + test::uniqueSuffix();
    sql(u"INSERT INTO public.moments (id, user_id, drop_type, external_title, editor_metadata) "
        "VALUES ('%1', '%2', 'text', 'Pier notes', jsonb_build_object('canvas_bg_color', 3, "
        "'elements', jsonb_build_array(jsonb_build_object('id', 't1', 'type', 'text', 'x', "
        "0.5, 'y', 0.4, 'z', 1, 'data', jsonb_build_object('text', 'Meet at the pier', "
        "'size', 28, 'color', 'FFFFFF')))))"_s.arg(dropId, m_profileId));
    const QString cardId =
        sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type, moment_id, attachment_metadata) VALUES ('%1', '%2', 'Pier notes', "
            "'moment', '%3', '{}'::jsonb) RETURNING id"_s.arg(m_communityId, m_profileId, dropId));
    QVERIFY(!cardId.isEmpty());

    window()->resize(1280, 800);
    QTRY_VERIFY(shown(u"rightSide"_s));
    QQuickItem* card = nullptr;
    QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
    STEP(click(card));
    QQuickItem* tab = nullptr;
    QTRY_VERIFY((tab = shown(u"tabScreenHost"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(shownItem(tab, u"momentCard"_s), 10000);
    STEP(waitStill([&] { return shownItem(tab, u"momentCard"_s); }));
    QQuickItem* drop = shownItem(tab, u"momentCard"_s);
    STEP(checkSeen(drop));
    shot(u"24-drop-card"_s);
    STEP(click(drop));

    QQuickItem* viewer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((viewer = shown(u"momentWatchScreen"_s)), 5000);
    STEP(checkText(viewer, u"Meet at the pier"_s));
    // The drop's page has faded in.
    QTRY_COMPARE(shownOpacity(shownText(viewer, u"Meet at the pier"_s)), 1.0);
    STEP(checkControlsNamed(u"moment viewer"_s));
    shot(u"25-moment-viewer"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
    QVERIFY(shown(u"tabScreenHost"_s));
    STEP(checkSeen(shownItem(tab, u"momentCard"_s)));
    shot(u"26-viewer-closed"_s);

    // A viewer open while the window goes narrow and wide again stays with the chat tab it was
    // opened from, as the tab's other pages do, and closes as before.
    STEP(click(shownItem(tab, u"momentCard"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"momentWatchScreen"_s), 5000);
    window()->resize(420, 800);
    QTRY_VERIFY(!shown(u"rightSide"_s));
    window()->resize(1280, 800);
    QTRY_VERIFY((tab = shown(u"tabScreenHost"_s)));
    QTRY_VERIFY_WITH_TIMEOUT((viewer = shown(u"momentWatchScreen"_s)), 5000);
    STEP(checkText(viewer, u"Meet at the pier"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shownItem(tab, u"momentCard"_s), 10000);

    window()->resize(390, 844);
    QTRY_VERIFY(!shown(u"rightSide"_s));
}

// Narrow, from the chat: the controls of a drop page answer the mouse. A file drop's "View"
// shows the file in the file viewer and "Download" saves it; the audio card plays; a
// multi-item drop moves by "Next item", and a tap on the right third still
// advances (closing on the last drop); a locked drop closes with its sheet's close button.
void TestMainRoad::chatMomentPageControls()
{
    QCOMPARE(pageName(), u"homeShell"_s);
    const QString suffix = test::uniqueSuffix();
    const QString downloads = m_home.filePath(u"downloads"_s);
    QVERIFY(QDir().mkpath(downloads));
    {
        QFile dirs(m_home.filePath(u"config/user-dirs.dirs"_s));
        QVERIFY(QDir().mkpath(m_home.filePath(u"config"_s)));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"" + downloads.toUtf8() + "\"\n");
    }
    // Two seconds of a 440 Hz tone as 8 kHz 16-bit mono PCM.
    const auto tone = [] {
        const quint32 samples = 16000;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData("RIFF", 4);
        out << quint32(36 + samples * 2);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000)
            << quint16(2) << quint16(16);
        out.writeRawData("data", 4);
        out << quint32(samples * 2);
        for (quint32 i = 0; i < samples; ++i)
            out << qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
        return bytes;
    };
    const QByteArray notes = "Tide at six, meet at the pier.";
    const QString notesName = u"road-notes-%1.txt"_s.arg(suffix);
    const QString notesUrl = storePublicFile(notesName, notes, u"text/plain"_s);
    const QString chimeUrl =
        storePublicFile(u"road-bell-%1.wav"_s.arg(suffix), tone(), u"audio/wav"_s);
    QFile voiceNote(QStringLiteral(KORVANTIS_FIXTURES_DIR "/media/voice_note.ogg"));
    QVERIFY(voiceNote.open(QIODevice::ReadOnly));
    const QString voiceUrl =
        storePublicFile(u"road-call-%1.ogg"_s.arg(suffix), voiceNote.readAll(), u"audio/ogg"_s);
    const QString duskUrl = storePublicFile(u"road-dusk-%1.jpg"_s.arg(suffix),
                                            jpegOf(QColor(0xe0, 0x7a, 0x3c)), u"image/jpeg"_s);
    const QString auroraUrl = storePublicFile(u"road-aurora-%1.jpg"_s.arg(suffix),
                                              jpegOf(QColor(0x2c, 0xb5, 0x8e)), u"image/jpeg"_s);
    QVERIFY(!notesUrl.isEmpty() && !chimeUrl.isEmpty() && !voiceUrl.isEmpty() &&
            !duskUrl.isEmpty() && !auroraUrl.isEmpty());
    const QString creator = m_backend->createProfileOrWarn();
    QVERIFY(!creator.isEmpty());

    const QString id = u"road-%1-"_s + suffix;
    sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
        "downloads_allowed, monetize_to_watch_limit) VALUES "
        "('%1', '%5', '%2', NULL, 'Pier log', true, 0), "
        "('%3', '%5', '%4', 'audio', 'Harbour bell', true, 0), "
        "('%6', '%5', '%7', 'audio', 'Night call', true, 0)"_s.arg(
            id.arg(u"file"_s), notesUrl, id.arg(u"audio"_s), chimeUrl, m_profileId,
            id.arg(u"voice"_s), voiceUrl));
    sql(u"INSERT INTO public.moments (id, user_id, media_type, external_title, "
        "monetize_to_watch_limit) VALUES ('%1', '%2', 'image', 'Two views', 0)"_s.arg(
            id.arg(u"items"_s), m_profileId));
    sql(u"INSERT INTO public.moment_assets (id, moment_id, user_id, asset_type, r2_key, "
        "bucket, mime_type, layer_index, metadata) VALUES "
        "('%1-1', '%1', '%2', 'image', 'a', 'attachments', 'image/jpeg', 0, "
        "jsonb_build_object('url', '%3', 'filename', 'dusk.jpg')), "
        "('%1-2', '%1', '%2', 'image', 'b', 'attachments', 'image/jpeg', 1, "
        "jsonb_build_object('url', '%4', 'filename', 'aurora.jpg'))"_s.arg(
            id.arg(u"items"_s), m_profileId, duskUrl, auroraUrl));
    sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
        "monetize_to_watch_limit) VALUES ('%1', '%2', '%3', 'image', 'Sealed note', 2)"_s.arg(
            id.arg(u"locked"_s), creator, auroraUrl));
    sql(u"INSERT INTO public.moment_unlock_settings (moment_id, owner_id, required_count, "
        "max_required_count, unlock_mode) VALUES ('%1', '%2', 2, 2, 'monetize')"_s.arg(
            id.arg(u"locked"_s), creator));

    // The file drop: "View" opens the file viewer on the file, "Download" saves it.
    STEP(openDrop(id.arg(u"file"_s), u"Pier log"_s));
    QQuickItem* view = waitShown(u"momentFileView"_s);
    STEP(checkSeen(view));
    shot(u"27-file-drop"_s);
    STEP(click(view));
    QQuickItem* fileText = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((fileText = shown(u"fileViewerText"_s)), 10000);
    STEP(checkText(fileText, QString::fromUtf8(notes)));
    QTRY_COMPARE(shown(u"fileViewerTitle"_s)->property("text").toString(), notesName);
    shot(u"28-file-viewer"_s);
    STEP(click(shown(u"fileViewerBack"_s)));
    QTRY_VERIFY(!shown(u"fileViewerText"_s));
    QVERIFY(shown(u"momentWatchScreen"_s));

    QQuickItem* download = waitShown(u"momentFileDownload"_s);
    STEP(click(download));
    const QString saved = QDir(downloads).filePath(notesName);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() == notes.size(), 10000);
    // Found by its text: a snack bar of an earlier step may still be fading out.
    QQuickItem* snack = nullptr;
    QTRY_VERIFY((snack = shownNamedText(window()->contentItem(), u"snackBarText"_s,
                                        u"Saved to "_s + saved)));
    QQuickItem* snackRow = snack->parentItem();
    STEP(checkSeen(shownItem(snackRow, u"snackBarAction"_s)));
    // The file is saved: the button can be used again.
    QTRY_VERIFY(download->isEnabled());
    shot(u"29-file-downloaded"_s);
    STEP(click(shownItem(snackRow, u"snackBarDismiss"_s)));
    QTRY_VERIFY(
        !shownNamedText(window()->contentItem(), u"snackBarText"_s, u"Saved to "_s + saved));
    // The sheet's close button closes the viewer (it does not advance).
    STEP(click(shownItem(m_viewer, u"momentSheetClose"_s)));
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

    // The audio drop plays from its card.
    STEP(openDrop(id.arg(u"audio"_s), u"Harbour bell"_s));
    QQuickItem* play = waitShown(u"audioPlayButton"_s);
    STEP(checkSeen(play));
    QObject* audio =
        qvariant_cast<QObject*>(play->parentItem()->parentItem()->property("audioState"));
    QVERIFY(audio);
    STEP(click(play));
    QTRY_VERIFY_WITH_TIMEOUT(audio->property("playing").toBool(), 10000);
    QVERIFY(shown(u"momentWatchScreen"_s));
    shot(u"30-audio-drop"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

    // An Ogg/Opus voice note from the storage shows its whole length.
    STEP(openDrop(id.arg(u"voice"_s), u"Night call"_s));
    play = waitShown(u"audioPlayButton"_s);
    audio = qvariant_cast<QObject*>(play->parentItem()->parentItem()->property("audioState"));
    QVERIFY(audio);
    STEP(click(play));
    QTRY_VERIFY_WITH_TIMEOUT(audio->property("playing").toBool(), 10000);
    QTRY_COMPARE(audio->property("totalText").toString(), u"0:03"_s);
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

    // Two items: "Next item" moves to the second item, not to another drop.
    STEP(openDrop(id.arg(u"items"_s), u"Two views"_s));
    STEP(checkText(m_viewer, u"1 / 2"_s));
    STEP(click(waitShown(u"momentNextItem"_s)));
    STEP(checkText(m_viewer, u"2 / 2"_s));
    QVERIFY(shown(u"momentWatchScreen"_s));
    shot(u"31-items-drop"_s);
    // A tap on the right third advances; past the only drop the viewer closes.
    QQuickItem* player = waitShown(u"momentPlayer"_s);
    QTest::mouseClick(
        window(), Qt::LeftButton, {},
        player->mapToScene(QPointF(player->width() * 0.85, player->height() * 0.3)).toPoint());
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

    // The locked drop sits in its sheet: grab handle and close button, which closes.
    STEP(openDrop(id.arg(u"locked"_s), u"Sealed note"_s));
    QQuickItem* locked = waitShown(u"momentLockedOverlay"_s);
    STEP(checkText(locked, u"Monetize 2 times to unlock this"_s));
    STEP(checkSeen(waitShown(u"momentSheetHandle"_s), false));
    shot(u"32-locked-drop"_s);
    // Monetize finds no ad source on this host: the loading dialog comes and goes, the snack
    // bar says why, and the close button still closes the one viewer (the tap opens nothing
    // beneath it).
    STEP(click(waitShown(u"monetizeButton"_s)));
    QQuickItem* adSnack = waitShown(u"momentSnack"_s);
    QCOMPARE(adSnack->property("text").toString(), u"Ads not supported on this platform"_s);
    STEP(checkSeen(adSnack, false));
    QTRY_VERIFY(!shown(u"monetizingDialog"_s));
    STEP(checkText(locked, u"Monetize"_s));
    QQuickItem* close = waitShown(u"momentSheetClose"_s);
    STEP(checkSeen(close));
    STEP(click(close));
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// A video drop plays to its end and, with Play, once more from the start; a document drop
// titled without an extension is saved under its file's name, and OPEN opens it.
void TestMainRoad::chatVideoPlaysAgainAndDocumentKeepsExtension()
{
    QCOMPARE(pageName(), u"homeShell"_s);
    const QString suffix = test::uniqueSuffix();
    const auto demoFile = [](const QString& name) {
        QFile file(QStringLiteral(KORVANTIS_DEMO_MOMENTS) + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray clip = demoFile(u"waves.mp4"_s);
    const QByteArray guide = demoFile(u"field-guide.pdf"_s);
    QVERIFY(!clip.isEmpty() && !guide.isEmpty());
    const QString clipUrl =
        storePublicFile(u"road-tide-%1.mp4"_s.arg(suffix), clip, u"video/mp4"_s);
    const QString guideName = u"Guide-%1.pdf"_s.arg(suffix);
    const QString guideUrl = storePublicFile(guideName, guide, u"application/pdf"_s);
    QVERIFY(!clipUrl.isEmpty() && !guideUrl.isEmpty());
    const QString id = u"road-%1-"_s + suffix;
    sql(u"INSERT INTO public.moments (id, user_id, media_url, media_type, external_title, "
        "downloads_allowed, monetize_to_watch_limit) VALUES "
        "('%1', '%5', '%2', 'video', 'Tide clip', true, 0), "
        "('%3', '%5', '%4', 'file', 'Guide PDF', true, 0)"_s.arg(
            id.arg(u"video"_s), clipUrl, id.arg(u"guide"_s), guideUrl, m_profileId));

    STEP(openDrop(id.arg(u"video"_s), u"Tide clip"_s));
    QQuickItem* video = waitShown(u"momentVideo"_s);
    auto* player = qvariant_cast<QObject*>(video->property("playerState"));
    QVERIFY(player);
    const auto playsToItsEnd = [&] {
        QTRY_VERIFY_WITH_TIMEOUT(player->property("playing").toBool(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->property("playing").toBool() &&
                                     !player->property("buffering").toBool(),
                                 30000);
        QVERIFY2(!player->property("error").toBool(),
                 qPrintable(player->property("errorText").toString()));
    };
    STEP(playsToItsEnd());
    shot(u"30b-video-ended"_s);
    // A tap on the picture shows the controls; Play starts it again.
    STEP(click(video));
    QQuickItem* play = waitShown(u"videoPlayPause"_s);
    QTRY_VERIFY(play->isEnabled() && play->parentItem()->opacity() > 0.9);
    STEP(click(play));
    STEP(playsToItsEnd());
    QVERIFY(shown(u"momentWatchScreen"_s));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));

    // The document drop: SAVE keeps the file's own name and extension.
    const QString downloads = m_home.filePath(u"downloads"_s);
    STEP(openDrop(id.arg(u"guide"_s), u"Guide PDF"_s));
    STEP(click(waitShown(u"fileSaveButton"_s)));
    const QString saved = QDir(downloads).filePath(guideName);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() == guide.size(), 10000);
    QQuickItem* snack = nullptr;
    QTRY_VERIFY((snack = shownNamedText(window()->contentItem(), u"snackBarText"_s,
                                        u"Saved: "_s + guideName)));
    shot(u"30c-document-saved"_s);
    // OPEN hands the PDF to the desktop (a stand-in for xdg-open notes what it was given);
    // it is no file that could run programs.
    const QString opened = m_home.filePath(u"opened.txt"_s);
    const QString bin = m_home.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    {
        QFile opener(bin + u"/xdg-open"_s);
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.toUtf8() + "'\n");
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    STEP(click(shownItem(snack->parentItem(), u"snackBarAction"_s)));
    const auto openedFile = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    };
    // A platform that opens nothing (offscreen) gets the "no app" dialog instead.
    QTRY_VERIFY_WITH_TIMEOUT(!openedFile().isEmpty() || shown(u"noAppText"_s), 10000);
    QVERIFY(!shown(u"unsafeFileText"_s));
    if (!openedFile().isEmpty())
        QCOMPARE(QUrl(openedFile()).toLocalFile(), saved);
    if (QQuickItem* noApp = shown(u"noAppText"_s)) {
        QVERIFY(noApp->property("text").toString().contains(u" .pdf files"_s));
        STEP(click(shownText(noApp->parentItem(), u"Close"_s)));
        QTRY_VERIFY(!shown(u"noAppText"_s));
    }
    STEP(click(shownItem(m_viewer, u"momentSheetClose"_s)));
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// Narrow, from the chat: a horizontal mouse swipe moves a multi-item drop's item pager to
// the next item and back; past the last item it bounces and the viewer stays. (The chat
// opens one drop, so the page pager has no next drop here; the screen's own test swipes it.)
void TestMainRoad::chatMomentSwipes()
{
    QCOMPARE(pageName(), u"homeShell"_s);
    const QString suffix = test::uniqueSuffix();
    const QString sea = storePublicFile(u"swipe-sea-%1.jpg"_s.arg(suffix),
                                        jpegOf(QColor(0x1f, 0x6f, 0xb2)), u"image/jpeg"_s);
    const QString sky = storePublicFile(u"swipe-sky-%1.jpg"_s.arg(suffix),
                                        jpegOf(QColor(0xd9, 0x4f, 0x70)), u"image/jpeg"_s);
    QVERIFY(!sea.isEmpty() && !sky.isEmpty());
    const QString id = u"swipe-items-"_s + suffix;
    sql(u"INSERT INTO public.moments (id, user_id, media_type, external_title, "
        "monetize_to_watch_limit) VALUES ('%1', '%2', 'image', 'Sea and sky', 0)"_s.arg(
            id, m_profileId));
    sql(u"INSERT INTO public.moment_assets (id, moment_id, user_id, asset_type, r2_key, "
        "bucket, mime_type, layer_index, metadata) VALUES "
        "('%1-1', '%1', '%2', 'image', 'a', 'attachments', 'image/jpeg', 0, "
        "jsonb_build_object('url', '%3', 'filename', 'sea.jpg')), "
        "('%1-2', '%1', '%2', 'image', 'b', 'attachments', 'image/jpeg', 1, "
        "jsonb_build_object('url', '%4', 'filename', 'sky.jpg'))"_s.arg(id, m_profileId, sea, sky));
    STEP(openDrop(id, u"Sea and sky"_s));
    QQuickItem* items = waitShown(u"momentItemPager"_s);
    STEP(checkText(m_viewer, u"1 / 2"_s));
    const auto settled = [&](int index) {
        QTRY_VERIFY(!items->property("moving").toBool());
        QTRY_COMPARE(items->property("currentIndex").toInt(), index);
        QVERIFY(shown(u"momentWatchScreen"_s));
    };

    STEP(swipe(items, 0.8, 0.15));
    STEP(settled(1));
    STEP(checkText(m_viewer, u"2 / 2"_s));
    shot(u"33-items-swiped"_s);
    STEP(swipe(items, 0.8, 0.15));
    STEP(settled(1));
    STEP(swipe(items, 0.15, 0.8));
    STEP(settled(0));
    STEP(checkText(m_viewer, u"1 / 2"_s));

    STEP(leaveViewerAndChat());
}
