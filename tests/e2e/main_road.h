#pragma once

// The main road, end to end: the program starts in this process exactly as main() starts it
// (same entry, Application::start() with the desktop platform services, the root view
// VeltoApp) against the local backend, and a person's walk through it is replayed with real
// mouse and key events on the window. Every check is on what the window shows.
//
// With KORVANTIS_SCREENS_DIR set, each step also saves the window as <step>.png there
// (scripts/screens does this into build/screens/).

#include "application.h"
#include "control_names.h"
#include "control_overlaps.h"
#include "fake_http_server.h"
#include "features/creation/text_drop_editor_state.h"
#include "features/creation/text_drop_rules.h"
#include "features/library/game_web_engine.h"
#include "live_backend.h"
#include "live_seed.h"

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <cmath>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace korvantis;

// Runs a checking helper and ends the test function when it failed.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace mainroad {

// The first shown item named `name` at or below `item`.
inline QQuickItem* shownItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownItem(child, name))
            return found;
    }
    return nullptr;
}

// The first shown item at or below `item` that `matches`; hidden branches are skipped.
inline QQuickItem* shownWhere(QQuickItem* item, const std::function<bool(QQuickItem*)>& matches)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (matches(item))
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = shownWhere(child, matches))
            return found;
    }
    return nullptr;
}

// The first shown item at or below `item` named `name` whose text is `text`.
inline QQuickItem* shownNamedText(QQuickItem* item, const QString& name, const QString& text)
{
    return shownWhere(item, [&](QQuickItem* candidate) {
        return candidate->objectName() == name && candidate->property("text").toString() == text;
    });
}

// The first shown item at or below `item` whose text is `text`.
inline QQuickItem* shownText(QQuickItem* item, const QString& text)
{
    return shownWhere(item, [&](QQuickItem* candidate) {
        return candidate->property("text").toString() == text && candidate->width() > 0;
    });
}

inline int colourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace mainroad

using namespace mainroad;

class TestMainRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::LiveBackend> m_backend;
    QTemporaryDir m_home; // the user's data and configuration directories
    std::unique_ptr<Application> m_app;
    QString m_username;  // the account bound by the username sign-in
    QString m_profileId; // its profile
    QString m_communityId;
    QQuickItem* m_viewer = nullptr; // the moment viewer last opened
    QString m_newUsername;          // the account made by the e-mail sign-up
    QString m_newUserId;
    QString m_newUserEmail;
    ulong m_wheelTime = 0; // wheel turns need rising time stamps
    QString m_greetingId;  // the text sent in the community

    QQuickWindow* window() const { return m_app ? m_app->rootWindow() : nullptr; }
    QQuickItem* routes() const
    {
        return window() ? window()->findChild<QQuickItem*>(u"routes"_s) : nullptr;
    }
    QQuickItem* page() const
    {
        return routes() ? qvariant_cast<QQuickItem*>(routes()->property("currentItem")) : nullptr;
    }
    QString pageName() const { return page() ? page()->objectName() : QString(); }
    // Anything shown in the window, popups included.
    QQuickItem* shown(const QString& name) const
    {
        return window() ? shownItem(window()->contentItem(), name) : nullptr;
    }

    // Starts the program as main() does, with the given .env file.
    bool start(const QString& envFile);

    void quit();

    // A click at the item's centre, as the mouse gives it.
    void click(QQuickItem* item);

    // The item is on screen, can be used and shows something apart from its background: among
    // its pixels at least a few differ clearly from the most common one. Why not, in *why.
    bool seen(QQuickItem* item, bool mustBeEnabled, QString* why);

    void checkSeen(QQuickItem* item, bool mustBeEnabled = true);

    // The page that has just become current is entering: it starts off its place as the route
    // says (x or y negative or positive, or transparent) and ends in place.
    void checkEntrance(const QString& name, const std::function<bool(QQuickItem*)>& offPlace);

    // The route stack shows the page and has finished its transition.
    void waitForPage(const QString& name);

    // A text a person reads, shown and legible.
    void checkText(QQuickItem* root, const QString& text);

    // The page shown is alive: its QML context still evaluates.
    void checkAlive(QQuickItem* item);

    // Key presses for each character, as a keyboard gives them.
    void typeKeys(const QString& text);

    void typeInto(QQuickItem* field, const QString& text);

    // In the open file chooser: Ctrl+L, the path typed into its location field, Return; the
    // chooser closes.
    void chooseFile(const QString& path);

    void shot(const QString& step);

    // Every control shown now has a role and a name a screen reader can say, and so has the page.
    void checkControlsNamed(const QString& where);

    // The login screen after the splash, alive: a tap on the expand control grows the sheet.
    void checkLoginScreenAnswers();

    // With no saved account the privacy sheet opens by itself; its accept button is shown.
    QObject* privacySheet() const { return page()->findChild<QObject*>(u"privacySheet"_s); }

    void waitForPrivacySheet();

    QObject* homeState() const;

    QString sql(const QString& statements) { return m_backend->sqlOrWarn(statements); }

    QPoint centre(QQuickItem* item) const;

    // A right click at the item's centre.
    void rightClick(QQuickItem* item);

    // A press held on the item `find` gives until `answered` says so; pressed again if not held.
    void longPress(const std::function<QQuickItem*()>& find, const std::function<bool()>& answered);

    // The open popup (sheet, drawer, dialog) named `name`, wherever it was declared.
    QObject* openPopup(const QString& name) const;

    // The shown item named `name` at or below `root` whose `property` is `value`.
    static QQuickItem* shownWith(QQuickItem* root, const QString& name, const char* property,
                                 const QVariant& value);

    // The message list's rows as it shows them now. Rows it keeps aside for reuse stay visible
    // to isVisible() (the list only culls them), so messages are looked for here.
    QList<QQuickItem*> listRows() const;

    // The shown message item (bubble text, reply chip, placeholder ...) named or reading `key`.
    QQuickItem* inList(const QString& key) const;

    // The reaction pill of `emoji` under a shown message.
    QQuickItem* pillFor(const QString& emoji) const;

    // The nearest item at or above `item` that has `property` (the message frame for
    // "isPending").
    static QQuickItem* holderOf(QQuickItem* item, const char* property);

    // The opacity the item is drawn with: its own times its ancestors'.
    static qreal shownOpacity(const QQuickItem* item);

    // A fresh start of the program, signed in from the account list as `username`.
    void signInAs(const QString& username, const QString& profileId);

    // Signed in as `username` on the home page, restarting only when another page or account
    // is shown.
    void beHomeAs(const QString& username, const QString& profileId);

    // The chat of the community, narrow, from the home list.
    void openChat();

    // The chat's drop card titled `title`, scrolled to, shown in a screenshot and opened in the
    // moment viewer (m_viewer).
    void openDropCard(const QString& title, const QString& step);

    // Escape closes the moment viewer; the chat's back arrow returns to the home page.
    void leaveViewerAndChat();

    // Right click on the message showing `text` opens the actions sheet; answers it.
    QObject* openActions(const QString& text);

    // Turns the mouse wheel over the flickable holding `item` until the item is in its view;
    // `across` is where the pointer sits from the view's left (0) to its right (1), away from
    // fields that take the wheel themselves.
    void scrollTo(QQuickItem* item, qreal across = 0.5);

    // Waits until the item stays where it is: a list still placing new rows moves it.
    void waitStill(QQuickItem* item);
    // The same for the item `find` answers at each look: a list may build a row's delegate
    // again while its rows settle, and the one found first is then gone.
    void waitStill(const std::function<QQuickItem*()>& find);

    // A file in the public bucket, kept as the storage service keeps it; its URL.
    QString storePublicFile(const QString& name, const QByteArray& bytes, const QString& type);

    static QByteArray jpegOf(QColor colour);

    // Posts a card of the drop `momentId` and opens the chat anew (the card is the newest, at
    // the bottom), then the drop from the card that reads `title`: the viewer is m_viewer.
    void openDrop(const QString& momentId, const QString& title);

    // The item `name` once it shows in the viewer.
    QQuickItem* waitShown(const QString& name);

    // A mouse drag across `over` at 60 % of its height, from one fraction of its width to
    // another, in small steps as a hand moves.
    void swipe(QQuickItem* over, qreal from, qreal to);

    // From the open chat: the drop tab, "TEXT OR LINK" and the canvas `option`; the editor, past
    // its one-time introduction.
    QQuickItem* openTextDropEditor(int option);

    static TextDropEditorState* canvasOf(QQuickItem* editor);

    // The add-text sheet, `words` typed and added on top of the canvas.
    void addTextLayer(QQuickItem* editor, const QString& words);

    // Presses Tab until the keys are on `key` (an object name or a reader's name) or on an item
    // `wanted` accepts; every stop on the way shows, ringed.
    void tabTo(const QString& key);
    void tabTo(const std::function<bool(QQuickItem*)>& wanted, const QString& key);
    // Tabs to `key` and presses Enter there.
    void enterOn(const QString& key);

    // "Back" and "Yes, discard": the editor closes over the chat.
    void discardEditor();

    // Clicks the actions sheet's entry `key`; the sheet closes.
    void runAction(QObject* sheet, const QString& key);

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase() { quit(); }
    void firstStartWithoutEnvFile();
    void firstStartAndPrivacySheet();
    void usernameSignInAndAccountList();
    void homeShellNarrowAndWide();
    void homeInboxAndMiniChat();
    void openCommunity();
    void chatReactions();
    void chatMessageActions();
    void chatFailedSendRetried();
    void chatEditThroughTextViewer();
    void chatAttachment();
    void chatFailedPictureKeptAcrossReopen();
    void chatForwardFile();
    void chatMomentViewerWide();
    void chatMomentPageControls();
    void chatVideoPlaysAgainAndDocumentKeepsExtension();
    void chatMomentSwipes();
    void emailSignUpLandsInOwnHome();
    void restartListsBothAccounts();
    void previewJoinThenChat();
    void previewRequestAndCancelWide();
    void memberLeavesFromSettings();
    void createCommunityToChat();
    void chatLoneDropTapStaysInTheViewer();
    void settingsRenameCommunity();
    void textDropEditorToShareScreen();
    void textDropMusicPill();
    void textDropNarrowStrokeIsWhole();
    void savedMessagesFromChat();
    void optionsDrawerFavouriteAndMute();
    void settingsSearchAndSharedContent();
    void settingsOnlyAdminsClosesMembersComposer();
    void publishPictureDropFromChat();
    void profileFromMentionFollowMessage();
    void earningsDashboardWithdrawalListed();
    void settingsBioSurvivesRestart();
    void thoughtsCreateNoteAndSeeIt();
    void partnerHubRequestsSent();
    void settlementReportsWithChart();
    void dashboardPullToRefresh();
    void settingsProfileSongSurvivesRestart();
    void settingsPhotoAndBannerSurviveRestart();
    void settingsRenameStartsFromStoredName();
    void publishTextDropFromChat();
    void settingsTabEditorCloses();
    void settingsByKeyboard();
    void openChatFollowsMuteRulesAndRemoval();
    void wideProfileTabOpensFollowList();
    void sessionlessDashboardRefusesAnotherAddress();
    void keysOnlyMainRoad();
    void noControlCoversAnother_data();
    void noControlCoversAnother();
};
