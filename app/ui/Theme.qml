pragma Singleton
import QtQuick
import Korvantis

// The theme in force: follows ThemeNotifier and moves every colour to the new theme over 200 ms.
QtObject {
    id: theme

    readonly property ThemeData _darkTheme: ThemeData {
        isDark: true
        screenBackground: "#0a0a0a"
        primary: "white"
        textOnPrimary: "black"
        secondary: "#03dac6"
        textOnSecondary: "black"
        error: "#cf6679"
        textOnError: "black"
        surface: "#0a0a0a"
        textOnSurface: "white"
        background: "#121212"
        textOnBackground: "white"
        sheetBackground: "#12151c"
        sheetBorder: "#232833"
        sheetHandle: "#3a404c"
        snackBackground: "#323232"
        snackText: "white"
        snackAction: "#64b5f6"
        alert: "#ff5d73"
        alertSoft: Qt.rgba(1, 0.365, 0.451, 0.14)
        ink: "white"
        inkMuted: "#9ca3af"
        accent: "#4ca6ff"
        panelBackground: "#1a1d24"
        panelText: "white"
        panelField: "#22252d"
        searchField: "#161a21"
        pageBackground: "#0c0f14"
        divider: "#2a2f3a"
        textSecondary: Qt.rgba(1, 1, 1, 0.6)
        communityAccent: "#339bff"
        accentLabel: "white"
        publicMark: "#22c55e"
        privateMark: "#f59e0b"
        editorSheet: "#11131a"
        editorPill: "#2a2d39"
        editorInk: "white"
        editorLink: "#448aff"
        editorStory: "#ffd166"
        editorError: "#ff8a80"
        editorDialog: "#17171c"
        mediaSheet: "#17181e"
        mediaTab: "#2f5dff"
        mediaGif: "#ff6b6b"
        fileAccent: "#3b82f6"
        creationBackground: "#08090e"
        creationSurface: "#13161e"
        creationSurfaceHigh: "#1c2030"
        creationBorder: "#252a3a"
        creationText: "#e8ecf5"
        creationTextMuted: "#8892a4"
        creationAccent: "#6366f1"
        creationAccentLight: "#818cf8"
        savedPage: "#0c0f14"
        savedCard: "#1a1d27"
        savedImage: "#42a5f5"
        savedVideo: "#ef5350"
        savedVoice: "#66bb6a"
        savedGif: "#ab47bc"
        savedText: "#5c6bc0"
        savedInk: "#ffffff"
        savedInkMuted: "#8b909c"
        sharedTab: "#4e5cff"
        viewerBackground: "black"
        viewerInk: "white"
        mediaBadge: "#8c000000"
        profileRing: "#8d949f"
        profileSurface: "#1c2029"
        skeletonBase: "#1a1f28"
        skeletonHighlight: "#262d38"
        helpAccent: "#8eea7d"
        helpField: "#111216"
    }

    readonly property ThemeData _lightTheme: ThemeData {
        isDark: false
        screenBackground: "#f8f8f8"
        primary: "black"
        textOnPrimary: "white"
        secondary: "#03dac6"
        textOnSecondary: "black"
        error: "#b00020"
        textOnError: "white"
        surface: "#f8f8f8"
        textOnSurface: "black"
        background: "white"
        textOnBackground: "black"
        sheetBackground: "white"
        sheetBorder: "#e5e7eb"
        sheetHandle: "#c5cad3"
        snackBackground: "#323232"
        snackText: "white"
        snackAction: "#64b5f6"
        alert: "#ff5d73"
        alertSoft: Qt.rgba(1, 0.365, 0.451, 0.14)
        ink: "#111318"
        inkMuted: "#6b7280"
        accent: "#4ca6ff"
        panelBackground: "white"
        panelText: "#111111"
        panelField: "#f1f3f4"
        searchField: "#ebebeb"
        pageBackground: "#f8f8f8"
        divider: "#eef0f3"
        textSecondary: Qt.rgba(0, 0, 0, 0.55)
        communityAccent: "#339bff"
        accentLabel: "white"
        publicMark: "#16a34a"
        privateMark: "#d97706"
        editorSheet: "#11131a"
        editorPill: "#2a2d39"
        editorInk: "white"
        editorLink: "#448aff"
        editorStory: "#ffd166"
        editorError: "#ff8a80"
        editorDialog: "#17171c"
        mediaSheet: "white"
        mediaTab: "#2f5dff"
        mediaGif: "#ff6b6b"
        fileAccent: "#3b82f6"
        creationBackground: "#f7f8fc"
        creationSurface: "white"
        creationSurfaceHigh: "#f0f2f7"
        creationBorder: "#dde1ea"
        creationText: "#151820"
        creationTextMuted: "#687083"
        creationAccent: "#6366f1"
        creationAccentLight: "#818cf8"
        savedPage: "#0c0f14"
        savedCard: "#1a1d27"
        savedImage: "#42a5f5"
        savedVideo: "#ef5350"
        savedVoice: "#66bb6a"
        savedGif: "#ab47bc"
        savedText: "#5c6bc0"
        savedInk: "#ffffff"
        savedInkMuted: "#8b909c"
        sharedTab: "#4e5cff"
        viewerBackground: "black"
        viewerInk: "white"
        mediaBadge: "#8c000000"
        profileRing: "#8d949f"
        profileSurface: "#eceff4"
        skeletonBase: "#e8ecf2"
        skeletonHighlight: "#ffffff"
        helpAccent: "#8eea7d"
        helpField: "#f4f6fb"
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

    // The colours shown: while a change runs, a mix of the colours shown when it began and the
    // new theme's. (Behaviors cannot be used here: a singleton with deferred properties fails
    // to build in this Qt.)
    readonly property color screenBackground: _shown("screenBackground")
    readonly property color primary: _shown("primary")
    readonly property color textOnPrimary: _shown("textOnPrimary")
    readonly property color secondary: _shown("secondary")
    readonly property color textOnSecondary: _shown("textOnSecondary")
    readonly property color error: _shown("error")
    readonly property color textOnError: _shown("textOnError")
    readonly property color surface: _shown("surface")
    readonly property color textOnSurface: _shown("textOnSurface")
    readonly property color background: _shown("background")
    readonly property color textOnBackground: _shown("textOnBackground")
    // Sheets, dialogs and snack bars.
    readonly property color sheetBackground: _shown("sheetBackground")
    readonly property color sheetBorder: _shown("sheetBorder")
    readonly property color sheetHandle: _shown("sheetHandle")
    readonly property color snackBackground: _shown("snackBackground")
    readonly property color snackText: _shown("snackText")
    readonly property color snackAction: _shown("snackAction")
    // Error marks and destructive actions.
    readonly property color alert: _shown("alert")
    readonly property color alertSoft: _shown("alertSoft")
    // The chat's text and the sheets' titles.
    readonly property color ink: _shown("ink")
    readonly property color inkMuted: _shown("inkMuted")
    // Links, focus rings and the sign-up screens' highlights.
    readonly property color accent: _shown("accent")
    // Home and form sheets, dialogs and their fields.
    readonly property color panelBackground: _shown("panelBackground")
    readonly property color panelText: _shown("panelText")
    readonly property color panelField: _shown("panelField")
    readonly property color searchField: _shown("searchField")
    // The home shell's and the chat's page.
    readonly property color pageBackground: _shown("pageBackground")
    readonly property color divider: _shown("divider")
    readonly property color textSecondary: _shown("textSecondary")
    // The community preview: its buttons and handle, and the visibility chip's marks.
    readonly property color communityAccent: _shown("communityAccent")
    readonly property color accentLabel: _shown("accentLabel")
    readonly property color publicMark: _shown("publicMark")
    readonly property color privateMark: _shown("privateMark")
    // The text-drop editor's sheets: the add-text sheet is dark in both themes; the GIF and
    // sticker sheet and the drop files follow the theme.
    readonly property color editorSheet: _shown("editorSheet")
    readonly property color editorPill: _shown("editorPill")
    readonly property color editorInk: _shown("editorInk")
    readonly property color editorLink: _shown("editorLink")
    readonly property color editorStory: _shown("editorStory")
    readonly property color editorError: _shown("editorError")
    readonly property color editorDialog: _shown("editorDialog")
    readonly property color mediaSheet: _shown("mediaSheet")
    readonly property color mediaTab: _shown("mediaTab")
    readonly property color mediaGif: _shown("mediaGif")
    readonly property color fileAccent: _shown("fileAccent")
    // The community creation wizard: its page, cards, raised parts, lines, text, and the accent
    // of its main button with the lighter one that marks chosen things.
    readonly property color creationBackground: _shown("creationBackground")
    readonly property color creationSurface: _shown("creationSurface")
    readonly property color creationSurfaceHigh: _shown("creationSurfaceHigh")
    readonly property color creationBorder: _shown("creationBorder")
    readonly property color creationText: _shown("creationText")
    readonly property color creationTextMuted: _shown("creationTextMuted")
    readonly property color creationAccent: _shown("creationAccent")
    readonly property color creationAccentLight: _shown("creationAccentLight")
    // The saved-messages page, dark in both themes: its page, its cards and each type's colour.
    readonly property color savedPage: _shown("savedPage")
    readonly property color savedCard: _shown("savedCard")
    readonly property color savedImage: _shown("savedImage")
    readonly property color savedVideo: _shown("savedVideo")
    readonly property color savedVoice: _shown("savedVoice")
    readonly property color savedGif: _shown("savedGif")
    readonly property color savedText: _shown("savedText")
    readonly property color savedInk: _shown("savedInk")
    readonly property color savedInkMuted: _shown("savedInkMuted")
    // The settings page's shared-content tabs: the chosen tab, the full-screen viewer's page and
    // text, and the patch behind a badge over a picture.
    readonly property color sharedTab: _shown("sharedTab")
    readonly property color viewerBackground: _shown("viewerBackground")
    readonly property color viewerInk: _shown("viewerInk")
    readonly property color mediaBadge: _shown("mediaBadge")
    // Another user's profile: the dashed ring round the picture, neutral pills and buttons, the
    // loading placeholder's pulse, and the help centre's accent and field fill.
    readonly property color profileRing: _shown("profileRing")
    readonly property color profileSurface: _shown("profileSurface")
    readonly property color skeletonBase: _shown("skeletonBase")
    readonly property color skeletonHighlight: _shown("skeletonHighlight")
    readonly property color helpAccent: _shown("helpAccent")
    readonly property color helpField: _shown("helpField")

    readonly property var _colorNames: ["screenBackground", "primary", "textOnPrimary", "secondary",
        "textOnSecondary", "error", "textOnError", "surface", "textOnSurface", "background", "textOnBackground",
        "sheetBackground", "sheetBorder", "sheetHandle", "snackBackground", "snackText", "snackAction", "alert", "alertSoft", "ink", "inkMuted", "accent", "panelBackground", "panelText", "panelField", "searchField", "pageBackground", "divider", "textSecondary",
        "communityAccent", "accentLabel", "publicMark", "privateMark",
        "editorSheet", "editorPill", "editorInk", "editorLink", "editorStory", "editorError", "editorDialog",
        "mediaSheet", "mediaTab", "mediaGif", "fileAccent",
        "creationBackground", "creationSurface", "creationSurfaceHigh", "creationBorder", "creationText",
        "creationTextMuted", "creationAccent", "creationAccentLight",
        "savedPage", "savedCard", "savedImage", "savedVideo", "savedVoice", "savedGif", "savedText", "savedInk", "savedInkMuted",
        "sharedTab", "viewerBackground", "viewerInk", "mediaBadge",
        "profileRing", "profileSurface", "skeletonBase", "skeletonHighlight", "helpAccent", "helpField"]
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

    // The tokens below give their light and dark values as a pair, shown as a mix of the two:
    // `_darkness` is 0 in the light theme, 1 in the dark one, and moves with `_progress`. A token
    // that is the same in both themes (the always-dark viewers, accents) is a plain colour.
    property real _darknessFrom: current.isDark ? 1 : 0
    readonly property real _darkness: _darknessFrom + ((_target.isDark ? 1 : 0) - _darknessFrom) * _progress

    function _pair(light: var, dark: var): color {
        if (_darkness <= 0)
            return light;
        if (_darkness >= 1)
            return dark;
        const l = Qt.tint(light, "transparent");
        const d = Qt.tint(dark, "transparent");
        const w = _darkness;
        return Qt.rgba(l.r + (d.r - l.r) * w, l.g + (d.g - l.g) * w, l.b + (d.b - l.b) * w, l.a + (d.a - l.a) * w);
    }

    // `c` with its alpha replaced: for the translucent forms of a colour picked at run time.
    function withAlpha(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha);
    }

    onCurrentChanged: {
        _darknessFrom = _darkness;
        const shown = {};
        for (const name of _colorNames)
            shown[name] = _shown(name);
        _from = shown;
        _target = current;
        _progress = 0;
        _change.restart();
    }

    // The chat's attachment cards and drop drawer: the light theme's attachment card and the ink
    // on the drop drawer's browse button.
    readonly property color attachmentCardLight: "white"
    readonly property color dropBrowseInk: "black"

    // The chat's cards, sheets and viewers: ink on their always-dark surfaces, the light poll
    // option, the map's back chip, the meme play button and the typing strip's default page.
    readonly property color chatOnDark: "white"
    readonly property color pollOptionLight: "white"
    readonly property color locationChipInk: "black"
    readonly property color memePlayInk: "black"
    readonly property color typingStripPage: "white"

    // Community management, the communities page and the home shell: the QR codes' white card,
    // the creation switch's knob, the search bar's shadow, the account row's sign-in badge and
    // the arc bar's rainbow.
    readonly property color managementQrCard: "white"
    readonly property color creationSwitchKnob: "white"
    readonly property color communitySearchShadow: "black"
    readonly property color homeKindBadge: "white"
    readonly property color homeRainbowRed: "#ff3250"
    readonly property color homeRainbowOrange: "#ff8c00"
    readonly property color homeRainbowYellow: "#f0d700"
    readonly property color homeRainbowGreen: "#1ed264"
    readonly property color homeRainbowBlue: "#00b4ff"
    readonly property color homeRainbowViolet: "#6e3cff"
    readonly property color homeRainbowMagenta: "#dc00c8"

    // Moments and thoughts: the text and link drops' backdrops, also the text-drop canvases (dark grey, soft white, colourful;
    // top, middle, bottom) and the thought composer's action rings (each pair at 55 %).
    readonly property color momentBackdropDarkTop: "#20242E"
    readonly property color momentBackdropDarkMiddle: "#171B24"
    readonly property color momentBackdropDarkBottom: "#0D111A"
    readonly property color momentBackdropSoftTop: "#FFFFFF"
    readonly property color momentBackdropSoftMiddle: "#F8F9FC"
    readonly property color momentBackdropSoftBottom: "#F0F3F8"
    readonly property color momentBackdropVividTop: "#FF6B9C"
    readonly property color momentBackdropVividMiddle: "#7C5CFF"
    readonly property color momentBackdropVividBottom: "#20C8FF"
    readonly property color thoughtsRingPurple: "#8c9c27b0"
    readonly property color thoughtsRingPink: "#8ce91e63"
    readonly property color thoughtsRingCyan: "#8c00bcd4"
    readonly property color thoughtsRingBlue: "#8c2196f3"
    readonly property color thoughtsRingGreen: "#8c4caf50"
    readonly property color thoughtsRingTeal: "#8c009688"
    readonly property color thoughtsRingAmber: "#8cffc107"
    readonly property color thoughtsRingDeepOrange: "#8cff5722"
    readonly property color thoughtsRingOrange: "#8cff9800"
    readonly property color thoughtsRingRed: "#8cf44336"

    // Profiles, sign-in, inbox and forward: the splash, the dark defaults of the policy text and the
    // inbox cards, the maintenance notice's title and the ink on the help centre's accent.
    readonly property color splashBackground: "black"
    readonly property color splashText: "white"
    readonly property color signinPolicyTitleDark: "white"
    readonly property color maintenanceText: "white"
    readonly property color helpAccentInk: "black"
    readonly property color inboxInkDark: "white"

    // The file viewer's dialog text.
    readonly property color fileDialogText: "white"

    // Over pictures, video and their shades: the same in both themes. Translucent forms come
    // from withAlpha(onMedia / mediaShade, a).
    readonly property color onMedia: "white"
    readonly property color mediaShade: "black"

    // The text-drop editor: a dark composing surface in both themes.
    readonly property color editorBackground: "#090A10"
    readonly property color editorControl: "#73000000"
    readonly property color editorHighlight: "#FFD166"
    readonly property color editorInkMuted: "#b3ffffff"
    readonly property color editorDanger: "#E5484D"

    // The forward screen, the inbox and the file viewer: lists, cards, badges and the viewer's dark chrome.
    readonly property color listTextSecondary: _pair("#6b6b6b", "#9e9e9e")
    readonly property color forwardCard: _pair("#f1f2f5", "#161a21")
    readonly property color accentIndigo: "#4e6bff"
    readonly property color inboxTextSecondary: "#9e9e9e"
    readonly property color inboxCardDark: "#121212"
    readonly property color inboxAccent: "#2196f3"
    readonly property color inboxCard: _pair("#f4f4f6", "#121212")
    readonly property color inboxBadgeJoin: "#4caf50"
    readonly property color inboxBadgeLeave: "#ff5722"
    readonly property color inboxBadgeAlert: "#ff5252"
    readonly property color inboxUnreadDot: "#e53935"
    readonly property color fileDialogBackground: "#1c1c2e"
    readonly property color onDarkTextMuted: Qt.rgba(1, 1, 1, 0.7)
    readonly property color onDarkHover: Qt.rgba(1, 1, 1, 0.12)
    readonly property color fileNoticeBackground: Qt.rgba(1, 1, 1, 0.08)
    readonly property color fileTextSelection: "#3a6ea5"
    readonly property color fileLink: "#81d4fa"
    readonly property color fileIconMuted: Qt.rgba(1, 1, 1, 0.24)
    readonly property color fileWarning: "#ff9f0a"

    // The mini chat: its sheets, page, tiles, composer and bubbles.
    readonly property color scrimLight: Qt.rgba(0, 0, 0, 0.34)
    readonly property color miniSheetBackground: _pair("white", "#151922")
    readonly property color miniSheetHandle: "#8a93a6"
    readonly property color miniText: _pair("#10131a", "white")
    readonly property color miniAccentSoft: Qt.rgba(0.19, 0.36, 1, 0.14)
    readonly property color miniAccent: "#315dff"
    readonly property color drawerBackground: _pair("white", "#0c0f14")
    readonly property color miniAvatarFallback: _pair("#e5e9f2", "#1c2130")
    readonly property color miniOnline: "#22c55e"
    readonly property color miniTextMuted: _pair("#6b7280", "#8a93a6")
    readonly property color miniPage: _pair("#f4f6fb", "#0c0f14")
    readonly property color miniTileBackground: _pair("#f0f1f4", "#161a21")
    readonly property color miniTileBorder: _pair(Qt.rgba(0, 0, 0, 0.06), Qt.rgba(1, 1, 1, 0.08))
    readonly property color textGreyLight: "#b5b5b5"
    readonly property color textGreyDark: "#555555"
    readonly property color badgeRed: "#ff3b30"
    readonly property color miniComposerField: _pair("white", "#171b24")
    readonly property color miniComposerBorder: _pair("#dfe3ec", Qt.rgba(1, 1, 1, 0.08))
    readonly property color miniBubbleTheirs: _pair("white", "#15181f")
    readonly property color hairline: _pair(Qt.rgba(0, 0, 0, 0.08), Qt.rgba(1, 1, 1, 0.08))
    readonly property color miniMusicCard: "#1b1f2a"
    readonly property color onDarkTextFaint: Qt.rgba(1, 1, 1, 0.5)
    readonly property color miniMusicShadeTop: Qt.rgba(0, 0, 0, 0.06)
    readonly property color miniMusicShadeMiddle: Qt.rgba(0, 0, 0, 0.12)
    readonly property color miniMusicShadeBottom: Qt.rgba(0, 0, 0, 0.72)
    readonly property color miniMusicTextShadow: Qt.rgba(0, 0, 0, 0.5)
    readonly property color miniTypingBackground: Qt.rgba(0.19, 0.36, 1, 0.12)
    readonly property color outlineButtonBorder: _pair(Qt.rgba(0, 0, 0, 0.2), Qt.rgba(1, 1, 1, 0.25))

    // Games, music, GIFs and memes.
    readonly property color libraryOutlinePink: "#ff6ec4"
    readonly property color libraryOutlineTeal: "#45c4b0"
    readonly property color libraryOutlineAmber: "#f9a825"
    readonly property color libraryCard: _pair("white", "#18181c")
    readonly property color gameScreen: "#0f172a"
    readonly property color gameScrim: Qt.rgba(0, 0, 0, 0.55)
    readonly property color gameAccentFallback: "#4e63f8"
    readonly property color gameError: "#ef4444"
    readonly property color libraryText: _pair("#0f172a", "white")
    readonly property color libraryTextSecondary: _pair("#687083", Qt.rgba(1, 1, 1, 0.7))
    readonly property color libraryBorder: _pair("#dde2ea", Qt.rgba(1, 1, 1, 0.24))
    readonly property color gameStar: "#ffc107"
    readonly property color libraryMuted: "#a9acb8"
    readonly property color librarySheetText: _pair("#15171c", "white")
    readonly property color librarySheetMuted: _pair("#717680", "#a9acb8")
    readonly property color librarySheetBorder: _pair("#e5e7eb", Qt.rgba(1, 1, 1, 0.12))
    readonly property color libraryMusicAccent: "#6c63ff"
    readonly property color libraryTabSelected: _pair("white", "#30323b")
    readonly property color libraryGridBackground: "#17181e"
    readonly property color libraryMemeAccent: "#ffa000"
    readonly property color libraryMemeAccentSoft: Qt.rgba(1, 0.627, 0, 0.15)
    readonly property color libraryMusicAccentSoft: Qt.rgba(0.424, 0.388, 1, 0.15)
    readonly property color libraryArtworkPlaceholder: "#333333"

    // The home shell: navigation bars, tabs, account rows and banners.
    readonly property color homeAvatarPlaceholder: _pair("#e4e4e4", "#1c222b")
    readonly property color googleBlue: "#4285f4"
    readonly property color linkBlue: "#3897f0"
    readonly property color homeAboveNameDot: "#f15c6d"
    readonly property color homeCountBadge: "#0095f6"
    readonly property color homeNavDark: "#0c0f14"
    readonly property color homeNavPanel: _pair("#f5f5f5", "#0c0f14")
    readonly property color homeNavDivider: _pair(Qt.rgba(0, 0, 0, 0.12), Qt.rgba(1, 1, 1, 0.12))
    readonly property color homeBlueSoft: Qt.rgba(0, 0.478, 1, 0.14)
    readonly property color systemBlue: "#007aff"
    readonly property color homeTabDivider: "#22272e"
    readonly property color homeTabActive: _pair("white", "#1c222b")
    readonly property color homeTabIconPlaceholder: _pair("#dddddd", "#2a313b")
    readonly property color homeFloatingCard: _pair("white", "#161a21")
    readonly property color homeFloatingBorder: _pair(Qt.rgba(0, 0, 0, 0.1), Qt.rgba(1, 1, 1, 0.14))
    readonly property color homeDivider: _pair("#e3e3e3", "#22272e")
    readonly property color homeBannerAvatarPlaceholder: _pair("#e8e8e8", "#2a313b")
    readonly property color homeBannerTag: "#dcebff"
    readonly property color homeRingedAvatarDisc: _pair("#e6e7eb", "#1f232b")
    readonly property color homeUpcomingShade: _pair("#99000000", "#cc0c0f14")

    // The communities page, search and preview.
    readonly property color communityCardTextMuted: _pair("#7a7a7a", "#8a8a8a")
    readonly property color communityGradientPink: "#e94d8a"
    readonly property color communityGradientOrange: "#f97316"
    readonly property color communityHint: _pair("#b0b0b0", "#505050")
    readonly property color communityPressed: _pair(Qt.rgba(0, 0, 0, 0.06), Qt.rgba(1, 1, 1, 0.06))
    readonly property color communityAvatarPlaceholder: _pair("#d9dadf", "#1f232b")
    readonly property color communityChipSelected: _pair("#17181c", "white")
    readonly property color communityChip: _pair("#f0f1f4", "#1a1d24")
    readonly property color communityFieldPlaceholder: _pair("#9a9a9a", "#707070")
    readonly property color communitySkeleton: _pair("#dadce0", "#2a2e36")
    readonly property color communityImportantStar: "#ffb000"
    readonly property color communitySearchCard: _pair("#f4f4f6", "#12151b")
    readonly property color communitySearchField: _pair("white", "#262b35")

    // Sign-in: the start, the account tiles, the code and sign-up screens, their dialogs and the maintenance notice.
    readonly property color signinCardBorder: _pair(Qt.rgba(0, 0, 0, 0.1), Qt.rgba(1, 1, 1, 0.12))
    readonly property color signinTile: _pair("#f2f2f7", "#1c1c1e")
    readonly property color signinTileBorder: _pair(Qt.rgba(0, 0, 0, 0.06), Qt.rgba(1, 1, 1, 0.08))
    readonly property color signinTileAvatar: _pair("#e5e5ea", "#2c2c2e")
    readonly property color signinTileIcon: _pair(Qt.rgba(0, 0, 0, 0.4), Qt.rgba(1, 1, 1, 0.5))
    readonly property color scrimDark: Qt.rgba(0, 0, 0, 0.6)
    readonly property color signinDialog: _pair("white", "#1c1c1e")
    readonly property color signinGradientViolet: "#7b5cfa"
    readonly property color signinBadgeRing: Qt.rgba(1, 1, 1, 0.35)
    readonly property color signinBadgeIcon: "#6382fc"
    readonly property color successGreen: "#34c759"
    readonly property color signinStepRing: _pair(Qt.rgba(0, 0, 0, 0.12), Qt.rgba(1, 1, 1, 0.12))
    readonly property color signinTextFaint: _pair(Qt.rgba(0, 0, 0, 0.5), Qt.rgba(1, 1, 1, 0.55))
    readonly property color signinBrandingTop: _pair("#eef3fb", "#10131a")
    readonly property color signinBrandingBottom: _pair("#ffffff", "#05060a")
    readonly property color signinPage: _pair("#f8f8f8", "black")
    readonly property color signinSheet: _pair("white", "#111113")
    readonly property color signinTextStrong: _pair(Qt.rgba(0, 0, 0, 0.75), Qt.rgba(1, 1, 1, 0.8))
    readonly property color maintenanceOrange: "#ff9500"
    readonly property color maintenanceScrim: Qt.rgba(0, 0, 0, 0.75)
    readonly property color maintenanceCard: "#1c1c1e"
    readonly property color maintenanceOrangeBorder: Qt.rgba(1, 0.584, 0, 0.35)
    readonly property color maintenanceOrangeClear: Qt.rgba(1, 0.584, 0, 0)
    readonly property color maintenanceIconDisc: "#2c2c2e"
    readonly property color maintenanceOrangeRing: Qt.rgba(1, 0.584, 0, 0.6)
    readonly property color onDarkFill: Qt.rgba(1, 1, 1, 0.1)
    readonly property color maintenanceOrangeSoft: Qt.rgba(1, 0.584, 0, 0.12)
    readonly property color onDarkTextDim: Qt.rgba(1, 1, 1, 0.4)
    readonly property color signinSliderBlue: "#5ab9ff"
    readonly property color signinSliderViolet: "#c781ff"
    readonly property color signinSliderPink: "#ff52a2"
    readonly property color signinSliderOrange: "#ff9b4a"
    readonly property color signinSliderPanel: _pair("#ffffff", "#161618")
    readonly property color signinTextMuted: _pair(Qt.rgba(0, 0, 0, 0.7), Qt.rgba(1, 1, 1, 0.7))
    readonly property color signinPlaceholder: _pair(Qt.rgba(0, 0, 0, 0.45), Qt.rgba(1, 1, 1, 0.45))
    readonly property color signinAccentSoft: Qt.rgba(0.298, 0.651, 1, 0.15)
    readonly property color signinTextSecondary: _pair(Qt.rgba(0, 0, 0, 0.6), Qt.rgba(1, 1, 1, 0.7))
    readonly property color signinCodeCard: _pair("white", "#161616")
    readonly property color signinPolicyBodyDark: Qt.rgba(1, 1, 1, 0.75)
    readonly property color signinPolicyScrim: Qt.rgba(0, 0, 0, 0.54)
    readonly property color signinPolicyBody: _pair(Qt.rgba(0, 0, 0, 0.7), Qt.rgba(1, 1, 1, 0.75))
    readonly property color signinToggleTrackDark: "#26262a"
    readonly property color signinToggleTrackLight: "#e4e4ea"
    readonly property color signinToggleBorderLight: Qt.rgba(0, 0, 0, 0.08)

    // The moment viewer: its dark chrome, drawers, video player and unlock dialogs; the sheet parts follow the theme.
    readonly property color onDarkIconMuted: Qt.rgba(1, 1, 1, 0.54)
    readonly property color momentRecordRed: "#ff5252"
    readonly property color onDarkTextSecondary: Qt.rgba(1, 1, 1, 0.6)
    readonly property color momentVideoShade: Qt.rgba(0, 0, 0, 0.87)
    readonly property color scrimMedium: Qt.rgba(0, 0, 0, 0.55)
    readonly property color momentVideoButton: Qt.rgba(0, 0, 0, 0.45)
    readonly property color momentVideoPanel: Qt.rgba(0.1, 0.1, 0.1, 0.8)
    readonly property color onDarkTextSoft: Qt.rgba(1, 1, 1, 0.72)
    readonly property color momentLinkBackground: Qt.rgba(0, 0, 0, 0.58)
    readonly property color momentTextShadow: Qt.rgba(0, 0, 0, 0.4)
    readonly property color momentChromeButton: Qt.rgba(1, 1, 1, 0.14)
    readonly property color onDarkBorder: Qt.rgba(1, 1, 1, 0.24)
    readonly property color momentChromeBadge: Qt.rgba(0, 0, 0, 0.7)
    readonly property color momentCaptionSheet: "#111111"
    readonly property color momentDrawerHandle: "#1b1c20"
    readonly property color momentReaderSheet: "#111318"
    readonly property color momentDrawerField: "#1e2430"
    readonly property color onDarkTextStrong: Qt.rgba(1, 1, 1, 0.95)
    readonly property color momentDrawerRow: "#1a1d24"
    readonly property color momentDrawerCard: "#1a1a2e"
    readonly property color momentWarningSoft: Qt.rgba(1, 0.596, 0, 0.12)
    readonly property color momentWarningBorder: Qt.rgba(1, 0.596, 0, 0.3)
    readonly property color momentWarning: "#ff9800"
    readonly property color momentInk: _pair("#111827", "white")
    readonly property color momentSurface: _pair("white", "#151923")
    readonly property color momentVerifiedBadge: "#1d9bf0"
    readonly property color momentRingIndigo: "#7c8cff"
    readonly property color momentRingPink: "#ff5da2"
    readonly property color momentRingOrange: "#ff9f43"
    readonly property color momentUnlockButton: _pair("white", "#10131a")
    readonly property color momentMusicPill: Qt.rgba(0, 0, 0, 0.48)
    readonly property color momentMusicIcon: Qt.rgba(1, 1, 1, 0.82)
    readonly property color momentMenuIcon: _pair(Qt.rgba(0, 0, 0, 0.54), Qt.rgba(1, 1, 1, 0.72))
    readonly property color momentViewerBackground: "#090b10"
    readonly property color momentLoadingScrim: Qt.rgba(0, 0, 0, 0.65)
    readonly property color momentRoundButton: Qt.rgba(0, 0, 0, 0.54)
    readonly property color momentReplyBar: Qt.rgba(0, 0, 0, 0.72)
    readonly property color momentSheetHandle: _pair(Qt.rgba(0, 0, 0, 0.16), Qt.rgba(1, 1, 1, 0.2))
    readonly property color momentCloseIconDark: Qt.rgba(0, 0, 0, 0.82)
    readonly property color momentSlideCard: Qt.rgba(1, 1, 1, 0.08)
    readonly property color momentSlideText: Qt.rgba(1, 1, 1, 0.65)
    readonly property color momentSlideButtonPressed: "#e5e7eb"
    readonly property color momentDialogScrim: Qt.rgba(0, 0, 0, 0.52)
    readonly property color momentDialogCard: Qt.rgba(1, 1, 1, 0.96)
    readonly property color momentGradientPink: "#ec4899"
    readonly property color momentGradientYellow: "#facc15"
    readonly property color momentGradientGreen: "#22c55e"
    readonly property color momentDialogText: "#111827"
    readonly property color momentDialogTextMuted: "#6b7280"
    readonly property color momentUnlockedSheet: "#1b1f2a"
    readonly property color momentUnlockedText: "#d1d5db"
    readonly property color momentSnack: "#10131a"
    readonly property color momentViewerTop: "#050505"
    readonly property color momentViewerBottom: "#131313"
    readonly property color momentTextCard: "#f21e2433"
    readonly property color momentTextCardBorder: "#1fffffff"
    readonly property color momentLinkShade: "#8c000000"
    readonly property color momentLinkShadeStrong: "#a6000000"
    readonly property color momentLinkBorder: "#26ffffff"
    readonly property color momentChip: "#33ffffff"
    readonly property color momentChipBorder: "#59ffffff"
    readonly property color momentCanvasCard: Qt.rgba(0x1E / 255, 0x24 / 255, 0x33 / 255, 0.92)

    // The chat: bubbles, cards, composer, sheets and drawers, the drop entry and the media viewer.
    readonly property color attachmentMineDark: "#1e2a3d"
    readonly property color attachmentTheirsDark: "#1f2126"
    readonly property color chatBorderLight: "#e5e7eb"
    readonly property color attachmentPlaceholder: _pair("#f3f4f6", "#0d0f12")
    readonly property color scrimSoft: Qt.rgba(0, 0, 0, 0.45)
    readonly property color attachmentDoneMark: "#16a34a"
    readonly property color chatTextMuted: "#8a8f98"
    readonly property color attachmentTextSecondary: _pair("#8a8f98", Qt.rgba(1, 1, 1, 0.6))
    readonly property color attachmentPreSendPage: "#0b0b0d"
    readonly property color attachmentAudio: "#f28c28"
    readonly property color attachmentFile: "#22a559"
    readonly property color chatSendBlue: "#2f6fed"
    readonly property color attachmentTileShade: Qt.rgba(0, 0, 0, 0.36)
    readonly property color chatFieldBackground: _pair("#f1f3f6", "#1b1f27")
    readonly property color attachmentSourceDrawerCard: _pair("#f3f4f6", "#1b1f27")
    readonly property color chatSheetHandle: "#c5cad3"
    readonly property color chatDivider: _pair("#e5e7eb", "#2a2f3a")
    readonly property color attachmentPhoto: "#e6b400"
    readonly property color audioCardMineDark: "#16213e"
    readonly property color audioCardTheirsDark: "#141a2e"
    readonly property color audioCardLight: "#e8edf5"
    readonly property color audioCardMineBorder: Qt.rgba(0.25, 0.55, 1, 0.4)
    readonly property color audioCardBorderLight: "#d5ddea"
    readonly property color audioText: _pair("#1a1a2e", "white")
    readonly property color audioGradientStart: "#4facfe"
    readonly property color audioGradientEnd: "#2962ff"
    readonly property color chatViolet: "#7c4dff"
    readonly property color chatAiCyan: "#00bcd4"
    readonly property color chatAiBubble: _pair("#f1f3f6", "#22252e")
    readonly property color chatAiBubbleBorder: Qt.rgba(0.49, 0.3, 1, 0.35)
    readonly property color chatAppBarBaseDefault: "#f8f8f8"
    readonly property color chatAvatarDisc: _pair("#d1d5db", "#2c3138")
    readonly property color chatSkeletonPrimary: _pair("#e5e7eb", "#2a2d3a")
    readonly property color chatSkeletonSecondary: _pair("#d1d5db", Qt.rgba(1, 1, 1, 0.12))
    readonly property color chatSkeletonMine: Qt.rgba(0.306, 0.361, 1, 0.4)
    readonly property color chatSnack: "#10131a"
    readonly property color chatSnackIconDisc: Qt.rgba(0.486, 0.549, 1, 0.14)
    readonly property color chatSnackIcon: "#7c8cff"
    readonly property color composerTextSecondary: _pair("#4b5563", "#c5cad3")
    readonly property color composerField: _pair("white", "#1b1f27")
    readonly property color typingDot: "#d8dde6"
    readonly property color recordingRed: "#e5484d"
    readonly property color deletedPill: _pair("#f3f4f6", "#1f232b")
    readonly property color dropButtonFill: _pair("#f2f3f5", "#2a2e37")
    readonly property color dropContentBorder: _pair("#e5e7eb", "#2b2f36")
    readonly property color dropContentFileBorder: _pair("#9ca3af", "#6b7280")
    readonly property color dropContentFill: _pair("#fff1f2", "#2a1a1d")
    readonly property color chatRed: "#ef4444"
    readonly property color chatLinkSoft: Qt.rgba(0.16, 0.47, 1, 0.1)
    readonly property color chatLink: "#2979ff"
    readonly property color dropDrawerScrim: Qt.rgba(0, 0, 0, 0.62)
    readonly property color dropDrawerPanel: "#0d0f14"
    readonly property color onDarkHairline: Qt.rgba(1, 1, 1, 0.08)
    readonly property color onDarkFillStrong: Qt.rgba(1, 1, 1, 0.3)
    readonly property color onDarkTextBody: Qt.rgba(1, 1, 1, 0.75)
    readonly property color dropBrowseButton: "#ffb15c"
    readonly property color dropEntryEditorScrim: Qt.rgba(0, 0, 0, 0.58)
    readonly property color dropOnboardingCard: _pair(Qt.rgba(1, 1, 1, 0.94), Qt.rgba(0.09, 0.1, 0.13, 0.94))
    readonly property color dropOnboardingBorder: _pair(Qt.rgba(0, 0, 0, 0.06), Qt.rgba(1, 1, 1, 0.08))
    readonly property color dropOnboardingIconCard: _pair("#f2f3f5", "#23262e")
    readonly property color dropOnboardingShade: Qt.rgba(0, 0, 0, 0.22)
    readonly property color dropOnboardingAccent: "#5b7cfa"
    readonly property color dropOnboardingButtonText: _pair("white", "#111318")
    readonly property color dropOnboardingLanguageSheet: _pair("white", "#15171d")
    readonly property color emptyStateCard: _pair("#1f2937", "#1a1e24")
    readonly property color emptyStateBorder: _pair("#e5e7eb", "#1f1f24")
    readonly property color emptyStateNameAccent: "#ff6b9d"
    readonly property color emptyStatePhotoAccent: "#4ecdc4"
    readonly property color emptyStateInviteAccent: "#95e1d3"
    readonly property color eventGradientStart: "#4f46e5"
    readonly property color eventGradientEnd: "#7c3aed"
    readonly property color eventDateBox: _pair("#eef0ff", "#262b45")
    readonly property color eventBubbleMine: _pair("#eef0ff", "#23284a")
    readonly property color eventBubbleTheirs: _pair("white", "#15171c")
    readonly property color eventBubbleBorder: _pair("#e5e7eb", "#2a2e36")
    readonly property color eventBadge: Qt.rgba(1, 1, 1, 0.22)
    readonly property color eventText: _pair("#374151", "#d1d5db")
    readonly property color pollTextMuted: _pair("#5f6368", "#9aa0a6")
    readonly property color scrimSheet: Qt.rgba(0, 0, 0, 0.4)
    readonly property color chatInkDark: "#111318"
    readonly property color fileCardMineBorder: Qt.rgba(0.25, 0.55, 1, 0.35)
    readonly property color fileIconShade: Qt.rgba(0, 0, 0, 0.35)
    readonly property color fileActionBlue: "#0a84ff"
    readonly property color fileCardRow: Qt.rgba(1, 1, 1, 0.06)
    readonly property color chatYellow: "#ffd60a"
    readonly property color onDarkTextLabel: Qt.rgba(1, 1, 1, 0.8)
    readonly property color inviteQrCard: "#101418"
    readonly property color inviteQrLink: "#a9adb6"
    readonly property color inviteQrAccent: "#8fa2ff"
    readonly property color chatSheetDark: "#0c0f14"
    readonly property color inviteTilePressed: "#2f353d"
    readonly property color inviteTile: "#252a30"
    readonly property color leftGateCard: _pair("#f3f4f6", "#1c1d24")
    readonly property color locationBubble: _pair("#f3f4f6", "#1f2329")
    readonly property color locationMapPlaceholder: _pair("#e5e7eb", "#2a2f37")
    readonly property color locationPin: "#e53935"
    readonly property color locationChip: Qt.rgba(1, 1, 1, 0.88)
    readonly property color locationBlue: "#1a73e8"
    readonly property color mediaBubbleMineLight: "#eef0ff"
    readonly property color mediaBubbleTheirsLight: "#f3f4f6"
    readonly property color mediaBubbleMineDark: "#2a2f57"
    readonly property color mediaBubbleTheirsDark: "#1a1d24"
    readonly property color mediaPlaceholder: _pair("#e5e7eb", "#111318")
    readonly property color memeStar: "#ffc400"
    readonly property color chatIconMuted: "#9ca3af"
    readonly property color chatMine: "#4e5cff"
    readonly property color chatSelection: Qt.rgba(0.306, 0.361, 1, 0.18)
    readonly property color chatRowBackground: _pair("#f1f2f5", "#1b1f27")
    readonly property color scrollButton: _pair(Qt.rgba(1, 1, 1, 0.96), Qt.rgba(0.047, 0.059, 0.078, 0.96))
    readonly property color momentCardMine: "#2563eb"
    readonly property color chatGrey700: "#374151"
    readonly property color momentCardBorder: _pair("#d1d5db", "#374151")
    readonly property color momentCardPlaceholder: "#121418"
    readonly property color momentCardThumbBorder: Qt.rgba(0, 0, 0, 0.5)
    readonly property color momentCardFlame: "#f97316"
    readonly property color momentCardBadge: _pair(Qt.rgba(1, 1, 1, 0.95), Qt.rgba(0, 0, 0, 0.6))
    readonly property color momentCardBadgeBorder: Qt.rgba(0, 0, 0, 0.1)
    readonly property color momentCardRing: Qt.rgba(1, 1, 1, 0.25)
    readonly property color pinnedCarousel: _pair("#eef2ff", "#161b26")
    readonly property color pinnedRowHover: _pair("#f6f7f9", "#1a1f29")
    readonly property color pollCard: _pair("#fafafc", "#1e2129")
    readonly property color pollCardBorder: _pair("#e3e5ea", "#2e323c")
    readonly property color chatVioletSoft: Qt.rgba(0.49, 0.3, 1, 0.15)
    readonly property color pollBarTrack: _pair("#e6e8ee", "#2e323c")
    readonly property color pollSheetOption: _pair("#f2f3f5", "#121418")
    readonly property color pollOptionPressedLight: "#e4e6ea"
    readonly property color pollOptionPressedDark: "#262a31"
    readonly property color pollOptionDark: "#1c1f25"
    readonly property color chatRedSoft: Qt.rgba(0.937, 0.267, 0.267, 0.14)
    readonly property color premiumActionRow: _pair("#f1f2f5", "#1f232b")
    readonly property color reactionSheet: "#12151c"
    readonly property color reactionPillBorder: "#4b5563"
    readonly property color reactionText: "#d1d5db"
    readonly property color reactionDivider: "#2a2f3a"
    readonly property color reactionRowHover: Qt.rgba(1, 1, 1, 0.05)
    readonly property color reactionHover: _pair("#f1f3f6", "#1f232b")
    readonly property color reactionMine: Qt.rgba(0.22, 0.592, 0.941, 0.22)
    readonly property color reactionTheirs: "#1f232b"
    readonly property color reactionChosen: Qt.rgba(0.22, 0.592, 0.941, 0.3)
    readonly property color chatPanel: _pair("white", "#15181f")
    readonly property color chatPanelField: _pair("#f3f4f6", "#1f232c")
    readonly property color selectionDelete: "#ef5350"
    readonly property color linkChip: Qt.rgba(0.16, 0.47, 1, 0.08)
    readonly property color linkChipBorder: Qt.rgba(0.16, 0.47, 1, 0.3)
    readonly property color linkPressed: Qt.rgba(0.16, 0.47, 1, 0.15)
    readonly property color systemEventText: _pair("#6b7280", "#8a8f98")
    readonly property color textBubbleTheirs: _pair("#d1d5db", "#4b5563")
    readonly property color textBubbleText: _pair("#111318", "#f3f4f6")
    readonly property color textBubbleMention: _pair("#4b5563", "#9ca3af")
    readonly property color textViewerAction: "#8ca7ff"
    readonly property color textViewerNotice: "#1f2937"
    readonly property color threadHandle: "#20232b"
    readonly property color threadReplyHighlight: Qt.rgba(0.23, 0.51, 0.96, 0.15)
    readonly property color voiceSheet: _pair("white", "#0f1a33")
    readonly property color voiceWaveTrack: _pair("#eef0f3", "#1f2a44")
    readonly property color voiceBorder: _pair("#c5cad3", "#3a4560")
    readonly property color dropPickerPanel: _pair("white", "#10131c")
    readonly property color dropPickerText: _pair("#10131c", "white")
    readonly property color dropPickerScrim: Qt.rgba(0, 0, 0, 0.48)

    // Earnings pages: the accent violet, money green, the notice orange and the status chips.
    readonly property color earnAccent: _pair("#6d4aff", "#a08bff")
    readonly property color earnAccentSoft: Qt.rgba(0.43, 0.29, 1, 0.12)
    readonly property color earnGreen: _pair("#1f9d4c", "#34c759")
    readonly property color earnGreenSoft: Qt.rgba(0.2, 0.78, 0.35, 0.14)
    readonly property color earnOrange: "#ff9500"
    readonly property color earnOrangeSoft: Qt.rgba(1, 0.58, 0, 0.15)
    readonly property color earnAmber: "#f5b400"
    readonly property color earnRed: "#ff3b30"
    readonly property color earnPurple: "#af52de"
    readonly property color earnBlue: "#3897f0"
    readonly property color earnPink: "#ff2d55"
    readonly property color earnPage: _pair("#f7f7fa", "#0b0d12")
    readonly property color earnCard: _pair("white", "#15181f")
    readonly property color earnBorder: _pair("#e3e5ea", "#262a33")
    readonly property color earnText: _pair("black", "white")
    readonly property color earnTextMuted: _pair(Qt.rgba(0, 0, 0, 0.65), Qt.rgba(1, 1, 1, 0.72))
    readonly property color earnAvatar: _pair("#dbe8ff", "#2a1f52")
    readonly property color earnButton: _pair("black", "white")
    readonly property color earnButtonText: _pair("white", "black")
    readonly property color earnBannerStart: "#007aff"
    readonly property color earnBannerEnd: "#5856d6"
    readonly property color earnOnBanner: "white"
    readonly property color earnPromptCard: _pair("white", "#232a3b")
    readonly property color earnPromptScrim: Qt.rgba(0, 0, 0, 0.55)
    // The own profile's settings page, its editors and bio text.
    readonly property color settingsAccent: "#f15c6d"
    readonly property color settingsPublic: "#4caf50"
    readonly property color settingsBio: "#4e63f8"
    readonly property color settingsMusic: "#ea5d9a"
    readonly property color settingsInvite: "#7c6efa"
    readonly property color settingsHelp: "#20c997"
    readonly property color settingsPage: _pair("#f5f6fa", "#0b0d12")
    readonly property color settingsPanel: _pair("white", "#151922")
    readonly property color settingsText: _pair("#111827", "white")
    readonly property color settingsSubtext: _pair(Qt.rgba(0, 0, 0, 0.55), Qt.rgba(1, 1, 1, 0.6))
    readonly property color settingsLabel: _pair(Qt.rgba(0, 0, 0, 0.38), Qt.rgba(1, 1, 1, 0.38))
    readonly property color settingsDivider: _pair(Qt.rgba(0, 0, 0, 0.07), Qt.rgba(1, 1, 1, 0.1))
    readonly property color settingsRing: _pair(Qt.rgba(0, 0, 0, 0.26), Qt.rgba(1, 1, 1, 0.3))
    readonly property color settingsShadow: _pair(Qt.rgba(0, 0, 0, 0.05), Qt.rgba(0, 0, 0, 0.25))
    readonly property color settingsBannerStart: "#5b3df5"
    readonly property color settingsBannerEnd: "#f15c6d"
    readonly property color settingsBannerShade: Qt.rgba(0, 0, 0, 0.45)
    readonly property color settingsOnImage: "white"
    readonly property color settingsNavBar: _pair("#fafafa", "#1c2029")
    readonly property color settingsNavBack: _pair("#e5e7eb", "#151922")
    readonly property color bioMention: "#2962ff"
    readonly property color bioHashtag: "#e53935"
    readonly property color bioLink: "#1565c0"
    readonly property color bioProfileMention: "#3d6dff"
    readonly property color bioPreviewText: _pair("#111827", "#f4f7fb")
    readonly property color imageViewerScrim: Qt.rgba(0, 0, 0, 0.87)
    // The thoughts strip: its sheets' panel, the pickers' blue and the viewer's delete red.
    readonly property color thoughtsPanel: _pair("#f8f8f8", "#0c0f14")
    readonly property color thoughtsBlue: "#2196f3"
    readonly property color thoughtsDelete: "#e53935"
    readonly property color thoughtsScrim: Qt.rgba(0, 0, 0, 0.6)

    // The window's palette for the stock controls.
    readonly property color paletteLight: _pair("#ffffff", "#1c1f24")
    readonly property color paletteMidlight: _pair("#e6e6e6", "#262a31")
    readonly property color paletteMid: _pair("#b0b0b0", "#4a505a")
    readonly property color paletteDark: _pair("#5a5a5a", "#7d8590")
    readonly property color palettePlaceholderText: _pair("#6e7781", "#8b949e")
}
