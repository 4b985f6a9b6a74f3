#include "fake_image_picker.h"
#include "features/signin/add_profile_photo_screen.h"
#include "features/signin/choose_username_screen.h"
#include "features/signin/otp_verification_screen_desktop.h"
#include "features/signin/signup_draft.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;
using namespace korvantis;

namespace {

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// The sign-up rules that need no backend: the states here are handed a context without one.
class TestSignupRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh context (and so a fresh draft) for each test.
    void init() { m_services = ServicesContext(); }

    void usernameForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString empty = u"Username cannot be empty."_s;
        const QString tooShort = u"Username must be at least 3 characters."_s;
        const QString characters = u"Only letters, numbers, and underscores allowed."_s;
        QTest::newRow("empty") << u""_s << empty;
        QTest::newRow("blanks only") << u"   "_s << empty;
        QTest::newRow("two letters in blanks") << u"  ab  "_s << tooShort;
        QTest::newRow("three letters in blanks") << u"  abc  "_s << QString();
        QTest::newRow("two letters and !") << u"ab!"_s << characters;
        QTest::newRow("one letter and ! (length first)") << u"a!"_s << tooShort;
        QTest::newRow("inner blank") << u"ab cd"_s << characters;
        QTest::newRow("accented letter") << u"jos\u00e9"_s << characters;
        QTest::newRow("hyphen") << u"a-b-c"_s << characters;
        QTest::newRow("letters digits underscore") << u"A_b9_Z"_s << QString();
        QTest::newRow("no upper limit") << QString(200, u'x') << QString();
    }
    void usernameForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(ChooseUsernameScreenState::formError(text.trimmed()), error);
    }

    // A broken rule is a snack bar; nothing is stored and no step opens.
    void continueWithBadNameStays()
    {
        ChooseUsernameScreenState state{m_services};
        QSignalSpy snacks(&state, &ChooseUsernameScreenState::snackBarRequested);
        QSignalSpy next(&state, &ChooseUsernameScreenState::addProfilePhotoRequested);
        QCoro::waitFor(state._handleContinue(u" ab "_s));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"Username must be at least 3 characters."_s);
        QCOMPARE(next.size(), 0);
        QVERIFY(!draft().username);
        QVERIFY(!state.isLoading());
    }

    // Without a backend the availability read cannot run: the name counts as free.
    void continueWithoutBackendOpensPhotoStep()
    {
        ChooseUsernameScreenState state{m_services};
        QSignalSpy next(&state, &ChooseUsernameScreenState::addProfilePhotoRequested);
        QCoro::waitFor(state._handleContinue(u"  new_name  "_s));
        QCOMPARE(next.size(), 1);
        QCOMPARE(draft().username, u"new_name"_s);
        QVERIFY(!state.isLoading());
    }

    void codeFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("digits") << u"123"_s << u"123"_s;
        QTest::newRow("letter between digits") << u"12a34"_s << u"1234"_s;
        QTest::newRow("longer paste keeps six") << u"123456789"_s << u"123456"_s;
        QTest::newRow("paste with blanks") << u" 12 34 56 "_s << u"123456"_s;
        QTest::newRow("no digits") << u"abc"_s << QString();
        QTest::newRow("non-ASCII digits") << u"\u0661\u0662"_s << QString();
    }
    void codeFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QCOMPARE(OtpVerificationScreenDesktopState::filterCode(typed), code);
    }

    // The sixth digit starts a verification; five do not. Without a backend it fails, and the
    // code empties and the field is focused again.
    void sixthDigitVerifies()
    {
        OtpVerificationScreenDesktopState state{m_services};
        state.setEmail(u"  someone@example.test "_s);
        QCOMPARE(state.email(), u"someone@example.test"_s);
        QSignalSpy snacks(&state, &OtpVerificationScreenDesktopState::snackBarRequested);
        QSignalSpy focus(&state, &OtpVerificationScreenDesktopState::focusRequested);
        QSignalSpy codes(&state, &OtpVerificationScreenDesktopState::codeChanged);

        state.setCode(u"12345"_s);
        QCOMPARE(state.code(), u"12345"_s);
        QCoro::waitFor(state._verifyOtp()); // the button with five digits: nothing happens
        QCOMPARE(snacks.size(), 0);

        codes.clear();
        state.setCode(u"12345x"_s); // the letter is dropped: the field must show the digits again
        QCOMPARE(state.code(), u"12345"_s);
        QCOMPARE(codes.size(), 1);

        state.setCode(u"123456"_s);
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.at(0).at(0).toString(), u"The backend is not available."_s);
        QCOMPARE(focus.size(), 1);
        QCOMPARE(state.code(), QString());
        QVERIFY(!state.isLoading());
    }

    void photoType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("extension");
        const QByteArray png = pngBytes();
        const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000");
        QTest::newRow("upper-case PNG") << u"Photo.PNG"_s << png << u"image/png"_s << u"png"_s;
        QTest::newRow("no extension, PNG bytes") << u"photo"_s << png << u"image/png"_s << u"jpg"_s;
        QTest::newRow("jpeg") << u"photo.jpeg"_s << jpeg << u"image/jpeg"_s << u"jpeg"_s;
        QTest::newRow("unknown kind")
            << u"notes"_s << QByteArray("\x01\x02\x03", 3) << u"image/jpeg"_s << u"jpg"_s;
    }
    // A picked file sets the preview and both draft fields; unknown kinds fall back to JPEG.
    void photoType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mimeType);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, bytes);
        QVERIFY(!path.isEmpty());

        test::FakeImagePicker picker;
        picker.next.path = path;
        AddProfilePhotoScreenState state{m_services};
        state.setImagePicker(&picker);
        QCoro::waitFor(state._handlePhotoSelection());
        QVERIFY(state.hasPhoto());
        QCOMPARE(state.photoSource(), QUrl::fromLocalFile(path));
        QCOMPARE(draft().photoMimeType, mimeType);
        QCOMPARE(draft().photoExtension, extension);
    }

    void pickFailures()
    {
        QTemporaryDir dir;
        const QString photo = writeFile(dir, u"a.png"_s, pngBytes());
        test::FakeImagePicker picker;
        AddProfilePhotoScreenState state{m_services};
        state.setImagePicker(&picker);
        QSignalSpy snacks(&state, &AddProfilePhotoScreenState::snackBarRequested);

        picker.next = {photo, {}};
        QCoro::waitFor(state._handlePhotoSelection());
        QVERIFY(state.hasPhoto());

        // Nothing chosen: no message, the photo stays.
        picker.next = {};
        QCoro::waitFor(state._handlePhotoSelection());
        QCOMPARE(snacks.size(), 0);
        QCOMPARE(state.photoSource(), QUrl::fromLocalFile(photo));

        picker.next = {{}, u"no window"_s};
        QCoro::waitFor(state._handlePhotoSelection());
        QCOMPARE(snacks.last().at(0).toString(), u"Failed to pick image: no window"_s);

        picker.next = {dir.filePath(u"gone.png"_s), {}};
        QCoro::waitFor(state._handlePhotoSelection());
        QCOMPARE(snacks.size(), 2);
        QVERIFY(snacks.last().at(0).toString().startsWith(u"Failed to pick image: "_s));
        QCOMPARE(state.photoSource(), QUrl::fromLocalFile(photo));
        QCOMPARE(draft().photoExtension, u"png"_s);
    }

    // Without a picker handed in, the desktop dialog opens over the window of the view that
    // made the state; a state outside any view has none to open it in.
    void desktopPickerUsesTheViewsWindow()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 390; height: 844 }", QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->show();
        QQuickItem view(window->contentItem());
        AddProfilePhotoScreenState state(m_services, &view);
        QSignalSpy snacks(&state, &AddProfilePhotoScreenState::snackBarRequested);
        state.handlePhotoSelection();
        const std::function<QObject*(QQuickItem*)> findDialog = [&](QQuickItem* item) -> QObject* {
            for (QQuickItem* child : item->childItems()) {
                if (child->isVisible() && child->parent() &&
                    child->parent()->inherits("QQuickDialog"))
                    return child->parent();
                if (QObject* found = findDialog(child))
                    return found;
            }
            return nullptr;
        };
        const auto openDialog = [&] { return findDialog(window->contentItem()); };
        QTRY_VERIFY(openDialog());
        QMetaObject::invokeMethod(openDialog(), "reject");
        QTRY_VERIFY(!openDialog());
        QCOMPARE(snacks.size(), 0);
        QVERIFY(!state.hasPhoto());

        AddProfilePhotoScreenState outside{m_services};
        QSignalSpy outsideSnacks(&outside, &AddProfilePhotoScreenState::snackBarRequested);
        QCoro::waitFor(outside._handlePhotoSelection());
        QCOMPARE(outsideSnacks.size(), 1);
        QCOMPARE(outsideSnacks.at(0).at(0).toString(),
                 u"Failed to pick image: No window to show the picker in"_s);
    }

    void completeWithoutUserId()
    {
        AddProfilePhotoScreenState state{m_services};
        QSignalSpy snacks(&state, &AddProfilePhotoScreenState::snackBarRequested);
        QSignalSpy home(&state, &AddProfilePhotoScreenState::homeShellRequested);
        draft().username = u"someone"_s;
        QCoro::waitFor(state._handleContinue());
        QCoro::waitFor(state._handleSkip());
        QCOMPARE(snacks.size(), 2);
        for (const auto& snack : snacks)
            QCOMPARE(snack.at(0).toString(),
                     u"Failed to complete signup: Exception: User ID not found"_s);
        QCOMPARE(home.size(), 0);
        QCOMPARE(draft().username, u"someone"_s); // the draft stays
        QVERIFY(!state.isLoading());
    }

    void updatedAtFormat()
    {
        const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9, 45), Qt::LocalTime);
        QCOMPARE(AddProfilePhotoScreenState::localTimestamp(time), u"2024-03-05T07:08:09.045"_s);
    }

    void draftSeedAndReset()
    {
        SignupDraft& draft = *SignupDraft::of(m_services);
        draft.username = u"kept"_s;
        draft.seedEmailSignup(u"a@b.c"_s, u"user-1"_s);
        QCOMPARE(draft.userId, u"user-1"_s);
        QCOMPARE(draft.username, u"kept"_s);
        draft.photoMimeType = u"image/png"_s;
        draft.photoExtension = u"png"_s;
        draft.reset();
        QVERIFY(!draft.userId && !draft.username && !draft.photoMimeType && !draft.photoExtension);
    }

private:
    SignupDraft& draft() { return *SignupDraft::of(m_services); }

    ServicesContext m_services;
};

QTEST_MAIN(TestSignupRules)
#include "tst_signup_rules.moc"
