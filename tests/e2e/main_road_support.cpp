// The main road's steps: starting the program, clicking, typing, waiting for pages and
// checking what the window shows.

#include "main_road.h"

// Starts the program as main() does, with the given .env file.
bool TestMainRoad::start(const QString& envFile)
{
    quit();
    m_app = std::make_unique<Application>(envFile, Platform::desktop());
    if (!m_app->start())
        return false;
    window()->resize(390, 844);
    return QTest::qWaitForWindowExposed(window());
}

void TestMainRoad::quit()
{
    m_app.reset();
    QTest::qWait(0); // deferred deletions
}

// A click at the item's centre, as the mouse gives it.
void TestMainRoad::click(QQuickItem* item)
{
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QVERIFY2(QRect(QPoint(), window()->size()).contains(at),
             qPrintable(item->objectName() + u" is outside the window"_s));
    QTest::mouseClick(window(), Qt::LeftButton, {}, at);
}

// The item is on screen, can be used and shows something apart from its background: among
// its pixels at least a few differ clearly from the most common one. Why not, in *why.
bool TestMainRoad::seen(QQuickItem* item, bool mustBeEnabled, QString* why)
{
    const QString name = item->objectName() + u" "_s + item->property("text").toString();
    if (!item->isVisible() || (mustBeEnabled && !item->isEnabled())) {
        *why = name + u" is hidden or disabled"_s;
        return false;
    }
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QImage image = window()->grabWindow();
    const QRect box = scene.toAlignedRect().intersected(image.rect());
    if (box.width() <= 2 || box.height() <= 2) {
        *why = name + u" has no room on screen"_s;
        return false;
    }
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    int drawn = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (colourDistance(it.key(), background) > 90)
            drawn += it.value();
    *why = name + u" cannot be told from its background "_s + QColor(background).name();
    return drawn >= 4;
}

void TestMainRoad::checkSeen(QQuickItem* item, bool mustBeEnabled)
{
    QVERIFY(item);
    QString why;
    QTRY_VERIFY2(seen(item, mustBeEnabled, &why), qPrintable(why));
}

// The page that has just become current is entering: it starts off its place as the route
// says (x or y negative or positive, or transparent) and ends in place.
void TestMainRoad::checkEntrance(const QString& name,
                                 const std::function<bool(QQuickItem*)>& offPlace)
{
    QTRY_COMPARE_WITH_TIMEOUT(pageName(), name, 10000);
    QVERIFY(routes()->property("busy").toBool());
    QVERIFY2(offPlace(page()), qPrintable(u"%1 enters from %2,%3 at opacity %4"_s.arg(name)
                                              .arg(page()->x())
                                              .arg(page()->y())
                                              .arg(page()->opacity())));
    STEP(waitForPage(name));
}

// The route stack shows the page and has finished its transition.
void TestMainRoad::waitForPage(const QString& name)
{
    QTRY_COMPARE_WITH_TIMEOUT(pageName(), name, 10000);
    QTRY_VERIFY(!routes()->property("busy").toBool());
    QCOMPARE(page()->opacity(), 1.0);
    QCOMPARE(page()->position(), QPointF(0, 0));
}

// A text a person reads, shown and legible.
void TestMainRoad::checkText(QQuickItem* root, const QString& text)
{
    QQuickItem* item = nullptr;
    QTRY_VERIFY2((item = shownText(root, text)), qPrintable(text));
    STEP(checkSeen(item, false));
}

// The page shown is alive: its QML context still evaluates.
void TestMainRoad::checkAlive(QQuickItem* item)
{
    QVERIFY(item);
    QQmlContext* context = qmlContext(item);
    QVERIFY(context && context->isValid());
}

// Key presses for each character, as a keyboard gives them.
void TestMainRoad::typeKeys(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window(), c.toLatin1());
}

void TestMainRoad::typeInto(QQuickItem* field, const QString& text)
{
    // A field on a page still sliding in, or in a column not laid out again yet, is not
    // where the click lands. (A page that lays out on every frame never settles: then the
    // wait ends by its timeout and the click goes ahead.)
    STEP(waitStill(field));
    QQuickTest::qWaitForPolish(window());
    STEP(click(field));
    const auto placeOf = [](QQuickItem* item) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return u"%1 at %2,%3 %4x%5"_s.arg(item->objectName())
            .arg(box.x())
            .arg(box.y())
            .arg(box.width())
            .arg(box.height());
    };
    QTRY_VERIFY2(field->hasActiveFocus(),
                 qPrintable(placeOf(field) + u" has no focus; it is with "_s +
                            (window()->activeFocusItem() ? placeOf(window()->activeFocusItem())
                                                         : u"nothing"_s)));
    typeKeys(text);
    QTRY_COMPARE(field->property("text").toString(), text);
}

void TestMainRoad::chooseFile(const QString& path)
{
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"fileDialogListView"_s), 10000);
    // The location field is the text field of the chooser's folder bar. Until the chooser holds
    // the keys, Ctrl+L reaches nothing and another text field may still have them, so the field
    // is told by its place, and Ctrl+L is given again when it did not open.
    const auto locationField = [this]() -> QQuickItem* {
        QQuickItem* focused = window()->activeFocusItem();
        if (!focused || !focused->inherits("QQuickTextInput"))
            return nullptr;
        for (QQuickItem* up = focused->parentItem(); up; up = up->parentItem()) {
            if (up->inherits("QQuickFolderBreadcrumbBar"))
                return focused;
        }
        return nullptr;
    };
    // The field's text follows the chooser's selection, which changes while the folder is read:
    // text replaced before Return is typed again, and a folder accepted in its place (the
    // chooser stays open) is followed by the path once more, as a person would.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QQuickItem* location = locationField();
        for (int tries = 0; !location && tries < 5; ++tries) {
            QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
            if (QTest::qWaitFor([&] { return locationField() != nullptr; }, 2000))
                location = locationField();
        }
        QVERIFY2(location, "the file chooser's location field never took the keys");
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(path);
        if (!QTest::qWaitFor([&] { return location->property("text").toString() == path; }))
            continue;
        QTest::keyClick(window(), Qt::Key_Return);
        if (QTest::qWaitFor([this] { return !shown(u"fileDialogListView"_s); }))
            return;
    }
    QFAIL(qPrintable(u"the file chooser did not take "_s + path));
}

void TestMainRoad::shot(const QString& step)
{
    const QString dir = qEnvironmentVariable("KORVANTIS_SCREENS_DIR");
    if (dir.isEmpty() || !window())
        return;
    QDir().mkpath(dir);
    const QString size = u"%1x%2"_s.arg(window()->width()).arg(window()->height());
    window()->grabWindow().save(QDir(dir).filePath(u"road-%1-%2.png"_s.arg(step, size)));
}

// Every control shown now has a role and a name a screen reader can say, and so has the page.
void TestMainRoad::checkControlsNamed(const QString& where)
{
    QStringList faults;
    const auto named = [&] {
        int controls = 0;
        faults = test::unnamedControls(window(), &controls);
        if (controls == 0)
            faults.append(u"no control was found at all"_s);
        if (test::accessibleNameOf(page()).isEmpty())
            faults.append(u"the page "_s + pageName() + u" has no name"_s);
        return faults.isEmpty();
    };
    QVERIFY2(test::waitForControlsAtRest(window()),
             qPrintable(where + u": controls keep moving"_s));
    QVERIFY2(named(), qPrintable(where + u":\n  "_s + faults.join(u"\n  "_s)));
}

// The login screen after the splash, alive: a tap on the expand control grows the sheet.
void TestMainRoad::checkLoginScreenAnswers()
{
    STEP(waitForPage(u"launcherLoginScreen"_s));
    checkAlive(page());
    QQuickItem* sheet = shownItem(page(), u"loginSheet"_s);
    QVERIFY(sheet);
    QQuickItem* expand = shownItem(page(), u"expandButton"_s);
    STEP(checkSeen(expand));
    QTRY_COMPARE(sheet->height(), page()->height() * 0.65); // settled at the window's size
    STEP(click(expand));
    QTRY_COMPARE(sheet->height(), page()->height() * 0.92);
}

void TestMainRoad::waitForPrivacySheet()
{
    QVERIFY(privacySheet());
    QTRY_VERIFY_WITH_TIMEOUT(privacySheet()->property("opened").toBool(), 5000);
}

QObject* TestMainRoad::homeState() const
{
    const QList<QObject*> children = page()->findChildren<QObject*>();
    for (QObject* child : children) {
        if (QByteArray(child->metaObject()->className()).endsWith("HomeShellState"))
            return child;
    }
    return nullptr;
}

QPoint TestMainRoad::centre(QQuickItem* item) const
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A right click at the item's centre.
void TestMainRoad::rightClick(QQuickItem* item)
{
    QVERIFY(item);
    QTest::mouseClick(window(), Qt::RightButton, {}, centre(item));
}

// A press held on the item `find` gives until `answered` says so, then released: once, on the
// item at rest, so that a press lost to whatever lies over the item fails here.
void TestMainRoad::longPress(const std::function<QQuickItem*()>& find,
                             const std::function<bool()>& answered)
{
    STEP(waitStill(find));
    QQuickItem* item = find();
    QVERIFY(item);
    const QPoint at = centre(item);
    QTest::mousePress(window(), Qt::LeftButton, {}, at);
    const bool done = QTest::qWaitFor(answered, 5000);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
    QVERIFY2(done, "the long press was not answered");
}

// The open popup (sheet, drawer, dialog) named `name`, wherever it was declared.
QObject* TestMainRoad::openPopup(const QString& name) const
{
    if (!window())
        return nullptr;
    const QList<QObject*> found = window()->findChildren<QObject*>(name);
    for (QObject* popup : found) {
        if (popup->property("opened").toBool())
            return popup;
    }
    return nullptr;
}

// The shown item named `name` at or below `root` whose `property` is `value`.
QQuickItem* TestMainRoad::shownWith(QQuickItem* root, const QString& name, const char* property,
                                    const QVariant& value)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name && root->property(property) == value)
        return root;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownWith(child, name, property, value))
            return found;
    }
    return nullptr;
}

// The message list's rows as it shows them now. Rows it keeps aside for reuse stay visible
// to isVisible() (the list only culls them), so messages are looked for here.
QList<QQuickItem*> TestMainRoad::listRows() const
{
    QList<QQuickItem*> rows;
    QQuickItem* list = page() ? shownItem(page(), u"messageList"_s) : nullptr;
    const int count = list ? list->property("count").toInt() : 0;
    for (int index = 0; index < count; ++index) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, index));
        if (row)
            rows.append(row);
    }
    return rows;
}

// The shown message item (bubble text, reply chip, placeholder ...) named or reading `key`.
QQuickItem* TestMainRoad::inList(const QString& key) const
{
    const QList<QQuickItem*> rows = listRows();
    for (QQuickItem* row : rows) {
        if (QQuickItem* found = shownText(row, key))
            return found;
        if (QQuickItem* found = shownItem(row, key))
            return found;
    }
    return nullptr;
}

// The reaction pill of `emoji` under a shown message.
QQuickItem* TestMainRoad::pillFor(const QString& emoji) const
{
    const QList<QQuickItem*> rows = listRows();
    for (QQuickItem* row : rows) {
        if (QQuickItem* found = shownWith(row, u"reactionPill"_s, "emoji", emoji))
            return found;
    }
    return nullptr;
}

// The nearest item at or above `item` that has `property` (the message frame for
// "isPending").
QQuickItem* TestMainRoad::holderOf(QQuickItem* item, const char* property)
{
    while (item && !item->property(property).isValid())
        item = item->parentItem();
    return item;
}

// The opacity the item is drawn with: its own times its ancestors'.
qreal TestMainRoad::shownOpacity(const QQuickItem* item)
{
    qreal opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// A fresh start of the program, signed in from the account list as `username`.
void TestMainRoad::signInAs(const QString& username, const QString& profileId)
{
    quit();
    QVERIFY(start(m_backend->appEnvFile()));
    STEP(waitForPage(u"launcherLoginScreen"_s));
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"accountSwitcher"_s), 10000);
    // The switcher's rows settle in after the page: the press goes where the row rests.
    QQuickItem* account = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((account = shownText(page(), u"@"_s + username)), 10000);
    STEP(waitStill(account));
    STEP(click(account));
    STEP(waitForPage(u"homeShell"_s));
    QTRY_COMPARE_WITH_TIMEOUT(homeState()->property("activeProfileId").toString(), profileId,
                              10000);
}

// Signed in as `username` on the home page, restarting only when another page or account
// is shown.
void TestMainRoad::beHomeAs(const QString& username, const QString& profileId)
{
    if (pageName() != u"homeShell"_s ||
        homeState()->property("activeProfileId").toString() != profileId)
        STEP(signInAs(username, profileId));
}

// The chat of the community, narrow, from the home list.
void TestMainRoad::openChat()
{
    QCOMPARE(pageName(), u"homeShell"_s);
    QQuickItem* card = nullptr;
    QTRY_VERIFY((card = shown(u"communityCard_"_s + m_communityId)));
    STEP(click(card));
    STEP(waitForPage(u"communityMessagesScreen"_s));
    QTRY_VERIFY(shownItem(page(), u"messageList"_s));
}

// The chat's drop card titled `title`, scrolled to, shown in a screenshot and opened in the
// moment viewer (m_viewer).
void TestMainRoad::openDropCard(const QString& title, const QString& step)
{
    const auto cardOf = [&]() -> QQuickItem* {
        for (QQuickItem* row : listRows()) {
            if (shownText(row, title))
                return shownItem(row, u"momentCard"_s);
        }
        return nullptr;
    };
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = cardOf()), 10000);
    STEP(scrollTo(card));
    STEP(waitStill(card));
    shot(step);
    STEP(click(card));
    QTRY_VERIFY_WITH_TIMEOUT((m_viewer = shown(u"momentWatchScreen"_s)), 10000);
}

// Escape closes the moment viewer; the chat's back arrow returns to the home page.
void TestMainRoad::leaveViewerAndChat()
{
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(u"momentWatchScreen"_s));
    STEP(click(shownItem(page(), u"chatBackButton"_s)));
    STEP(waitForPage(u"homeShell"_s));
}

// Right click on the message showing `text` opens the actions sheet; answers it.
QObject* TestMainRoad::openActions(const QString& text)
{
    QQuickItem* bubble = nullptr;
    [&] { QTRY_VERIFY2((bubble = inList(text)), qPrintable(text)); }();
    if (!bubble)
        return nullptr;
    rightClick(bubble);
    QObject* sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = openPopup(u"messageActionsSheet"_s))); }();
    return sheet;
}

// Turns the mouse wheel over the flickable holding `item` until the item is in its view;
// `across` is where the pointer sits from the view's left (0) to its right (1), away from
// fields that take the wheel themselves.
void TestMainRoad::scrollTo(QQuickItem* item, qreal across)
{
    QVERIFY(item);
    QQuickItem* view = item->parentItem();
    while (view && !view->inherits("QQuickFlickable"))
        view = view->parentItem();
    QVERIFY(view);
    // A sheet still sliding in carries the view past its clip: measure once it rests.
    STEP(waitStill(item));
    // What a person sees of the view: the view cut by the clipping items around it.
    const auto seen = [&] {
        QRectF area = view->mapRectToScene(view->boundingRect());
        for (QQuickItem* above = view->parentItem(); above; above = above->parentItem()) {
            if (above->clip())
                area = area.intersected(above->mapRectToScene(above->boundingRect()));
        }
        return area;
    };
    const auto box = [&] { return item->mapRectToScene(item->boundingRect()); };
    const auto inView = [&] {
        return box().top() >= seen().top() && box().bottom() <= seen().bottom();
    };
    for (int turn = 0; turn < 60 && !inView(); ++turn) {
        const QPointF at = view->mapToScene(QPointF(view->width() * across, view->height() / 2));
        // Towards the item: a list still settling can leave it above the view as well as below.
        const int delta = box().top() < seen().top() ? 120 : -120;
        QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Turns sent with one time stamp count as one: the view moves for the first only.
        wheel.setTimestamp(++m_wheelTime * 1000);
        QGuiApplication::sendEvent(window(), &wheel);
        QTRY_VERIFY(!view->property("moving").toBool());
    }
    QVERIFY2(inView(), qPrintable(item->objectName() + u" cannot be scrolled into view"_s));
}

// Waits until the item stays where it is: a list still placing new rows moves it.
void TestMainRoad::waitStill(QQuickItem* item)
{
    QVERIFY(item);
    const QPointer<QQuickItem> held(item);
    const QString name = item->objectName();
    waitStill([&]() -> QQuickItem* {
        if (!held)
            qWarning().noquote() << name << "was destroyed while it was watched";
        return held;
    });
}

void TestMainRoad::waitStill(const std::function<QQuickItem*()>& find)
{
    // Still: the same place and size in three looks in a row, each after a painted frame or
    // after 100 ms without one. Two looks on a timer alone can fall between two frames of a
    // busy machine and take a sliding item for a resting one.
    QSignalSpy frames(window(), &QQuickWindow::frameSwapped);
    QDeadlineTimer deadline(5000);
    QRectF last;
    QString name;
    for (int same = 0; same < 3;) {
        QVERIFY2(!deadline.hasExpired(), qPrintable(name + u" keeps moving"_s));
        frames.clear();
        frames.wait(100);
        QQuickItem* item = find();
        if (!item) {
            same = 0;
            continue;
        }
        name = item->objectName();
        const QRectF now = item->mapRectToScene(item->boundingRect());
        same = now == last ? same + 1 : 0;
        last = now;
    }
}

// A file in the public bucket, kept as the storage service keeps it; its URL.
QString TestMainRoad::storePublicFile(const QString& name, const QByteArray& bytes,
                                      const QString& type)
{
    const QString id =
        sql(u"INSERT INTO local_backend.storage_objects (bucket_id, name, content_type, size) "
            "VALUES ('attachments', '%1', '%2', %3) RETURNING id"_s.arg(name, type)
                .arg(bytes.size()));
    QFile file(qEnvironmentVariable("KORVANTIS_LOCALBACKEND_DIR") + u"/storage/"_s + id);
    if (id.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    QString base = m_backend->url().toString();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/storage/v1/object/public/attachments/"_s + name;
}

QByteArray TestMainRoad::jpegOf(QColor colour)
{
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Posts a card of the drop `momentId` and opens the chat anew (the card is the newest, at
// the bottom), then the drop from the card that reads `title`: the viewer is m_viewer.
void TestMainRoad::openDrop(const QString& momentId, const QString& title)
{
    const QString row =
        sql(u"INSERT INTO public.community_messages (community_id, sender_id, message_text, "
            "message_type, moment_id, attachment_metadata) SELECT '%1', m.user_id, "
            "m.external_title, 'moment', m.id, '{}'::jsonb FROM public.moments m "
            "WHERE m.id = '%2' RETURNING id"_s.arg(m_communityId, momentId));
    QVERIFY2(!row.isEmpty(), qPrintable(momentId));
    if (pageName() == u"communityMessagesScreen"_s) {
        STEP(click(shownItem(page(), u"chatBackButton"_s)));
        STEP(waitForPage(u"homeShell"_s));
    }
    STEP(openChat());
    // The drop card of the row that reads the title.
    const auto cardOf = [&]() -> QQuickItem* {
        const QList<QQuickItem*> rows = listRows();
        for (QQuickItem* row : rows) {
            if (shownText(row, title))
                return shownItem(row, u"momentCard"_s);
        }
        return nullptr;
    };
    QQuickItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = cardOf()), 10000);
    STEP(scrollTo(card));
    STEP(click(card));
    QTRY_VERIFY_WITH_TIMEOUT((m_viewer = shown(u"momentWatchScreen"_s)), 5000);
    // The page has slid in.
    QQuickItem* sheet = nullptr;
    QTRY_VERIFY((sheet = shownItem(m_viewer, u"momentSheet"_s)));
    QTRY_COMPARE(sheet->opacity(), 1.0);
}

// The item `name` once it shows in the viewer.
QQuickItem* TestMainRoad::waitShown(const QString& name)
{
    QQuickItem* item = nullptr;
    [&] {
        QTRY_VERIFY2_WITH_TIMEOUT((item = shownItem(m_viewer, name)), qPrintable(name), 10000);
    }();
    return item;
}

// A mouse drag across `over` at 60 % of its height, from one fraction of its width to
// another, in small steps as a hand moves.
void TestMainRoad::swipe(QQuickItem* over, qreal from, qreal to)
{
    QVERIFY(over);
    const auto at = [&](qreal fraction) {
        return over->mapToScene(QPointF(over->width() * fraction, over->height() * 0.6)).toPoint();
    };
    QTest::mousePress(window(), Qt::LeftButton, {}, at(from));
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(window(), at(from + (to - from) * step / 12.0), 16);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(to), 16);
}

// From the open chat: the drop tab, "TEXT OR LINK" and the canvas `option`; the editor, past
// its one-time introduction.
QQuickItem* TestMainRoad::openTextDropEditor(int option)
{
    QQuickItem* editor = nullptr;
    [&] {
        if (QQuickItem* start = shown(u"dropOnboardingStart"_s)) {
            STEP(click(start));
            QTRY_VERIFY(!shown(u"dropOnboardingStart"_s));
        }
        QQuickItem* item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = shownItem(page(), u"dropButton"_s)), 10000);
        // The tab stands partly out of the window: a press on its visible part.
        STEP(waitStill(item));
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(16, item->height() / 2)).toPoint());
        QTRY_VERIFY((item = shown(u"dropTextOrLink"_s)));
        STEP(click(item));
        QTRY_VERIFY((item = shown(u"canvasOption"_s + QString::number(option))));
        STEP(click(item));
        QTRY_VERIFY_WITH_TIMEOUT((editor = shown(u"textDropEditorScreen"_s)), 10000);
        if ((item = shown(u"textDropIntroGotIt"_s))) {
            STEP(click(item));
            QTRY_VERIFY(!shown(u"textDropIntroGotIt"_s));
        }
    }();
    return QTest::currentTestFailed() ? nullptr : editor;
}

TextDropEditorState* TestMainRoad::canvasOf(QQuickItem* editor)
{
    return editor ? qobject_cast<TextDropEditorState*>(
                        editor->property("canvasState").value<QObject*>())
                  : nullptr;
}

// The add-text sheet, `words` typed and added on top of the canvas.
void TestMainRoad::addTextLayer(QQuickItem* editor, const QString& words)
{
    TextDropEditorState* canvas = canvasOf(editor);
    QVERIFY(canvas);
    const int before = canvas->layerCount();
    STEP(click(shown(u"textDropAddText"_s)));
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = shown(u"mainTextField"_s)));
    STEP(typeInto(field, words));
    STEP(click(shown(u"addButton"_s)));
    QTRY_COMPARE(canvas->layerCount(), before + 1);
    QTRY_VERIFY(!shown(u"mainTextField"_s));
}

// "Back" and "Yes, discard": the editor closes over the chat.
void TestMainRoad::discardEditor()
{
    STEP(click(shown(u"textDropBack"_s)));
    QQuickItem* yes = nullptr;
    QTRY_VERIFY((yes = shown(u"textDropDiscardYes"_s)));
    STEP(click(yes));
    QTRY_VERIFY(!shown(u"textDropEditorScreen"_s));
    QCOMPARE(pageName(), u"communityMessagesScreen"_s);
}

// Clicks the actions sheet's entry `key`; the sheet closes.
void TestMainRoad::runAction(QObject* sheet, const QString& key)
{
    QVERIFY(sheet);
    QQuickItem* entry = nullptr;
    QTRY_VERIFY2((entry = shown(u"messageAction_"_s + key)), qPrintable(key));
    STEP(scrollTo(entry));
    STEP(checkSeen(entry));
    STEP(click(entry));
    QTRY_VERIFY(!sheet->property("visible").toBool());
}

// As main(): the web engine is readied before the application object exists.
int main(int argc, char* argv[])
{
    prepareGameWebEngine();
    QGuiApplication app(argc, argv);
    Application::prepareUiRuntime();
    TestMainRoad test;
    return QTest::qExec(&test, argc, argv);
}
