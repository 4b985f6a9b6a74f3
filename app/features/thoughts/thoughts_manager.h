#pragma once

#include "features/chat/rich/geolocation.h"
#include "features/library/gif_search.h"
#include "features/library/song_search.h"
#include "platform/image_picker.h"
#include "services_context.h"
#include "services_user.h"
#include "utils/keyed_row_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace korvantis {

class NotesRepository;
class PreviewPlayer;

// The state of the thoughts strip: the notes of the last 24 hours (the user's own newest first,
// then everyone else's), the viewer's facts and deletion, and the note being composed with its
// emoji, song, GIF or sticker or photo and location until it is shared.
//
// The user is every id of theirs: the profile id given by the page and the signed-in backend
// user (notes are written under the latter). A late answer is applied only while the strip
// exists.
class ThoughtsManagerState : public korvantis::ServicesUser, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY profileChanged)
    // The active saved-account map (its picture is the user's avatar).
    Q_PROPERTY(QVariantMap profile READ profile WRITE setProfile NOTIFY profileChanged)
    Q_PROPERTY(QString myAvatarUrl READ myAvatarUrl NOTIFY profileChanged)

    // The strip's bubbles after "Create Note". Roles: row, key, isOwn, label, visual, visualUrl,
    // sticker, thought, emoji, avatar, initial, boxWidth, boxHeight.
    Q_PROPERTY(korvantis::KeyedRowModel* notes READ notesModel CONSTANT)
    // No backend session (an account approved through the mobile app): notes are read and
    // written only with one, so the strip and the composer say so in place of an empty row and
    // a Share that cannot store.
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY needsSignInChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

    // The pending note.
    Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY pendingChanged)
    Q_PROPERTY(QVariantMap song READ song NOTIFY pendingChanged)
    Q_PROPERTY(QString emoji READ emoji NOTIFY pendingChanged)
    Q_PROPERTY(double emojiRotation READ emojiRotation NOTIFY pendingChanged)
    Q_PROPERTY(QString mediaUrl READ mediaUrl NOTIFY pendingChanged)
    Q_PROPERTY(QString mediaPreviewUrl READ mediaPreviewUrl NOTIFY pendingChanged)
    Q_PROPERTY(QString mediaKind READ mediaKind NOTIFY pendingChanged)
    Q_PROPERTY(QString mediaProvider READ mediaProvider NOTIFY pendingChanged)
    Q_PROPERTY(QVariantMap mediaMetadata READ mediaMetadata NOTIFY pendingChanged)
    Q_PROPERTY(QVariant locationLat READ locationLat NOTIFY pendingChanged)
    Q_PROPERTY(QVariant locationLng READ locationLng NOTIFY pendingChanged)
    Q_PROPERTY(QString locationLabel READ locationLabel NOTIFY pendingChanged)
    // The preview bubble: the song line under "Now vibing", else the text, else "What's new?".
    Q_PROPERTY(QString previewText READ previewText NOTIFY pendingChanged)
    Q_PROPERTY(bool previewIsSong READ previewIsSong NOTIFY pendingChanged)
    Q_PROPERTY(bool uploadingPhoto READ uploadingPhoto NOTIFY busyChanged)
    Q_PROPERTY(bool sharing READ sharing NOTIFY busyChanged)

    // The GIF and sticker picker.
    Q_PROPERTY(korvantis::GifSearch* giphy READ giphy CONSTANT)
    Q_PROPERTY(bool giphyStickers READ giphyStickers NOTIFY giphyChanged)
    // The music picker; besides a song search's roles, previewing.
    Q_PROPERTY(korvantis::SongSearch* songs READ songs CONSTANT)
    // The emoji picker's cells: "" (no emoji), then the 50 emoji.
    Q_PROPERTY(QStringList emojiCells READ emojiCells CONSTANT)

public:
    static constexpr int ShowDelayMs = 350;
    static constexpr qint64 MaxPhotoBytes = 26214400;
    static constexpr int LocationTimeoutMs = 12000;

    explicit ThoughtsManagerState(QObject* parent = nullptr);
    ~ThoughtsManagerState() override;

    void setServices(ServicesContext services) override;
    // Test seams for the host's pieces; the desktop's own otherwise.
    void setImagePicker(ImagePicker* picker) { m_imagePicker.setPicker(picker); }
    void setGeolocation(std::unique_ptr<Geolocation> geolocation);
    void setPreviewPlayer(std::unique_ptr<PreviewPlayer> player);

    void classBegin() override {}
    void componentComplete() override { start(); }

    const QString& profileId() const { return m_profileId; }
    void setProfileId(const QString& id);
    const QVariantMap& profile() const { return m_profile; }
    void setProfile(const QVariantMap& profile);
    QString myAvatarUrl() const;
    KeyedRowModel* notesModel() { return &m_notesModel; }
    QVariantList notes() const { return m_notes; }
    bool needsSignIn() const { return m_needsSignIn; }
    bool shown() const { return m_shown; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    const QString& noteText() const { return m_text; }
    void setNoteText(const QString& text);
    const QVariantMap& song() const { return m_song; }
    const QString& emoji() const { return m_emoji; }
    double emojiRotation() const { return m_emojiRotation; }
    const QString& mediaUrl() const { return m_mediaUrl; }
    const QString& mediaPreviewUrl() const { return m_mediaPreviewUrl; }
    const QString& mediaKind() const { return m_mediaKind; }
    const QString& mediaProvider() const { return m_mediaProvider; }
    const QVariantMap& mediaMetadata() const { return m_mediaMetadata; }
    QVariant locationLat() const;
    QVariant locationLng() const;
    const QString& locationLabel() const { return m_locationLabel; }
    QString previewText() const;
    bool previewIsSong() const;
    bool uploadingPhoto() const { return m_uploadingPhoto; }
    bool sharing() const { return m_sharing; }

    GifSearch* giphy() { return &m_giphy; }
    bool giphyStickers() const { return m_giphyStickers; }
    SongSearch* songs() { return &m_songs; }
    static QStringList emojiSet();
    static QStringList emojiCells() { return QStringList{QString()} + emojiSet(); }

    // Every id of the user, trimmed and lower-cased.
    QStringList myIds() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    // What the viewer shows of a note: name, own, age, content, visual, visualUrl, sticker,
    // typeWord, location, emoji, avatar.
    Q_INVOKABLE QVariantMap viewerFor(const QString& noteId) const;
    Q_INVOKABLE void deleteNote(const QString& noteId);

    Q_INVOKABLE void resetComposer();
    // A cell of the emoji picker; "" is the no-emoji cell.
    Q_INVOKABLE void chooseEmoji(const QString& emoji);
    Q_INVOKABLE void clearMedia();
    Q_INVOKABLE void openGiphy();
    Q_INVOKABLE void setGiphyMode(bool stickers, const QString& text);
    Q_INVOKABLE void searchGiphy(const QString& text);
    Q_INVOKABLE void chooseGiphy(int row);
    Q_INVOKABLE void openMusic();
    Q_INVOKABLE void searchSongs(const QString& text);
    Q_INVOKABLE void togglePreview(int row);
    // The music sheet closed: the preview stops.
    Q_INVOKABLE void closeMusic();
    Q_INVOKABLE void chooseSong(int row);
    Q_INVOKABLE void pickPhoto();
    Q_INVOKABLE void setLocation();
    Q_INVOKABLE void share();

    // The operations behind the above, awaited by tests.
    QCoro::Task<void> _loadNotes();
    QCoro::Task<void> _deleteNote(QString noteId);
    QCoro::Task<void> _searchSongs(QString text);
    QCoro::Task<void> _pickNotePhoto();
    QCoro::Task<void> _setNoteLocation();
    QCoro::Task<void> _shareNote();

Q_SIGNALS:
    void profileChanged();
    void shownChanged();
    void needsSignInChanged();
    void expandedChanged();
    void pendingChanged();
    void busyChanged();
    void giphyChanged();
    void notesLoaded();
    // A note was shared: the composer closes.
    void shared();
    // A short bold text for the page's snack bar.
    void snack(const QString& message);

private:
    QList<KeyedRowModel::Field> noteFields();
    QString giphyHost() const;
    void setNotes(QVariantList notes);
    void setUploadingPhoto(bool busy);

    ServicesContext m_services;
    std::unique_ptr<NotesRepository> m_repository;
    QString m_profileId;
    QVariantMap m_profile;
    bool m_started = false;
    quint64 m_loads = 0; // notes loads started
    bool m_shown = false;
    bool m_needsSignIn = false;
    bool m_expanded = false;
    QVariantList m_notes;
    KeyedRowModel m_notesModel;

    QString m_text;
    QVariantMap m_song;
    QString m_emoji;
    double m_emojiRotation = 0;
    QString m_mediaUrl;
    QString m_mediaPreviewUrl;
    QString m_mediaKind;
    QString m_mediaProvider;
    QVariantMap m_mediaMetadata;
    std::optional<double> m_locationLat;
    std::optional<double> m_locationLng;
    QString m_locationLabel;
    bool m_uploadingPhoto = false;
    bool m_sharing = false;

    GifSearch m_giphy;
    bool m_giphyStickers = false;
    SongSearch m_songs;
    QString m_previewingSongId;

    ScreenImagePicker m_imagePicker{this};
    std::unique_ptr<Geolocation> m_geolocation;
    std::unique_ptr<PreviewPlayer> m_previewPlayer;
};

} // namespace korvantis
