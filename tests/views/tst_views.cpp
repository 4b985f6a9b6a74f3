#include "features/chat/community_messages_screen.h"
#include "features/creation/text_drop_editor_state.h"
#include "features/home/home_screen.h"
#include "features/management/channel_controls_state.h"
#include "features/management/community_creation_screen.h"
#include "features/moments/moment_watch_controller.h"
#include "features/signin/privacy_policy.h"
#include "features/thoughts/thoughts_manager.h"
#include "layout_faults.h"
#include "message_collector.h"
#include "qml_scene.h"
#include "test_platform.h"

#include <QColor>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

// One QML file of the module and what it needs to be built. A new view adds one row.
struct ViewCase
{
    QString file;
    QVariantMap properties; // required properties with test values
    bool singleton = false;
};

// One home-shell state for the views that take it; it lives as long as the application.
HomeShellState* homeShellState()
{
    static QPointer<HomeShellState> state;
    if (!state)
        state = new HomeShellState(QCoreApplication::instance());
    return state;
}

// A thoughts strip's state with nothing to reach, for the strip's sheets.
ThoughtsManagerState* thoughtsState()
{
    static QPointer<ThoughtsManagerState> state;
    if (!state)
        state = new ThoughtsManagerState(QCoreApplication::instance());
    return state;
}

// A moment viewer's state over two drops (nothing to reach), for the viewer's pieces.
moment::MomentWatchController* momentController()
{
    static QPointer<moment::MomentWatchController> controller;
    if (!controller) {
        controller = new moment::MomentWatchController(QCoreApplication::instance());
        controller->setProperty(
            "entries", QVariantList{QVariantMap{{u"mediaUrl"_s, QString()}},
                                    QVariantMap{{u"mediaUrl"_s, u"https://example.test/b.mp4"_s}}});
        controller->start();
    }
    return controller;
}

// A text drop's page as the viewer hands it to its canvas.
QVariantMap momentCanvasPage()
{
    const QVariantList items{
        QVariantMap{{u"type"_s, u"text"_s},
                    {u"x"_s, 0.5},
                    {u"y"_s, 0.3},
                    {u"scale"_s, 1},
                    {u"rotation"_s, 0},
                    {u"text"_s, u"Hello"_s},
                    {u"fontFamily"_s, u"Poppins"_s},
                    {u"fontSize"_s, 26},
                    {u"bold"_s, true},
                    {u"color"_s, QColor(Qt::white)},
                    {u"story"_s, false}},
        QVariantMap{{u"type"_s, u"link"_s},
                    {u"x"_s, 0.5},
                    {u"y"_s, 0.6},
                    {u"scale"_s, 1},
                    {u"rotation"_s, 10},
                    {u"text"_s, u"example.test"_s},
                    {u"fontFamily"_s, u"Poppins"_s},
                    {u"fontSize"_s, 26},
                    {u"story"_s, false},
                    {u"linkTitle"_s, u"Example"_s},
                    {u"linkDomain"_s, u"example.test"_s},
                    {u"linkDescription"_s, u"A page"_s},
                    {u"linkUrl"_s, u"https://example.test"_s},
                    {u"showLinkBg"_s, true}},
        QVariantMap{{u"type"_s, u"text"_s},
                    {u"x"_s, 0.5},
                    {u"y"_s, 0.8},
                    {u"scale"_s, 1},
                    {u"rotation"_s, 0},
                    {u"text"_s, u"Tale"_s},
                    {u"fontFamily"_s, u"Poppins"_s},
                    {u"story"_s, true},
                    {u"storyTitle"_s, u"Read"_s},
                    {u"storyBody"_s, u"Once"_s}},
        QVariantMap{{u"type"_s, u"drawing"_s}, {u"strokes"_s, QVariantList{}}},
    };
    return {{u"canvasItems"_s, items},
            {u"canvasWidth"_s, 360},
            {u"canvasHeight"_s, 500},
            {u"canvasBg"_s, 3}};
}

// A chat state that is never started (nothing to reach), for the chat's pieces.
CommunityMessagesScreenState* chatState()
{
    static QPointer<CommunityMessagesScreenState> state;
    if (!state)
        state = new CommunityMessagesScreenState(QCoreApplication::instance());
    return state;
}

TextDropEditorState* textDropState()
{
    static QPointer<TextDropEditorState> state;
    if (!state)
        state = new TextDropEditorState(QCoreApplication::instance());
    return state;
}

// Channel controls with no settings page behind them, for their sheets and card.
ChannelControlsState* controlsState()
{
    static QPointer<ChannelControlsState> state;
    if (!state)
        state = new ChannelControlsState(QCoreApplication::instance());
    return state;
}

// A creation wizard's state (nothing to reach), for the wizard's steps.
CommunityCreationScreenState* creationState()
{
    static QPointer<CommunityCreationScreenState> state;
    if (!state)
        state = new CommunityCreationScreenState(QCoreApplication::instance());
    return state;
}

DesktopTabModel* homeTabs()
{
    homeShellState()->tabs()->openSearch();
    return homeShellState()->tabs();
}

QList<ViewCase> viewCases()
{
    const QVariantMap themeData{
        {u"isDark"_s, true},
        {u"screenBackground"_s, u"#0a0a0a"_s},
        {u"primary"_s, u"white"_s},
        {u"textOnPrimary"_s, u"black"_s},
        {u"secondary"_s, u"#03dac6"_s},
        {u"textOnSecondary"_s, u"black"_s},
        {u"error"_s, u"#cf6679"_s},
        {u"textOnError"_s, u"black"_s},
        {u"surface"_s, u"#0a0a0a"_s},
        {u"textOnSurface"_s, u"white"_s},
        {u"background"_s, u"#121212"_s},
        {u"textOnBackground"_s, u"white"_s},
        {u"sheetBackground"_s, u"#12151c"_s},
        {u"sheetBorder"_s, u"#232833"_s},
        {u"sheetHandle"_s, u"#3a404c"_s},
        {u"snackBackground"_s, u"#323232"_s},
        {u"snackText"_s, u"white"_s},
        {u"snackAction"_s, u"#64b5f6"_s},
        {u"alert"_s, u"#ff5d73"_s},
        {u"alertSoft"_s, u"#24ff5d73"_s},
        {u"ink"_s, u"white"_s},
        {u"inkMuted"_s, u"#9ca3af"_s},
        {u"accent"_s, u"#4ca6ff"_s},
        {u"panelBackground"_s, u"#1a1d24"_s},
        {u"panelText"_s, u"white"_s},
        {u"panelField"_s, u"#22252d"_s},
        {u"searchField"_s, u"#161a21"_s},
        {u"pageBackground"_s, u"#0c0f14"_s},
        {u"divider"_s, u"#2a2f3a"_s},
        {u"textSecondary"_s, u"#99ffffff"_s},
        {u"communityAccent"_s, u"#339bff"_s},
        {u"accentLabel"_s, u"white"_s},
        {u"publicMark"_s, u"#22c55e"_s},
        {u"privateMark"_s, u"#f59e0b"_s},
        // The editor's sheets.
        {u"editorSheet"_s, u"#11131a"_s},
        {u"editorPill"_s, u"#2a2d39"_s},
        {u"editorInk"_s, u"#ffffff"_s},
        {u"editorLink"_s, u"#448aff"_s},
        {u"editorStory"_s, u"#ffd166"_s},
        {u"editorError"_s, u"#ff8a80"_s},
        {u"editorDialog"_s, u"#17171c"_s},
        {u"mediaTab"_s, u"#2f5dff"_s},
        {u"mediaGif"_s, u"#ff6b6b"_s},
        {u"fileAccent"_s, u"#3b82f6"_s},
        {u"mediaSheet"_s, u"#17181e"_s},
        {u"creationBackground"_s, u"#08090e"_s},
        {u"creationSurface"_s, u"#13161e"_s},
        {u"creationSurfaceHigh"_s, u"#1c2030"_s},
        {u"creationBorder"_s, u"#252a3a"_s},
        {u"creationText"_s, u"#e8ecf5"_s},
        {u"creationTextMuted"_s, u"#8892a4"_s},
        {u"creationAccent"_s, u"#6366f1"_s},
        {u"creationAccentLight"_s, u"#818cf8"_s},
        {u"savedPage"_s, u"#0c0f14"_s},
        {u"savedCard"_s, u"#1a1d27"_s},
        {u"savedImage"_s, u"#42a5f5"_s},
        {u"savedVideo"_s, u"#ef5350"_s},
        {u"savedVoice"_s, u"#66bb6a"_s},
        {u"savedGif"_s, u"#ab47bc"_s},
        {u"savedText"_s, u"#5c6bc0"_s},
        {u"savedInk"_s, u"#ffffff"_s},
        {u"savedInkMuted"_s, u"#8b909c"_s},
        {u"sharedTab"_s, u"#4e5cff"_s},
        {u"viewerBackground"_s, u"black"_s},
        {u"viewerInk"_s, u"white"_s},
        {u"mediaBadge"_s, u"#8c000000"_s},
        {u"profileRing"_s, u"#8d949f"_s},
        {u"profileSurface"_s, u"#1c2029"_s},
        {u"skeletonBase"_s, u"#1a1f28"_s},
        {u"skeletonHighlight"_s, u"#262d38"_s},
        {u"helpAccent"_s, u"#8eea7d"_s},
        {u"helpField"_s, u"#111216"_s},
    };
    return {
        {u"VeltoApp.qml"_s, {}},
        {u"features/signin/SplashScreen.qml"_s, {}},
        {u"ui/ThemeData.qml"_s, themeData},
        {u"ui/Theme.qml"_s, {}, true},
        {u"ui/Ui.qml"_s, {}, true},
        {u"ui/PathIcon.qml"_s, {{u"path"_s, u"M8 5v14l11-7z"_s}}},
        {u"ui/LoopingAnimation.qml"_s,
         {{u"source"_s, u"qrc:/korvantis/assets/animations/typing.json"_s}}},
        {u"ui/BottomSheet.qml"_s, {}},
        {u"ui/SnackBar.qml"_s, {}},
        {u"ui/PageDots.qml"_s, {{u"count"_s, 3}, {u"currentIndex"_s, 1}}},
        {u"ui/Avatar.qml"_s, {{u"letter"_s, u"A"_s}}},
        {u"ui/SignupPage.qml"_s, {}},
        {u"ui/Routes.qml"_s, {}, true},
        // In maintenance it loads nothing: no backend call, no log line.
        {u"features/signin/LauncherLoginScreen.qml"_s, {{u"underMaintenance"_s, true}}},
        {u"features/home/HomeShell.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"features/signin/AccountSwitcher.qml"_s,
         {{u"accounts"_s,
           QVariantList{QVariantMap{
               {u"profile_id"_s, u"p1"_s}, {u"username"_s, u"ava"_s}, {u"is_verified"_s, true}}}}}},
        {u"features/signin/AccountTile.qml"_s,
         {{u"account"_s, QVariantMap{{u"profile_id"_s, u"p1"_s}, {u"above_name"_s, u"Ava"_s}}}}},
        {u"features/signin/ConsentLine.qml"_s, {}},
        {u"features/signin/DesktopBrandingPanel.qml"_s, {}},
        {u"features/signin/NotificationWait.qml"_s, {}},
        {u"features/signin/SlideToLoginContent.qml"_s, {{u"privacyAccepted"_s, true}}},
        {u"features/signin/UsernameContent.qml"_s, {}},
        {u"features/signin/AnimatedDecorIcon.qml"_s, {{u"icon"_s, u"add"_s}}},
        {u"features/signin/AuthorizingDialog.qml"_s, {}},
        {u"features/signin/LoginIcon.qml"_s, {{u"name"_s, u"lock"_s}}},
        {u"features/signin/MaintenanceOverlay.qml"_s, {{u"title"_s, u"Under Maintenance"_s}}},
        {u"features/signin/MorphSlider.qml"_s, {}},
        {u"features/signin/PrivacyPolicySections.qml"_s, {}},
        {u"features/signin/PrivacyPolicySheet.qml"_s, {}},
        {u"features/signin/ThemeToggleButton.qml"_s, {}},
        {u"ui/TapTarget.qml"_s, {}},
        {u"features/signin/OtpVerificationScreenDesktop.qml"_s,
         {{u"email"_s, u"someone@example.test"_s}}},
        {u"features/signin/AddProfilePhotoScreen.qml"_s, {}},
        {u"features/signin/ChooseUsernameScreen.qml"_s, {}},
        {u"features/signin/SignupIcon.qml"_s, {{u"name"_s, u"edit"_s}}},
        {u"features/library/AnimatedGradientOutline.qml"_s, {}},
        {u"features/library/GamesCatalogSection.qml"_s, {{u"bottomPadding"_s, 80}}},
        {u"features/library/MediaIcon.qml"_s, {{u"name"_s, u"search"_s}}},
        {u"features/library/MusicScreen.qml"_s, {}},
        {u"features/library/LibraryIcon.qml"_s, {{u"name"_s, u"send"_s}}},
        {u"features/library/LibrarySearchField.qml"_s, {{u"hint"_s, u"Search meme sounds"_s}}},
        {u"features/library/LibrarySheet.qml"_s, {{u"handlesMeme"_s, true}}},
        {u"features/library/LibrarySheetDrawer.qml"_s, {{u"handlesMusic"_s, true}}},
        {u"features/library/LibraryTabBar.qml"_s,
         {{u"labels"_s, QStringList{u"Memes"_s, u"GIFs"_s}}, {u"currentIndex"_s, 1}}},
        {u"features/library/LibraryTile.qml"_s,
         {{u"title"_s, u"boing"_s}, {u"subtitle"_s, u"Meme sound"_s}}},
        {u"features/library/MediaGrid.qml"_s, {{u"loading"_s, false}}},
        {u"features/library/MemePanel.qml"_s, {}},
        {u"features/library/MusicPanel.qml"_s, {}},
        {u"features/library/SafeGameImage.qml"_s, {{u"emoji"_s, u"🎮"_s}}},
        {u"features/home/AccountCenter.qml"_s, {}},
        {u"features/home/AccountRow.qml"_s,
         {{u"account"_s, QVariantMap{{u"profile_id"_s, u"p1"_s}, {u"login_type"_s, u"google"_s}}}}},
        {u"features/home/ArcNavBar.qml"_s, {{u"style"_s, 0}, {u"sheetValue"_s, 0.5}}},
        {u"features/home/ArcPainter.qml"_s, {{u"rainbow"_s, 1.0}}},
        {u"features/home/CommunityNotFoundDialog.qml"_s, {}},
        {u"features/home/DesktopPlaceholder.qml"_s, {}},
        {u"features/home/DesktopTabBar.qml"_s,
         {{u"tabs"_s, QVariant::fromValue<QObject*>(homeTabs())}}},
        {u"features/home/DesktopTabScreen.qml"_s,
         {{u"shellState"_s, QVariant::fromValue<QObject*>(homeShellState())}}},
        {u"features/home/EarlyAccessDialog.qml"_s, {}},
        {u"features/home/FlatNavTab.qml"_s, {}},
        {u"features/home/InAppNotificationBanner.qml"_s,
         {{u"payload"_s, QVariantMap{{u"type"_s, u"community_drop"_s}, {u"body"_s, u"hi"_s}}}}},
        {u"features/home/NarrowLayout.qml"_s,
         {{u"shellState"_s, QVariant::fromValue<QObject*>(homeShellState())}}},
        {u"features/home/NavIcon.qml"_s,
         {{u"lottieAsset"_s, u"qrc:/korvantis/assets/animations/Money.json"_s}}},
        {u"features/home/PartnerPill.qml"_s, {}},
        {u"ui/PlaceholderPanel.qml"_s, {{u"title"_s, u"Screen"_s}}},
        {u"features/home/UpcomingFeaturesSheet.qml"_s, {}},
        {u"features/communities/SearchBar.qml"_s,
         {{u"autofocus"_s, true}, {u"glowWhenFocused"_s, true}}},
        {u"features/communities/CommunityCard.qml"_s,
         {{u"community"_s, QVariantMap{{u"id"_s, u"c1"_s},
                                       {u"name"_s, u"Lounge"_s},
                                       {u"is_verified"_s, true},
                                       {u"unread_count"_s, 2},
                                       {u"card_asset"_s, u"assets/3.png"_s},
                                       {u"last_activity_at"_s, u"2025-03-05T16:07:00Z"_s}}}}},
        {u"features/home/RingedAvatar.qml"_s, {{u"fallbackIcon"_s, u"groups"_s}}},
        {u"features/minichat/MiniChatTile.qml"_s,
         {{u"username"_s, u"ava"_s}, {u"hasUnread"_s, true}, {u"asCard"_s, true}}},
        {u"features/communities/NewDot.qml"_s, {}},
        {u"ui/RoundPicture.qml"_s, {{u"source"_s, u"qrc:/korvantis/assets/3.png"_s}}},
        {u"ui/DashedCircle.qml"_s, {}},
        {u"features/communities/PlusIcon.qml"_s, {}},
        {u"features/communities/HamburgerIcon.qml"_s, {}},
        {u"features/communities/CommunityHomeSkeleton.qml"_s, {}},
        {u"features/home/DraggableNotificationHandle.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"features/communities/ManageCommunitySheet.qml"_s,
         {{u"community"_s, QVariantMap{{u"id"_s, u"c1"_s}, {u"name"_s, u"Lounge"_s}}}}},
        {u"features/communities/ImportantSheet.qml"_s,
         {{u"community"_s, QVariantMap{{u"id"_s, u"c1"_s}, {u"is_important"_s, true}}}}},
        {u"features/minichat/RemoveMiniChatSheet.qml"_s,
         {{u"miniChat"_s, QVariantMap{{u"id"_s, u"m1"_s}}}}},
        {u"features/communities/CommunityContent.qml"_s, {}},
        {u"features/management/CommunityCreationScreen.qml"_s, {}},
        {u"features/management/WizardIcon.qml"_s, {{u"name"_s, u"groups"_s}}},
        {u"features/management/CreationIntroStep.qml"_s,
         {{u"columnWidth"_s, 350}, {u"cardAssets"_s, QStringList{u"assets/3.png"_s}}}},
        {u"features/management/CreationProfileStep.qml"_s,
         {{u"columnWidth"_s, 350}, {u"creation"_s, QVariant::fromValue(creationState())}}},
        {u"features/management/CreationDetailsStep.qml"_s,
         {{u"columnWidth"_s, 350}, {u"creation"_s, QVariant::fromValue(creationState())}}},
        {u"features/management/CreationInviteStep.qml"_s,
         {{u"columnWidth"_s, 350}, {u"creation"_s, QVariant::fromValue(creationState())}}},
        {u"features/management/CreationInputField.qml"_s,
         {{u"hint"_s, u"Handle"_s}, {u"icon"_s, u"at"_s}, {u"prefix"_s, u"@"_s}}},
        {u"features/management/CreationSectionCard.qml"_s,
         {{u"title"_s, u"Access"_s}, {u"icon"_s, u"shield"_s}}},
        {u"features/management/CardSelectionSheet.qml"_s,
         {{u"creation"_s, QVariant::fromValue(creationState())}}},
        {u"features/chat/CommunityMessagesScreen.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        // The chat's pieces and the stand-ins of the pages it opens.
        {u"features/chat/ChatAppBar.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/MessageList.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        // The message bubbles, each with a row shaped like the demo chat's.
        {u"features/chat/MessageDelegate.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/MessageFrame.qml"_s,
         {{u"chat"_s, QVariant::fromValue(chatState())},
          {u"row"_s, QVariantMap{{u"id"_s, u"m1"_s}, {u"sender_id"_s, u"p2"_s}}},
          {u"messageId"_s, u"m1"_s},
          {u"kind"_s, u"text"_s},
          {u"senderId"_s, u"p2"_s},
          {u"messageType"_s, u"text"_s},
          {u"createdAt"_s, QDateTime::currentDateTime()},
          {u"isPending"_s, false},
          {u"grouped"_s, false},
          {u"replyPreview"_s, u"Original message"_s},
          {u"isForwarded"_s, true},
          {u"showThreadRow"_s, true}}},
        {u"features/chat/TextBubble.qml"_s,
         {{u"text"_s, QString(u"Long: "_s + QString(300, u'x'))}, {u"mine"_s, true}}},
        {u"features/chat/ExpandableCaption.qml"_s,
         {{u"text"_s, u"**Golden** hour\n1\n2\n3\n4\n5"_s}}},
        {u"features/chat/MediaBubble.qml"_s,
         {{u"row"_s, QVariantMap{{u"message_type"_s, u"video"_s}}},
          {u"mediaUrl"_s, u"attachments/clip.mp4"_s},
          {u"messageText"_s, u"Clip"_s},
          {u"messageType"_s, u"video"_s},
          {u"look"_s, u"captioned"_s},
          {u"showAsMine"_s, false}}},
        {u"features/chat/AttachmentFrame.qml"_s,
         {{u"row"_s, QVariantMap{}},
          {u"locator"_s, u"https://h.invalid/200.webp"_s},
          {u"kind"_s, u"sticker"_s},
          {u"caption"_s, u"Sticker"_s},
          {u"showAsMine"_s, true}}},
        {u"features/chat/AttachmentCard.qml"_s,
         {{u"row"_s,
           QVariantMap{{u"message_type"_s, u"file"_s},
                       {u"attachment_metadata"_s,
                        QVariantMap{{u"filename"_s, u"report.pdf"_s}, {u"size"_s, 16172}}}}},
          {u"look"_s, u"file"_s},
          {u"mine"_s, false}}},
        {u"features/chat/DropContent.qml"_s,
         {{u"row"_s, QVariantMap{{u"moment_id"_s, u"d1"_s},
                                 {u"message_text"_s, u"Sunset drop"_s},
                                 {u"quote_text"_s, u"Stay golden"_s},
                                 {u"poll_question"_s, u"Again tomorrow?"_s},
                                 {u"poll_options"_s, QVariantList{u"Yes"_s, u"No"_s}},
                                 {u"links"_s, QVariantList{u"https://h.invalid/a"_s}}}}}},
        {u"features/chat/MomentCard.qml"_s,
         {{u"row"_s, QVariantMap{{u"moment_id"_s, u"d1"_s}, {u"monetize_to_watch_limit"_s, 2}}},
          {u"look"_s, u"plain"_s},
          {u"mine"_s, false}}},
        {u"features/chat/PollBubble.qml"_s,
         {{u"row"_s, QVariantMap{{u"poll_question"_s, u"Where do we meet?"_s},
                                 {u"poll_options"_s, QVariantList{u"Lounge"_s, u"Pier"_s}}}},
          {u"messageText"_s, QString()}}},
        {u"features/chat/EventBubble.qml"_s,
         {{u"row"_s, QVariantMap{{u"message_text"_s, u"Meetup"_s},
                                 {u"attachment_metadata"_s,
                                  QVariantMap{{u"start_at"_s, u"2026-03-20T18:00:00Z"_s}}}}},
          {u"mine"_s, false}}},
        {u"features/chat/LocationBubble.qml"_s,
         {{u"row"_s,
           QVariantMap{{u"attachment_metadata"_s, QVariantMap{{u"placeName"_s, u"Central Park"_s},
                                                              {u"latitude"_s, 40.78},
                                                              {u"longitude"_s, -73.96}}}}}}},
        {u"features/chat/StaticMap.qml"_s, {{u"latitude"_s, 53.5453}, {u"longitude"_s, 9.9665}}},
        {u"features/chat/EmptyState.qml"_s,
         {{u"communityName"_s, u"Korvantis Lounge"_s},
          {u"communityId"_s, u"c-1"_s},
          {u"cardAsset"_s, u"assets/3.png"_s}}},
        {u"features/chat/InviteSheet.qml"_s,
         {{u"link"_s, u"https://communities.korvantis.com/c/korvantis-lounge"_s}}},
        {u"features/chat/InviteQrDialog.qml"_s,
         {{u"link"_s, u"https://communities.korvantis.com/c/korvantis-lounge"_s}}},
        {u"features/chat/PollSheet.qml"_s,
         {{u"pollView"_s,
           QVariantMap{{u"poll"_s, QVariantMap{{u"id"_s, u"p1"_s},
                                               {u"question"_s, u"Where do we meet?"_s},
                                               {u"options"_s, QVariantList{QVariantMap{
                                                                  {u"id"_s, u"o1"_s},
                                                                  {u"text"_s, u"Pier"_s},
                                                                  {u"votes"_s, 1},
                                                                  {u"percentage"_s, 100.0}}}}}}}}}},
        {u"features/chat/AssistantBubble.qml"_s,
         {{u"row"_s, QVariantMap{{u"message_text"_s, u"{\"text\":\"Hello\"}"_s},
                                 {u"created_at"_s, u"2026-03-14T12:00:00Z"_s}}}}},
        {u"features/chat/SystemEventRow.qml"_s,
         {{u"systemText"_s, u"emma left the community"_s}, {u"systemIcon"_s, u"person_remove"_s}}},
        {u"features/chat/TextViewer.qml"_s,
         {{u"fullText"_s, QString(281, u'x')}, {u"canEdit"_s, true}}},
        {u"features/chat/ChatOverlay.qml"_s, {}},
        {u"features/chat/DeletedPlaceholder.qml"_s,
         {{u"messageText"_s, u"🚫 Message deleted for everyone"_s}}},
        {u"features/chat/ChatSkeleton.qml"_s, {}},
        {u"features/chat/PremiumListAction.qml"_s, {{u"title"_s, u"Reply"_s}}},
        {u"features/chat/MessageActionsSheet.qml"_s,
         {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/MessageInfoDrawer.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/MessageLinksDrawer.qml"_s,
         {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/SelectionAppBar.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/BulkDeleteSheet.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/ChatSnackBar.qml"_s, {}},
        {u"features/chat/ComposerFace.qml"_s, {{u"permission"_s, QVariant::fromValue(nullptr)}}},
        {u"features/chat/Composer.qml"_s, {{u"composer"_s, QVariant::fromValue(nullptr)}}},
        {u"features/chat/ComposerActionsSheet.qml"_s, {}},
        {u"features/chat/TypingStrip.qml"_s, {{u"typing"_s, QVariant::fromValue(nullptr)}}},
        {u"features/chat/LeftCommunityGate.qml"_s, {}},
        {u"features/management/CommunitySettingsScreen.qml"_s,
         {{u"communityId"_s, u"c1"_s}, {u"communityName"_s, u"Lounge"_s}}},
        {u"features/management/SettingsIcon.qml"_s, {{u"name"_s, u"qr"_s}}},
        {u"features/management/AddMemberResults.qml"_s, {}},
        {u"features/management/AddMembersSheet.qml"_s, {}},
        {u"features/management/AllMembersSheet.qml"_s, {}},
        {u"features/management/CommunityMembersSection.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        {u"features/management/MemberActionTile.qml"_s, {}},
        {u"features/management/MemberConfirmDialog.qml"_s, {}},
        {u"features/management/MemberGlyphs.qml"_s, {}, true},
        {u"features/management/MemberListView.qml"_s, {}},
        {u"features/management/MemberSheet.qml"_s, {}},
        {u"features/management/MemberTile.qml"_s,
         {{u"key"_s, u"u1"_s},
          {u"name"_s, u"ava"_s},
          {u"avatarUrl"_s, QString()},
          {u"initial"_s, u"A"_s},
          {u"roleLabel"_s, u"Admin"_s},
          {u"roleIcon"_s, u"shield"_s},
          {u"isPartner"_s, false},
          {u"isYou"_s, true}}},
        {u"features/management/RenameMemberSheet.qml"_s, {}},
        {u"features/management/SettingsRow.qml"_s,
         {{u"text"_s, u"Invite link"_s}, {u"iconName"_s, u"link"_s}}},
        {u"features/management/JoinRequestTile.qml"_s,
         {{u"requestId"_s, u"r1"_s}, {u"username"_s, u"ann"_s}, {u"age"_s, u"Today"_s}}},
        {u"features/management/JoinRequestsSheet.qml"_s, {}},
        {u"features/management/CommunityInviteSheet.qml"_s, {{u"link"_s, u"https://x/c/a"_s}}},
        {u"features/management/CommunityQrSheet.qml"_s, {{u"link"_s, u"https://x/c/a"_s}}},
        {u"features/management/ChannelControlsSheet.qml"_s,
         {{u"controls"_s, QVariant::fromValue(controlsState())}}},
        {u"features/management/DisappearingMessagesSheet.qml"_s,
         {{u"controls"_s, QVariant::fromValue(controlsState())}}},
        {u"features/management/CommunityLockSheet.qml"_s,
         {{u"controls"_s, QVariant::fromValue(controlsState())}}},
        {u"features/management/MonetizationCard.qml"_s,
         {{u"controls"_s, QVariant::fromValue(controlsState())}, {u"memberCount"_s, 499}}},
        {u"features/management/ControlsIcon.qml"_s, {{u"name"_s, u"lock"_s}}},
        {u"features/management/SavedCommunityResourcesScreen.qml"_s, {}},
        {u"features/management/SavedItemCard.qml"_s,
         {{u"model"_s, QVariantMap{{u"key"_s, u"s1"_s},
                                   {u"style"_s, u"voice"_s},
                                   {u"chip"_s, u"VOICE"_s},
                                   {u"community"_s, u"@abc"_s},
                                   {u"text"_s, QString()},
                                   {u"media"_s, QString()},
                                   {u"voiceLine"_s, true},
                                   {u"sender"_s, u"Unknown"_s},
                                   {u"time"_s, u"Mar 4, 3:07 PM"_s}}}}},
        {u"features/management/SavedCardBody.qml"_s,
         {{u"style"_s, u"image"_s},
          {u"chip"_s, u"IMAGE"_s},
          {u"community"_s, u"Club"_s},
          {u"message"_s, u"A photo"_s},
          {u"sender"_s, u"Ann"_s}}},
        {u"features/management/OptionsIcon.qml"_s, {{u"name"_s, u"star"_s}}},
        {u"features/management/CommunityOptionsDrawer.qml"_s, {}},
        {u"features/management/CommunityLiteRow.qml"_s, {}},
        {u"features/management/ReportGroupSheet.qml"_s, {}},
        {u"features/management/CommunitySearchSheet.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        {u"features/management/SearchResultTile.qml"_s,
         {{u"iconName"_s, u"person"_s}, {u"title"_s, u"ava (You)"_s}, {u"subtitle"_s, u"OWNER"_s}}},
        {u"features/management/SharedContentIcon.qml"_s, {{u"name"_s, u"globe"_s}}},
        {u"features/management/SharedContentSection.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        {u"features/management/SharedContentViewer.qml"_s, {}},
        {u"features/chat/ThreadDrawer.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/ReportSheet.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        // Sending files and voice notes.
        {u"features/chat/AttachmentSourceDrawer.qml"_s, {}},
        {u"features/chat/AttachmentPreSendScreen.qml"_s,
         {{u"files"_s, QStringList{u"/tmp/report.pdf"_s, u"/tmp/clip.mp4"_s}},
          {u"title"_s, u"Lounge"_s}}},
        {u"features/chat/AttachmentFlows.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/VoiceNoteSheet.qml"_s, {}},
        {u"features/chat/CameraCaptureSheet.qml"_s, {}},
        {u"features/chat/SendFailedStrip.qml"_s, {{u"localId"_s, u"voice_1"_s}}},
        // A drop without a locator: the viewer with its loading page (a video here would reach
        // for the sound server).
        {u"features/moments/MomentWatchScreen.qml"_s,
         {{u"mediaUrl"_s, QString()}, {u"senderName"_s, u"ava"_s}}},
        // The moment viewer's pieces.
        {u"features/moments/MomentPage.qml"_s,
         {{u"controller"_s, QVariant::fromValue(momentController())},
          {u"pending"_s, false},
          {u"current"_s, true},
          {u"title"_s, u"Weekend trip"_s},
          {u"kind"_s, u"image"_s},
          {u"canvasBg"_s, 0},
          {u"downloadsAllowed"_s, true},
          {u"loading"_s, false},
          {u"slide"_s, QVariantMap{}},
          {u"items"_s, QVariantList{}},
          {u"itemKey"_s, u"drop-1"_s},
          {u"itemShown"_s, 0},
          {u"canvasItems"_s, QVariantList{}},
          {u"canvasWidth"_s, 0.0},
          {u"canvasHeight"_s, 0.0}}},
        {u"features/moments/MomentSheet.qml"_s,
         {{u"controller"_s, QVariant::fromValue(momentController())}}},
        {u"features/moments/MomentSlide.qml"_s,
         {{u"controller"_s, QVariant::fromValue(momentController())},
          {u"page"_s, QVariantMap{{u"canvasBg"_s, 1}, {u"downloadsAllowed"_s, true}}},
          {u"slide"_s, QVariantMap{{u"view"_s, u"file"_s},
                                   {u"url"_s, u"https://example.test/a.psd"_s},
                                   {u"fileName"_s, u"a.psd"_s},
                                   {u"fileLabel"_s, u"File"_s},
                                   {u"fileIcon"_s, u"file"_s},
                                   {u"fileCaption"_s, u"Layers"_s}}}}},
        {u"features/moments/MomentCanvas.qml"_s,
         {{u"controller"_s, QVariant::fromValue(momentController())},
          {u"page"_s, momentCanvasPage()}}},
        {u"features/moments/MomentOverlays.qml"_s,
         {{u"controller"_s, QVariant::fromValue(momentController())},
          {u"overlays"_s, QVariantList{QVariantMap{{u"type"_s, u"text"_s},
                                                   {u"x"_s, 0.5},
                                                   {u"y"_s, 0.34},
                                                   {u"scale"_s, 1},
                                                   {u"rotation"_s, 0},
                                                   {u"shownText"_s, u"Hi..."_s},
                                                   {u"fullText"_s, u"Hi there"_s},
                                                   {u"isLong"_s, true},
                                                   {u"color"_s, QColor(Qt::white)},
                                                   {u"bold"_s, true},
                                                   {u"fontSize"_s, 26},
                                                   {u"fontFamily"_s, u"Poppins"_s},
                                                   {u"showLinkBg"_s, true}},
                                       QVariantMap{{u"type"_s, u"link"_s},
                                                   {u"x"_s, 0.5},
                                                   {u"y"_s, 0.6},
                                                   {u"scale"_s, 1},
                                                   {u"rotation"_s, 0},
                                                   {u"url"_s, u"https://example.test"_s},
                                                   {u"customName"_s, QString()},
                                                   {u"title"_s, u"Example"_s},
                                                   {u"domain"_s, u"example.test"_s},
                                                   {u"description"_s, u"A page"_s},
                                                   {u"showLinkBg"_s, true}},
                                       QVariantMap{{u"type"_s, u"story"_s},
                                                   {u"x"_s, 0.5},
                                                   {u"y"_s, 0.8},
                                                   {u"scale"_s, 1},
                                                   {u"rotation"_s, 0},
                                                   {u"title"_s, QString()},
                                                   {u"body"_s, u"Once"_s},
                                                   {u"fontFamily"_s, u"Poppins"_s}}}}}},
        {u"features/moments/MomentStrokes.qml"_s,
         {{u"strokes"_s, QVariantList{QVariantMap{{u"color"_s, QColor(Qt::red)},
                                                  {u"width"_s, 6},
                                                  {u"points"_s, QVariantList{0, 0, 1, 1}}}}}}},
        {u"features/moments/MomentChrome.qml"_s,
         {{u"controller"_s, QVariant::fromValue(momentController())},
          {u"current"_s, QVariantMap{{u"simpleChrome"_s, false},
                                     {u"inDropTitle"_s, u"Title"_s},
                                     {u"isLink"_s, true},
                                     {u"linkData"_s, QVariantMap{{u"title"_s, u"Site"_s}}}}}}},
        {u"features/moments/MomentReplyBar.qml"_s, {{u"open"_s, true}}},
        {u"features/moments/MomentMusicPill.qml"_s,
         {{u"title"_s, u"Song"_s}, {u"preview"_s, u"https://example.test/s.mp3"_s}}},
        {u"features/moments/MomentDrawers.qml"_s,
         {{u"controller"_s, QVariant::fromValue(momentController())}}},
        {u"features/moments/MomentThreeDots.qml"_s, {}},
        {u"features/moments/MomentIcon.qml"_s, {{u"name"_s, u"close"_s}}},
        {u"features/moments/MomentBackdrop.qml"_s, {{u"style"_s, 3}}},
        {u"features/communities/CommunityPreviewScreen.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        {u"features/inbox/InboxScreen.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"features/minichat/MiniChatScreen.qml"_s, {{u"otherUserId"_s, u"p2"_s}}},
        {u"features/minichat/MiniChatDrawer.qml"_s,
         {{u"values"_s, QVariantMap{{u"profileId"_s, u"p1"_s}, {u"otherUserId"_s, u"p2"_s}}}}},
        // The mini chat's pieces.
        {u"features/minichat/MiniChatHeader.qml"_s,
         {{u"username"_s, u"ava"_s}, {u"active"_s, true}, {u"typing"_s, true}}},
        {u"features/minichat/MiniChatEmpty.qml"_s, {}},
        {u"features/minichat/MiniTypingIndicator.qml"_s, {{u"username"_s, u"ava"_s}}},
        {u"features/minichat/TypingDots.qml"_s, {}},
        {u"features/minichat/MiniComposer.qml"_s, {{u"sending"_s, true}}},
        {u"features/minichat/MiniMessageBubble.qml"_s,
         {{u"message"_s, QVariantMap{{u"id"_s, u"m1"_s},
                                     {u"message_type"_s, u"music"_s},
                                     {u"message_text"_s, u"Song by Band"_s},
                                     {u"metadata"_s, QVariantMap{{u"title"_s, u"Song"_s}}}}},
          {u"isMine"_s, true},
          {u"senderLabel"_s, u"You"_s}}},
        {u"features/minichat/MiniMusicBubble.qml"_s, {{u"title"_s, u"Song"_s}}},
        {u"features/minichat/AddToMessageSheet.qml"_s, {}},
        {u"features/minichat/GifSearchSheet.qml"_s, {}},
        {u"features/profiles/OtherUsersProfileScreen.qml"_s, {{u"userId"_s, u"p2"_s}}},
        {u"features/earnings/PartnerDashboardScreen.qml"_s, {}},
        {u"features/communities/SearchCommunitiesScreen.qml"_s, {}},
        {u"features/communities/SearchGlyph.qml"_s, {{u"name"_s, u"verified"_s}}},
        {u"features/profiles/SettingsScreen.qml"_s, {}},
        // Follow lists, the help centre, and another user's picture ring and placeholder.
        {u"features/profiles/FollowListScreen.qml"_s,
         {{u"profileId"_s, u"p1"_s}, {u"initialTab"_s, u"following"_s}}},
        {u"features/profiles/HelpCentreScreen.qml"_s, {}},
        {u"features/profiles/DottedProfileAvatar.qml"_s, {{u"username"_s, u"mia"_s}}},
        {u"ui/ProfilePillButton.qml"_s, {{u"text"_s, u"Remove"_s}, {u"filled"_s, true}}},
        {u"features/profiles/ProfileSkeleton.qml"_s, {}},
        {u"features/profiles/SettingsHeader.qml"_s,
         {{u"bannerUrl"_s, u""_s}, {u"avatarUrl"_s, u""_s}, {u"canGoBack"_s, true}}},
        {u"features/profiles/SettingsTile.qml"_s,
         {{u"iconName"_s, u"link"_s},
          {u"title"_s, u"Add links"_s},
          {u"subtitle"_s, u"Up to 12"_s}}},
        {u"features/profiles/SettingsToggleTile.qml"_s,
         {{u"iconName"_s, u"lock"_s}, {u"title"_s, u"Private Account"_s}, {u"value"_s, true}}},
        {u"features/profiles/NavStyleCard.qml"_s,
         {{u"title"_s, u"Arc"_s}, {u"kind"_s, u"arc"_s}, {u"selected"_s, true}}},
        {u"features/profiles/NavStylePreview.qml"_s, {{u"kind"_s, u"feather"_s}}},
        {u"features/profiles/ProfileGlyph.qml"_s, {{u"name"_s, u"globe"_s}}},
        {u"features/profiles/BioText.qml"_s,
         {{u"text"_s, u"Hi @ann #dev x.com"_s}, {u"look"_s, u"profile"_s}}},
        {u"features/profiles/BioEditorScreen.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"features/profiles/ProfileLinksScreen.qml"_s, {{u"profileId"_s, u"p1"_s}}},
        {u"features/profiles/ProfileImageViewer.qml"_s, {{u"imageUrl"_s, u""_s}}},
        {u"features/thoughts/ThoughtsManager.qml"_s, {}},
        {u"features/thoughts/NoteBubble.qml"_s,
         {{u"key"_s, u"n1"_s},
          {u"isOwn"_s, false},
          {u"label"_s, u"ava"_s},
          {u"visual"_s, false},
          {u"visualUrl"_s, QString()},
          {u"sticker"_s, false},
          {u"thought"_s, u"A thought"_s},
          {u"emoji"_s, u"\u2728"_s},
          {u"avatar"_s, QString()},
          {u"initial"_s, u"a"_s},
          {u"boxWidth"_s, 76},
          {u"boxHeight"_s, 74}}},
        {u"features/thoughts/DashedRing.qml"_s, {}},
        {u"features/thoughts/ThoughtsIcon.qml"_s, {{u"name"_s, u"smile"_s}}},
        {u"features/thoughts/ThoughtsToolButton.qml"_s, {}},
        {u"features/thoughts/NoteViewerSheet.qml"_s,
         {{u"state"_s, QVariant::fromValue(thoughtsState())}}},
        {u"features/thoughts/NoteComposerSheet.qml"_s,
         {{u"state"_s, QVariant::fromValue(thoughtsState())}}},
        {u"features/thoughts/NoteEmojiSheet.qml"_s,
         {{u"state"_s, QVariant::fromValue(thoughtsState())}}},
        {u"features/thoughts/NoteGiphySheet.qml"_s,
         {{u"state"_s, QVariant::fromValue(thoughtsState())}}},
        {u"features/thoughts/NoteMusicSheet.qml"_s,
         {{u"state"_s, QVariant::fromValue(thoughtsState())}}},
        {u"features/earnings/ZapScoreContent.qml"_s, {}},
        // The earnings pages' pieces.
        {u"features/earnings/WithdrawFlowScreen.qml"_s, {{u"availableBalance"_s, 20.0}}},
        {u"features/earnings/PaymentEligibilityVerificationScreen.qml"_s,
         {{u"availableBalance"_s, 20.0}}},
        {u"features/earnings/SettlementReportsSheet.qml"_s, {}},
        {u"features/earnings/PartnerRequestSheet.qml"_s, {{u"title"_s, u"Ask"_s}}},
        {u"features/earnings/WithdrawalMessageSheet.qml"_s, {}},
        {u"features/earnings/WithdrawalRow.qml"_s,
         {{u"amountText"_s, u"25.00 USD"_s},
          {u"destination"_s, u"Bank •••"_s},
          {u"statusLabel"_s, u"PENDING"_s},
          {u"statusTone"_s, u"pending"_s},
          {u"message"_s, u"Sent"_s}}},
        {u"features/earnings/ZapConversionLine.qml"_s, {}},
        {u"features/earnings/EarnIcon.qml"_s, {{u"name"_s, u"lock"_s}}},
        {u"features/earnings/EarnField.qml"_s, {{u"label"_s, u"Amount"_s}}},
        {u"features/earnings/MonetizationPromptDialog.qml"_s, {}},
        // Message content: the location views and the assistant bubble.
        {u"features/chat/ChatAiBubble.qml"_s,
         {{u"text"_s, u"Here is what I found."_s}, {u"timeLabel"_s, u"10:42"_s}}},
        {u"features/chat/LocationMapViewer.qml"_s,
         {{u"location"_s, QVariantMap{{u"title"_s, u"Central Park"_s},
                                      {u"address"_s, u"New York"_s},
                                      {u"latitude"_s, 40.7829},
                                      {u"longitude"_s, -73.9654}}}}},
        {u"features/chat/LocationSheet.qml"_s, {}},
        {u"features/chat/LocationViewerPage.qml"_s,
         {{u"location"_s, QVariantMap{{u"title"_s, u"Pier"_s}, {u"latitude"_s, 37.8}}}}},
        {u"features/chat/MapGlyph.qml"_s, {{u"name"_s, u"myLocation"_s}}},
        // Message content: link text, polls, events.
        {u"features/chat/SmartLinkText.qml"_s,
         {{u"text"_s, u"Notes at www.example.com/notes, ask @mira."_s}}},
        {u"features/chat/PollCreationSheet.qml"_s, {{u"communityId"_s, u"c1"_s}}},
        {u"features/chat/PollCard.qml"_s,
         {{u"pollView"_s,
           QVariantMap{
               {u"poll"_s,
                QVariantMap{{u"question"_s, u"Where do we meet?"_s},
                            {u"options"_s, QVariantList{QVariantMap{{u"id"_s, u"o1"_s},
                                                                    {u"text"_s, u"Voice Room 1"_s},
                                                                    {u"votes"_s, 2},
                                                                    {u"percentage"_s, 66.67}},
                                                        QVariantMap{{u"id"_s, u"o2"_s},
                                                                    {u"text"_s, u"Lounge"_s},
                                                                    {u"votes"_s, 1},
                                                                    {u"percentage"_s, 33.33}}}}}},
               {u"total_votes"_s, 3},
               {u"user_voted_option_id"_s, u"o1"_s}}}}},
        {u"features/chat/EventCreationSheet.qml"_s, {}},
        {u"features/chat/DatePickerDialog.qml"_s,
         {{u"selectedDay"_s, 20270105}, {u"firstDay"_s, 20261214}, {u"lastDay"_s, 20271214}}},
        {u"features/chat/TimePickerDialog.qml"_s, {{u"hour"_s, 8}, {u"minute"_s, 30}}},
        // Message attachments and the media viewer.
        {u"features/chat/ChatMediaViewerScreen.qml"_s,
         {{u"urls"_s,
           QStringList{u"qrc:/korvantis/assets/3.png"_s, u"qrc:/korvantis/assets/5.png"_s}},
          {u"initialIndex"_s, 1}}},
        {u"features/chat/AudioMessage.qml"_s,
         {{u"title"_s, u"Voice message"_s},
          {u"message"_s, QVariantMap{{u"media_duration"_s, 42}}}}},
        {u"ui/ContentIcon.qml"_s, {{u"name"_s, u"play"_s}}},
        {u"ui/FilledButton.qml"_s, {{u"text"_s, u"Continue"_s}}},
        {u"ui/TextButton.qml"_s, {{u"text"_s, u"Cancel"_s}}},
        {u"ui/IconButton.qml"_s, {{u"text"_s, u"Close"_s}}},
        {u"ui/DialogCard.qml"_s, {}},
        {u"ui/EdgeDrawer.qml"_s, {}},
        {u"ui/OverlayPage.qml"_s, {}},
        {u"features/moments/ExoVideoPlayer.qml"_s, {{u"url"_s, QString()}}},
        {u"features/chat/FileMessage.qml"_s,
         {{u"message"_s, QVariantMap{{u"media_size"_s, 1536}}}, {u"filename"_s, u"Report.PDF"_s}}},
        {u"features/files/UnsafeFileDialog.qml"_s, {}},
        {u"features/files/FileChooser.qml"_s, {{u"startIn"_s, u"pictures"_s}}},
        {u"features/chat/WaveformPainter.qml"_s, {}},
        // Inbox and the message forward screen.
        {u"features/forward/MessageForwardScreen.qml"_s,
         {{u"payload"_s, QVariantMap{{u"messageText"_s, u"See you at the meetup"_s},
                                     {u"files"_s, QStringList{u"https://x.test/a.png"_s}},
                                     {u"mimeType"_s, u"image/png"_s}}}}},
        {u"features/inbox/InboxGlyph.qml"_s, {{u"name"_s, u"drop"_s}}},
        {u"features/inbox/NotificationTile.qml"_s,
         {{u"row"_s, QVariantMap{{u"id"_s, u"n1"_s}, {u"title"_s, u"Joined"_s}}},
          {u"key"_s, u"n1"_s},
          {u"age"_s, u"3h"_s},
          {u"badge"_s, u"join"_s},
          {u"viewPill"_s, true},
          {u"isRead"_s, false},
          {u"senderName"_s, u"ben"_s},
          {u"communityName"_s, u"Korvantis Lounge"_s},
          {u"body"_s, u"ben joined Korvantis Lounge"_s}}},
        {u"features/inbox/FollowRequestCard.qml"_s,
         {{u"row"_s, QVariantMap{{u"id"_s, u"f1"_s}}},
          {u"key"_s, u"f1"_s},
          {u"username"_s, u"dev"_s},
          {u"picture"_s, u""_s},
          {u"platform"_s, u"Korvantis + Communities"_s},
          {u"age"_s, u"2h"_s}}},
        // Reactions and pins (the stores come with a started chat; none here).
        {u"features/chat/ReactionBar.qml"_s, {{u"messageId"_s, u"m1"_s}}},
        {u"features/chat/ReactionPill.qml"_s,
         {{u"emoji"_s, u"🔥"_s}, {u"label"_s, u"3"_s}, {u"mine"_s, true}}},
        {u"features/chat/ReactionQuickRow.qml"_s, {{u"messageId"_s, u"m1"_s}}},
        {u"features/chat/ReactionPicker.qml"_s, {}},
        {u"features/chat/ReactionDetailsSheet.qml"_s, {}},
        {u"features/chat/PinnedCarousel.qml"_s, {}},
        {u"features/chat/PinnedDrawer.qml"_s, {}},
        // Library attachments, structured sends and the drop entry points.
        {u"features/chat/MemePill.qml"_s,
         {{u"source"_s, u"assets/meme-call-soundboard/bruh%20sound.mp3"_s}}},
        {u"features/chat/MusicCard.qml"_s,
         {{u"messageId"_s, u"m1"_s},
          {u"previewUrl"_s, u"https://p.example/a.m4a"_s},
          {u"messageText"_s, u"Song by Ann"_s}}},
        {u"features/chat/LinkDialog.qml"_s, {}},
        {u"features/chat/ChatFlows.qml"_s,
         {{u"chat"_s, QVariant::fromValue(chatState())}, {u"communityId"_s, u"c1"_s}}},
        {u"features/chat/DropButton.qml"_s, {}},
        {u"features/chat/DropDrawer.qml"_s, {}},
        {u"features/chat/TextDropCanvasPicker.qml"_s, {}},
        {u"features/chat/DropEntry.qml"_s, {{u"chat"_s, QVariant::fromValue(chatState())}}},
        {u"features/chat/DropOnboardingDialog.qml"_s, {}},
        {u"features/chat/DiagonalGradient.qml"_s, {}},
        {u"features/creation/CommunityMomentShareScreen.qml"_s, {}},
        {u"features/creation/TextDropEditorScreen.qml"_s, {}},
        // Drop downloads and the file viewer.
        {u"features/files/FileViewerScreen.qml"_s, {{u"fileName"_s, u"deck.ppt"_s}}},
        {u"features/files/DownloadProgressRows.qml"_s, {}},
        {u"features/moments/MomentLockedOverlay.qml"_s, {}},
        {u"features/moments/MomentUnlockDialogs.qml"_s, {}},
        // The text-drop editor's pieces.
        {u"features/creation/EditorIcon.qml"_s, {{u"name"_s, u"brush"_s}}},
        {u"features/creation/EditorButton.qml"_s,
         {{u"glyph"_s, u"undo"_s}, {u"label"_s, u"Undo"_s}}},
        {u"features/creation/TextDropToolColumn.qml"_s,
         {{u"editorState"_s, QVariant::fromValue(textDropState())}}},
        {u"features/creation/TextDropSizePanel.qml"_s,
         {{u"editorState"_s, QVariant::fromValue(textDropState())}}},
        {u"features/creation/TextDropEditorFooter.qml"_s, {}},
        {u"features/creation/TextDropEditorDialogs.qml"_s, {}},
        {u"features/creation/TextDropEditorSheets.qml"_s,
         {{u"editorState"_s, QVariant::fromValue(textDropState())}}},
        {u"features/creation/TextDropMusic.qml"_s, {}},
        {u"features/creation/TextDropMusicPill.qml"_s, {}},
        // The text-drop editor's sheets and the drop files.
        {u"features/creation/CreationIcon.qml"_s, {{u"name"_s, u"link"_s}}},
        {u"features/creation/AddTextSheet.qml"_s, {}},
        {u"features/creation/StickerSheet.qml"_s, {}},
        {u"features/creation/DropFilesCarousel.qml"_s, {}},
    };
}

const QString ModuleDir = u":/qt/qml/Korvantis"_s;

// The symbols below U+2C00 that show as emoji even without U+FE0F.
const QString EmojiByDefault =
    u"\u231a\u231b\u23e9\u23ea\u23eb\u23ec\u23f0\u23f3\u25fd\u25fe\u2614\u2615"
    "\u2648\u2649\u264a\u264b\u264c\u264d\u264e\u264f\u2650\u2651\u2652\u2653"
    "\u267f\u2693\u26a1\u26aa\u26ab\u26bd\u26be\u26c4\u26c5\u26ce\u26d4\u26ea"
    "\u26f2\u26f3\u26f5\u26fa\u26fd\u2705\u270a\u270b\u2728\u274c\u274e\u2753"
    "\u2754\u2755\u2757\u2795\u2796\u2797\u27b0\u27bf\u2b1b\u2b1c\u2b50\u2b55"_s;

} // namespace

class TestViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestApplication> m_app;

    std::unique_ptr<QQmlEngine> makeEngine(test::MessageCollector& warnings)
    {
        auto engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(u"qrc:/qt/qml"_s);
        engine->setOutputWarningsToStandardError(false);
        connect(engine.get(), &QQmlEngine::warnings, engine.get(),
                [&warnings](const QList<QQmlError>& errors) {
                    for (const QQmlError& error : errors)
                        warnings.add(error.toString());
                });
        return engine;
    }

    // Builds one file of the module; a window keeps items on screen for a few frames.
    // Every item of view case `index` once built, root first; `object` and `window` keep them.
    QList<QQuickItem*> builtItems(QQmlEngine& engine, int index, std::unique_ptr<QObject>& object,
                                  std::unique_ptr<QQuickWindow>& window)
    {
        build(engine, viewCases().at(index), object, window);
        QQuickItem* root = qobject_cast<QQuickItem*>(object.get());
        if (auto* ownWindow = qobject_cast<QQuickWindow*>(object.get()))
            root = ownWindow->contentItem();
        if (!root)
            return {};
        QList<QQuickItem*> items{root};
        for (qsizetype i = 0; i < items.size(); ++i)
            items.append(items.at(i)->childItems());
        return items;
    }

    void build(QQmlEngine& engine, const ViewCase& view, std::unique_ptr<QObject>& object,
               std::unique_ptr<QQuickWindow>& window)
    {
        if (view.singleton) {
            const QString name = QFileInfo(view.file).baseName();
            QQmlComponent probe(&engine);
            probe.setData(u"import QtQml\nimport Korvantis\nQtObject { readonly property var it: "_s
                              .append(name)
                              .append(u" }"_s)
                              .toUtf8(),
                          QUrl(u"qrc:/probe.qml"_s));
            object.reset(probe.create());
            QVERIFY2(object, qPrintable(probe.errorString()));
            QVERIFY(object->property("it").value<QObject*>());
            return;
        }
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Korvantis/"_s + view.file));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QVariantMap properties = view.properties;
        // The root view is handed the application's context, as the application does.
        if (view.file == u"VeltoApp.qml"_s)
            properties.insert(u"services"_s, QVariant::fromValue(m_app->app().servicesHolder()));
        object.reset(component.createWithInitialProperties(properties));
        QVERIFY2(object, qPrintable(component.errorString()));
        if (auto* item = qobject_cast<QQuickItem*>(object.get())) {
            window = std::make_unique<QQuickWindow>();
            window->resize(390, 844);
            item->setParentItem(window->contentItem());
            item->setSize(window->size());
            window->show();
        } else if (auto* ownWindow = qobject_cast<QQuickWindow*>(object.get())) {
            ownWindow->show();
        }
        QTest::qWait(50);
    }

    static QString currentScreen(QQuickItem* routes)
    {
        auto* current = routes->property("currentItem").value<QObject*>();
        return current ? current->objectName() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Application::prepareUiRuntime();
        m_app = std::make_unique<test::TestApplication>();
    }

    void cleanupTestCase() { m_app.reset(); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<int>("index");
        const QList<ViewCase> cases = viewCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(cases[i].file)) << i;
    }
    void loadsWithoutWarnings()
    {
        QFETCH(int, index);
        test::MessageCollector warnings(QtWarningMsg);
        {
            auto engine = makeEngine(warnings);
            std::unique_ptr<QObject> object;
            std::unique_ptr<QQuickWindow> window;
            build(*engine, viewCases().at(index), object, window);
            object.reset();
            window.reset();
        }
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The stock tool button paints a half-opaque palette square behind its icon: grey on both
    // themes. Every tool button brings its own background in the theme's colours.
    void toolButtonsDrawThemedBackgrounds_data() { loadsWithoutWarnings_data(); }
    void toolButtonsDrawThemedBackgrounds()
    {
        QFETCH(int, index);
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        std::unique_ptr<QObject> object;
        std::unique_ptr<QQuickWindow> window;
        const QList<QQuickItem*> items = builtItems(*engine, index, object, window);
        for (QQuickItem* item : items) {
            if (!test::isA(item, "QQuickToolButton"))
                continue;
            auto* background = item->property("background").value<QQuickItem*>();
            if (!background)
                continue;
            const QQmlContext* context = qmlContext(background);
            const QString source = context ? context->baseUrl().toString() : QString();
            QVERIFY2(!source.contains(u"/Controls/Basic/"_s),
                     qPrintable(item->objectName() + u" keeps the stock background"_s));
        }
    }

    // The colour emoji font is every family's first fallback, so a symbol the text's own font
    // lacks but that font holds (arrows, ticks, clocks) draws as a colour picture and ignores
    // the text colour. Symbols drawn as text come from elsewhere.
    void symbolsKeepTheTextColour_data() { loadsWithoutWarnings_data(); }
    void symbolsKeepTheTextColour()
    {
        const QString emojiFamily = u"Noto Color Emoji"_s;
        if (!QFontDatabase::families().contains(emojiFamily))
            QSKIP("no colour emoji font on this host");
        const QRawFont emoji = QRawFont::fromFont(QFont(emojiFamily));
        QFETCH(int, index);
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        std::unique_ptr<QObject> object;
        std::unique_ptr<QQuickWindow> window;
        const QList<QQuickItem*> items = builtItems(*engine, index, object, window);
        for (QQuickItem* item : items) {
            if (!test::isA(item, "QQuickText"))
                continue;
            const QFont font = item->property("font").value<QFont>();
            if (font.family().compare(emojiFamily, Qt::CaseInsensitive) == 0)
                continue;
            const QRawFont own = QRawFont::fromFont(font);
            const QString text = item->property("text").toString();
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                // Emoji by default, or asked for in emoji form (U+FE0F): meant in colour.
                if (c.unicode() < 0x2100 || c.unicode() > 0x2BFF || EmojiByDefault.contains(c) ||
                    (i + 1 < text.size() && text.at(i + 1).unicode() == 0xFE0F))
                    continue;
                QVERIFY2(
                    own.supportsCharacter(c) || !emoji.supportsCharacter(c),
                    qPrintable(u"\""_s + text + u"\" draws its "_s + c + u" as a colour emoji"_s));
            }
        }
    }

    void everyModuleFileHasARow()
    {
        // The game player and its window need Qt WebEngine started before the application,
        // which this harness cannot do; tst_games_player loads them for real.
        QStringList covered{u"features/library/GamePlayerPage.qml"_s,
                            u"features/library/GamePlayerWindow.qml"_s};
        for (const ViewCase& view : viewCases())
            covered.append(view.file);
        QDirIterator it(ModuleDir, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString file = QDir(ModuleDir).relativeFilePath(it.next());
            ++files;
            QVERIFY2(covered.contains(file), qPrintable(file + u" has no row in viewCases()"_s));
        }
        QCOMPARE(files, covered.size());
    }

    // With no backend at all the start still reaches the next screen.
    void splashMovesOnAfterStartup()
    {
        Application& app = m_app->app();
        QVERIFY(!app.appStartup()->isAssigned());
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent component(engine.get(), QUrl(u"qrc:/qt/qml/Korvantis/VeltoApp.qml"_s));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{u"services"_s, QVariant::fromValue(app.servicesHolder())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* routes = root->findChild<QQuickItem*>(u"routes"_s);
        QVERIFY(routes);
        QTest::qWait(100);
        QCOMPARE(currentScreen(routes), u"splash"_s); // it waits for the start-up

        QVERIFY(app.appStartup()->assign(app._initializeCoreServices()));
        QTRY_COMPARE(currentScreen(routes), u"launcherLoginScreen"_s);
        QCOMPARE(app.backend(), nullptr);
        QCOMPARE(routes->property("depth").toInt(), 1); // replaced, not pushed
        root.reset();

        // The expected lines: the start-up notes that there is no .env file, and the sign-in
        // screen's account check finds no backend client.
        QCOMPARE(warnings.messages().size(), 2);
        QCOMPARE(warnings.messages().constFirst().category, u"korvantis.startup"_s);
    }

    // A theme change moves the colours over 200 ms instead of jumping.
    void themeChangeIsAnimated()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        probe.setData(
            "import QtQml\nimport Korvantis\nQtObject { readonly property var theme: Theme }",
            QUrl(u"qrc:/theme-probe.qml"_s));
        std::unique_ptr<QObject> holder(probe.create());
        QVERIFY2(holder, qPrintable(probe.errorString()));
        auto* theme = holder->property("theme").value<QObject*>();
        QVERIFY(theme);
        const auto color = [theme](const char* name) {
            return theme->property(name).value<QColor>().rgba();
        };
        const auto background = [&color] { return color("screenBackground"); };
        QCOMPARE(background(), QColor(u"#0a0a0a"_s).rgba());
        QVERIFY(theme->property("isDark").toBool());

        m_app->app().themeNotifier()->toggle();
        QVERIFY(!theme->property("isDark").toBool());
        QTRY_VERIFY(background() != QColor(u"#0a0a0a"_s).rgba()); // the fade has begun
        const QColor midway = QColor::fromRgba(background());
        QVERIFY2(midway.lightnessF() > QColor(u"#0a0a0a"_s).lightnessF() &&
                     midway.lightnessF() < QColor(u"#f8f8f8"_s).lightnessF(),
                 qPrintable(midway.name()));
        // A token given as a light and dark pair moves with the others.
        const QColor drawerMidway = QColor::fromRgba(color("drawerBackground"));
        QVERIFY2(drawerMidway.lightnessF() > QColor(u"#0c0f14"_s).lightnessF() &&
                     drawerMidway.lightnessF() < 1.0,
                 qPrintable(drawerMidway.name()));
        QTRY_COMPARE(background(), QColor(u"#f8f8f8"_s).rgba());
        QCOMPARE(color("textOnSurface"), QColor(Qt::black).rgba());
        QCOMPARE(color("error"), QColor(u"#b00020"_s).rgba());
        QCOMPARE(color("drawerBackground"), QColor(Qt::white).rgba());

        // Turned back while a change runs, the colours go back from where they are, not from
        // the far end.
        m_app->app().themeNotifier()->toggle();
        QTRY_VERIFY(color("drawerBackground") != QColor(Qt::white).rgba());
        m_app->app().themeNotifier()->toggle();
        const QColor turned = QColor::fromRgba(color("drawerBackground"));
        QVERIFY2(turned.lightnessF() > QColor(u"#0c0f14"_s).lightnessF(),
                 qPrintable(turned.name()));
        QTRY_COMPARE(color("drawerBackground"), QColor(Qt::white).rgba());

        m_app->app().themeNotifier()->toggle();
        QTRY_COMPARE(background(), QColor(u"#0a0a0a"_s).rgba());
        QTRY_COMPARE(color("drawerBackground"), QColor(u"#0c0f14"_s).rgba());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // Every colour of both themes as the program shows it. A property whose name QML reads as a
    // signal handler (onSurface, ...) would stay #000000 here.
    void themeValues_data()
    {
        // Each theme colour: its dark value, and its light value where the themes differ.
        struct Token
        {
            const char* name;
            const char* dark;
            const char* light = nullptr;
        };
        static const Token tokens[] = {
            {"screenBackground", "#0a0a0a", "#f8f8f8"},
            {"primary", "#ffffff", "#000000"},
            {"textOnPrimary", "#000000", "#ffffff"},
            {"secondary", "#03dac6"},
            {"textOnSecondary", "#000000"},
            {"error", "#cf6679", "#b00020"},
            {"textOnError", "#000000", "#ffffff"},
            {"surface", "#0a0a0a", "#f8f8f8"},
            {"textOnSurface", "#ffffff", "#000000"},
            {"background", "#121212", "#ffffff"},
            {"textOnBackground", "#ffffff", "#000000"},
            {"sheetBackground", "#12151c", "#ffffff"},
            {"sheetBorder", "#232833", "#e5e7eb"},
            {"sheetHandle", "#3a404c", "#c5cad3"},
            {"snackBackground", "#323232"},
            {"snackText", "#ffffff"},
            {"snackAction", "#64b5f6"},
            {"alert", "#ff5d73"},
            {"alertSoft", "#24ff5d73"},
            {"ink", "#ffffff", "#111318"},
            {"inkMuted", "#9ca3af", "#6b7280"},
            {"accent", "#4ca6ff"},
            {"panelBackground", "#1a1d24", "#ffffff"},
            {"panelText", "#ffffff", "#111111"},
            {"panelField", "#22252d", "#f1f3f4"},
            {"searchField", "#161a21", "#ebebeb"},
            {"pageBackground", "#0c0f14", "#f8f8f8"},
            {"divider", "#2a2f3a", "#eef0f3"},
            {"textSecondary", "#99ffffff", "#8c000000"},
            {"communityAccent", "#339bff"},
            {"accentLabel", "#ffffff"},
            {"publicMark", "#22c55e", "#16a34a"},
            {"privateMark", "#f59e0b", "#d97706"},
            {"editorSheet", "#11131a"},
            {"editorPill", "#2a2d39"},
            {"editorInk", "#ffffff"},
            {"editorLink", "#448aff"},
            {"editorStory", "#ffd166"},
            {"editorError", "#ff8a80"},
            {"editorDialog", "#17171c"},
            {"mediaSheet", "#17181e", "#ffffff"},
            {"mediaTab", "#2f5dff"},
            {"mediaGif", "#ff6b6b"},
            {"fileAccent", "#3b82f6"},
            {"creationBackground", "#08090e", "#f7f8fc"},
            {"creationSurface", "#13161e", "#ffffff"},
            {"creationSurfaceHigh", "#1c2030", "#f0f2f7"},
            {"creationBorder", "#252a3a", "#dde1ea"},
            {"creationText", "#e8ecf5", "#151820"},
            {"creationTextMuted", "#8892a4", "#687083"},
            {"creationAccent", "#6366f1"},
            {"creationAccentLight", "#818cf8"},
            {"drawerBackground", "#0c0f14", "#ffffff"},
            {"miniText", "#ffffff", "#10131a"},
            {"momentViewerBackground", "#090b10"},
            {"savedPage", "#0c0f14"},
            {"savedCard", "#1a1d27"},
            {"savedImage", "#42a5f5"},
            {"savedVideo", "#ef5350"},
            {"savedVoice", "#66bb6a"},
            {"savedGif", "#ab47bc"},
            {"savedText", "#5c6bc0"},
            {"savedInk", "#ffffff"},
            {"savedInkMuted", "#8b909c"},
            {"sharedTab", "#4e5cff"},
            {"viewerBackground", "#000000"},
            {"viewerInk", "#ffffff"},
            {"mediaBadge", "#8c000000"},
            {"profileRing", "#8d949f"},
            {"profileSurface", "#1c2029", "#eceff4"},
            {"skeletonBase", "#1a1f28", "#e8ecf2"},
            {"skeletonHighlight", "#262d38", "#ffffff"},
            {"helpAccent", "#8eea7d"},
            {"helpField", "#111216", "#f4f6fb"},
        };
        QVariantMap dark;
        QVariantMap light;
        for (const Token& token : tokens) {
            const QString name = QString::fromLatin1(token.name);
            dark.insert(name, QString::fromLatin1(token.dark));
            light.insert(name, QString::fromLatin1(token.light ? token.light : token.dark));
        }
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("dark") << int(ThemeNotifier::ThemeMode::Dark) << dark;
        QTest::newRow("light") << int(ThemeNotifier::ThemeMode::Light) << light;
    }

    void themeValues()
    {
        QFETCH(int, mode);
        QFETCH(QVariantMap, expected);
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        probe.setData("import QtQml\nimport Korvantis\nQtObject { readonly property var "
                      "theme: Theme }",
                      QUrl(u"qrc:/theme-probe.qml"_s));
        std::unique_ptr<QObject> holder(probe.create());
        QVERIFY2(holder, qPrintable(probe.errorString()));
        auto* theme = holder->property("theme").value<QObject*>();
        QVERIFY(theme);
        ThemeNotifier* notifier = m_app->app().themeNotifier();
        const auto restore =
            qScopeGuard([notifier] { notifier->setMode(ThemeNotifier::ThemeMode::Dark); });
        notifier->setMode(ThemeNotifier::ThemeMode(mode));
        QTRY_COMPARE(theme->property("screenBackground").value<QColor>(),
                     QColor(expected.value(u"screenBackground"_s).toString()));

        QCOMPARE(theme->property("isDark").toBool(), mode == int(ThemeNotifier::ThemeMode::Dark));
        QCOMPARE(theme->property("fontFamily").toString(), u"Poppins"_s);
        // Every colour the two theme objects carry is in the table, and each has its value;
        // of the tokens written as a light and dark pair, a sample shows the pair's order.
        const QStringList themed = theme->property("_colorNames").toStringList();
        QVERIFY(!themed.isEmpty());
        const QMetaObject* meta = theme->metaObject();
        int colours = 0;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            if (property.metaType().id() != QMetaType::QColor || name.startsWith(u'_') ||
                (!themed.contains(name) && !expected.contains(name)))
                continue;
            ++colours;
            QVERIFY2(expected.contains(name), qPrintable(name + u" has no expected value"_s));
            QCOMPARE(property.read(theme).value<QColor>().name(QColor::HexArgb),
                     QColor(expected.value(name).toString()).name(QColor::HexArgb));
        }
        QCOMPARE(colours, expected.size());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The sign-up and pane screens at a phone size and two desktop sizes (and in a 320 px
    // pane of a large window), and views with long names at the phone size: nothing drawn
    // past its box, fonts of a sane size.
    void screensFitTheirBox_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("paneWidth");
        const QStringList files{u"features/signin/ChooseUsernameScreen.qml"_s,
                                u"features/signin/AddProfilePhotoScreen.qml"_s,
                                u"features/communities/SearchCommunitiesScreen.qml"_s,
                                u"features/library/GamesCatalogSection.qml"_s};
        const QList<QSize> sizes{{390, 844}, {1280, 800}, {1920, 1080}};
        for (const QString& file : files) {
            for (const QSize& size : sizes)
                QTest::addRow("%s %dx%d", qPrintable(file), size.width(), size.height())
                    << file << QVariantMap() << size << 0;
        }
        for (const QString& file : files.mid(2))
            QTest::addRow("%s in a 320 px pane", qPrintable(file))
                << file << QVariantMap() << QSize(1920, 1080) << 320;

        const QString longName = u"Maximilian Alexander Konstantin of the Long Names"_s;
        const QString longUsername = u"a_really_long_username_that_goes_on_and_on"_s;
        QTest::newRow("account tiles with long names")
            << u"features/signin/AccountSwitcher.qml"_s
            << QVariantMap{{u"accounts"_s, QVariantList{QVariantMap{{u"profile_id"_s, u"p1"_s},
                                                                    {u"username"_s, longUsername},
                                                                    {u"above_name"_s, longName},
                                                                    {u"is_verified"_s, true}},
                                                        QVariantMap{{u"profile_id"_s, u"p2"_s},
                                                                    {u"username"_s, u"bo"_s}}}}}
            << QSize(390, 844) << 0;
        QTest::newRow("thoughts of a long name")
            << u"features/thoughts/ThoughtsManager.qml"_s
            << QVariantMap{{u"profile"_s, QVariantMap{{u"username"_s, longUsername}}}}
            << QSize(390, 844) << 0;
    }
    void screensFitTheirBox()
    {
        QFETCH(QString, file);
        QFETCH(QVariantMap, properties);
        QFETCH(QSize, size);
        QFETCH(int, paneWidth);
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent frame(engine.get());
        frame.setData(test::LayoutFrame, QUrl(u"qrc:/layout-frame.qml"_s));
        std::unique_ptr<QObject> root(
            frame.createWithInitialProperties({{u"paneWidth"_s, paneWidth}}));
        QVERIFY2(root, qPrintable(frame.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        window->resize(size);
        // Boxes of a scrolling list in the program: the games section, the thoughts strip
        // and the account list.
        const bool inList = !file.endsWith(u"Screen.qml"_s);
        QVariant pushed;
        QMetaObject::invokeMethod(root.get(), "pushScreen", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QVariant(u"qrc:/qt/qml/Korvantis/"_s + file)),
                                  Q_ARG(QVariant, properties), Q_ARG(QVariant, inList));
        auto* screen = pushed.value<QQuickItem*>();
        QVERIFY2(screen, qPrintable(warnings.joined()));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(screen->width(), qreal(paneWidth > 0 ? paneWidth : size.width()));
        QTest::qWait(50); // a few frames for the layouts to settle

        QStringList faults;
        test::collectLayoutFaults(screen, screen, QRectF(0, 0, screen->width(), screen->height()),
                                  false, inList ? Qt::Vertical : Qt::Orientations(), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        root.reset();
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // A name in a wide row shows whole. The rows hold a name to its own width, which is
    // fractional; the layout rounds widths down, and every name came out elided. The window is
    // wide and fed to Ui as the program does: its scale makes the sizes beside the name
    // fractional too.
    void namesInWideRowsShowWhole_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("member tile")
            << "MemberTile { width: 1000; key: 'u1'; name: 'Maximilian'; avatarUrl: ''; "
               "initial: 'M'; roleLabel: 'Member'; roleIcon: 'person'; isPartner: true; "
               "isYou: true }"_ba;
        QTest::newRow("account row")
            << "AccountRow { width: 1000; account: ({ username: 'Maximilian' }) }"_ba;
    }
    void namesInWideRowsShowWhole()
    {
        QFETCH(QByteArray, row);
        test::QmlScene scene(
            "Item { anchors.fill: parent\n"
            "Component.onCompleted: { Ui.windowWidth = 1400; Ui.windowHeight = 900 }\n"_ba +
                row + "\n}"_ba,
            {1400, 900});
        QVERIFY2(scene.root(), qPrintable(scene.warnings().join(u'\n')));
        QQuickItem* name = nullptr;
        QTRY_VERIFY([&] {
            const QList<QQuickItem*> items = scene.root()->findChildren<QQuickItem*>();
            for (QQuickItem* item : items)
                if (item->property("text").toString() == u"Maximilian"_s && item->width() > 0)
                    name = item;
            return name != nullptr;
        }());
        QTRY_VERIFY(name->width() >= name->implicitWidth());
        QVERIFY(!name->property("truncated").toBool());
    }

    // The wait view is built hidden with the login sheet: its badge grows when it appears,
    // and its activity indicator draws on the dark sheet.
    void notificationWaitShowsItself()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        std::unique_ptr<QObject> object;
        std::unique_ptr<QQuickWindow> window;
        build(*engine, {u"features/signin/NotificationWait.qml"_s, {{u"visible"_s, false}}}, object,
              window);
        auto* wait = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(wait);
        auto* badge = wait->findChild<QQuickItem*>(u"waitBadge"_s);
        auto* spinner = wait->findChild<QQuickItem*>(u"waitSpinner"_s);
        QVERIFY(badge && spinner);
        QTest::qWait(1000); // longer than the growth: hidden, it must not have run
        QCOMPARE(badge->scale(), 0.9);

        wait->setVisible(true);
        QTRY_VERIFY(badge->scale() > 0.9 && badge->scale() < 1.1);
        QTRY_COMPARE(badge->scale(), 1.1);

        window->setColor(QColor(u"#0a0a0a"_s)); // the dark sheet
        const QImage shot = window->grabWindow();
        const QRect area =
            spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height()))
                .toAlignedRect();
        QVERIFY(!area.isEmpty());
        int drawn = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                drawn += QColor(shot.pixel(x, y)).lightness() > 60 ? 1 : 0;
        QVERIFY2(drawn > area.width(), qPrintable(QString::number(drawn)));
        object.reset();
        window.reset();
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The community's picture handed over by the chat shows on its settings page, not the
    // letter that stands in for a missing one.
    void communitySettingsShowsTheOpenersPicture()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        std::unique_ptr<QObject> object;
        std::unique_ptr<QQuickWindow> window;
        const QString picture = u"file:///lounge.png"_s;
        build(*engine,
              {u"features/management/CommunitySettingsScreen.qml"_s,
               {{u"communityId"_s, u"c1"_s},
                {u"communityName"_s, u"Lounge"_s},
                {u"avatarUrl"_s, picture}}},
              object, window);
        auto* avatar = object->findChild<QQuickItem*>(u"settingsAvatar"_s);
        QVERIFY(avatar);
        QCOMPARE(avatar->property("source").toString(), picture);
    }

    // A bio shows character for character (blanks and line breaks kept); the header and the
    // profile cut it at three lines with an ellipsis, the editor's preview shows it whole.
    void bioIsCutAtThreeLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("cut");
        const QString fourLines = u"one\ntwo\nthree\nfour"_s;
        const QString words = u"word @ann #tag "_s.repeated(20).trimmed();
        QTest::newRow("blanks kept") << u"  two  spaces   here"_s << u"settings"_s << false;
        QTest::newRow("four lines cut") << fourLines << u"settings"_s << true;
        QTest::newRow("long text cut") << words << u"profile"_s << true;
        QTest::newRow("preview whole") << fourLines << u"preview"_s << false;
        QTest::newRow("preview long whole") << words << u"preview"_s << false;
    }

    void bioIsCutAtThreeLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, look);
        QFETCH(bool, cut);
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        std::unique_ptr<QObject> object;
        std::unique_ptr<QQuickWindow> window;
        build(*engine, {u"features/profiles/BioText.qml"_s, {{u"text"_s, text}, {u"look"_s, look}}},
              object, window);
        auto* label = object->findChild<QQuickItem*>(u"bioText"_s);
        QVERIFY(label);
        // The shown text without its markup.
        const auto shownText = [label] {
            QString shown = label->property("text").toString();
            shown.remove(QRegularExpression(u"<[^>]*>"_s));
            shown.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
            shown.replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
            return shown;
        };
        if (!cut) {
            QTRY_COMPARE(shownText(), text);
            QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
            return;
        }
        QTRY_VERIFY2(shownText().endsWith(u'\u2026'), qPrintable(shownText()));
        const QString shown = shownText();
        QVERIFY(text.startsWith(shown.chopped(1)));
        QVERIFY(shown.size() > 10);
        const QFontMetricsF metrics(label->property("font").value<QFont>());
        // Three lines, not four.
        QVERIFY2(label->implicitHeight() < 3.6 * metrics.lineSpacing(),
                 qPrintable(QString::number(label->implicitHeight())));
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The consent line and the policy's contact block name the same company.
    void consentAndPolicyNameOneCompany()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        std::unique_ptr<QObject> line;
        std::unique_ptr<QQuickWindow> window;
        build(*engine, {u"features/signin/ConsentLine.qml"_s, {}}, line, window);
        QVERIFY(line);
        const QString consent = line->property("text").toString();
        const QString company = u"Korvantis"_s;
        QVERIFY2(consent.endsWith(u" the terms of "_s + company + u'.'), qPrintable(consent));

        const QString contact = PrivacyPolicy::sectionList().last().body;
        const QStringList lines = contact.split(u'\n');
        QVERIFY2(lines.contains(company), qPrintable(contact));
        QVERIFY2(lines.last() == u"© 2026 "_s + company + u". All rights reserved."_s,
                 qPrintable(contact));
    }

    // The composer's actions sheet sits at the window's foot, as tall as its entries or the
    // window when they do not fit, and stays there when the window or its entries change
    // (its place follows its height without a loop between the two).
    void composerActionsSheetSitsAtTheFoot_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::newRow("entries fit") << 800;
        QTest::newRow("short window") << 300;
    }
    void composerActionsSheetSitsAtTheFoot()
    {
        QFETCH(int, windowHeight);
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item { ComposerActionsSheet { objectName: \"sheet\"; parent: "
                             "Overlay.overlay } }",
                             {400, windowHeight}, &warnings);
        QObject* sheet = scene.find(u"sheet"_s);
        QVERIFY(sheet);
        const auto bottom = [sheet] {
            return sheet->property("y").toReal() + sheet->property("height").toReal();
        };
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        const qreal height = sheet->property("height").toReal();
        QVERIFY(height > 100 && height <= windowHeight);
        QCOMPARE(bottom(), qreal(windowHeight));

        sheet->setProperty("hasCamera", true);
        QTRY_COMPARE(bottom(), qreal(windowHeight));
        scene.window().resize(400, windowHeight - 50);
        QTRY_COMPARE(bottom(), qreal(windowHeight - 50));
        QVERIFY(sheet->property("y").toReal() >= 0);
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    // The privacy sheet's list shares drags with the sheet: up grows the sheet to its top
    // stop before the list scrolls; down brings the list back to its top before the sheet
    // shrinks, and past the lowest stop closes the sheet.
    void privacySheetListDragsTheSheet()
    {
        test::MessageCollector warnings(QtWarningMsg);
        test::QmlScene scene("Item { PrivacyPolicySheet { objectName: \"sheet\" } }", {400, 800},
                             &warnings);
        QVERIFY(scene.root());
        QObject* sheet = scene.find(u"sheet"_s);
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto* list =
            test::findItem(sheet->property("contentItem").value<QQuickItem*>(), u"policyList"_s);
        QVERIFY(list);
        const auto extent = [sheet] { return sheet->property("extent").toReal(); };
        const auto contentY = [list] { return list->property("contentY").toReal(); };
        const auto drag = [&](int dy) { // from near the top of the list
            const QPoint from = list->mapToScene(QPointF(list->width() / 2, 20)).toPoint();
            QTest::mousePress(&scene.window(), Qt::LeftButton, {}, from);
            for (int step = 1; step <= 20; ++step)
                QTest::mouseMove(&scene.window(), from + QPoint(0, dy * step / 20), 5);
            QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, from + QPoint(0, dy), 5);
            QTRY_VERIFY(!list->property("moving").toBool());
        };
        QCOMPARE(extent(), 0.88);
        QCOMPARE(contentY(), 0.0);

        drag(-40); // grows the sheet only
        QVERIFY2(extent() > 0.88 && extent() < 0.97, qPrintable(QString::number(extent())));
        QCOMPARE(contentY(), 0.0);

        drag(-200); // to the top stop, the rest scrolls the list
        QCOMPARE(extent(), 0.97);
        QVERIFY2(contentY() > 50, qPrintable(QString::number(contentY())));

        list->setProperty("contentY",
                          100.0); // where a release's flick ends is not the point
        drag(180);                // the list back to its top, then the sheet 80 px lower
        QCOMPARE(contentY(), 0.0);
        QVERIFY2(extent() < 0.97 - 60.0 / 800 && extent() > 0.97 - 100.0 / 800,
                 qPrintable(QString::number(extent())));
        QVERIFY(sheet->property("visible").toBool());

        drag(790 - int(list->mapToScene({0, 20}).y())); // below the lowest stop
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }

    void scalerFollowsDesignSize()
    {
        test::MessageCollector warnings(QtWarningMsg);
        auto engine = makeEngine(warnings);
        QQmlComponent probe(engine.get());
        probe.setData("import QtQml\nimport Korvantis\nQtObject {\n"
                      "  property real width: 390; property real height: 844\n"
                      "  Component.onCompleted: { Ui.windowWidth = Qt.binding(() => width);"
                      "    Ui.windowHeight = Qt.binding(() => height) }\n"
                      "  readonly property real w: Ui.w(10)\n"
                      "  readonly property real h: Ui.h(10)\n"
                      "  readonly property real sp: Ui.sp(10)\n"
                      "  readonly property real r: Ui.r(10)\n"
                      "  readonly property real pane320: Ui.scaleIn(320)\n"
                      "  readonly property real pane1200: Ui.scaleIn(1200)\n"
                      "  readonly property real paneUnlaid: Ui.scaleIn(0) }",
                      QUrl(u"qrc:/ui-probe.qml"_s));
        std::unique_ptr<QObject> o(probe.create());
        QVERIFY2(o, qPrintable(probe.errorString()));
        // Design size: one to one. A wide window takes the height factor for widths and
        // text, so a phone layout does not grow past the window's height; a short window
        // keeps the 700 px factor (split-screen); a tall narrow one grows heights only.
        struct Case
        {
            qreal width, height, w, sp, h, r;
        };
        const Case cases[] = {
            {390, 844, 10, 10, 10, 10},
            {1280, 800, 10.0 * 800 / 844, 10.0 * 800 / 844, 10.0 * 800 / 844, 10.0 * 800 / 844},
            {1920, 1080, 10.0 * 1080 / 844, 10.0 * 1080 / 844, 10.0 * 1080 / 844,
             10.0 * 1080 / 844},
            {780, 422, 10.0 * 700 / 844, 10.0 * 700 / 844, 10.0 * 700 / 844, 10.0 * 700 / 844},
            {390, 1688, 10, 10, 20, 10},
        };
        for (const Case& c : cases) {
            o->setProperty("width", c.width);
            o->setProperty("height", c.height);
            const QByteArray size =
                QByteArray::number(c.width) + 'x' + QByteArray::number(c.height);
            QVERIFY2(qFuzzyCompare(o->property("w").toReal(), c.w), size.constData());
            QVERIFY2(qFuzzyCompare(o->property("sp").toReal(), c.sp), size.constData());
            QVERIFY2(qFuzzyCompare(o->property("h").toReal(), c.h), size.constData());
            QVERIFY2(qFuzzyCompare(o->property("r").toReal(), c.r), size.constData());
        }
        // In a pane narrower than the window the pane's width rules; never above the
        // window's.
        o->setProperty("width", 1920);
        o->setProperty("height", 1080);
        QCOMPARE(o->property("pane320").toReal(), 320.0 / 390);
        QVERIFY(qFuzzyCompare(o->property("pane1200").toReal(), 1080.0 / 844));
        QVERIFY(qFuzzyCompare(o->property("paneUnlaid").toReal(), 1080.0 / 844));
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.joined()));
    }
};

QTEST_MAIN(TestViews)
#include "tst_views.moc"
