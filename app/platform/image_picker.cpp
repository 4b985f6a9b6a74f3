#include "image_picker.h"

#include "application.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

using namespace Qt::StringLiterals;

namespace korvantis {

namespace {

// Turns the dialog's accepted() and rejected() into one signal a coroutine can await.
class DialogClosed : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void closed();
};

constexpr auto DialogQml = R"qml(import QtQuick.Dialogs
FileDialog {
    title: "Choose a photo"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic *.heif)", "All files (*)"]
})qml";

} // namespace

QCoro::Task<ImagePicker::Pick> DialogImagePicker::pickImage()
{
    Application* app = Application::instance();
    QQuickWindow* window = app ? app->rootWindow() : nullptr;
    QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
    if (!engine)
        co_return Pick{{}, u"No window to show the picker in"_s};

    QQmlComponent component(engine);
    component.setData(DialogQml, QUrl(u"qrc:/korvantis/image_picker.qml"_s));
    std::unique_ptr<QObject> dialog(
        component.createWithInitialProperties({{u"parentWindow"_s, QVariant::fromValue(window)}}));
    if (!dialog)
        co_return Pick{{}, component.errorString()};

    DialogClosed closed;
    QObject::connect(dialog.get(), SIGNAL(accepted()), &closed, SIGNAL(closed()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &closed, SIGNAL(closed()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    co_await qCoro(&closed, &DialogClosed::closed);

    // result: 1 for accepted.
    if (dialog->property("result").toInt() != 1)
        co_return Pick{};
    co_return Pick{dialog->property("selectedFile").toUrl().toLocalFile(), {}};
}

} // namespace korvantis

#include "image_picker.moc"
