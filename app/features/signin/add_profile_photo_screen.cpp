#include "add_profile_photo_screen.h"

#include "data/auth_service.h"
#include "data/storage_repository.h"
#include "features/signin/signup_draft.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

QString errorText(const supabase::Error& error)
{
    return error.message.isEmpty() ? error.toString() : error.message;
}

} // namespace

AddProfilePhotoScreenState::AddProfilePhotoScreenState(QObject* parent)
    : AddProfilePhotoScreenState(ServicesContext(), parent)
{
}

AddProfilePhotoScreenState::AddProfilePhotoScreenState(ServicesContext services, QObject* parent)
    : ServicesUser(parent), m_services(std::move(services))
{
}

AddProfilePhotoScreenState::~AddProfilePhotoScreenState() = default;

void AddProfilePhotoScreenState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void AddProfilePhotoScreenState::handlePhotoSelection()
{
    _handlePhotoSelection();
}

void AddProfilePhotoScreenState::handleContinue()
{
    _handleContinue();
}

void AddProfilePhotoScreenState::handleSkip()
{
    _handleSkip();
}

std::optional<QString> AddProfilePhotoScreenState::mimeTypeFor(const QString& path,
                                                               const QByteArray& data)
{
    const QMimeType type =
        QMimeDatabase().mimeTypeForFileNameAndData(QFileInfo(path).fileName(), data);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

QString AddProfilePhotoScreenState::extensionFor(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().trimmed().toLower();
    return extension.isEmpty() ? u"jpg"_s : extension;
}

QString AddProfilePhotoScreenState::localTimestamp(const QDateTime& time)
{
    // Millisecond clock: the microsecond digits are always zero and so never written.
    return time.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

QCoro::Task<QString>
AddProfilePhotoScreenState::_platformForCommunitySignup(QPointer<AccountSession> session,
                                                        QString userId)
{
    const QString communities = u"communities"_s;
    if (!session)
        co_return communities;
    const auto read = co_await session->freshProfile(userId);
    if (!read.ok() || !read.value())
        co_return communities;
    const QVariant platform = read.value()->value(u"profile_platform"_s);
    const QString value =
        platform.typeId() == QMetaType::QString ? platform.toString() : u"korvantis"_s;
    co_return value.trimmed().toLower() == communities ? communities : u"both"_s;
}

QCoro::Task<void> AddProfilePhotoScreenState::_handlePhotoSelection()
{
    QPointer<AddProfilePhotoScreenState> self(this);
    const ImagePicker::Pick pick = co_await m_imagePicker.pickImage();
    if (!self)
        co_return;
    if (!pick.error.isEmpty()) {
        Q_EMIT snackBarRequested(u"Failed to pick image: "_s + pick.error);
        co_return;
    }
    if (pick.path.isEmpty())
        co_return;

    QFile file(pick.path);
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT snackBarRequested(u"Failed to pick image: "_s + file.errorString());
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Q_EMIT snackBarRequested(u"Failed to pick image: "_s + file.errorString());
        co_return;
    }

    m_photoBytes = bytes;
    m_photoSource = QUrl::fromLocalFile(pick.path);
    Q_EMIT photoChanged();
    SignupDraft& draft = *SignupDraft::of(m_services);
    draft.photoMimeType = mimeTypeFor(pick.path, bytes).value_or(u"image/jpeg"_s);
    draft.photoExtension = extensionFor(pick.path);
}

QCoro::Task<void> AddProfilePhotoScreenState::_handleContinue()
{
    return complete(true);
}

QCoro::Task<void> AddProfilePhotoScreenState::_handleSkip()
{
    return complete(false);
}

QCoro::Task<void> AddProfilePhotoScreenState::complete(bool withPhoto)
{
    if (m_isLoading)
        co_return;
    setLoading(true);
    QPointer<AddProfilePhotoScreenState> self(this);
    // The flow runs on when the screen closes meanwhile: it keeps its own copy of the photo and
    // of the context (whose draft it fills).
    const std::optional<QByteArray> photo = withPhoto ? m_photoBytes : std::nullopt;
    const ServicesContext services = m_services;
    SignupDraft& draft = *SignupDraft::of(services);
    QString failure;

    do {
        if (!draft.userId) {
            failure = u"Exception: User ID not found"_s;
            break;
        }
        const QString userId = *draft.userId;
        if (!services.backend()) {
            failure = u"The backend is not available."_s;
            break;
        }

        QPointer<AccountSession> session = AccountSession::of(services.backend());
        const QString platform = co_await _platformForCommunitySignup(session, userId);

        // Without a picked photo the photo columns are left as they are: a profile that already
        // has a photo keeps it.
        std::optional<QString> photoUrl;
        if (photo && draft.photoExtension && draft.photoMimeType) {
            const auto uploaded = co_await StorageRepository(services).uploadProfilePhoto(
                userId, *draft.photoExtension, *draft.photoMimeType, *photo);
            if (!uploaded.ok()) {
                failure = errorText(uploaded.error());
                break;
            }
            photoUrl = uploaded.value();
        }

        if (!session) {
            failure = u"The backend is not available."_s;
            break;
        }
        const auto written = co_await session->saveProfile(
            userId, draft.username, platform, localTimestamp(services.now()), photoUrl);
        if (!written.ok()) {
            failure = errorText(written.error());
            break;
        }
        // Bound to this installation like a signed-in existing profile: the shell opens this
        // profile (not the first saved one) and the sign-in screen lists it next time.
        const auto bound = co_await AuthService::registerGoogleAccount(services, userId, userId);
        if (!bound.ok()) {
            failure = errorText(bound.error());
            break;
        }
        draft.reset();
        if (!self)
            co_return;
        Q_EMIT homeShellRequested(userId);
        co_return;
    } while (false);

    if (!self)
        co_return;
    Q_EMIT snackBarRequested(u"Failed to complete signup: "_s + failure);
    if (self)
        setLoading(false);
}

void AddProfilePhotoScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
}

} // namespace korvantis
