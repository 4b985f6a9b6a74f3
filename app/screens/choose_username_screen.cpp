/*
 * Checks a chosen username and moves the signup on to the profile photo step. _handleContinue
 * trims the text, stops at the first problem formError reports, asks the backend whether a profile
 * already has the name, and stores it in the shared SignupDraft before it requests the next step.
 * The loading flag is up while the query runs and turns away a second call.
 */
#include "choose_username_screen.h"

#include "application.h"
#include "services/signup_draft.h"

#include <QJsonArray>
#include <QPointer>
#include <supabase/client.h>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

bool isUsernameCharacter(QChar c)
{
    // Only ASCII passes; QChar::isLetterOrNumber would let in letters such as é as well.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// An ILIKE pattern that matches the name itself, case aside: its wildcards are escaped.
QString literalPattern(const QString& name)
{
    QString pattern;
    for (const QChar c : name) {
        // Names may contain an underscore, which unescaped matches any character: a_b would be
        // reported as taken because of axb.
        if (c == u'_' || c == u'%' || c == u'\\' || c == u'*')
            pattern.append(u'\\');
        pattern.append(c);
    }
    return pattern;
}

} // namespace

QString ChooseUsernameScreenState::formError(const QString& name)
{
    if (name.isEmpty())
        return u"Username cannot be empty."_s;
    // The first failing rule gives the message, so "a!" is told about its length and not about the
    // character.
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
    Application* app = Application::instance();
    if (supabase::Client* client = app ? app->backend() : nullptr) {
        const auto taken = co_await client->from(u"profiles"_s)
                               .select(u"id"_s)
                               .ilike(u"username"_s, literalPattern(name))
                               .limit(1)
                               .execute();
        if (!self)
            co_return;
        if (taken.ok() && !taken.value().data.toArray().isEmpty()) {
            Q_EMIT snackBarRequested(u"Username already exists. Please choose another."_s);
            // A slot on the signal above may destroy this object, so the guard is tested once
            // more.
            if (self)
                setLoading(false);
            co_return;
        }
    }

    SignupDraft::instance().username = name;
    setLoading(false);
    Q_EMIT addProfilePhotoRequested();
}

} // namespace korvantis
