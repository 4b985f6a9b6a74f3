pragma Singleton
import QtQuick
import Korvantis

// The theme in force: follows ThemeNotifier and moves every role to the new theme over 200 ms.
// A role is a colour that differs between the themes: the two ThemeData objects below give it,
// core roles first (what the colour is for: the page, a card, the text, a line), then each
// feature's own. A colour the same in both themes is a constant (ThemeConstants). A feature
// alias only where a feature shows a colour no role or constant has; one that is a role's colour
// at a strength is written from the role.
ThemeConstants {
    id: theme

    readonly property ThemeData _darkTheme: ThemeData {
        isDark: true
        screenBackground: "#0a0a0a"
        background: "#121212"
        pageBackground: "#0c0f14"
        sheetBackground: "#12151c"
        sheetBorder: "#232833"
        sheetHandle: "#3a404c"
        panelBackground: "#1a1d24"
        panelField: "#22252d"
        searchField: "#161a21"
        card: "#15181f"
        panelSurface: "#151922"
        text: "white"
        textInverse: "black"
        textSecondary: Qt.rgba(1, 1, 1, 0.6)
        ink: "white"
        inkMuted: "#9ca3af"
        inkStrong: "white"
        panelText: "white"
        divider: "#2a2f3a"
        separator: Qt.rgba(1, 1, 1, 0.12)
        outlineFaint: Qt.rgba(1, 1, 1, 0.08)
        error: "#cf6679"
        // The community preview.
        publicMark: "#22c55e"
        privateMark: "#f59e0b"
        // The text-drop editor's sheets.
        mediaSheet: "#17181e"
        // The community creation wizard.
        creationBackground: "#08090e"
        creationSurface: "#13161e"
        creationSurfaceHigh: "#1c2030"
        creationBorder: "#252a3a"
        creationText: "#e8ecf5"
        creationTextMuted: "#8892a4"
        // Another user's profile.
        profileSurface: "#1c2029"
        skeletonBase: "#1a1f28"
        skeletonHighlight: "#262d38"
        helpField: "#111216"
        // The forward screen, the inbox and the file viewer.
        listTextSecondary: "#9e9e9e"
        forwardCard: "#161a21"
        inboxCard: "#121212"
        // The mini chat.
        miniText: "white"
        drawerBackground: "#0c0f14"
        miniAvatarFallback: "#1c2130"
        miniTextMuted: "#8a93a6"
        miniPage: "#0c0f14"
        miniTileBackground: "#161a21"
        miniComposerField: "#171b24"
        miniComposerBorder: Qt.rgba(1, 1, 1, 0.08)
        outlineButtonBorder: Qt.rgba(1, 1, 1, 0.25)
        // Games, music, GIFs and memes.
        libraryCard: "#18181c"
        libraryText: "white"
        libraryTextSecondary: Qt.rgba(1, 1, 1, 0.7)
        libraryBorder: Qt.rgba(1, 1, 1, 0.24)
        librarySheetText: "white"
        librarySheetMuted: "#a9acb8"
        librarySheetBorder: Qt.rgba(1, 1, 1, 0.12)
        libraryTabSelected: "#30323b"
        // The home shell.
        homeAvatarPlaceholder: "#1c222b"
        homeNavPanel: "#0c0f14"
        homeTabActive: "#1c222b"
        homeTabIconPlaceholder: "#2a313b"
        homeFloatingCard: "#161a21"
        homeFloatingBorder: Qt.rgba(1, 1, 1, 0.14)
        homeDivider: "#22272e"
        homeBannerAvatarPlaceholder: "#2a313b"
        homeRingedAvatarDisc: "#1f232b"
        homeUpcomingShade: "#cc0c0f14"
        // The communities page, search and preview.
        communityCardTextMuted: "#8a8a8a"
        communityHint: "#505050"
        communityAvatarPlaceholder: "#1f232b"
        communityChipSelected: "white"
        communityChip: "#1a1d24"
        communityFieldPlaceholder: "#707070"
        communitySkeleton: "#2a2e36"
        communitySearchCard: "#12151b"
        communitySearchField: "#262b35"
        // Sign-in.
        signinCardBorder: Qt.rgba(1, 1, 1, 0.12)
        signinTile: "#1c1c1e"
        signinTileAvatar: "#2c2c2e"
        signinTileIcon: Qt.rgba(1, 1, 1, 0.5)
        signinDialog: "#1c1c1e"
        signinTextFaint: Qt.rgba(1, 1, 1, 0.55)
        signinBrandingTop: "#10131a"
        signinBrandingBottom: "#05060a"
        signinPage: "black"
        signinSheet: "#111113"
        signinTextStrong: Qt.rgba(1, 1, 1, 0.8)
        signinSliderPanel: "#161618"
        signinTextSecondary: Qt.rgba(1, 1, 1, 0.7)
        signinCodeCard: "#161616"
        signinPolicyBody: Qt.rgba(1, 1, 1, 0.75)
        // The moment viewer.
        momentSurface: "#151923"
        momentUnlockButton: "#10131a"
        momentMenuIcon: Qt.rgba(1, 1, 1, 0.72)
        momentSheetHandle: Qt.rgba(1, 1, 1, 0.2)
        // The chat.
        attachmentPlaceholder: "#0d0f12"
        attachmentTextSecondary: Qt.rgba(1, 1, 1, 0.6)
        chatFieldBackground: "#1b1f27"
        attachmentSourceDrawerCard: "#1b1f27"
        chatDivider: "#2a2f3a"
        audioText: "white"
        chatAiBubble: "#22252e"
        chatAvatarDisc: "#2c3138"
        chatSkeletonPrimary: "#2a2d3a"
        chatSkeletonSecondary: Qt.rgba(1, 1, 1, 0.12)
        composerTextSecondary: "#c5cad3"
        composerField: "#1b1f27"
        deletedPill: "#1f232b"
        dropButtonFill: "#2a2e37"
        dropContentBorder: "#2b2f36"
        dropContentFileBorder: "#6b7280"
        dropContentFill: "#2a1a1d"
        dropOnboardingCard: Qt.rgba(0.09, 0.1, 0.13, 0.94)
        dropOnboardingIconCard: "#23262e"
        dropOnboardingButtonText: "#111318"
        dropOnboardingLanguageSheet: "#15171d"
        emptyStateCard: "#1a1e24"
        emptyStateBorder: "#1f1f24"
        eventDateBox: "#262b45"
        eventBubbleMine: "#23284a"
        eventBubbleTheirs: "#15171c"
        eventBubbleBorder: "#2a2e36"
        eventText: "#d1d5db"
        pollTextMuted: "#9aa0a6"
        leftGateCard: "#1c1d24"
        locationBubble: "#1f2329"
        locationMapPlaceholder: "#2a2f37"
        mediaPlaceholder: "#111318"
        chatRowBackground: "#1b1f27"
        scrollButton: Qt.rgba(0.047, 0.059, 0.078, 0.96)
        momentCardBorder: "#374151"
        momentCardBadge: Qt.rgba(0, 0, 0, 0.6)
        pinnedCarousel: "#161b26"
        pinnedRowHover: "#1a1f29"
        pollCard: "#1e2129"
        pollCardBorder: "#2e323c"
        pollBarTrack: "#2e323c"
        pollSheetOption: "#121418"
        premiumActionRow: "#1f232b"
        reactionHover: "#1f232b"
        chatPanelField: "#1f232c"
        systemEventText: "#8a8f98"
        textBubbleTheirs: "#4b5563"
        textBubbleText: "#f3f4f6"
        textBubbleMention: "#9ca3af"
        voiceSheet: "#0f1a33"
        voiceWaveTrack: "#1f2a44"
        voiceBorder: "#3a4560"
        dropPickerPanel: "#10131c"
        dropPickerText: "white"
        // Earnings pages.
        earnAccent: "#a08bff"
        earnGreen: "#34c759"
        earnPage: "#0b0d12"
        earnBorder: "#262a33"
        earnTextMuted: Qt.rgba(1, 1, 1, 0.72)
        earnAvatar: "#2a1f52"
        earnPromptCard: "#232a3b"
        // The own profile's settings page, its editors and bio text.
        settingsPage: "#0b0d12"
        settingsDivider: Qt.rgba(1, 1, 1, 0.1)
        settingsRing: Qt.rgba(1, 1, 1, 0.3)
        settingsShadow: Qt.rgba(0, 0, 0, 0.25)
        settingsNavBar: "#1c2029"
        settingsNavBack: "#151922"
        bioPreviewText: "#f4f7fb"
        // The window's palette for the stock controls.
        paletteLight: "#1c1f24"
        paletteMidlight: "#262a31"
        paletteMid: "#4a505a"
        paletteDark: "#7d8590"
        palettePlaceholderText: "#8b949e"
    }

    readonly property ThemeData _lightTheme: ThemeData {
        isDark: false
        screenBackground: "#f8f8f8"
        background: "white"
        pageBackground: "#f8f8f8"
        sheetBackground: "white"
        sheetBorder: "#e5e7eb"
        sheetHandle: "#c5cad3"
        panelBackground: "white"
        panelField: "#f1f3f4"
        searchField: "#ebebeb"
        card: "white"
        panelSurface: "white"
        text: "black"
        textInverse: "white"
        textSecondary: Qt.rgba(0, 0, 0, 0.55)
        ink: "#111318"
        inkMuted: "#6b7280"
        inkStrong: "#111827"
        panelText: "#111111"
        divider: "#eef0f3"
        separator: Qt.rgba(0, 0, 0, 0.12)
        outlineFaint: Qt.rgba(0, 0, 0, 0.06)
        error: "#b00020"
        // The community preview.
        publicMark: "#16a34a"
        privateMark: "#d97706"
        // The text-drop editor's sheets.
        mediaSheet: "white"
        // The community creation wizard.
        creationBackground: "#f7f8fc"
        creationSurface: "white"
        creationSurfaceHigh: "#f0f2f7"
        creationBorder: "#dde1ea"
        creationText: "#151820"
        creationTextMuted: "#687083"
        // Another user's profile.
        profileSurface: "#eceff4"
        skeletonBase: "#e8ecf2"
        skeletonHighlight: "#ffffff"
        helpField: "#f4f6fb"
        // The forward screen, the inbox and the file viewer.
        listTextSecondary: "#6b6b6b"
        forwardCard: "#f1f2f5"
        inboxCard: "#f4f4f6"
        // The mini chat.
        miniText: "#10131a"
        drawerBackground: "white"
        miniAvatarFallback: "#e5e9f2"
        miniTextMuted: "#6b7280"
        miniPage: "#f4f6fb"
        miniTileBackground: "#f0f1f4"
        miniComposerField: "white"
        miniComposerBorder: "#dfe3ec"
        outlineButtonBorder: Qt.rgba(0, 0, 0, 0.2)
        // Games, music, GIFs and memes.
        libraryCard: "white"
        libraryText: "#0f172a"
        libraryTextSecondary: "#687083"
        libraryBorder: "#dde2ea"
        librarySheetText: "#15171c"
        librarySheetMuted: "#717680"
        librarySheetBorder: "#e5e7eb"
        libraryTabSelected: "white"
        // The home shell.
        homeAvatarPlaceholder: "#e4e4e4"
        homeNavPanel: "#f5f5f5"
        homeTabActive: "white"
        homeTabIconPlaceholder: "#dddddd"
        homeFloatingCard: "white"
        homeFloatingBorder: Qt.rgba(0, 0, 0, 0.1)
        homeDivider: "#e3e3e3"
        homeBannerAvatarPlaceholder: "#e8e8e8"
        homeRingedAvatarDisc: "#e6e7eb"
        homeUpcomingShade: "#99000000"
        // The communities page, search and preview.
        communityCardTextMuted: "#7a7a7a"
        communityHint: "#b0b0b0"
        communityAvatarPlaceholder: "#d9dadf"
        communityChipSelected: "#17181c"
        communityChip: "#f0f1f4"
        communityFieldPlaceholder: "#9a9a9a"
        communitySkeleton: "#dadce0"
        communitySearchCard: "#f4f4f6"
        communitySearchField: "white"
        // Sign-in.
        signinCardBorder: Qt.rgba(0, 0, 0, 0.1)
        signinTile: "#f2f2f7"
        signinTileAvatar: "#e5e5ea"
        signinTileIcon: Qt.rgba(0, 0, 0, 0.4)
        signinDialog: "white"
        signinTextFaint: Qt.rgba(0, 0, 0, 0.5)
        signinBrandingTop: "#eef3fb"
        signinBrandingBottom: "#ffffff"
        signinPage: "#f8f8f8"
        signinSheet: "white"
        signinTextStrong: Qt.rgba(0, 0, 0, 0.75)
        signinSliderPanel: "#ffffff"
        signinTextSecondary: Qt.rgba(0, 0, 0, 0.6)
        signinCodeCard: "white"
        signinPolicyBody: Qt.rgba(0, 0, 0, 0.7)
        // The moment viewer.
        momentSurface: "white"
        momentUnlockButton: "white"
        momentMenuIcon: Qt.rgba(0, 0, 0, 0.54)
        momentSheetHandle: Qt.rgba(0, 0, 0, 0.16)
        // The chat.
        attachmentPlaceholder: "#f3f4f6"
        attachmentTextSecondary: "#8a8f98"
        chatFieldBackground: "#f1f3f6"
        attachmentSourceDrawerCard: "#f3f4f6"
        chatDivider: "#e5e7eb"
        audioText: "#1a1a2e"
        chatAiBubble: "#f1f3f6"
        chatAvatarDisc: "#d1d5db"
        chatSkeletonPrimary: "#e5e7eb"
        chatSkeletonSecondary: "#d1d5db"
        composerTextSecondary: "#4b5563"
        composerField: "white"
        deletedPill: "#f3f4f6"
        dropButtonFill: "#f2f3f5"
        dropContentBorder: "#e5e7eb"
        dropContentFileBorder: "#9ca3af"
        dropContentFill: "#fff1f2"
        dropOnboardingCard: Qt.rgba(1, 1, 1, 0.94)
        dropOnboardingIconCard: "#f2f3f5"
        dropOnboardingButtonText: "white"
        dropOnboardingLanguageSheet: "white"
        emptyStateCard: "#1f2937"
        emptyStateBorder: "#e5e7eb"
        eventDateBox: "#eef0ff"
        eventBubbleMine: "#eef0ff"
        eventBubbleTheirs: "white"
        eventBubbleBorder: "#e5e7eb"
        eventText: "#374151"
        pollTextMuted: "#5f6368"
        leftGateCard: "#f3f4f6"
        locationBubble: "#f3f4f6"
        locationMapPlaceholder: "#e5e7eb"
        mediaPlaceholder: "#e5e7eb"
        chatRowBackground: "#f1f2f5"
        scrollButton: Qt.rgba(1, 1, 1, 0.96)
        momentCardBorder: "#d1d5db"
        momentCardBadge: Qt.rgba(1, 1, 1, 0.95)
        pinnedCarousel: "#eef2ff"
        pinnedRowHover: "#f6f7f9"
        pollCard: "#fafafc"
        pollCardBorder: "#e3e5ea"
        pollBarTrack: "#e6e8ee"
        pollSheetOption: "#f2f3f5"
        premiumActionRow: "#f1f2f5"
        reactionHover: "#f1f3f6"
        chatPanelField: "#f3f4f6"
        systemEventText: "#6b7280"
        textBubbleTheirs: "#d1d5db"
        textBubbleText: "#111318"
        textBubbleMention: "#4b5563"
        voiceSheet: "white"
        voiceWaveTrack: "#eef0f3"
        voiceBorder: "#c5cad3"
        dropPickerPanel: "white"
        dropPickerText: "#10131c"
        // Earnings pages.
        earnAccent: "#6d4aff"
        earnGreen: "#1f9d4c"
        earnPage: "#f7f7fa"
        earnBorder: "#e3e5ea"
        earnTextMuted: Qt.rgba(0, 0, 0, 0.65)
        earnAvatar: "#dbe8ff"
        earnPromptCard: "white"
        // The own profile's settings page, its editors and bio text.
        settingsPage: "#f5f6fa"
        settingsDivider: Qt.rgba(0, 0, 0, 0.07)
        settingsRing: Qt.rgba(0, 0, 0, 0.26)
        settingsShadow: Qt.rgba(0, 0, 0, 0.05)
        settingsNavBar: "#fafafa"
        settingsNavBack: "#e5e7eb"
        bioPreviewText: "#111827"
        // The window's palette for the stock controls.
        paletteLight: "#ffffff"
        paletteMidlight: "#e6e6e6"
        paletteMid: "#b0b0b0"
        paletteDark: "#5a5a5a"
        palettePlaceholderText: "#6e7781"
    }

    // The system mode follows the desktop palette's window colour.
    readonly property SystemPalette _systemPalette: SystemPalette {}

    readonly property ThemeData current: {
        switch (ThemeNotifier.mode) {
        case ThemeNotifier.Light:
            return _lightTheme;
        case ThemeNotifier.System:
            return _systemPalette.window.hslLightness < 0.5 ? _darkTheme : _lightTheme;
        default:
            return _darkTheme;
        }
    }

    readonly property int changeDuration: 200
    readonly property bool isDark: current.isDark
    readonly property string fontFamily: current.fontFamily

    // The roles shown: while a change runs, a mix of the colours shown when it began and the
    // new theme's. (Behaviors cannot be used here: a singleton with deferred properties fails
    // to build in this Qt.)
    // Pages and surfaces: the window's page, the scheme's background, the shell and chat page,
    // sheets, panels and their fields, and raised cards.
    readonly property color screenBackground: _shown("screenBackground")
    readonly property color background: _shown("background")
    readonly property color pageBackground: _shown("pageBackground")
    readonly property color sheetBackground: _shown("sheetBackground")
    readonly property color sheetBorder: _shown("sheetBorder")
    readonly property color sheetHandle: _shown("sheetHandle")
    readonly property color panelBackground: _shown("panelBackground")
    readonly property color panelField: _shown("panelField")
    readonly property color searchField: _shown("searchField")
    readonly property color card: _shown("card")
    readonly property color panelSurface: _shown("panelSurface")
    // Text and ink: full contrast and its inverse, the secondary text, the chat's ink, the profile
    // pages' strong ink and the panels' text.
    readonly property color text: _shown("text")
    readonly property color textInverse: _shown("textInverse")
    readonly property color textSecondary: _shown("textSecondary")
    readonly property color ink: _shown("ink")
    readonly property color inkMuted: _shown("inkMuted")
    readonly property color inkStrong: _shown("inkStrong")
    readonly property color panelText: _shown("panelText")
    // Lines: the divider, a separator at 12 % of the text colour and the faintest outline.
    readonly property color divider: _shown("divider")
    readonly property color separator: _shown("separator")
    readonly property color outlineFaint: _shown("outlineFaint")
    // Errors.
    readonly property color error: _shown("error")
    // The community preview.
    readonly property color publicMark: _shown("publicMark")
    readonly property color privateMark: _shown("privateMark")
    // The text-drop editor's sheets.
    readonly property color mediaSheet: _shown("mediaSheet")
    // The community creation wizard.
    readonly property color creationBackground: _shown("creationBackground")
    readonly property color creationSurface: _shown("creationSurface")
    readonly property color creationSurfaceHigh: _shown("creationSurfaceHigh")
    readonly property color creationBorder: _shown("creationBorder")
    readonly property color creationText: _shown("creationText")
    readonly property color creationTextMuted: _shown("creationTextMuted")
    // Another user's profile.
    readonly property color profileSurface: _shown("profileSurface")
    readonly property color skeletonBase: _shown("skeletonBase")
    readonly property color skeletonHighlight: _shown("skeletonHighlight")
    readonly property color helpField: _shown("helpField")
    // The forward screen, the inbox and the file viewer.
    readonly property color listTextSecondary: _shown("listTextSecondary")
    readonly property color forwardCard: _shown("forwardCard")
    readonly property color inboxCard: _shown("inboxCard")
    // The mini chat.
    readonly property color miniText: _shown("miniText")
    readonly property color drawerBackground: _shown("drawerBackground")
    readonly property color miniAvatarFallback: _shown("miniAvatarFallback")
    readonly property color miniTextMuted: _shown("miniTextMuted")
    readonly property color miniPage: _shown("miniPage")
    readonly property color miniTileBackground: _shown("miniTileBackground")
    readonly property color miniComposerField: _shown("miniComposerField")
    readonly property color miniComposerBorder: _shown("miniComposerBorder")
    readonly property color outlineButtonBorder: _shown("outlineButtonBorder")
    // Games, music, GIFs and memes.
    readonly property color libraryCard: _shown("libraryCard")
    readonly property color libraryText: _shown("libraryText")
    readonly property color libraryTextSecondary: _shown("libraryTextSecondary")
    readonly property color libraryBorder: _shown("libraryBorder")
    readonly property color librarySheetText: _shown("librarySheetText")
    readonly property color librarySheetMuted: _shown("librarySheetMuted")
    readonly property color librarySheetBorder: _shown("librarySheetBorder")
    readonly property color libraryTabSelected: _shown("libraryTabSelected")
    // The home shell.
    readonly property color homeAvatarPlaceholder: _shown("homeAvatarPlaceholder")
    readonly property color homeNavPanel: _shown("homeNavPanel")
    readonly property color homeTabActive: _shown("homeTabActive")
    readonly property color homeTabIconPlaceholder: _shown("homeTabIconPlaceholder")
    readonly property color homeFloatingCard: _shown("homeFloatingCard")
    readonly property color homeFloatingBorder: _shown("homeFloatingBorder")
    readonly property color homeDivider: _shown("homeDivider")
    readonly property color homeBannerAvatarPlaceholder: _shown("homeBannerAvatarPlaceholder")
    readonly property color homeRingedAvatarDisc: _shown("homeRingedAvatarDisc")
    readonly property color homeUpcomingShade: _shown("homeUpcomingShade")
    // The communities page, search and preview.
    readonly property color communityCardTextMuted: _shown("communityCardTextMuted")
    readonly property color communityHint: _shown("communityHint")
    readonly property color communityAvatarPlaceholder: _shown("communityAvatarPlaceholder")
    readonly property color communityChipSelected: _shown("communityChipSelected")
    readonly property color communityChip: _shown("communityChip")
    readonly property color communityFieldPlaceholder: _shown("communityFieldPlaceholder")
    readonly property color communitySkeleton: _shown("communitySkeleton")
    readonly property color communitySearchCard: _shown("communitySearchCard")
    readonly property color communitySearchField: _shown("communitySearchField")
    // Sign-in.
    readonly property color signinCardBorder: _shown("signinCardBorder")
    readonly property color signinTile: _shown("signinTile")
    readonly property color signinTileAvatar: _shown("signinTileAvatar")
    readonly property color signinTileIcon: _shown("signinTileIcon")
    readonly property color signinDialog: _shown("signinDialog")
    readonly property color signinTextFaint: _shown("signinTextFaint")
    readonly property color signinBrandingTop: _shown("signinBrandingTop")
    readonly property color signinBrandingBottom: _shown("signinBrandingBottom")
    readonly property color signinPage: _shown("signinPage")
    readonly property color signinSheet: _shown("signinSheet")
    readonly property color signinTextStrong: _shown("signinTextStrong")
    readonly property color signinSliderPanel: _shown("signinSliderPanel")
    readonly property color signinTextSecondary: _shown("signinTextSecondary")
    readonly property color signinCodeCard: _shown("signinCodeCard")
    readonly property color signinPolicyBody: _shown("signinPolicyBody")
    // The moment viewer.
    readonly property color momentSurface: _shown("momentSurface")
    readonly property color momentUnlockButton: _shown("momentUnlockButton")
    readonly property color momentMenuIcon: _shown("momentMenuIcon")
    readonly property color momentSheetHandle: _shown("momentSheetHandle")
    // The chat.
    readonly property color attachmentPlaceholder: _shown("attachmentPlaceholder")
    readonly property color attachmentTextSecondary: _shown("attachmentTextSecondary")
    readonly property color chatFieldBackground: _shown("chatFieldBackground")
    readonly property color attachmentSourceDrawerCard: _shown("attachmentSourceDrawerCard")
    readonly property color chatDivider: _shown("chatDivider")
    readonly property color audioText: _shown("audioText")
    readonly property color chatAiBubble: _shown("chatAiBubble")
    readonly property color chatAvatarDisc: _shown("chatAvatarDisc")
    readonly property color chatSkeletonPrimary: _shown("chatSkeletonPrimary")
    readonly property color chatSkeletonSecondary: _shown("chatSkeletonSecondary")
    readonly property color composerTextSecondary: _shown("composerTextSecondary")
    readonly property color composerField: _shown("composerField")
    readonly property color deletedPill: _shown("deletedPill")
    readonly property color dropButtonFill: _shown("dropButtonFill")
    readonly property color dropContentBorder: _shown("dropContentBorder")
    readonly property color dropContentFileBorder: _shown("dropContentFileBorder")
    readonly property color dropContentFill: _shown("dropContentFill")
    readonly property color dropOnboardingCard: _shown("dropOnboardingCard")
    readonly property color dropOnboardingIconCard: _shown("dropOnboardingIconCard")
    readonly property color dropOnboardingButtonText: _shown("dropOnboardingButtonText")
    readonly property color dropOnboardingLanguageSheet: _shown("dropOnboardingLanguageSheet")
    readonly property color emptyStateCard: _shown("emptyStateCard")
    readonly property color emptyStateBorder: _shown("emptyStateBorder")
    readonly property color eventDateBox: _shown("eventDateBox")
    readonly property color eventBubbleMine: _shown("eventBubbleMine")
    readonly property color eventBubbleTheirs: _shown("eventBubbleTheirs")
    readonly property color eventBubbleBorder: _shown("eventBubbleBorder")
    readonly property color eventText: _shown("eventText")
    readonly property color pollTextMuted: _shown("pollTextMuted")
    readonly property color leftGateCard: _shown("leftGateCard")
    readonly property color locationBubble: _shown("locationBubble")
    readonly property color locationMapPlaceholder: _shown("locationMapPlaceholder")
    readonly property color mediaPlaceholder: _shown("mediaPlaceholder")
    readonly property color chatRowBackground: _shown("chatRowBackground")
    readonly property color scrollButton: _shown("scrollButton")
    readonly property color momentCardBorder: _shown("momentCardBorder")
    readonly property color momentCardBadge: _shown("momentCardBadge")
    readonly property color pinnedCarousel: _shown("pinnedCarousel")
    readonly property color pinnedRowHover: _shown("pinnedRowHover")
    readonly property color pollCard: _shown("pollCard")
    readonly property color pollCardBorder: _shown("pollCardBorder")
    readonly property color pollBarTrack: _shown("pollBarTrack")
    readonly property color pollSheetOption: _shown("pollSheetOption")
    readonly property color premiumActionRow: _shown("premiumActionRow")
    readonly property color reactionHover: _shown("reactionHover")
    readonly property color chatPanelField: _shown("chatPanelField")
    readonly property color systemEventText: _shown("systemEventText")
    readonly property color textBubbleTheirs: _shown("textBubbleTheirs")
    readonly property color textBubbleText: _shown("textBubbleText")
    readonly property color textBubbleMention: _shown("textBubbleMention")
    readonly property color voiceSheet: _shown("voiceSheet")
    readonly property color voiceWaveTrack: _shown("voiceWaveTrack")
    readonly property color voiceBorder: _shown("voiceBorder")
    readonly property color dropPickerPanel: _shown("dropPickerPanel")
    readonly property color dropPickerText: _shown("dropPickerText")
    // Earnings pages.
    readonly property color earnAccent: _shown("earnAccent")
    readonly property color earnGreen: _shown("earnGreen")
    readonly property color earnPage: _shown("earnPage")
    readonly property color earnBorder: _shown("earnBorder")
    readonly property color earnTextMuted: _shown("earnTextMuted")
    readonly property color earnAvatar: _shown("earnAvatar")
    readonly property color earnPromptCard: _shown("earnPromptCard")
    // The own profile's settings page, its editors and bio text.
    readonly property color settingsPage: _shown("settingsPage")
    readonly property color settingsDivider: _shown("settingsDivider")
    readonly property color settingsRing: _shown("settingsRing")
    readonly property color settingsShadow: _shown("settingsShadow")
    readonly property color settingsNavBar: _shown("settingsNavBar")
    readonly property color settingsNavBack: _shown("settingsNavBack")
    readonly property color bioPreviewText: _shown("bioPreviewText")
    // The window's palette for the stock controls.
    readonly property color paletteLight: _shown("paletteLight")
    readonly property color paletteMidlight: _shown("paletteMidlight")
    readonly property color paletteMid: _shown("paletteMid")
    readonly property color paletteDark: _shown("paletteDark")
    readonly property color palettePlaceholderText: _shown("palettePlaceholderText")

    readonly property var _colorNames: ["screenBackground", "background", "pageBackground",
        "sheetBackground", "sheetBorder", "sheetHandle", "panelBackground", "panelField",
        "searchField", "card", "panelSurface", "text", "textInverse", "textSecondary", "ink",
        "inkMuted", "inkStrong", "panelText", "divider", "separator", "outlineFaint", "error",
        "publicMark", "privateMark", "mediaSheet", "creationBackground", "creationSurface",
        "creationSurfaceHigh", "creationBorder", "creationText", "creationTextMuted",
        "profileSurface", "skeletonBase", "skeletonHighlight", "helpField", "listTextSecondary",
        "forwardCard", "inboxCard", "miniText", "drawerBackground", "miniAvatarFallback",
        "miniTextMuted", "miniPage", "miniTileBackground", "miniComposerField",
        "miniComposerBorder", "outlineButtonBorder", "libraryCard", "libraryText",
        "libraryTextSecondary", "libraryBorder", "librarySheetText", "librarySheetMuted",
        "librarySheetBorder", "libraryTabSelected", "homeAvatarPlaceholder", "homeNavPanel",
        "homeTabActive", "homeTabIconPlaceholder", "homeFloatingCard", "homeFloatingBorder",
        "homeDivider", "homeBannerAvatarPlaceholder", "homeRingedAvatarDisc", "homeUpcomingShade",
        "communityCardTextMuted", "communityHint", "communityAvatarPlaceholder",
        "communityChipSelected", "communityChip", "communityFieldPlaceholder", "communitySkeleton",
        "communitySearchCard", "communitySearchField", "signinCardBorder", "signinTile",
        "signinTileAvatar", "signinTileIcon", "signinDialog", "signinTextFaint",
        "signinBrandingTop", "signinBrandingBottom", "signinPage", "signinSheet",
        "signinTextStrong", "signinSliderPanel", "signinTextSecondary", "signinCodeCard",
        "signinPolicyBody", "momentSurface", "momentUnlockButton", "momentMenuIcon",
        "momentSheetHandle", "attachmentPlaceholder", "attachmentTextSecondary",
        "chatFieldBackground", "attachmentSourceDrawerCard", "chatDivider", "audioText",
        "chatAiBubble", "chatAvatarDisc", "chatSkeletonPrimary", "chatSkeletonSecondary",
        "composerTextSecondary", "composerField", "deletedPill", "dropButtonFill",
        "dropContentBorder", "dropContentFileBorder", "dropContentFill", "dropOnboardingCard",
        "dropOnboardingIconCard", "dropOnboardingButtonText", "dropOnboardingLanguageSheet",
        "emptyStateCard", "emptyStateBorder", "eventDateBox", "eventBubbleMine",
        "eventBubbleTheirs", "eventBubbleBorder", "eventText", "pollTextMuted", "leftGateCard",
        "locationBubble", "locationMapPlaceholder", "mediaPlaceholder", "chatRowBackground",
        "scrollButton", "momentCardBorder", "momentCardBadge", "pinnedCarousel", "pinnedRowHover",
        "pollCard", "pollCardBorder", "pollBarTrack", "pollSheetOption", "premiumActionRow",
        "reactionHover", "chatPanelField", "systemEventText", "textBubbleTheirs", "textBubbleText",
        "textBubbleMention", "voiceSheet", "voiceWaveTrack", "voiceBorder", "dropPickerPanel",
        "dropPickerText", "earnAccent", "earnGreen", "earnPage", "earnBorder", "earnTextMuted",
        "earnAvatar", "earnPromptCard", "settingsPage", "settingsDivider", "settingsRing",
        "settingsShadow", "settingsNavBar", "settingsNavBack", "bioPreviewText", "paletteLight",
        "paletteMidlight", "paletteMid", "paletteDark", "palettePlaceholderText"]
    // The theme being moved to, the colours shown when the move began, and how far it is.
    property ThemeData _target: current
    property var _from: ({})
    property real _progress: 1

    readonly property NumberAnimation _change: NumberAnimation {
        target: theme
        property: "_progress"
        from: 0
        to: 1
        duration: theme.changeDuration
    }

    function _shown(name: string): color {
        const to = _target[name];
        const from = _from[name];
        if (_progress >= 1 || from === undefined)
            return to;
        return Qt.rgba(from.r + (to.r - from.r) * _progress, from.g + (to.g - from.g) * _progress,
                       from.b + (to.b - from.b) * _progress, from.a + (to.a - from.a) * _progress);
    }

    onCurrentChanged: {
        const shown = {};
        for (const name of _colorNames)
            shown[name] = _shown(name);
        _from = shown;
        _target = current;
        _progress = 0;
        _change.restart();
    }

    // The text colour at a strength: settings labels, hairlines, pressed community rows and the
    // sign-in screens' muted text and placeholders.
    readonly property color hairline: withAlpha(text, 0.08)
    readonly property color communityPressed: withAlpha(text, 0.06)
    readonly property color signinTextMuted: withAlpha(text, 0.7)
    readonly property color signinPlaceholder: withAlpha(text, 0.45)
    readonly property color settingsLabel: withAlpha(text, 0.38)
}
