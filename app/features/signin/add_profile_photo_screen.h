#pragma once

#include "data/account_session.h"
#include "platform/image_picker.h"
#include "services_context.h"
#include "services_user.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace korvantis {

// The state of AddProfilePhotoScreen, the last sign-up step: the picked photo, its upload, and
// the new user's profiles row. "Complete Signup" and "Skip for now" both end in the home shell.
class AddProfilePhotoScreenState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY photoChanged)
    // The picked file, for the preview.
    Q_PROPERTY(QUrl photoSource READ photoSource NOTIFY photoChanged)

public:
    // The application's context (made by the view).
    explicit AddProfilePhotoScreenState(QObject* parent = nullptr);
    explicit AddProfilePhotoScreenState(ServicesContext services, QObject* parent = nullptr);
    ~AddProfilePhotoScreenState() override;

    bool isLoading() const { return m_isLoading; }
    bool hasPhoto() const { return m_photoBytes.has_value(); }
    QUrl photoSource() const { return m_photoSource; }

    // Tests hand in their picker; otherwise the desktop dialog over the view's window. Not owned.
    void setImagePicker(ImagePicker* picker) { m_imagePicker.setPicker(picker); }

    Q_INVOKABLE void handlePhotoSelection();
    Q_INVOKABLE void handleContinue();
    Q_INVOKABLE void handleSkip();

    // The MIME type of a file from its name and first bytes; none for a kind not known.
    static std::optional<QString> mimeTypeFor(const QString& path, const QByteArray& data);
    // The path's extension, trimmed and lower case, without the dot; "jpg" when it has none.
    static QString extensionFor(const QString& path);
    // Local time as the sign-up writes profiles.updated_at: no offset, milliseconds.
    static QString localTimestamp(const QDateTime& time);
    // "communities" or "both" for a signing-up user id; "communities" when the read fails.
    static QCoro::Task<QString> _platformForCommunitySignup(QPointer<AccountSession> session,
                                                            QString userId);

    // Coroutine forms, awaited by tests.
    QCoro::Task<void> _handlePhotoSelection();
    QCoro::Task<void> _handleContinue();
    QCoro::Task<void> _handleSkip();

Q_SIGNALS:
    void isLoadingChanged();
    void photoChanged();
    void snackBarRequested(const QString& message);
    // The view replaces this screen with the home shell of the new profile.
    void homeShellRequested(const QString& profileId);

private:
    void setLoading(bool loading);
    // Writes the profiles row (with the photo when withPhoto) and clears the draft.
    QCoro::Task<void> complete(bool withPhoto);

    ServicesContext m_services;
    bool m_isLoading = false;
    std::optional<QByteArray> m_photoBytes;
    QUrl m_photoSource;
    ScreenImagePicker m_imagePicker{this};

public:
    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;
};

} // namespace korvantis
