import QtQuick

// The colours that are the same in both themes, read as Theme's: the core constants, then each
// feature's, and colours written from a constant at a strength.
QtObject {
    // Surfaces: the white paper that stays white, the always-dark page, the black shade behind
    // media and the snack bar.
    readonly property color paper: "white"
    readonly property color nightPage: "#0c0f14"
    readonly property color shade: "black"
    readonly property color snackBackground: "#323232"
    // Ink on always-dark and always-light fills.
    readonly property color inkOnDark: "white"
    readonly property color inkOnLight: "black"
    // Accents: links and focus, the scheme's secondary, the snack bar's action, the chosen item,
    // the system and picker blues and the two brand accents.
    readonly property color accent: "#4ca6ff"
    readonly property color secondary: "#03dac6"
    readonly property color snackAction: "#64b5f6"
    readonly property color link: "#3897f0"
    readonly property color chosen: "#4e5cff"
    readonly property color systemBlue: "#007aff"
    readonly property color pickerBlue: "#2196f3"
    readonly property color brandCoral: "#f15c6d"
    readonly property color brandIndigo: "#4e63f8"
    // States: alerts and destructive actions, red marks and badges, and warnings.
    readonly property color alert: "#ff5d73"
    readonly property color alertSoft: Qt.rgba(1, 0.365, 0.451, 0.14)
    readonly property color danger: "#ef4444"
    readonly property color markRed: "#e53935"
    readonly property color badgeRed: "#ff3b30"
    readonly property color warning: "#ff9500"
    // Colours several features show, named for the colour.
    readonly property color softRed: "#ef5350"
    readonly property color leafGreen: "#4caf50"
    readonly property color brightRed: "#ff5252"
    readonly property color freshGreen: "#22c55e"
    readonly property color darkCard: "#1b1f2a"
    readonly property color darkPanel: "#1a1d24"
    readonly property color periwinkle: "#7c8cff"
    readonly property color lightGrey: "#e5e7eb"
    readonly property color warmRed: "#e5484d"
    readonly property color nearBlack: "#111318"
    readonly property color paleGrey: "#d1d5db"
    readonly property color royalBlue: "#2962ff"
    // Scrims: black over the page at 45 % and 55 %.
    readonly property color scrimSoft: Qt.rgba(0, 0, 0, 0.45)
    readonly property color scrimMedium: Qt.rgba(0, 0, 0, 0.55)

    // `c` with its alpha replaced: for the translucent forms of a colour picked at run time.
    function withAlpha(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha);
    }

    // Feature constants, by feature.

    // The community preview: its buttons and handle.
    readonly property color communityAccent: "#339bff"

    // The text-drop editor's sheets: the add-text sheet, dark in both themes, and the GIF and
    // sticker sheet's tab and GIF marks and the drop files' accent.
    readonly property color editorSheet: "#11131a"
    readonly property color editorPill: "#2a2d39"
    readonly property color editorLink: "#448aff"
    readonly property color editorError: "#ff8a80"
    readonly property color editorDialog: "#17171c"
    readonly property color mediaTab: "#2f5dff"
    readonly property color mediaGif: "#ff6b6b"
    readonly property color fileAccent: "#3b82f6"

    // The community creation wizard: the accent of its main button with the lighter one that
    // marks chosen things.
    readonly property color creationAccent: "#6366f1"
    readonly property color creationAccentLight: "#818cf8"

    // The saved-messages page, dark in both themes: its page, its cards and each type's colour.
    readonly property color savedCard: "#1a1d27"
    readonly property color savedImage: "#42a5f5"
    readonly property color savedVoice: "#66bb6a"
    readonly property color savedGif: "#ab47bc"
    readonly property color savedText: "#5c6bc0"
    readonly property color savedInkMuted: "#8b909c"

    // Another user's profile: the dashed ring round the picture, and the help centre's accent.
    readonly property color profileRing: "#8d949f"
    readonly property color helpAccent: "#8eea7d"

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

    // The forward screen, the inbox and the file viewer: the accent, the inbox's dark cards and
    // badges, and the viewer's dark chrome.
    readonly property color accentIndigo: "#4e6bff"
    readonly property color inboxTextSecondary: "#9e9e9e"
    readonly property color inboxCardDark: "#121212"
    readonly property color inboxBadgeLeave: "#ff5722"
    readonly property color fileDialogBackground: "#1c1c2e"
    readonly property color fileTextSelection: "#3a6ea5"
    readonly property color fileLink: "#81d4fa"
    readonly property color fileWarning: "#ff9f0a"

    // The mini chat: its sheet handle, accent, online mark, music card and typing bubble.
    readonly property color miniSheetHandle: "#8a93a6"
    readonly property color miniAccentSoft: Qt.rgba(0.19, 0.36, 1, 0.14)
    readonly property color miniAccent: "#315dff"
    readonly property color textGreyLight: "#b5b5b5"
    readonly property color textGreyDark: "#555555"
    readonly property color miniMusicShadeTop: withAlpha(shade, 0.06)
    readonly property color miniMusicShadeMiddle: withAlpha(shade, 0.12)
    readonly property color miniTypingBackground: Qt.rgba(0.19, 0.36, 1, 0.12)

    // Games, music, GIFs and memes.
    readonly property color libraryOutlinePink: "#ff6ec4"
    readonly property color libraryOutlineTeal: "#45c4b0"
    readonly property color libraryOutlineAmber: "#f9a825"
    readonly property color gameScreen: "#0f172a"
    readonly property color gameStar: "#ffc107"
    readonly property color libraryMuted: "#a9acb8"
    readonly property color libraryMusicAccent: "#6c63ff"
    readonly property color libraryGridBackground: "#17181e"
    readonly property color libraryMemeAccent: "#ffa000"
    readonly property color libraryMemeAccentSoft: Qt.rgba(1, 0.627, 0, 0.15)
    readonly property color libraryMusicAccentSoft: Qt.rgba(0.424, 0.388, 1, 0.15)
    readonly property color libraryArtworkPlaceholder: "#333333"

    // The home shell: count badges, tab dividers and banner tags.
    readonly property color googleBlue: "#4285f4"
    readonly property color homeCountBadge: "#0095f6"
    readonly property color homeBlueSoft: Qt.rgba(0, 0.478, 1, 0.14)
    readonly property color homeTabDivider: "#22272e"
    readonly property color homeBannerTag: "#dcebff"

    // The communities page: its gradient and the important star.
    readonly property color communityGradientPink: "#e94d8a"
    readonly property color communityGradientOrange: "#f97316"
    readonly property color communityImportantStar: "#ffb000"

    // Sign-in: the start, the account tiles, the code and sign-up screens, their dialogs and the
    // maintenance notice.
    readonly property color signinGradientViolet: "#7b5cfa"
    readonly property color signinBadgeIcon: "#6382fc"
    readonly property color successGreen: "#34c759"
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
    readonly property color signinAccentSoft: Qt.rgba(0.298, 0.651, 1, 0.15)
    readonly property color signinToggleTrackDark: "#26262a"
    readonly property color signinToggleTrackLight: "#e4e4ea"
    readonly property color signinToggleBorderLight: withAlpha(shade, 0.08)

    // The moment viewer: its dark chrome, drawers, video player and unlock dialogs.
    readonly property color momentVideoPanel: Qt.rgba(0.1, 0.1, 0.1, 0.8)
    readonly property color momentChromeButton: withAlpha(inkOnDark, 0.14)
    readonly property color momentChromeBadge: withAlpha(shade, 0.7)
    readonly property color momentCaptionSheet: "#111111"
    readonly property color momentDrawerHandle: "#1b1c20"
    readonly property color momentDrawerField: "#1e2430"
    readonly property color momentDrawerCard: "#1a1a2e"
    readonly property color momentWarningSoft: Qt.rgba(1, 0.596, 0, 0.12)
    readonly property color momentWarningBorder: Qt.rgba(1, 0.596, 0, 0.3)
    readonly property color momentWarning: "#ff9800"
    readonly property color momentVerifiedBadge: "#1d9bf0"
    readonly property color momentRingPink: "#ff5da2"
    readonly property color momentRingOrange: "#ff9f43"
    readonly property color momentMusicIcon: withAlpha(inkOnDark, 0.82)
    readonly property color momentViewerBackground: "#090b10"
    readonly property color momentLoadingScrim: withAlpha(shade, 0.65)
    readonly property color momentCloseIconDark: withAlpha(shade, 0.82)
    readonly property color momentSlideText: withAlpha(inkOnDark, 0.65)
    readonly property color momentDialogScrim: withAlpha(shade, 0.52)
    readonly property color momentDialogCard: withAlpha(inkOnDark, 0.96)
    readonly property color momentGradientPink: "#ec4899"
    readonly property color momentGradientYellow: "#facc15"
    readonly property color momentDialogText: "#111827"
    readonly property color momentDialogTextMuted: "#6b7280"
    readonly property color momentViewerTop: "#050505"
    readonly property color momentViewerBottom: "#131313"
    readonly property color momentTextCard: "#f21e2433"
    readonly property color momentLinkBorder: withAlpha(inkOnDark, 0x26 / 255)
    readonly property color momentChip: withAlpha(inkOnDark, 0x33 / 255)
    readonly property color momentCanvasCard: Qt.rgba(0x1E / 255, 0x24 / 255, 0x33 / 255, 0.92)

    // The chat: the parts that keep their colour in both themes (dark or light bubbles and cards
    // chosen by the chat itself, accents, the drop entry and the media viewer).
    readonly property color attachmentMineDark: "#1e2a3d"
    readonly property color attachmentTheirsDark: "#1f2126"
    readonly property color attachmentDoneMark: "#16a34a"
    readonly property color chatTextMuted: "#8a8f98"
    readonly property color attachmentPreSendPage: "#0b0b0d"
    readonly property color attachmentAudio: "#f28c28"
    readonly property color attachmentFile: "#22a559"
    readonly property color chatSendBlue: "#2f6fed"
    readonly property color attachmentTileShade: withAlpha(shade, 0.36)
    readonly property color chatSheetHandle: "#c5cad3"
    readonly property color attachmentPhoto: "#e6b400"
    readonly property color audioCardMineDark: "#16213e"
    readonly property color audioCardTheirsDark: "#141a2e"
    readonly property color audioCardLight: "#e8edf5"
    readonly property color audioCardMineBorder: Qt.rgba(0.25, 0.55, 1, 0.4)
    readonly property color audioCardBorderLight: "#d5ddea"
    readonly property color audioGradientStart: "#4facfe"
    readonly property color chatViolet: "#7c4dff"
    readonly property color chatAiCyan: "#00bcd4"
    readonly property color chatAiBubbleBorder: Qt.rgba(0.49, 0.3, 1, 0.35)
    readonly property color chatAppBarBaseDefault: "#f8f8f8"
    readonly property color chatSkeletonMine: Qt.rgba(0.306, 0.361, 1, 0.4)
    readonly property color chatSnackIconDisc: Qt.rgba(0.486, 0.549, 1, 0.14)
    readonly property color typingDot: "#d8dde6"
    readonly property color chatLinkSoft: Qt.rgba(0.16, 0.47, 1, 0.1)
    readonly property color chatLink: "#2979ff"
    readonly property color dropDrawerScrim: withAlpha(shade, 0.62)
    readonly property color dropDrawerPanel: "#0d0f14"
    readonly property color dropBrowseButton: "#ffb15c"
    readonly property color dropOnboardingShade: withAlpha(shade, 0.22)
    readonly property color dropOnboardingAccent: "#5b7cfa"
    readonly property color emptyStateNameAccent: "#ff6b9d"
    readonly property color emptyStatePhotoAccent: "#4ecdc4"
    readonly property color emptyStateInviteAccent: "#95e1d3"
    readonly property color eventGradientStart: "#4f46e5"
    readonly property color eventGradientEnd: "#7c3aed"
    readonly property color eventBadge: withAlpha(inkOnDark, 0.22)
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
    readonly property color locationChip: withAlpha(inkOnDark, 0.88)
    readonly property color locationBlue: "#1a73e8"
    readonly property color mediaBubbleMineLight: "#eef0ff"
    readonly property color mediaBubbleTheirsLight: "#f3f4f6"
    readonly property color mediaBubbleMineDark: "#2a2f57"
    readonly property color memeStar: "#ffc400"
    readonly property color chatIconMuted: "#9ca3af"
    readonly property color chatSelection: Qt.rgba(0.306, 0.361, 1, 0.18)
    readonly property color momentCardMine: "#2563eb"
    readonly property color chatGrey700: "#374151"
    readonly property color momentCardPlaceholder: "#121418"
    readonly property color momentCardFlame: "#f97316"
    readonly property color momentCardBadgeBorder: withAlpha(shade, 0.1)
    readonly property color momentCardRing: withAlpha(inkOnDark, 0.25)
    readonly property color chatVioletSoft: Qt.rgba(0.49, 0.3, 1, 0.15)
    readonly property color pollOptionPressedLight: "#e4e6ea"
    readonly property color pollOptionPressedDark: "#262a31"
    readonly property color pollOptionDark: "#1c1f25"
    readonly property color chatRedSoft: Qt.rgba(0.937, 0.267, 0.267, 0.14)
    readonly property color reactionSheet: "#12151c"
    readonly property color reactionPillBorder: "#4b5563"
    readonly property color reactionDivider: "#2a2f3a"
    readonly property color reactionRowHover: withAlpha(inkOnDark, 0.05)
    readonly property color reactionMine: Qt.rgba(0.22, 0.592, 0.941, 0.22)
    readonly property color reactionTheirs: "#1f232b"
    readonly property color reactionChosen: Qt.rgba(0.22, 0.592, 0.941, 0.3)
    readonly property color linkChip: Qt.rgba(0.16, 0.47, 1, 0.08)
    readonly property color linkChipBorder: Qt.rgba(0.16, 0.47, 1, 0.3)
    readonly property color linkPressed: Qt.rgba(0.16, 0.47, 1, 0.15)
    readonly property color textViewerAction: "#8ca7ff"
    readonly property color textViewerNotice: "#1f2937"
    readonly property color threadHandle: "#20232b"
    readonly property color threadReplyHighlight: Qt.rgba(0.23, 0.51, 0.96, 0.15)

    // Earnings pages: the soft accent, green and orange fills, and the status chips.
    readonly property color earnAccentSoft: Qt.rgba(0.43, 0.29, 1, 0.12)
    readonly property color earnGreenSoft: Qt.rgba(0.2, 0.78, 0.35, 0.14)
    readonly property color earnOrangeSoft: Qt.rgba(1, 0.58, 0, 0.15)
    readonly property color earnAmber: "#f5b400"
    readonly property color earnPurple: "#af52de"
    readonly property color earnPink: "#ff2d55"
    readonly property color earnBannerEnd: "#5856d6"

    // The own profile's settings tiles and banner, and the bio text's mentions and links.
    readonly property color settingsMusic: "#ea5d9a"
    readonly property color settingsInvite: "#7c6efa"
    readonly property color settingsHelp: "#20c997"
    readonly property color settingsBannerStart: "#5b3df5"
    readonly property color bioLink: "#1565c0"
    readonly property color bioProfileMention: "#3d6dff"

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
}
