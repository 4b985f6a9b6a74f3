import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Korvantis

// The timeline's delegate: one bubble file per kind of row, chosen by the model's kind role.
// Messages stand in the common frame; system events and withdrawn messages stand alone. The
// requests the bubbles raise (actions, reply, media, mention ...) leave through the signals
// below for the screen to answer.
DelegateChooser {
    id: chooser

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    property var chat: null
    // The chat's polls (ChatPolls); none: poll rows show what the row itself says.
    property var polls: null

    signal actionsRequested(var row)
    signal replyRequested(var row)
    signal selectionToggled(string messageId)
    signal jumpRequested(string messageId)
    signal viewAllRequested(var row, string fullText)
    signal mentionTapped(string mention)
    signal mediaRequested(var row, var urls, int index)
    signal locationRequested(var location)
    signal linksRequested(var links)
    signal threadRequested(var row)
    // From the full-text viewer of one's own message: the stored text for the composer.
    signal editRequested(var row)

    role: "kind"

    component Frame: MessageFrame {
        id: frameBase
        // Opens a full-window page over the chat.
        function openOverlay(file, properties) {
            // Owned by the chat, not the row: a row is recycled while its page is open.
            const made = overlayComponent.createObject(chooser.chat ?? frameBase,
                                                       { parent: frameBase.Overlay.overlay,
                                                         source: Qt.resolvedUrl(file),
                                                         pageProperties: properties });
            made.open();
            return made;
        }
        chat: chooser.chat
        readonly property var _actions: chooser.chat ? chooser.chat.actions : null
        selected: _actions ? _actions.selectedIds.indexOf(frameBase.messageId) >= 0 : false
        highlighted: _actions ? _actions.highlightedId === frameBase.messageId : false
        onActionsRequested: (row) => chooser.actionsRequested(row)
        onReplyRequested: (row) => chooser.replyRequested(row)
        onSelectionToggled: (id) => chooser.selectionToggled(id)
        onReplyChipTapped: (id) => chooser.jumpRequested(id)
        onThreadRequested: (row) => chooser.threadRequested(row)
    }

    property Component overlayComponent: Component { ChatOverlay {} }

    // The moment viewer on the drop of `row`, with its sender as the chat knows them; a row with
    // neither a media URL nor a moment id has nothing to play and opens nothing.
    function openMoment(frame, row) {
        if (!BubbleRules.opensMoment(row))
            return;
        const chat = chooser.chat;
        const community = chat ? chat.communityName : "";
        const senders = chat ? chat.senders : null;
        const name = senders ? senders.senderDisplayName(row, community) : "";
        const avatar = senders ? senders.senderAvatarUrl(row) : "";
        frame.openOverlay("../../moments/MomentWatchScreen.qml", {
            services: chooser.services,
            chatRow: row,
            chatUserId: chat ? chat.me : "",
            senderName: name !== "" ? name : community,
            senderAvatarUrl: avatar !== "" ? avatar : null,
            viewerProfileId: chat ? chat.profileId : null
        });
    }

    DelegateChoice {
        roleValue: "system"
        SystemEventRow {}
    }
    DelegateChoice {
        roleValue: "deleted"
        DeletedPlaceholder {}
    }
    // A poll or an event that a drop or attachment carries stands in the drop's card, with the
    // drop's caption, quote and links.
    DelegateChoice {
        roleValue: "poll"
        Frame {
            id: pollFrame
            required property string messageText
            DropContent {
                id: pollContent
                row: pollFrame.row
                onLinksRequested: (links) => chooser.linksRequested(links)
                PollBubble {
                    services: chooser.services
                    row: pollFrame.row
                    messageText: pollFrame.messageText
                    windowWidth: pollFrame.Window.width > 0 ? pollFrame.Window.width : 390
                    // The row's bubble is narrower than the window (the list's margins, its
                    // padding): the card takes no more than it leaves.
                    maximumWidth: pollFrame.width - 8 - pollContent.sideRoom
                    polls: chooser.polls
                }
            }
        }
    }
    DelegateChoice {
        roleValue: "event"
        Frame {
            id: eventFrame
            DropContent {
                row: eventFrame.row
                onLinksRequested: (links) => chooser.linksRequested(links)
                EventBubble { services: chooser.services; row: eventFrame.row; mine: eventFrame.isMine }
            }
        }
    }
    DelegateChoice {
        roleValue: "moment"
        Frame {
            id: momentFrame
            required property string look
            DropContent {
                row: momentFrame.row
                onLinksRequested: (links) => chooser.linksRequested(links)
                AttachmentCard {
                    services: chooser.services
                    row: momentFrame.row
                    look: momentFrame.look
                    mine: momentFrame.isMine
                    ownPendingCopy: momentFrame.isPending && momentFrame.isMine
                    senderName: momentFrame.showAsMine ? "You" : momentFrame.senderName
                    onMomentRequested: (row) => chooser.openMoment(momentFrame, row)
                }
            }
        }
    }
    DelegateChoice {
        roleValue: "ai"
        Frame {
            id: aiFrame
            AssistantBubble { row: aiFrame.row }
        }
    }
    DelegateChoice {
        roleValue: "location"
        Frame {
            id: locationFrame
            LocationBubble {
                services: chooser.services
                row: locationFrame.row
                windowWidth: locationFrame.Window.width > 0 ? locationFrame.Window.width : 390
                onLocationRequested: (location) => {
                    locationFrame.openOverlay("../rich/LocationMapViewer.qml",
                                              { services: chooser.services,
                                                location: location });
                    chooser.locationRequested(location);
                }
            }
        }
    }
    DelegateChoice {
        roleValue: "media"
        Frame {
            id: mediaFrame
            required property string mediaUrl
            required property string messageText
            required property string look
            MediaBubble {
                id: mediaBubble
                services: chooser.services
                row: mediaFrame.row
                mediaUrl: mediaFrame.mediaUrl
                messageText: mediaFrame.messageText
                messageType: mediaFrame.messageType
                look: mediaFrame.look
                showAsMine: mediaFrame.showAsMine
                ownPendingCopy: mediaFrame.isPending && mediaFrame.isMine
                maximumWidth: mediaFrame.contentWidth
                players: chooser.chat ? chooser.chat.players : null
                onMediaRequested: (urls, index) => chooser.mediaRequested(mediaFrame.row, urls,
                                                                          index)
            }
        }
    }
    DelegateChoice {
        roleValue: "text"
        Frame {
            id: textFrame
            required property string messageText
            TextBubble {
                services: chooser.services
                text: textFrame.messageText
                mine: textFrame.isMine
                fontFamily: String(textFrame.row.text_font_family || "").trim()
                maximumWidth: textFrame.contentWidth
                onViewAllRequested: (fullText) => {
                    const overlay = textFrame.openOverlay("TextViewer.qml", {
                        fullText: fullText,
                        fontFamily: String(textFrame.row.text_font_family || "").trim(),
                        canEdit: textFrame.isMine
                    });
                    const row = textFrame.row;
                    overlay.page.editRequested.connect(() => chooser.editRequested(row));
                    chooser.viewAllRequested(row, fullText);
                }
                onMentionTapped: (mention) => chooser.mentionTapped(mention)
            }
        }
    }
}
