#include "image_picker.h"

#include "features/files/file_chooser_folder.h"
#include "features/files/file_chooser_look.h"
#include "utils/logging.h"

#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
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

// A plain FileDialog: this component is made outside the program's QML module, so it cannot
// name the module's own chooser; the starting folder is set from C++ instead.
constexpr auto DialogQml = R"qml(import QtQuick.Dialogs
FileDialog {
    title: "Choose a photo"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic *.heif)", "All files (*)"]
})qml";

// Where no native dialog exists, FileDialog draws itself with this QML implementation, which it
// loads (through its plugin, so only once QtQuick.Dialogs is imported) when first opened; if that
// load fails, opening crashes inside Qt. Loading it first tells whether every module it imports
// is installed.
constexpr auto ImplementationUrl =
    "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml";

} // namespace

DialogImagePicker::DialogImagePicker(QQuickWindow* window) : m_window(window) {}

QCoro::Task<ImagePicker::Pick> DialogImagePicker::pickImage()
{
    QQuickWindow* window = m_window;
    QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
    if (!engine)
        co_return Pick{{}, u"No window to show the picker in"_s};

    QQmlComponent component(engine);
    component.setData(DialogQml, QUrl(u"qrc:/korvantis/image_picker.qml"_s));
    // A component that did not compile must not be instantiated: Qt crashes on it.
    FileChooserFolder folders;
    folders.setKind(u"pictures"_s);
    std::unique_ptr<QObject> dialog(component.isReady()
                                        ? component.createWithInitialProperties(
                                              {{u"parentWindow"_s, QVariant::fromValue(window)},
                                               {u"currentFolder"_s, folders.folder()}})
                                        : nullptr);
    if (!dialog) {
        qCWarning(lcImagePicker).noquote()
            << "the file dialog cannot be made:" << component.errorString();
        co_return Pick{{}, u"the file chooser is not available on this system"_s};
    }
    QQmlComponent implementation(engine, QUrl(QString::fromLatin1(ImplementationUrl)));
    if (!implementation.isReady()) {
        qCWarning(lcImagePicker).noquote()
            << "the file dialog cannot be loaded:" << implementation.errorString();
        co_return Pick{{}, u"the file chooser is not available on this system"_s};
    }

    DialogClosed closed;
    QObject::connect(dialog.get(), SIGNAL(accepted()), &closed, SIGNAL(closed()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), &closed, SIGNAL(closed()));
    QMetaObject::invokeMethod(dialog.get(), "open");
    // The drawn dialog exists once it is open: the same mending as the program's own chooser
    // (readable path bar, a filter blind to case, rows whose size and date stand apart).
    FileChooserLook().apply(dialog.get());
    co_await qCoro(&closed, &DialogClosed::closed);

    // result: 1 for accepted.
    if (dialog->property("result").toInt() != 1)
        co_return Pick{};
    const QUrl chosen = dialog->property("selectedFile").toUrl();
    folders.remember(chosen);
    co_return Pick{chosen.toLocalFile(), {}};
}

QCoro::Task<ImagePicker::Pick> ScreenImagePicker::pickImage()
{
    if (m_given)
        return m_given->pickImage();
    if (!m_dialog) {
        QQuickWindow* window = nullptr;
        for (QObject* owner = m_state->parent(); owner && !window; owner = owner->parent()) {
            if (auto* item = qobject_cast<QQuickItem*>(owner))
                window = item->window();
        }
        m_dialog = std::make_unique<DialogImagePicker>(window);
    }
    return m_dialog->pickImage();
}

} // namespace korvantis

#include "image_picker.moc"
