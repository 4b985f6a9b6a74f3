#include "choose_username_screen.h"

#include "features/signin/signup_draft.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

bool isUsernameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

} // namespace

ChooseUsernameScreenState::ChooseUsernameScreenState(QObject* parent)
    : ChooseUsernameScreenState(ServicesContext(), parent)
{
}

ChooseUsernameScreenState::ChooseUsernameScreenState(ServicesContext services, QObject* parent)
    : ServicesUser(parent), m_services(std::move(services)), m_repository(m_services)
{
}

QString ChooseUsernameScreenState::formError(const QString& name)
{
    if (name.isEmpty())
        return u"Username cannot be empty."_s;
    if (name.size() < 3)
        return u"Username must be at least 3 characters."_s;
    if (!std::all_of(name.begin(), name.end(), isUsernameCharacter))
        return u"Only letters, numbers, and underscores allowed."_s;
    return {};
}

void ChooseUsernameScreenState::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void ChooseUsernameScreenState::handleContinue(const QString& text)
{
    _handleContinue(text);
}

QCoro::Task<void> ChooseUsernameScreenState::_handleContinue(QString text)
{
    if (m_isLoading)
        co_return;
    const QString name = text.trimmed();
    if (const QString error = formError(name); !error.isEmpty()) {
        Q_EMIT snackBarRequested(error);
        co_return;
    }
    setLoading(true);
    QPointer<ChooseUsernameScreenState> self(this);

    // A read that fails (or no backend at all) lets the name through as free.
    const auto taken = co_await m_repository.usernameTaken(name);
    if (!self)
        co_return;
    if (taken.ok() && taken.value()) {
        Q_EMIT snackBarRequested(u"Username already exists. Please choose another."_s);
        if (self)
            setLoading(false);
        co_return;
    }

    SignupDraft::of(m_services)->username = name;
    setLoading(false);
    Q_EMIT addProfilePhotoRequested();
}

void ChooseUsernameScreenState::setServices(ServicesContext services)
{
    m_services = std::move(services);
    m_repository = ProfileRepository(m_services);
}

} // namespace korvantis
