import QtQuick

// One of the two themes: its brightness, the colour of each role (every colour that differs
// between the themes: the core roles, then each feature's) and the font family. Theme shows the
// roles of the theme in force; the colours the same in both themes are constants.
QtObject {
    required property bool isDark
    // Core roles: pages and surfaces, text and ink, lines and errors.
    required property color screenBackground
    required property color background
    required property color pageBackground
    required property color sheetBackground
    required property color sheetBorder
    required property color sheetHandle
    required property color panelBackground
    required property color panelField
    required property color searchField
    required property color card
    required property color panelSurface
    required property color text
    required property color textInverse
    required property color textSecondary
    required property color ink
    required property color inkMuted
    required property color inkStrong
    required property color panelText
    required property color divider
    required property color separator
    required property color outlineFaint
    required property color error
    // The community preview.
    required property color publicMark
    required property color privateMark
    // The text-drop editor's sheets.
    required property color mediaSheet
    // The community creation wizard.
    required property color creationBackground
    required property color creationSurface
    required property color creationSurfaceHigh
    required property color creationBorder
    required property color creationText
    required property color creationTextMuted
    // Another user's profile.
    required property color profileSurface
    required property color skeletonBase
    required property color skeletonHighlight
    required property color helpField
    // The forward screen, the inbox and the file viewer.
    required property color listTextSecondary
    required property color forwardCard
    required property color inboxCard
    // The mini chat.
    required property color miniText
    required property color drawerBackground
    required property color miniAvatarFallback
    required property color miniTextMuted
    required property color miniPage
    required property color miniTileBackground
    required property color miniComposerField
    required property color miniComposerBorder
    required property color outlineButtonBorder
    // Games, music, GIFs and memes.
    required property color libraryCard
    required property color libraryText
    required property color libraryTextSecondary
    required property color libraryBorder
    required property color librarySheetText
    required property color librarySheetMuted
    required property color librarySheetBorder
    required property color libraryTabSelected
    // The home shell.
    required property color homeAvatarPlaceholder
    required property color homeNavPanel
    required property color homeTabActive
    required property color homeTabIconPlaceholder
    required property color homeFloatingCard
    required property color homeFloatingBorder
    required property color homeDivider
    required property color homeBannerAvatarPlaceholder
    required property color homeRingedAvatarDisc
    required property color homeUpcomingShade
    // The communities page, search and preview.
    required property color communityCardTextMuted
    required property color communityHint
    required property color communityAvatarPlaceholder
    required property color communityChipSelected
    required property color communityChip
    required property color communityFieldPlaceholder
    required property color communitySkeleton
    required property color communitySearchCard
    required property color communitySearchField
    // Sign-in.
    required property color signinCardBorder
    required property color signinTile
    required property color signinTileAvatar
    required property color signinTileIcon
    required property color signinDialog
    required property color signinTextFaint
    required property color signinBrandingTop
    required property color signinBrandingBottom
    required property color signinPage
    required property color signinSheet
    required property color signinTextStrong
    required property color signinSliderPanel
    required property color signinTextSecondary
    required property color signinCodeCard
    required property color signinPolicyBody
    // The moment viewer.
    required property color momentSurface
    required property color momentUnlockButton
    required property color momentMenuIcon
    required property color momentSheetHandle
    // The chat.
    required property color attachmentPlaceholder
    required property color attachmentTextSecondary
    required property color chatFieldBackground
    required property color attachmentSourceDrawerCard
    required property color chatDivider
    required property color audioText
    required property color chatAiBubble
    required property color chatAvatarDisc
    required property color chatSkeletonPrimary
    required property color chatSkeletonSecondary
    required property color composerTextSecondary
    required property color composerField
    required property color deletedPill
    required property color dropButtonFill
    required property color dropContentBorder
    required property color dropContentFileBorder
    required property color dropContentFill
    required property color dropOnboardingCard
    required property color dropOnboardingIconCard
    required property color dropOnboardingButtonText
    required property color dropOnboardingLanguageSheet
    required property color emptyStateCard
    required property color emptyStateBorder
    required property color eventDateBox
    required property color eventBubbleMine
    required property color eventBubbleTheirs
    required property color eventBubbleBorder
    required property color eventText
    required property color pollTextMuted
    required property color leftGateCard
    required property color locationBubble
    required property color locationMapPlaceholder
    required property color mediaPlaceholder
    required property color chatRowBackground
    required property color scrollButton
    required property color momentCardBorder
    required property color momentCardBadge
    required property color pinnedCarousel
    required property color pinnedRowHover
    required property color pollCard
    required property color pollCardBorder
    required property color pollBarTrack
    required property color pollSheetOption
    required property color premiumActionRow
    required property color reactionHover
    required property color chatPanelField
    required property color systemEventText
    required property color textBubbleTheirs
    required property color textBubbleText
    required property color textBubbleMention
    required property color voiceSheet
    required property color voiceWaveTrack
    required property color voiceBorder
    required property color dropPickerPanel
    required property color dropPickerText
    // Earnings pages.
    required property color earnAccent
    required property color earnGreen
    required property color earnPage
    required property color earnBorder
    required property color earnTextMuted
    required property color earnAvatar
    required property color earnPromptCard
    // The own profile's settings page, its editors and bio text.
    required property color settingsPage
    required property color settingsDivider
    required property color settingsRing
    required property color settingsShadow
    required property color settingsNavBar
    required property color settingsNavBack
    required property color bioPreviewText
    // The window's palette for the stock controls.
    required property color paletteLight
    required property color paletteMidlight
    required property color paletteMid
    required property color paletteDark
    required property color palettePlaceholderText
    readonly property string fontFamily: "Poppins"
}
