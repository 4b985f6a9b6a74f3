pragma Singleton
import QtQuick
import Korvantis

// The theme in force: follows ThemeNotifier and moves every colour to the new theme over 200 ms.
// A screen reads a role (what the colour is for: the page, a card, the text, an accent, a scrim);
// a feature alias only where a feature shows a colour no role has. An alias that is a role's
// colour at a strength is written from the role.
QtObject {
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
        paper: "white"
        nightPage: "#0c0f14"
        shade: "black"
        snackBackground: "#323232"
        text: "white"
        textInverse: "black"
        textSecondary: Qt.rgba(1, 1, 1, 0.6)
        ink: "white"
        inkMuted: "#9ca3af"
        inkStrong: "white"
        panelText: "white"
        inkOnDark: "white"
        inkOnLight: "black"
        divider: "#2a2f3a"
        separator: Qt.rgba(1, 1, 1, 0.12)
        outlineFaint: Qt.rgba(1, 1, 1, 0.08)
        accent: "#4ca6ff"
        secondary: "#03dac6"
        snackAction: "#64b5f6"
        link: "#3897f0"
        chosen: "#4e5cff"
        systemBlue: "#007aff"
        pickerBlue: "#2196f3"
        brandCoral: "#f15c6d"
        brandIndigo: "#4e63f8"
        error: "#cf6679"
        alert: "#ff5d73"
        alertSoft: Qt.rgba(1, 0.365, 0.451, 0.14)
        danger: "#ef4444"
        markRed: "#e53935"
        badgeRed: "#ff3b30"
        warning: "#ff9500"
        scrimSoft: Qt.rgba(0, 0, 0, 0.45)
        scrimMedium: Qt.rgba(0, 0, 0, 0.55)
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
        paper: "white"
        nightPage: "#0c0f14"
        shade: "black"
        snackBackground: "#323232"
        text: "black"
        textInverse: "white"
        textSecondary: Qt.rgba(0, 0, 0, 0.55)
        ink: "#111318"
        inkMuted: "#6b7280"
        inkStrong: "#111827"
        panelText: "#111111"
        inkOnDark: "white"
        inkOnLight: "black"
        divider: "#eef0f3"
        separator: Qt.rgba(0, 0, 0, 0.12)
        outlineFaint: Qt.rgba(0, 0, 0, 0.06)
        accent: "#4ca6ff"
        secondary: "#03dac6"
        snackAction: "#64b5f6"
        link: "#3897f0"
        chosen: "#4e5cff"
        systemBlue: "#007aff"
        pickerBlue: "#2196f3"
        brandCoral: "#f15c6d"
        brandIndigo: "#4e63f8"
        error: "#b00020"
        alert: "#ff5d73"
        alertSoft: Qt.rgba(1, 0.365, 0.451, 0.14)
        danger: "#ef4444"
        markRed: "#e53935"
        badgeRed: "#ff3b30"
        warning: "#ff9500"
        scrimSoft: Qt.rgba(0, 0, 0, 0.45)
        scrimMedium: Qt.rgba(0, 0, 0, 0.55)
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
    // sheets, panels and their fields, raised cards, the white paper that stays white, the always-
    // dark page and the black shade behind media.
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
    readonly property color paper: _shown("paper")
    readonly property color nightPage: _shown("nightPage")
    readonly property color shade: _shown("shade")
    readonly property color snackBackground: _shown("snackBackground")
    // Text and ink: full contrast and its inverse, the secondary text, the chat's ink, the profile
    // pages' strong ink, the panels' text, and ink on always-dark or always-light fills.
    readonly property color text: _shown("text")
    readonly property color textInverse: _shown("textInverse")
    readonly property color textSecondary: _shown("textSecondary")
    readonly property color ink: _shown("ink")
    readonly property color inkMuted: _shown("inkMuted")
    readonly property color inkStrong: _shown("inkStrong")
    readonly property color panelText: _shown("panelText")
    readonly property color inkOnDark: _shown("inkOnDark")
    readonly property color inkOnLight: _shown("inkOnLight")
    // Lines: the divider, a separator at 12 % of the text colour and the faintest outline.
    readonly property color divider: _shown("divider")
    readonly property color separator: _shown("separator")
    readonly property color outlineFaint: _shown("outlineFaint")
    // Accents: links and focus, the scheme's secondary, the snack bar's action, the chosen item,
    // the system and picker blues and the two brand accents.
    readonly property color accent: _shown("accent")
    readonly property color secondary: _shown("secondary")
    readonly property color snackAction: _shown("snackAction")
    readonly property color link: _shown("link")
    readonly property color chosen: _shown("chosen")
    readonly property color systemBlue: _shown("systemBlue")
    readonly property color pickerBlue: _shown("pickerBlue")
    readonly property color brandCoral: _shown("brandCoral")
    readonly property color brandIndigo: _shown("brandIndigo")
    // States: errors, alerts and destructive actions, red marks and badges, and warnings.
    readonly property color error: _shown("error")
    readonly property color alert: _shown("alert")
    readonly property color alertSoft: _shown("alertSoft")
    readonly property color danger: _shown("danger")
    readonly property color markRed: _shown("markRed")
    readonly property color badgeRed: _shown("badgeRed")
    readonly property color warning: _shown("warning")
    // Scrims: black over the page at 45 % and 55 %.
    readonly property color scrimSoft: _shown("scrimSoft")
    readonly property color scrimMedium: _shown("scrimMedium")

    readonly property var _colorNames: ["screenBackground", "background", "pageBackground",
        "sheetBackground", "sheetBorder", "sheetHandle", "panelBackground", "panelField",
        "searchField", "card", "panelSurface", "paper", "nightPage", "shade", "snackBackground",
        "text", "textInverse", "textSecondary", "ink", "inkMuted", "inkStrong", "panelText",
        "inkOnDark", "inkOnLight", "divider", "separator", "outlineFaint", "accent", "secondary",
        "snackAction", "link", "chosen", "systemBlue", "pickerBlue", "brandCoral", "brandIndigo",
        "error", "alert", "alertSoft", "danger", "markRed", "badgeRed", "warning", "scrimSoft",
        "scrimMedium"]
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

    // An alias that differs between the themes gives its light and dark values as a pair, shown
    // as a mix of the two: `_darkness` is 0 in the light theme, 1 in the dark one, and moves with
    // `_progress`, so that it moves with the roles. An alias the same in both themes is a plain
    // colour.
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

    // Feature aliases, by feature.

    // The community preview: its buttons and handle, and the visibility chip's marks.
    readonly property color communityAccent: "#339bff"
    readonly property color publicMark: _pair("#16a34a", "#22c55e")
    readonly property color privateMark: _pair("#d97706", "#f59e0b")
    // The text-drop editor's sheets: the add-text sheet is dark in both themes; the GIF and
    // sticker sheet and the drop files follow the theme.
    readonly property color editorSheet: "#11131a"
    readonly property color editorPill: "#2a2d39"
    readonly property color editorLink: "#448aff"
    readonly property color editorError: "#ff8a80"
    readonly property color editorDialog: "#17171c"
    readonly property color mediaSheet: _pair("white", "#17181e")
    readonly property color mediaTab: "#2f5dff"
    readonly property color mediaGif: "#ff6b6b"
    readonly property color fileAccent: "#3b82f6"
    // The community creation wizard: its page, cards, raised parts, lines, text, and the accent
    // of its main button with the lighter one that marks chosen things.
    readonly property color creationBackground: _pair("#f7f8fc", "#08090e")
    readonly property color creationSurface: _pair("white", "#13161e")
    readonly property color creationSurfaceHigh: _pair("#f0f2f7", "#1c2030")
    readonly property color creationBorder: _pair("#dde1ea", "#252a3a")
    readonly property color creationText: _pair("#151820", "#e8ecf5")
    readonly property color creationTextMuted: _pair("#687083", "#8892a4")
    readonly property color creationAccent: "#6366f1"
    readonly property color creationAccentLight: "#818cf8"
    // The saved-messages page, dark in both themes: its page, its cards and each type's colour.
    readonly property color savedCard: "#1a1d27"
    readonly property color savedImage: "#42a5f5"
    readonly property color savedVideo: "#ef5350"
    readonly property color savedVoice: "#66bb6a"
    readonly property color savedGif: "#ab47bc"
    readonly property color savedText: "#5c6bc0"
    readonly property color savedInkMuted: "#8b909c"
    // Another user's profile: the dashed ring round the picture, neutral pills and buttons, the
    // loading placeholder's pulse, and the help centre's accent and field fill.
    readonly property color profileRing: "#8d949f"
    readonly property color profileSurface: _pair("#eceff4", "#1c2029")
    readonly property color skeletonBase: _pair("#e8ecf2", "#1a1f28")
    readonly property color skeletonHighlight: _pair("#ffffff", "#262d38")
    readonly property color helpAccent: "#8eea7d"
    readonly property color helpField: _pair("#f4f6fb", "#111216")

    // The home shell's arc bar rainbow.
    readonly property color homeRainbowRed: "#ff3250"
    readonly property color homeRainbowOrange: "#ff8c00"
    readonly property color homeRainbowYellow: "#f0d700"
    readonly property color homeRainbowGreen: "#1ed264"
    readonly property color homeRainbowBlue: "#00b4ff"
    readonly property color homeRainbowViolet: "#6e3cff"
    readonly property color homeRainbowMagenta: "#dc00c8"

    // Moments and thoughts: the text and link drops' backdrops, also the text-drop canvases (dark
    // grey, soft white, colourful; top, middle, bottom; the soft top is `paper`) and the thought
    // composer's action rings (each pair at 55 %).
    readonly property color momentBackdropDarkTop: "#20242E"
    readonly property color momentBackdropDarkMiddle: "#171B24"
    readonly property color momentBackdropDarkBottom: "#0D111A"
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

    // The text-drop editor: a dark composing surface in both themes.
    readonly property color editorBackground: "#090A10"
    readonly property color editorHighlight: "#FFD166"
    readonly property color editorInkMuted: withAlpha(inkOnDark, 0xb3 / 255)
    readonly property color editorDanger: "#E5484D"

    // The forward screen, the inbox and the file viewer: lists, cards, badges and the viewer's dark
    // chrome.
    readonly property color listTextSecondary: _pair("#6b6b6b", "#9e9e9e")
    readonly property color forwardCard: _pair("#f1f2f5", "#161a21")
    readonly property color accentIndigo: "#4e6bff"
    readonly property color inboxTextSecondary: "#9e9e9e"
    readonly property color inboxCardDark: "#121212"
    readonly property color inboxCard: _pair("#f4f4f6", "#121212")
    readonly property color inboxBadgeJoin: "#4caf50"
    readonly property color inboxBadgeLeave: "#ff5722"
    readonly property color inboxBadgeAlert: "#ff5252"
    readonly property color fileDialogBackground: "#1c1c2e"
    readonly property color fileTextSelection: "#3a6ea5"
    readonly property color fileLink: "#81d4fa"
    readonly property color fileWarning: "#ff9f0a"

    // The mini chat: its sheets, page, tiles, composer and bubbles.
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
    readonly property color textGreyLight: "#b5b5b5"
    readonly property color textGreyDark: "#555555"
    readonly property color miniComposerField: _pair("white", "#171b24")
    readonly property color miniComposerBorder: _pair("#dfe3ec", Qt.rgba(1, 1, 1, 0.08))
    readonly property color hairline: withAlpha(text, 0.08)
    readonly property color miniMusicCard: "#1b1f2a"
    readonly property color miniMusicShadeTop: withAlpha(shade, 0.06)
    readonly property color miniMusicShadeMiddle: withAlpha(shade, 0.12)
    readonly property color miniTypingBackground: Qt.rgba(0.19, 0.36, 1, 0.12)
    readonly property color outlineButtonBorder: _pair(Qt.rgba(0, 0, 0, 0.2), Qt.rgba(1, 1, 1, 0.25))

    // Games, music, GIFs and memes.
    readonly property color libraryOutlinePink: "#ff6ec4"
    readonly property color libraryOutlineTeal: "#45c4b0"
    readonly property color libraryOutlineAmber: "#f9a825"
    readonly property color libraryCard: _pair("white", "#18181c")
    readonly property color gameScreen: "#0f172a"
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
    readonly property color homeCountBadge: "#0095f6"
    readonly property color homeNavPanel: _pair("#f5f5f5", "#0c0f14")
    readonly property color homeBlueSoft: Qt.rgba(0, 0.478, 1, 0.14)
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
    readonly property color communityPressed: withAlpha(text, 0.06)
    readonly property color communityAvatarPlaceholder: _pair("#d9dadf", "#1f232b")
    readonly property color communityChipSelected: _pair("#17181c", "white")
    readonly property color communityChip: _pair("#f0f1f4", "#1a1d24")
    readonly property color communityFieldPlaceholder: _pair("#9a9a9a", "#707070")
    readonly property color communitySkeleton: _pair("#dadce0", "#2a2e36")
    readonly property color communityImportantStar: "#ffb000"
    readonly property color communitySearchCard: _pair("#f4f4f6", "#12151b")
    readonly property color communitySearchField: _pair("white", "#262b35")

    // Sign-in: the start, the account tiles, the code and sign-up screens, their dialogs and the
    // maintenance notice.
    readonly property color signinCardBorder: _pair(Qt.rgba(0, 0, 0, 0.1), Qt.rgba(1, 1, 1, 0.12))
    readonly property color signinTile: _pair("#f2f2f7", "#1c1c1e")
    readonly property color signinTileAvatar: _pair("#e5e5ea", "#2c2c2e")
    readonly property color signinTileIcon: _pair(Qt.rgba(0, 0, 0, 0.4), Qt.rgba(1, 1, 1, 0.5))
    readonly property color signinDialog: _pair("white", "#1c1c1e")
    readonly property color signinGradientViolet: "#7b5cfa"
    readonly property color signinBadgeIcon: "#6382fc"
    readonly property color successGreen: "#34c759"
    readonly property color signinTextFaint: _pair(Qt.rgba(0, 0, 0, 0.5), Qt.rgba(1, 1, 1, 0.55))
    readonly property color signinBrandingTop: _pair("#eef3fb", "#10131a")
    readonly property color signinBrandingBottom: _pair("#ffffff", "#05060a")
    readonly property color signinPage: _pair("#f8f8f8", "black")
    readonly property color signinSheet: _pair("white", "#111113")
    readonly property color signinTextStrong: _pair(Qt.rgba(0, 0, 0, 0.75), Qt.rgba(1, 1, 1, 0.8))
    readonly property color maintenanceScrim: withAlpha(shade, 0.75)
    readonly property color maintenanceCard: "#1c1c1e"
    readonly property color maintenanceOrangeBorder: Qt.rgba(1, 0.584, 0, 0.35)
    readonly property color maintenanceOrangeClear: Qt.rgba(1, 0.584, 0, 0)
    readonly property color maintenanceIconDisc: "#2c2c2e"
    readonly property color maintenanceOrangeRing: Qt.rgba(1, 0.584, 0, 0.6)
    readonly property color maintenanceOrangeSoft: Qt.rgba(1, 0.584, 0, 0.12)
    readonly property color signinSliderBlue: "#5ab9ff"
    readonly property color signinSliderViolet: "#c781ff"
    readonly property color signinSliderPink: "#ff52a2"
    readonly property color signinSliderOrange: "#ff9b4a"
    readonly property color signinSliderPanel: _pair("#ffffff", "#161618")
    readonly property color signinTextMuted: withAlpha(text, 0.7)
    readonly property color signinPlaceholder: withAlpha(text, 0.45)
    readonly property color signinAccentSoft: Qt.rgba(0.298, 0.651, 1, 0.15)
    readonly property color signinTextSecondary: _pair(Qt.rgba(0, 0, 0, 0.6), Qt.rgba(1, 1, 1, 0.7))
    readonly property color signinCodeCard: _pair("white", "#161616")
    readonly property color signinPolicyBody: _pair(Qt.rgba(0, 0, 0, 0.7), Qt.rgba(1, 1, 1, 0.75))
    readonly property color signinToggleTrackDark: "#26262a"
    readonly property color signinToggleTrackLight: "#e4e4ea"
    readonly property color signinToggleBorderLight: withAlpha(shade, 0.08)

    // The moment viewer: its dark chrome, drawers, video player and unlock dialogs; the sheet parts
    // follow the theme.
    readonly property color momentRecordRed: "#ff5252"
    readonly property color momentVideoPanel: Qt.rgba(0.1, 0.1, 0.1, 0.8)
    readonly property color momentChromeButton: withAlpha(inkOnDark, 0.14)
    readonly property color momentChromeBadge: withAlpha(shade, 0.7)
    readonly property color momentCaptionSheet: "#111111"
    readonly property color momentDrawerHandle: "#1b1c20"
    readonly property color momentReaderSheet: "#111318"
    readonly property color momentDrawerField: "#1e2430"
    readonly property color momentDrawerRow: "#1a1d24"
    readonly property color momentDrawerCard: "#1a1a2e"
    readonly property color momentWarningSoft: Qt.rgba(1, 0.596, 0, 0.12)
    readonly property color momentWarningBorder: Qt.rgba(1, 0.596, 0, 0.3)
    readonly property color momentWarning: "#ff9800"
    readonly property color momentSurface: _pair("white", "#151923")
    readonly property color momentVerifiedBadge: "#1d9bf0"
    readonly property color momentRingIndigo: "#7c8cff"
    readonly property color momentRingPink: "#ff5da2"
    readonly property color momentRingOrange: "#ff9f43"
    readonly property color momentUnlockButton: _pair("white", "#10131a")
    readonly property color momentMusicIcon: withAlpha(inkOnDark, 0.82)
    readonly property color momentMenuIcon: _pair(Qt.rgba(0, 0, 0, 0.54), Qt.rgba(1, 1, 1, 0.72))
    readonly property color momentViewerBackground: "#090b10"
    readonly property color momentLoadingScrim: withAlpha(shade, 0.65)
    readonly property color momentSheetHandle: _pair(Qt.rgba(0, 0, 0, 0.16), Qt.rgba(1, 1, 1, 0.2))
    readonly property color momentCloseIconDark: withAlpha(shade, 0.82)
    readonly property color momentSlideText: withAlpha(inkOnDark, 0.65)
    readonly property color momentSlideButtonPressed: "#e5e7eb"
    readonly property color momentDialogScrim: withAlpha(shade, 0.52)
    readonly property color momentDialogCard: withAlpha(inkOnDark, 0.96)
    readonly property color momentGradientPink: "#ec4899"
    readonly property color momentGradientYellow: "#facc15"
    readonly property color momentGradientGreen: "#22c55e"
    readonly property color momentDialogText: "#111827"
    readonly property color momentDialogTextMuted: "#6b7280"
    readonly property color momentUnlockedSheet: "#1b1f2a"
    readonly property color momentUnlockedText: "#d1d5db"
    readonly property color momentViewerTop: "#050505"
    readonly property color momentViewerBottom: "#131313"
    readonly property color momentTextCard: "#f21e2433"
    readonly property color momentLinkBorder: withAlpha(inkOnDark, 0x26 / 255)
    readonly property color momentChip: withAlpha(inkOnDark, 0x33 / 255)
    readonly property color momentCanvasCard: Qt.rgba(0x1E / 255, 0x24 / 255, 0x33 / 255, 0.92)

    // The chat: bubbles, cards, composer, sheets and drawers, the drop entry and the media viewer.
    readonly property color attachmentMineDark: "#1e2a3d"
    readonly property color attachmentTheirsDark: "#1f2126"
    readonly property color chatBorderLight: "#e5e7eb"
    readonly property color attachmentPlaceholder: _pair("#f3f4f6", "#0d0f12")
    readonly property color attachmentDoneMark: "#16a34a"
    readonly property color chatTextMuted: "#8a8f98"
    readonly property color attachmentTextSecondary: _pair("#8a8f98", Qt.rgba(1, 1, 1, 0.6))
    readonly property color attachmentPreSendPage: "#0b0b0d"
    readonly property color attachmentAudio: "#f28c28"
    readonly property color attachmentFile: "#22a559"
    readonly property color chatSendBlue: "#2f6fed"
    readonly property color attachmentTileShade: withAlpha(shade, 0.36)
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
    readonly property color chatLinkSoft: Qt.rgba(0.16, 0.47, 1, 0.1)
    readonly property color chatLink: "#2979ff"
    readonly property color dropDrawerScrim: withAlpha(shade, 0.62)
    readonly property color dropDrawerPanel: "#0d0f14"
    readonly property color dropBrowseButton: "#ffb15c"
    readonly property color dropOnboardingCard: _pair(Qt.rgba(1, 1, 1, 0.94), Qt.rgba(0.09, 0.1, 0.13, 0.94))
    readonly property color dropOnboardingIconCard: _pair("#f2f3f5", "#23262e")
    readonly property color dropOnboardingShade: withAlpha(shade, 0.22)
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
    readonly property color eventBadge: withAlpha(inkOnDark, 0.22)
    readonly property color eventText: _pair("#374151", "#d1d5db")
    readonly property color pollTextMuted: _pair("#5f6368", "#9aa0a6")
    readonly property color chatInkDark: "#111318"
    readonly property color fileCardMineBorder: Qt.rgba(0.25, 0.55, 1, 0.35)
    readonly property color fileIconShade: withAlpha(shade, 0.35)
    readonly property color fileActionBlue: "#0a84ff"
    readonly property color fileCardRow: withAlpha(inkOnDark, 0.06)
    readonly property color chatYellow: "#ffd60a"
    readonly property color inviteQrCard: "#101418"
    readonly property color inviteQrLink: "#a9adb6"
    readonly property color inviteQrAccent: "#8fa2ff"
    readonly property color inviteTilePressed: "#2f353d"
    readonly property color inviteTile: "#252a30"
    readonly property color leftGateCard: _pair("#f3f4f6", "#1c1d24")
    readonly property color locationBubble: _pair("#f3f4f6", "#1f2329")
    readonly property color locationMapPlaceholder: _pair("#e5e7eb", "#2a2f37")
    readonly property color locationChip: withAlpha(inkOnDark, 0.88)
    readonly property color locationBlue: "#1a73e8"
    readonly property color mediaBubbleMineLight: "#eef0ff"
    readonly property color mediaBubbleTheirsLight: "#f3f4f6"
    readonly property color mediaBubbleMineDark: "#2a2f57"
    readonly property color mediaBubbleTheirsDark: "#1a1d24"
    readonly property color mediaPlaceholder: _pair("#e5e7eb", "#111318")
    readonly property color memeStar: "#ffc400"
    readonly property color chatIconMuted: "#9ca3af"
    readonly property color chatSelection: Qt.rgba(0.306, 0.361, 1, 0.18)
    readonly property color chatRowBackground: _pair("#f1f2f5", "#1b1f27")
    readonly property color scrollButton: _pair(Qt.rgba(1, 1, 1, 0.96), Qt.rgba(0.047, 0.059, 0.078, 0.96))
    readonly property color momentCardMine: "#2563eb"
    readonly property color chatGrey700: "#374151"
    readonly property color momentCardBorder: _pair("#d1d5db", "#374151")
    readonly property color momentCardPlaceholder: "#121418"
    readonly property color momentCardFlame: "#f97316"
    readonly property color momentCardBadge: _pair(Qt.rgba(1, 1, 1, 0.95), Qt.rgba(0, 0, 0, 0.6))
    readonly property color momentCardBadgeBorder: withAlpha(shade, 0.1)
    readonly property color momentCardRing: withAlpha(inkOnDark, 0.25)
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
    readonly property color reactionRowHover: withAlpha(inkOnDark, 0.05)
    readonly property color reactionHover: _pair("#f1f3f6", "#1f232b")
    readonly property color reactionMine: Qt.rgba(0.22, 0.592, 0.941, 0.22)
    readonly property color reactionTheirs: "#1f232b"
    readonly property color reactionChosen: Qt.rgba(0.22, 0.592, 0.941, 0.3)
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

    // Earnings pages: the accent violet, money green, the notice orange and the status chips.
    readonly property color earnAccent: _pair("#6d4aff", "#a08bff")
    readonly property color earnAccentSoft: Qt.rgba(0.43, 0.29, 1, 0.12)
    readonly property color earnGreen: _pair("#1f9d4c", "#34c759")
    readonly property color earnGreenSoft: Qt.rgba(0.2, 0.78, 0.35, 0.14)
    readonly property color earnOrangeSoft: Qt.rgba(1, 0.58, 0, 0.15)
    readonly property color earnAmber: "#f5b400"
    readonly property color earnPurple: "#af52de"
    readonly property color earnPink: "#ff2d55"
    readonly property color earnPage: _pair("#f7f7fa", "#0b0d12")
    readonly property color earnBorder: _pair("#e3e5ea", "#262a33")
    readonly property color earnTextMuted: _pair(Qt.rgba(0, 0, 0, 0.65), Qt.rgba(1, 1, 1, 0.72))
    readonly property color earnAvatar: _pair("#dbe8ff", "#2a1f52")
    readonly property color earnBannerEnd: "#5856d6"
    readonly property color earnPromptCard: _pair("white", "#232a3b")
    // The own profile's settings page, its editors and bio text.
    readonly property color settingsPublic: "#4caf50"
    readonly property color settingsMusic: "#ea5d9a"
    readonly property color settingsInvite: "#7c6efa"
    readonly property color settingsHelp: "#20c997"
    readonly property color settingsPage: _pair("#f5f6fa", "#0b0d12")
    readonly property color settingsLabel: withAlpha(text, 0.38)
    readonly property color settingsDivider: _pair(Qt.rgba(0, 0, 0, 0.07), Qt.rgba(1, 1, 1, 0.1))
    readonly property color settingsRing: _pair(Qt.rgba(0, 0, 0, 0.26), Qt.rgba(1, 1, 1, 0.3))
    readonly property color settingsShadow: _pair(Qt.rgba(0, 0, 0, 0.05), Qt.rgba(0, 0, 0, 0.25))
    readonly property color settingsBannerStart: "#5b3df5"
    readonly property color settingsNavBar: _pair("#fafafa", "#1c2029")
    readonly property color settingsNavBack: _pair("#e5e7eb", "#151922")
    readonly property color bioMention: "#2962ff"
    readonly property color bioLink: "#1565c0"
    readonly property color bioProfileMention: "#3d6dff"
    readonly property color bioPreviewText: _pair("#111827", "#f4f7fb")

    // The window's palette for the stock controls.
    readonly property color paletteLight: _pair("#ffffff", "#1c1f24")
    readonly property color paletteMidlight: _pair("#e6e6e6", "#262a31")
    readonly property color paletteMid: _pair("#b0b0b0", "#4a505a")
    readonly property color paletteDark: _pair("#5a5a5a", "#7d8590")
    readonly property color palettePlaceholderText: _pair("#6e7781", "#8b949e")

    // Shared by several features: black shades and scrims at a strength, and white at a
    // strength on always-dark chrome.
    readonly property color onDarkHairline: withAlpha(inkOnDark, 0.08)
    readonly property color onDarkFill: withAlpha(inkOnDark, 0.1)
    readonly property color onDarkHover: withAlpha(inkOnDark, 0.12)
    readonly property color onDarkBorder: withAlpha(inkOnDark, 0.24)
    readonly property color onDarkFillStrong: withAlpha(inkOnDark, 0.3)
    readonly property color onDarkRing: withAlpha(inkOnDark, 0.35)
    readonly property color onDarkTextDim: withAlpha(inkOnDark, 0.4)
    readonly property color onDarkTextFaint: withAlpha(inkOnDark, 0.5)
    readonly property color onDarkIconMuted: withAlpha(inkOnDark, 0.54)
    readonly property color onDarkTextSecondary: withAlpha(inkOnDark, 0.6)
    readonly property color onDarkTextMuted: withAlpha(inkOnDark, 0.7)
    readonly property color onDarkTextSoft: withAlpha(inkOnDark, 0.72)
    readonly property color onDarkTextBody: withAlpha(inkOnDark, 0.75)
    readonly property color onDarkTextLabel: withAlpha(inkOnDark, 0.8)
    readonly property color onDarkTextStrong: withAlpha(inkOnDark, 0.95)
    readonly property color scrimLight: withAlpha(shade, 0.34)
    readonly property color scrimSheet: withAlpha(shade, 0.4)
    readonly property color scrimFirm: withAlpha(shade, 0.48)
    readonly property color shadeHalf: withAlpha(shade, 0.5)
    readonly property color scrimDim: withAlpha(shade, 0.54)
    readonly property color scrimDeep: withAlpha(shade, 0.58)
    readonly property color scrimDark: withAlpha(shade, 0.6)
    readonly property color scrimHeavy: withAlpha(shade, 0.72)
    readonly property color scrimViewer: withAlpha(shade, 0.87)

    // The chat's and the moment viewer's snack bar, dark in both themes.
    readonly property color nightSnack: "#10131a"

    // Former names, read until every screen reads the role or alias that replaces them.
    readonly property color surface: screenBackground
    readonly property color thoughtsPanel: pageBackground
    readonly property color earnCard: card
    readonly property color chatPanel: card
    readonly property color miniBubbleTheirs: card
    readonly property color settingsPanel: panelSurface
    readonly property color miniSheetBackground: panelSurface
    readonly property color attachmentCardLight: paper
    readonly property color pollOptionLight: paper
    readonly property color typingStripPage: paper
    readonly property color managementQrCard: paper
    readonly property color creationSwitchKnob: paper
    readonly property color homeKindBadge: paper
    readonly property color momentBackdropSoftTop: paper
    readonly property color savedPage: nightPage
    readonly property color homeNavDark: nightPage
    readonly property color chatSheetDark: nightPage
    readonly property color mediaShade: shade
    readonly property color viewerBackground: shade
    readonly property color splashBackground: shade
    readonly property color communitySearchShadow: shade
    readonly property color textOnBackground: text
    readonly property color textOnSurface: text
    readonly property color primary: text
    readonly property color earnText: text
    readonly property color earnButton: text
    readonly property color textOnPrimary: textInverse
    readonly property color textOnError: textInverse
    readonly property color earnButtonText: textInverse
    readonly property color settingsSubtext: textSecondary
    readonly property color settingsText: inkStrong
    readonly property color momentInk: inkStrong
    readonly property color onMedia: inkOnDark
    readonly property color accentLabel: inkOnDark
    readonly property color editorInk: inkOnDark
    readonly property color viewerInk: inkOnDark
    readonly property color chatOnDark: inkOnDark
    readonly property color savedInk: inkOnDark
    readonly property color snackText: inkOnDark
    readonly property color earnOnBanner: inkOnDark
    readonly property color settingsOnImage: inkOnDark
    readonly property color inboxInkDark: inkOnDark
    readonly property color fileDialogText: inkOnDark
    readonly property color splashText: inkOnDark
    readonly property color maintenanceText: inkOnDark
    readonly property color signinPolicyTitleDark: inkOnDark
    readonly property color textOnSecondary: inkOnLight
    readonly property color helpAccentInk: inkOnLight
    readonly property color dropBrowseInk: inkOnLight
    readonly property color locationChipInk: inkOnLight
    readonly property color memePlayInk: inkOnLight
    readonly property color homeNavDivider: separator
    readonly property color signinStepRing: separator
    readonly property color miniTileBorder: outlineFaint
    readonly property color signinTileBorder: outlineFaint
    readonly property color dropOnboardingBorder: outlineFaint
    readonly property color linkBlue: link
    readonly property color earnBlue: link
    readonly property color chatMine: chosen
    readonly property color sharedTab: chosen
    readonly property color earnBannerStart: systemBlue
    readonly property color thoughtsBlue: pickerBlue
    readonly property color inboxAccent: pickerBlue
    readonly property color settingsAccent: brandCoral
    readonly property color settingsBannerEnd: brandCoral
    readonly property color homeAboveNameDot: brandCoral
    readonly property color settingsBio: brandIndigo
    readonly property color gameAccentFallback: brandIndigo
    readonly property color chatRed: danger
    readonly property color gameError: danger
    readonly property color locationPin: markRed
    readonly property color thoughtsDelete: markRed
    readonly property color inboxUnreadDot: markRed
    readonly property color bioHashtag: markRed
    readonly property color earnRed: badgeRed
    readonly property color earnOrange: warning
    readonly property color maintenanceOrange: warning
    readonly property color editorControl: scrimSoft
    readonly property color settingsBannerShade: scrimSoft
    readonly property color momentVideoButton: scrimSoft
    readonly property color gameScrim: scrimMedium
    readonly property color earnPromptScrim: scrimMedium
    readonly property color mediaBadge: scrimMedium
    readonly property color momentLinkShade: scrimMedium
    readonly property color momentTextCardBorder: onDarkHover
    readonly property color fileIconMuted: onDarkBorder
    readonly property color fileNoticeBackground: onDarkHairline
    readonly property color momentSlideCard: onDarkHairline
    readonly property color signinPolicyBodyDark: onDarkTextBody
    readonly property color signinBadgeRing: onDarkRing
    readonly property color momentChipBorder: onDarkRing
    readonly property color editorStory: editorHighlight
    readonly property color chatSnack: nightSnack
    readonly property color momentSnack: nightSnack
    readonly property color momentLinkShadeStrong: momentLoadingScrim
    readonly property color momentTextShadow: scrimSheet
    readonly property color momentMusicPill: scrimFirm
    readonly property color dropPickerScrim: scrimFirm
    readonly property color miniMusicTextShadow: shadeHalf
    readonly property color momentCardThumbBorder: shadeHalf
    readonly property color signinPolicyScrim: scrimDim
    readonly property color momentRoundButton: scrimDim
    readonly property color momentLinkBackground: scrimDeep
    readonly property color dropEntryEditorScrim: scrimDeep
    readonly property color thoughtsScrim: scrimDark
    readonly property color miniMusicShadeBottom: scrimHeavy
    readonly property color momentReplyBar: scrimHeavy
    readonly property color momentVideoShade: scrimViewer
    readonly property color imageViewerScrim: scrimViewer
}
