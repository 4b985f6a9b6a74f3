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
        sharedTab: "#4e5cff"
        viewerBackground: "black"
        viewerInk: "white"
        mediaBadge: "#8c000000"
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
        sharedTab: "#4e5cff"
        viewerBackground: "black"
        viewerInk: "white"
        mediaBadge: "#8c000000"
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
    // The settings page's shared-content tabs: the chosen tab, the full-screen viewer's page and
    // text, and the patch behind a badge over a picture.
    readonly property color sharedTab: _shown("sharedTab")
    readonly property color viewerBackground: _shown("viewerBackground")
    readonly property color viewerInk: _shown("viewerInk")
    readonly property color mediaBadge: _shown("mediaBadge")

    readonly property var _colorNames: ["screenBackground", "primary", "textOnPrimary", "secondary",
        "textOnSecondary", "error", "textOnError", "surface", "textOnSurface", "background", "textOnBackground",
        "sheetBackground", "sheetBorder", "sheetHandle", "snackBackground", "snackText", "snackAction", "alert", "alertSoft", "ink", "inkMuted", "accent", "panelBackground", "panelText", "panelField", "searchField", "pageBackground", "divider", "textSecondary",
        "communityAccent", "accentLabel", "publicMark", "privateMark",
        "editorSheet", "editorPill", "editorInk", "editorLink", "editorStory", "editorError", "editorDialog",
        "mediaSheet", "mediaTab", "mediaGif", "fileAccent",
        "creationBackground", "creationSurface", "creationSurfaceHigh", "creationBorder", "creationText",
        "creationTextMuted", "creationAccent", "creationAccentLight",
        "sharedTab", "viewerBackground", "viewerInk", "mediaBadge"]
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
}
